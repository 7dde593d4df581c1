#include "AW_AddIn.h"

#include <algorithm>
#include <memory>

#include "AW_HostServices.h"
#include "AW_RegisteredClasses.h"
#include "KW_FunctionExportMap.h"
#include "KW_HostBinding.h"
#include "ui/forms.h"

namespace AW {
namespace {

AAddIn* g_addIn = nullptr;

// Every live add-in object, oldest first. The framework's add-in object is
// the newest one alive, so deleting a second object (made by the registered
// factory) hands the role back to the one before instead of leaving the
// framework pointing at freed memory.
std::vector<AAddIn*>& LiveAddIns() {
    static std::vector<AAddIn*> live;
    return live;
}

std::unique_ptr<CClassVector>& FormQueue() {
    static std::unique_ptr<CClassVector> queue;
    return queue;
}

// The form classes given to the host so far, queued again when the host ends
// the add-in (see EndAddInSession).
std::vector<FormClass>& HandedFormClasses() {
    static std::vector<FormClass> handed;
    return handed;
}

AMetaModule*& CreatorHead() {
    static AMetaModule* head = nullptr;
    return head;
}

using RegisterFormClassFn = void(int32_t hostContext, const char* formClass);

}  // namespace

AAddIn* TheAddIn() { return g_addIn; }

AAddIn::AAddIn(int32_t, int32_t) {
    LiveAddIns().push_back(this);
    g_addIn = this;
}

AAddIn::~AAddIn() {
    auto& live = LiveAddIns();
    std::erase(live, this);
    if (g_addIn == this) g_addIn = live.empty() ? nullptr : live.back();
}

// The application's title; empty when there is no application object.
std::u16string AAddIn::GetCaption() {
    const vcl::TApplication* app = vcl::Application();
    return app ? app->Title : std::u16string();
}

int32_t AAddIn::DoCommandLine64(const std::u16string& commandLine, int64_t* result) {
    int32_t answer = DoCommandLine(commandLine);
    if (result) *result = static_cast<int64_t>(answer);
    return answer;
}

std::u16string AAddIn::GetLogFileName() {
    // Composed once per library life from the host's log folder, the add-in
    // file name without extension, the suffix and ".log".
    static std::u16string name;
    static bool made = false;
    if (!made) {
        made = true;
        name = CAddIn::GetLogPath() + CAddIn::GetAddInFileNameWithoutExt() + GetLogFileNameSuffix() + u".log";
    }
    return name;
}

bool AAddIn::RegisterWithHost(KW_CAddInInit* record) {
    record->AddIn = this;
    record->AddInFunctions = AddInFunctionTable();
    KW_RegisterAddInFn registerAddIn = record->HostFunctions ? record->HostFunctions->RegisterAddIn : nullptr;
    hostHandle_ = registerAddIn ? registerAddIn(this, record->HostContext) : 0;
    return true;
}

const KW_WChar* AAddIn::AnswerText(std::u16string text) {
    textBuffer_ = std::move(text);
    return textBuffer_.c_str();
}

void AAddIn::HostInit() {
    AMetaModule::RunAll();
    Init();
    auto& queue = FormQueue();
    if (queue) {
        // Looked up at every run: a host may offer it later.
        auto* fn = reinterpret_cast<RegisterFormClassFn*>(KW::ResolveHostFunction("CAddIn", "RegisterFormClass"));
        if (fn) {
            for (int32_t i = 0; i < queue->GetCount(); ++i) fn(KW::HostContext(), (*queue)[i]);
        }
        for (int32_t i = 0; i < queue->GetCount(); ++i) HandedFormClasses().push_back((*queue)[i]);
        queue.reset();
    }
}

void RegisterFormClass(AAddIn* addIn, FormClass formClass) {
    if (addIn && KW::CurrentHostRecord()) {
        auto* fn = reinterpret_cast<RegisterFormClassFn*>(KW::ResolveHostFunction("CAddIn", "RegisterFormClass"));
        if (fn) fn(KW::HostContext(), formClass);
        HandedFormClasses().push_back(formClass);
        return;
    }
    auto& queue = FormQueue();
    if (!queue) queue = std::make_unique<CClassVector>(0, 16);
    queue->Add(formClass);
}

namespace CAddIn {
void RegisterFormClass(AAddIn* addIn, FormClass formClass) { AW::RegisterFormClass(addIn, formClass); }
}  // namespace CAddIn

std::vector<FormClass> QueuedFormClasses() {
    auto& queue = FormQueue();
    std::vector<FormClass> out;
    if (queue)
        for (int32_t i = 0; i < queue->GetCount(); ++i) out.push_back((*queue)[i]);
    return out;
}

AMetaModule::AMetaModule() : next_(CreatorHead()) { CreatorHead() = this; }

AMetaModule::~AMetaModule() {
    for (AMetaModule** p = &CreatorHead(); *p; p = &(*p)->next_) {
        if (*p == this) {
            *p = next_;
            break;
        }
    }
}

void AMetaModule::RunAll() {
    for (AMetaModule* m = CreatorHead(); m; m = m->next_) m->Create();
}

void AMetaModule::ForgetAll() {
    for (AMetaModule* m = CreatorHead(); m; m = m->next_) m->Forget();
}

void EndAddInSession() {
    RestoreRegisteredClasses();
    auto& handed = HandedFormClasses();
    if (!handed.empty()) {
        auto& queue = FormQueue();
        if (!queue) queue = std::make_unique<CClassVector>(0, 16);
        for (FormClass formClass : handed) queue->Add(formClass);
        handed.clear();
    }
    AMetaModule::ForgetAll();
}

KW_CAddInFunctions* AddInFunctionTable() {
    static KW_CAddInFunctions table = {&KW_LookupExport};
    return &table;
}

}  // namespace AW
