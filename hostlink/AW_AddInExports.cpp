// The "AAddIn" named functions: thunks from the host's calls to the add-in
// object's operations. Text answers go through the object's text buffer.
#include "AW_AddIn.h"
#include "KW_FunctionExportMap.h"

namespace AW {
namespace {

using Str = const KW_WChar*;

// self is the address RegisterWithHost gave the host as the add-in object, and it is cast straight
// back.
AAddIn* A(void* self) { return static_cast<AAddIn*>(self); }
// Turns a null host string into an empty one, so the object's operations never receive null. Any
// other string is copied up to its terminator.
std::u16string Arg(Str s) { return s ? std::u16string(s) : std::u16string(); }

// HostInit runs every module creator, then the object's Init, then hands over the queued form
// classes. An override of Init therefore runs after all creators.
void Init(void* self) { A(self)->HostInit(); }
void AfterInit(void* self) { A(self)->AfterInit(); }
// The object's hook runs before EndAddInSession restores registered classes, queues handed form
// classes again and forgets made modules. This way the hook still sees the session's state.
void BeforeDelete(void* self) {
    A(self)->BeforeDelete();
    EndAddInSession();
}
// Text answers are kept in the object's single text buffer. The pointer returned here is replaced
// by the next text answer, so after GetAddInName and then GetGroupName, the first pointer no
// longer holds valid text.
Str GetAddInName(void* self) { return A(self)->AnswerText(A(self)->GetAddInName()); }
Str GetGroupName(void* self) { return A(self)->AnswerText(A(self)->GetGroupName()); }
Str GetCaption(void* self) { return A(self)->AnswerText(A(self)->GetCaption()); }
int64_t GetVersionNo(void* self) { return A(self)->GetVersionNo(); }
Str GetVersionText(void* self) { return A(self)->AnswerText(A(self)->GetVersionText()); }
Str GetCopyrightText(void* self) { return A(self)->AnswerText(A(self)->GetCopyrightText()); }
int32_t DoCommandLine(void* self, Str cmd) { return A(self)->DoCommandLine(Arg(cmd)); }
// By default DoCommandLine64 widens the DoCommandLine answer into *result when result is not null,
// and returns it too.
int32_t DoCommandLine64(void* self, Str cmd, int64_t* result) { return A(self)->DoCommandLine64(Arg(cmd), result); }
int32_t DoCommandLineEx(void* self, intptr_t a, intptr_t b) { return A(self)->DoCommandLineEx(a, b); }
// Answers 0 without reaching the object. AAddIn has no matching operation, so an add-in cannot
// change this answer.
int32_t DoJSONCommand(void*, intptr_t, intptr_t) { return 0; }
int32_t DoXMLCommand(void* self, intptr_t a, intptr_t b) { return A(self)->DoXMLCommand(a, b); }
int32_t HasHelp(void* self) { return A(self)->HasHelp(); }
void ExecuteHelp(void* self, intptr_t a) { A(self)->ExecuteHelp(a); }
int32_t HasOptionsDialog(void* self) { return A(self)->HasOptionsDialog(); }
void ExecuteOptionsDialog(void* self) { A(self)->ExecuteOptionsDialog(); }
// AAddIn's default answer is true.
bool HasTesterDetection(void* self) { return A(self)->HasTesterDetection(); }
int32_t ExecuteTableAddInDialog(void* self, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
    return A(self)->ExecuteTableAddInDialog(a, b, c, d);
}
int32_t ExecuteRecordAddInDialog(void* self, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
    return A(self)->ExecuteRecordAddInDialog(a, b, c, d);
}
void OnOpenDB(void* self) { A(self)->OnOpenDB(); }
void OnCloseDB(void* self) { A(self)->OnCloseDB(); }
void OnOpenDialog(void* self, intptr_t a) { A(self)->OnOpenDialog(a); }
void OnShowStartDialog(void* self, bool show) { A(self)->OnShowStartDialog(show); }
void OnCloseDialog(void* self, intptr_t a) { A(self)->OnCloseDialog(a); }
void OnDialogEvent(void* self, intptr_t a, intptr_t b, intptr_t c, intptr_t d) { A(self)->OnDialogEvent(a, b, c, d); }
// Only the command argument is text and goes through Arg; the others pass unchanged.
int32_t OnReceiveFrom(void* self, intptr_t a, Str command, intptr_t c) {
    return A(self)->OnReceiveFrom(a, Arg(command), c);
}
int32_t OnReceiveFromModule(void* self, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
    return A(self)->OnReceiveFromModule(a, b, c, d);
}
int32_t OnReceiveFromPrintModule(void* self, intptr_t a, intptr_t b, intptr_t c) {
    return A(self)->OnReceiveFromPrintModule(a, b, c);
}

}  // namespace

// The done flag makes every call after the first return at once, so each of the thirty "AAddIn"
// names is registered only once. Each name string is the key the host looks up, so renaming one
// breaks the host's call to it.
void RegisterAddInFunctions() {
    static bool done = false;
    if (done) return;
    done = true;
    const char* c = "AAddIn";
    KW::RegisterExport(&Init, c, "Init");
    KW::RegisterExport(&AfterInit, c, "AfterInit");
    KW::RegisterExport(&BeforeDelete, c, "BeforeDelete");
    KW::RegisterExport(&GetAddInName, c, "GetAddInName");
    KW::RegisterExport(&GetGroupName, c, "GetGroupName");
    KW::RegisterExport(&GetCaption, c, "GetCaption");
    KW::RegisterExport(&GetVersionNo, c, "GetVersionNo");
    KW::RegisterExport(&GetVersionText, c, "GetVersionText");
    KW::RegisterExport(&GetCopyrightText, c, "GetCopyrightText");
    KW::RegisterExport(&DoCommandLine, c, "DoCommandLine");
    KW::RegisterExport(&DoCommandLine64, c, "DoCommandLine64");
    KW::RegisterExport(&DoCommandLineEx, c, "DoCommandLineEx");
    KW::RegisterExport(&DoJSONCommand, c, "DoJSONCommand");
    KW::RegisterExport(&DoXMLCommand, c, "DoXMLCommand");
    KW::RegisterExport(&HasHelp, c, "HasHelp");
    KW::RegisterExport(&ExecuteHelp, c, "ExecuteHelp");
    KW::RegisterExport(&HasOptionsDialog, c, "HasOptionsDialog");
    KW::RegisterExport(&ExecuteOptionsDialog, c, "ExecuteOptionsDialog");
    KW::RegisterExport(&HasTesterDetection, c, "HasTesterDetection");
    KW::RegisterExport(&ExecuteTableAddInDialog, c, "ExecuteTableAddInDialog");
    KW::RegisterExport(&ExecuteRecordAddInDialog, c, "ExecuteRecordAddInDialog");
    KW::RegisterExport(&OnOpenDB, c, "OnOpenDB");
    KW::RegisterExport(&OnCloseDB, c, "OnCloseDB");
    KW::RegisterExport(&OnOpenDialog, c, "OnOpenDialog");
    KW::RegisterExport(&OnShowStartDialog, c, "OnShowStartDialog");
    KW::RegisterExport(&OnCloseDialog, c, "OnCloseDialog");
    KW::RegisterExport(&OnDialogEvent, c, "OnDialogEvent");
    KW::RegisterExport(&OnReceiveFrom, c, "OnReceiveFrom");
    KW::RegisterExport(&OnReceiveFromModule, c, "OnReceiveFromModule");
    KW::RegisterExport(&OnReceiveFromPrintModule, c, "OnReceiveFromPrintModule");
}

}  // namespace AW
