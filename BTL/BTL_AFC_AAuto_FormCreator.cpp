/*
 * Creates forms on demand into a variable bound to a creator, records form classes under the
 * module file that holds them, and shows an hourglass cursor while work runs. EnsureForm reads the
 * variable through the get accessor and, while it is null, goes through DoCreateForm to the
 * virtual MakeForm of a typed creator, which writes the new form into the variable. The class
 * registry, the per-module class lists and the hourglass suppression count are function-local
 * statics shared by the whole process.
 */
#include "BTL_AFC_AAuto_FormCreator.h"

#include <cwctype>

#include "AW_AddIn.h"
#include "WIN_Wrappers.h"
#include "UTL_Assert.h"
#include "appinfo/appinfo.h"
#include "text/utf.h"

namespace BTL {

// ---- creators -------------------------------------------------------------------

AAuto_FormCreator::AAuto_FormCreator(void* formVariable, GetFn get, ClearFn clear, bool reservedFlag, bool ownsForm)
    : variable_(formVariable), get_(get), clear_(clear), reservedFlag_(reservedFlag), ownsForm_(ownsForm) {}

AAuto_FormCreator::~AAuto_FormCreator() {
    // A creator that does not own its form leaves both the form and the variable alone.
    if (!ownsForm_) return;
    if (vcl::TForm* form = get_(variable_)) {
        clear_(variable_);
        delete form;
    }
    clear_(variable_);
}

void AAuto_FormCreator::EnsureForm() {
    if (!get_(variable_)) DoCreateForm(reservedFlag_);
}

void AAuto_FormCreator::DoCreateForm(bool /*reservedFlag*/) {
    if (!enabled_) UTL::Assert("", "..\\BTL\\BTL_AFC_AAuto_FormCreator", 68);
    if (get_(variable_)) return;
    CHourGlassCursor hourGlass(true);
    vcl::TApplication* app = vcl::Application();
    // With no application or no main form there is no owner, so the creator takes ownership:
    // MakeFormOf then creates the form without owner, and the destructor deletes it.
    if (!app || !app->MainForm()) ownsForm_ = true;
    MakeForm(ownsForm_);
}

AAuto_FormCreatorStd::AAuto_FormCreatorStd(void* formVariable, GetFn get, ClearFn clear,
                                           const vcl::TMetaClass* formClass, bool reservedFlag, bool ownsForm)
    : AAuto_FormCreator(formVariable, get, clear, reservedFlag, ownsForm) {
    const vcl::TMetaClass* form = &vcl::TForm::StaticClass();
    // Only strict descendants of TForm are recorded, together with their ancestors below TForm.
    if (formClass && formClass != form && formClass->InheritsFrom(form)) GetClassModules().AddClass(formClass, true);
}

// ---- class registry --------------------------------------------------------------

void CClasses::Add(const vcl::TMetaClass* cls) { classes_[plat::ToUtf16(cls->ClassName())] = cls; }

const vcl::TMetaClass* CClasses::Find(const std::u16string& className) const {
    auto it = classes_.find(className);
    return it == classes_.end() ? nullptr : it->second;
}

// Compares code unit by code unit after towlower, so "Main.so" and "main.SO" are one key; when one
// name is a prefix of the other, the shorter sorts first.
bool CClassModuleLess::operator()(const std::u16string& a, const std::u16string& b) const {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        wint_t x = std::towlower(wint_t(a[i])), y = std::towlower(wint_t(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

void CClassModules::AddClass(const vcl::TMetaClass* cls, bool withParents) {
    const vcl::TMetaClass* stopForm = &vcl::TForm::StaticClass();
    const vcl::TMetaClass* stopModule = &vcl::TDataModule::StaticClass();
    while (cls) {
        std::u16string path = ModuleFileName(ModuleOfAddress(cls));
        // Keeps the part after the last '/'; a path without one gives npos + 1, which wraps to 0,
        // so the whole path becomes the key.
        std::u16string key = path.substr(path.find_last_of(u'/') + 1);
        CClassModule* module = Find(key);
        if (!module) {
            module = new CClassModule(key, path);
            modules_[key] = module;
        }
        module->Classes().Add(cls);
        if (!withParents) break;
        cls = cls->ClassParent();
        if (cls == stopForm || cls == stopModule) break;
    }
}

CClassModule* CClassModules::Find(const std::u16string& fileName) const {
    auto it = modules_.find(fileName);
    return it == modules_.end() ? nullptr : it->second.Get();
}

CClassModules& GetClassModules() {
    static CClassModules modules;
    return modules;
}

CClasses& GetClasses() {
    static CClasses classes;
    return classes;
}

// ---- hourglass -------------------------------------------------------------------

namespace {
int& Suppression() {
    static int count = 0;
    return count;
}
}  // namespace

void DisableHourGlass() { ++Suppression(); }
void EnableHourGlass() {
    // The count never goes below zero, so an Enable call without a matching Disable has no effect.
    if (Suppression() > 0) --Suppression();
}
int HourGlassSuppression() { return Suppression(); }

AHourGlassCursor::AHourGlassCursor(vcl::TCursor cursor, bool enable) {
    vcl::TScreen* screen = vcl::Screen();
    // Changes the cursor only on the main thread, while not suppressed, and when it differs;
    // active_ records this, so the destructor restores the saved cursor only when it was changed.
    if (enable && Suppression() <= 0 && screen && screen->Cursor() != cursor && plat::IsMainThread()) {
        active_ = true;
        saved_ = screen->Cursor();
        screen->SetCursor(cursor);
    }
}

AHourGlassCursor::~AHourGlassCursor() {
    if (active_)
        if (vcl::TScreen* screen = vcl::Screen()) screen->SetCursor(saved_);
}

}  // namespace BTL

namespace AWE {

AAddInAuto_FormCreator::AAddInAuto_FormCreator(void* formVariable, GetFn get, ClearFn clear,
                                               const vcl::TMetaClass* formClass, bool reservedFlag, bool ownsForm)
    : BTL::AAuto_FormCreator(formVariable, get, clear, reservedFlag, ownsForm) {
    // Hands over only the class name; the library's class registry is not touched.
    AW::RegisterFormClass(AW::TheAddIn(), formClass->ClassName());
}

}  // namespace AWE
