// Objects, class references, components and string lists of the headless
// component library.
//
// A class reference (`TMetaClass`) names a class by a literal string (class
// names cross the host boundary as such), knows its parent class and, for
// components, can construct an instance with an owner. Every class declares
// its reference with VCL_CLASS(Self, Base, "Name").
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "ui/types.h"
#include "vcl/exception.h"

namespace vcl {

class TComponent;

struct TMetaClass {
    const char* name;
    const TMetaClass* parent;
    TComponent* (*create)(TComponent* owner);  // null for abstract classes

    const char* ClassName() const { return name; }
    const TMetaClass* ClassParent() const { return parent; }
    bool InheritsFrom(const TMetaClass* other) const;
};

template <class T>
TComponent* ConstructComponent(TComponent* owner) {
    if constexpr (std::is_constructible_v<T, TComponent*> && !std::is_abstract_v<T>) return new T(owner);
    else return nullptr;
}

#define VCL_CLASS(Self, Base, NameLiteral)                                                            \
public:                                                                                               \
    static const ::vcl::TMetaClass& StaticClass() {                                                   \
        static const ::vcl::TMetaClass meta{NameLiteral, &Base::StaticClass(),                       \
                                            &::vcl::ConstructComponent<Self>};                        \
        return meta;                                                                                  \
    }                                                                                                 \
    const ::vcl::TMetaClass& ClassType() const override { return StaticClass(); }

class TObject {
public:
    virtual ~TObject() = default;
    static const TMetaClass& StaticClass();
    virtual const TMetaClass& ClassType() const { return StaticClass(); }
    String ClassName() const;
    bool InheritsFrom(const TMetaClass& meta) const { return ClassType().InheritsFrom(&meta); }
};

// Casts that follow the class references (like the VCL's `is`/`as`).
template <class T>
T* As(TObject* obj) {
    return dynamic_cast<T*>(obj);
}

// A component has an owner that destroys it and a name by which it is found.
class TComponent : public TObject {
    VCL_CLASS(TComponent, TObject, "TComponent")
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const String& Name() const { return name_; }
    void SetName(const String& name) { name_ = name; }
    int ComponentCount() const { return int(components_.size()); }
    TComponent* Components(int i) const { return components_.at(size_t(i)); }
    // A directly owned component by name (exact match), or null.
    TComponent* FindComponent(const String& name) const;
    // Any component below this one by name (depth first), or null.
    TComponent* FindComponentDeep(const String& name) const;
    void InsertComponent(TComponent* c);
    void RemoveComponent(TComponent* c);
    void DestroyComponents();

    bool Destroying() const { return destroying_; }
    bool Loading() const { return loading_; }
    // Ends the loading state and calls Loaded on the component and every
    // component it owns (what the streaming system does after building a
    // form from its resource).
    void EndLoading();
    virtual void Loaded() { loading_ = false; }

    int Tag = 0;

protected:
    void BeginDestroy() { destroying_ = true; }

private:
    TComponent* owner_ = nullptr;
    String name_;
    std::vector<TComponent*> components_;
    bool destroying_ = false;
    bool loading_ = true;
};

// What a sorted string list does with a line that it holds already.
enum class TDuplicates { dupIgnore, dupAccept, dupError };

// A string list with optional per-line object tags. A sorted list keeps its
// lines in order without regard to letter case (as the component library's
// list does by default): Add puts a line in its place, Find and IndexOf
// search by halves, and Insert and Set, which would break the order, raise
// EStringListError.
class TStringList {
public:
    TStringList() = default;
    bool Sorted() const { return sorted_; }
    // Turning sorting on sorts the lines there are.
    void SetSorted(bool sorted);
    TDuplicates Duplicates = TDuplicates::dupIgnore;
    // Sorted lists only: whether the line is there (without regard to case);
    // index is its position, or where it would go. Unsorted lists answer
    // false with index -1.
    bool Find(const String& s, int& index) const;
    int Count() const { return int(lines_.size()); }
    const String& operator[](int i) const { return lines_.at(size_t(i)); }
    const String& Strings(int i) const { return lines_.at(size_t(i)); }
    void Set(int i, const String& s);
    // The line's index; on a sorted list a line it holds already is ignored
    // (its index answered), accepted, or refused with EStringListError, as
    // Duplicates says.
    int Add(const String& s);
    void Insert(int i, const String& s);
    void Delete(int i);
    void Clear();
    int IndexOf(const String& s) const;
    void Assign(const TStringList& other);
    // Lines joined with CR LF after each line (the VCL's Text).
    String Text() const;
    void SetText(const String& text);  // splits at CR LF, LF or CR
    bool LoadFromFile(const std::string& utf8Path);  // false when unreadable
    void SaveToFile(const std::string& utf8Path) const;
    const std::vector<String>& Lines() const { return lines_; }
    // A bulk update: OnChange stays silent until the last EndUpdate, which
    // then reports the change once.
    void BeginUpdate() { ++updates_; }
    void EndUpdate();
    int UpdateCount() const { return updates_; }
    std::function<void()> OnChange;

private:
    void Changed() {
        if (updates_ == 0 && OnChange) OnChange();
    }
    // Assign and SetText: the lines replaced (a sorted list adds each).
    void ReplaceLines(std::vector<String> lines);
    std::vector<String> lines_;
    int updates_ = 0;
    bool sorted_ = false;
};

// A string list refused an operation (a duplicate, or a change of place in a
// sorted list).
class EStringListError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace vcl
