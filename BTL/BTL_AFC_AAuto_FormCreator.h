// Form creators, the scoped form pointer, the registry of form classes and
// the hourglass cursor.
//
// A form creator is bound to a variable that holds a pointer to a form of
// one class; EnsureForm creates the form into it on demand (showing the
// hourglass meanwhile) and the creator destroys it again when it owns it.
// The library's creators record the class in the class registry; the
// add-in's creators (AWE) hand the class name to the host instead.
// GAuto_FormPtr<T> owns its own variable: the form is created on the first
// GetForm() and destroyed when the scoped pointer ends, also on an exception.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "UTL_AutoPtr.h"
#include "ui/forms.h"

namespace BTL {

class AAuto_FormCreator {
public:
    // The variable is reached through the two accessors, which the typed
    // creators generate for their form class.
    using GetFn = vcl::TForm* (*)(void* variable);
    using ClearFn = void (*)(void* variable);

    AAuto_FormCreator(void* formVariable, GetFn get, ClearFn clear, bool reservedFlag, bool ownsForm);
    // When the creator owns its form, destroys the form (if any) and clears
    // the variable. Not virtual.
    ~AAuto_FormCreator();
    AAuto_FormCreator(const AAuto_FormCreator&) = delete;
    AAuto_FormCreator& operator=(const AAuto_FormCreator&) = delete;

    // Creates the bound form when the variable is still null.
    void EnsureForm();
    // Creates the form and stores it in the variable.
    virtual void MakeForm(bool owned) = 0;

    bool OwnsForm() const { return ownsForm_; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v) { enabled_ = v; }
    vcl::TForm* BoundForm() const { return get_(variable_); }

protected:
    void DoCreateForm(bool reservedFlag);

private:
    void* variable_;
    GetFn get_;
    ClearFn clear_;
    bool reservedFlag_;
    bool ownsForm_;
    bool enabled_ = true;
};

template <class T>
struct FormVariableAccess {
    static vcl::TForm* Get(void* v) { return *static_cast<T**>(v); }
    static void Clear(void* v) { *static_cast<T**>(v) = nullptr; }
};

// Creates a form of T: without owner when owned, else through the
// application object (which then owns it).
template <class T>
T* MakeFormOf(bool owned) {
    vcl::TApplication* app = vcl::Application();
    if (owned || !app) return new T(nullptr);
    vcl::TForm* form = nullptr;
    app->CreateForm(T::StaticClass(), &form);
    return static_cast<T*>(form);
}

class AAuto_FormCreatorStd : public AAuto_FormCreator {
public:
    // Records the class in the class registry when it is a form class other
    // than TForm itself.
    AAuto_FormCreatorStd(void* formVariable, GetFn get, ClearFn clear, const vcl::TMetaClass* formClass,
                         bool reservedFlag, bool ownsForm);
};

template <class T>
class GAuto_FormCreator : public AAuto_FormCreatorStd {
public:
    GAuto_FormCreator(T** formVariable, bool reservedFlag, bool ownsForm)
        : AAuto_FormCreatorStd(formVariable, &FormVariableAccess<T>::Get, &FormVariableAccess<T>::Clear,
                               &T::StaticClass(), reservedFlag, ownsForm),
          typed_(formVariable) {}
    void MakeForm(bool owned) override { *typed_ = MakeFormOf<T>(owned); }

private:
    T** typed_;
};

// Holds its own form pointer; the form is created on first use and
// destroyed with the scoped pointer. Final: the base's destructor is not
// virtual, so nothing may derive from it and be destroyed through it.
template <class T>
class GAuto_FormPtr final : public GAuto_FormCreator<T> {
public:
    explicit GAuto_FormPtr(bool reservedFlag = false) : GAuto_FormCreator<T>(&form_, reservedFlag, true) {}
    T* GetForm() {
        this->EnsureForm();
        return form_;
    }
    T* operator->() { return GetForm(); }
    T& operator*() { return *GetForm(); }
    // Whether the form has been created.
    bool HasForm() const { return form_ != nullptr; }

private:
    T* form_ = nullptr;
};

// ---- class registry ----------------------------------------------------------

// Class name -> class.
class CClasses {
public:
    explicit CClasses(std::u16string name = {}) : name_(std::move(name)) {}
    // Sets the entry of the class's name to the class (replacing one).
    void Add(const vcl::TMetaClass* cls);
    const vcl::TMetaClass* Find(const std::u16string& className) const;
    int Count() const { return int(classes_.size()); }
    const std::u16string& Name() const { return name_; }
    const std::map<std::u16string, const vcl::TMetaClass*>& Items() const { return classes_; }

private:
    std::map<std::u16string, const vcl::TMetaClass*> classes_;
    std::u16string name_;
};

class CClassModule : public UTL::AAutoObj {
public:
    CClassModule(std::u16string fileName, std::u16string path)
        : fileName_(std::move(fileName)), path_(std::move(path)), classes_(fileName_) {}
    const std::u16string& FileName() const { return fileName_; }
    const std::u16string& Path() const { return path_; }
    CClasses& Classes() { return classes_; }

private:
    std::u16string fileName_;
    std::u16string path_;
    CClasses classes_;
};

// Module file names compared without regard to case.
struct CClassModuleLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const;
};

