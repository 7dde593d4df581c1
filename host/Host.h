// The stand-in host: loads the add-in library, answers the handshake, serves
// the five table functions and every named host function registered with it,
// and keeps a call log.
//
// One Host is current at a time: the table functions and the named host
// functions are plain C functions and reach their state through Current().
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kw_boundary.h"
#include "kw_units.h"

namespace host {

class Schema;

struct HostOptions {
    std::filesystem::path home;            // host home folder
    std::filesystem::path library;         // the add-in library
    bool trace = false;                    // print host calls as they happen
    bool acceptHandshake = true;           // answer of the handshake
    bool offerTaskKinds = true;            // version record's task-kinds flag
    int32_t hostContext = 0x4B57;          // opaque value handed to the add-in
    std::u16string appName = u"Prüfdatenbank";
    // The host database: a file path, ":memory:", or empty for the home's
    // host.db. Its schema: null for the host's own.
    std::string database;
    std::shared_ptr<const Schema> schema;
    // Put record-object calls into the call log (--trace prints them without
    // this); off by default, as an import makes millions of them.
    bool logRecordCalls = false;
    // The host database's commit makes the command's result stand (the
    // import's): from the commit on a terminating signal no longer ends the
    // run (plat::ResultStep).
    bool commitStands = false;
};

struct RegisteredClass {
    std::string typeName;
    KW_ClassFactory factory = nullptr;
};

class Host;
class HostLinks;
class RecordHost;

// Installs a group of named host functions on a host (one per host class).
using HostFunctionInstaller = void (*)(Host&);

class Host {
public:
    explicit Host(HostOptions options);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    static Host* Current();

    // dlopen the library, run its units' initialise entries and call its
    // entry export (and PLESO_RO when it has one). Throws std::runtime_error
    // when the library cannot be loaded.
    void Load();
    bool Loaded() const { return library_ != nullptr; }
    // Ends the add-in as a host does before it deletes it: "AAddIn.BeforeDelete",
    // the host's own pairs released, the units' finalise entries, then the
    // library closed (its static finalisers run). What the entry handed over
    // is forgotten; Load may follow again. Does nothing when not loaded.
    void Unload();

    // Calls PLESO again on the same record (a second entry call).
    void CallEntry();

    const HostOptions& Options() const { return options_; }
    HostOptions& MutableOptions() { return options_; }
    KW_CAddInInit& Record() { return record_; }

    // Outcome of the handshake of the last entry call.
    bool HandshakeAccepted() const { return handshakeAccepted_; }
    const std::vector<RegisteredClass>& Classes() const { return classes_; }
    void* AddInObject() const { return addIn_; }
    int32_t AddInHandle() const { return addInHandle_; }
    std::u16string AddInName() const;

    // Named host functions, answered to the add-in's Resolve.
    void AddFunction(const std::string& className, const std::string& methodName, void* fn);
    template <class Fn>
    void Add(const std::string& className, const std::string& methodName, Fn* fn) {
        AddFunction(className, methodName, reinterpret_cast<void*>(fn));
    }
    void RemoveFunction(const std::string& className, const std::string& methodName);
    void* Resolve(const std::string& className, const std::string& methodName);

    // A named add-in function (null when the add-in has none).
    void* LookupExport(const char* className, const char* methodName) const;
    template <class Sig>
    Sig* Export(const char* className, const char* methodName) const {
        return reinterpret_cast<Sig*>(LookupExport(className, methodName));
    }

    // Call log: one line per host call, the newest kCallLogLimit lines kept.
    static constexpr size_t kCallLogLimit = 100000;
    void Log(std::string line);
    // Whether record-object calls are logged or printed.
    bool TracingRecordCalls() const { return options_.logRecordCalls || options_.trace; }
    const std::vector<std::string>& CallLog() const { return log_; }
    size_t CountCalls(const std::string& prefix) const;

    // Host's last error, as "CAddIn" GetLastError/GetLastErrorMessage report it.
    void SetLastError(int32_t code, std::u16string message);
    void ClearLastError() { SetLastError(0, {}); }
    int32_t LastErrorCode() const { return lastErrorCode_; }
    const std::u16string& LastErrorMessage() const { return lastErrorMessage_; }

    // Keeps a text answered to the add-in; the pointer stays valid until the
    // same slot answers again.
    const char16_t* Answer(const std::string& slot, std::u16string text);

    // Form classes the add-in registered through "CAddIn" RegisterFormClass.
    std::vector<std::string>& FormClasses() { return formClasses_; }

    // Host objects paired with add-in objects, and the state behind the
    // host classes of the add-in's proxies (menus, lists, results, values,
    // testers, stream buffers).
    HostLinks& Links() { return *links_; }
    // The host's record objects and database.
    RecordHost& Records();

    // Folders of the host's home.
    std::filesystem::path LogFolder() const { return options_.home / "Log"; }

    // Table functions (C ABI).
    static int32_t HandshakeFn(int32_t magic, int32_t version);
    static void RegisterClassFn(KW_CAddInInit* record, const char* typeName, KW_ClassFactory factory);
    static int32_t GetClassIdFn(KW_CAddInInit* record, const char* typeName);
    static int32_t RegisterAddInFn(void* addIn, int32_t hostContext);
    static void* ResolveFn(const char* className, const char* methodName);

private:
    HostOptions options_;
    void* library_ = nullptr;
    KW_CHostFunctions functions_{};
    KW_CAddInInit record_{};
    bool handshakeAccepted_ = false;
    std::vector<RegisteredClass> classes_;
    void* addIn_ = nullptr;
    int32_t addInHandle_ = 0;
    std::map<std::pair<std::string, std::string>, void*> hostFunctions_;
    std::vector<std::string> log_;
    int32_t lastErrorCode_ = 0;
    std::u16string lastErrorMessage_;
    std::map<std::string, std::u16string> answers_;
    std::vector<std::string> formClasses_;
    std::unique_ptr<HostLinks> links_;
    std::unique_ptr<RecordHost> records_;
};

// The add-in's units with exported initialise and finalise entries
// ("<unit>Initialize", "<unit>Finalize"), in link order: the host calls the
// first after loading the library and the second, in the reverse order,
// before closing it.
#define HOST_COUNT_UNIT(unit) +1
inline constexpr size_t kAddInUnitCount = 0 KW_ADDIN_UNITS(HOST_COUNT_UNIT);
#undef HOST_COUNT_UNIT
extern const char* const kAddInUnits[kAddInUnitCount];

// Every group of host functions, installed by the Host constructor.
void InstallHostFunctions(Host& host);

}  // namespace host
