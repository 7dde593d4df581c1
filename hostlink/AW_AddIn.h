// The framework's side of the one add-in object: the operations the host may
// call on it (all with defaults, so an add-in overrides only what it needs),
// its registration with the host, its initialisation as the host triggers it
// ("AAddIn.Init"), the module creators that initialisation runs and the queue
// of form classes handed to the host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "UTL_SimpleVector.h"
#include "kw_boundary.h"

namespace AW {

// A form class as it crosses the boundary: its literal class name.
using FormClass = const char*;
// The queue of form classes waiting for the host.
using CClassVector = UTL::GSimpleVector<FormClass>;

class AAddIn {
public:
    // Both values are ignored: the add-in object gets its host handle from
    // the entry's RegisterAddIn. Records the object as the add-in object.
    AAddIn(int32_t link = 0, int32_t linkMode = 0);
    virtual ~AAddIn();

    AAddIn(const AAddIn&) = delete;
    AAddIn& operator=(const AAddIn&) = delete;

    virtual void Init() {}
    virtual void AfterInit() {}
    virtual void BeforeDelete() {}
    virtual std::u16string GetAddInName() = 0;
    virtual std::u16string GetGroupName() { return {}; }
    virtual std::u16string GetCaption();
    virtual int64_t GetVersionNo() { return 0; }
    virtual std::u16string GetVersionText() = 0;
    virtual std::u16string GetCopyrightText() = 0;
    virtual int32_t DoCommandLine(const std::u16string& commandLine) { return 0; }
    virtual int32_t DoCommandLine64(const std::u16string& commandLine, int64_t* result);
    virtual int32_t DoCommandLineEx(intptr_t a, intptr_t b) { return 0; }
    virtual int32_t DoXMLCommand(intptr_t a, intptr_t b) { return 0; }
    virtual int32_t HasHelp() { return 0; }
    virtual void ExecuteHelp(intptr_t a) {}
    virtual int32_t HasOptionsDialog() { return 0; }
    virtual void ExecuteOptionsDialog() {}
    virtual bool HasTesterDetection() { return true; }
    virtual int32_t ExecuteTableAddInDialog(intptr_t a, intptr_t b, intptr_t c, intptr_t d) { return 0; }
    virtual int32_t ExecuteRecordAddInDialog(intptr_t a, intptr_t b, intptr_t c, intptr_t d) { return 0; }
    virtual void OnOpenDB() {}
    virtual void OnCloseDB() {}
    virtual void OnShowStartDialog(bool show) {}
    virtual void OnOpenDialog(intptr_t a) {}
    virtual void OnCloseDialog(intptr_t a) {}
    virtual void OnDialogEvent(intptr_t a, intptr_t b, intptr_t c, intptr_t d) {}
    virtual std::u16string GetLogFileName();
    virtual std::u16string GetLogFileNameSuffix() { return {}; }
    virtual int32_t OnReceiveFrom(intptr_t a, const std::u16string& command, intptr_t c) { return 0; }
    virtual int32_t OnReceiveFromModule(intptr_t a, intptr_t b, intptr_t c, intptr_t d) { return 0; }
    virtual int32_t OnReceiveFromPrintModule(intptr_t a, intptr_t b, intptr_t c) { return 0; }

    // Writes AddIn and AddInFunctions into the record, registers the add-in
    // with the host and keeps the handle. Always answers true.
    bool RegisterWithHost(KW_CAddInInit* record);

    // The work of "AAddIn.Init": module creators, Init, queued form classes.
    void HostInit();

    int32_t HostHandle() const { return hostHandle_; }
    void SetHostHandle(int32_t handle) { hostHandle_ = handle; }

    // Asks the host for its last error; when there is one, throws
    // CException with its code and a copy of its text.
    static void CheckLastError();

    // Keeps a text answered to the host and hands back its characters; the
    // pointer stays valid until the next text answer (never null).
    const KW_WChar* AnswerText(std::u16string text);

private:
    int32_t hostHandle_ = 0;
    std::u16string textBuffer_;
    std::u16string reserved_;
};

// The framework's add-in object (null when the library holds none).
AAddIn* TheAddIn();

// Offers a form class to the host: at once when the entry has been accepted,
// else queued until "AAddIn.Init".
void RegisterFormClass(AAddIn* addIn, FormClass formClass);
namespace CAddIn {
// The same, under the host class's name.
void RegisterFormClass(AAddIn* addIn, FormClass formClass);
}  // namespace CAddIn
// The classes queued so far (empty once handed over).
std::vector<FormClass> QueuedFormClasses();

// Module creators: one static list, the creator constructed last first.
class AMetaModule {
public:
    AMetaModule();
    virtual ~AMetaModule();
    virtual void Create() = 0;
    // Forgets that the module was made (the host that made it has ended the add-in).
    virtual void Forget() = 0;
    static void RunAll();
    static void ForgetAll();

private:
    AMetaModule* next_ = nullptr;
};

// After "AAddIn.BeforeDelete": what the entry and the initialisation handed
// to the host (registered classes, form classes, made modules) is set back,
// so that a library which stays loaded (linked by the program itself, so
// that closing it does not unload it) can be entered by a host again as if
// freshly loaded. A library that is unloaded loses all of it anyway.
void EndAddInSession();

// The add-in function table handed to the host.
KW_CAddInFunctions* AddInFunctionTable();

// Registers the "AAddIn" named functions (called once, in unit order).
void RegisterAddInFunctions();

}  // namespace AW