class CClassModules {
public:
    // Records the class under the file of the module that holds it and,
    // with parents, each ancestor up to TForm or TDataModule (not included).
    void AddClass(const vcl::TMetaClass* cls, bool withParents);
    CClassModule* Find(const std::u16string& fileName) const;
    int Count() const { return int(modules_.size()); }
    const std::map<std::u16string, UTL::GAutoPtr<CClassModule>, CClassModuleLess>& Items() const { return modules_; }

private:
    std::map<std::u16string, UTL::GAutoPtr<CClassModule>, CClassModuleLess> modules_;
};

CClassModules& GetClassModules();
CClasses& GetClasses();

// ---- hourglass ---------------------------------------------------------------

// While a progress window is shown the hourglass stays away.
void DisableHourGlass();
void EnableHourGlass();
int HourGlassSuppression();

class AHourGlassCursor {
public:
    AHourGlassCursor(vcl::TCursor cursor, bool enable);
    ~AHourGlassCursor();
    AHourGlassCursor(const AHourGlassCursor&) = delete;
    AHourGlassCursor& operator=(const AHourGlassCursor&) = delete;
    bool Active() const { return active_; }

private:
    bool active_ = false;
    vcl::TCursor saved_ = 0;
};

class CHourGlassCursor : public AHourGlassCursor {
public:
    explicit CHourGlassCursor(bool enable = true) : AHourGlassCursor(vcl::crHourGlass, enable) {}
};

}  // namespace BTL

// ---- the add-in's creators -------------------------------------------------------

namespace AWE {

// Hands the form class (its literal class name) to the host through the
// add-in object; queued until the host initialises the add-in.
class AAddInAuto_FormCreator : public BTL::AAuto_FormCreator {
public:
    AAddInAuto_FormCreator(void* formVariable, GetFn get, ClearFn clear, const vcl::TMetaClass* formClass,
                           bool reservedFlag, bool ownsForm);
};

template <class T>
class GAuto_FormCreator : public AAddInAuto_FormCreator {
public:
    GAuto_FormCreator(T** formVariable, bool reservedFlag, bool ownsForm)
        : AAddInAuto_FormCreator(formVariable, &BTL::FormVariableAccess<T>::Get,
                                 &BTL::FormVariableAccess<T>::Clear, &T::StaticClass(), reservedFlag, ownsForm),
          typed_(formVariable) {}
    void MakeForm(bool owned) override { *typed_ = BTL::MakeFormOf<T>(owned); }

private:
    T** typed_;
};

}  // namespace AWE
