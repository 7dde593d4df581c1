/*
 * Runs the host side of the add-in boundary: it fills the record and the table of five C callbacks
 * that the add-in's entry receives, loads the library with dlopen, runs the units' initialise
 * entries, then calls the entry export and the optional PLESO_RO. The callbacks take no host
 * parameter and reach their host through g_current, which the constructor, Load and the destructor
 * set. Named host functions live in a map keyed by class and method name and are answered through
 * Resolve. Unload undoes Load in reverse and forgets what the entry handed over, so Load can run
 * again.
 */
#include "Host.h"

#include <dlfcn.h>

#include <cstdio>
#include <stdexcept>

#include "HostLinks.h"
#include "HostRecords.h"
#include "text/utf.h"

namespace host {
namespace {
// The callbacks find their host only here; while it is null they answer 0 or null and record
// nothing.
Host* g_current = nullptr;
}

// The table and record are complete, and this host is current, before InstallHostFunctions runs
// the groups of named functions.
Host::Host(HostOptions options) : options_(std::move(options)) {
    functions_.Handshake = &HandshakeFn;
    functions_.RegisterClass = &RegisterClassFn;
    functions_.GetClassId = &GetClassIdFn;
    functions_.RegisterAddIn = &RegisterAddInFn;
    functions_.Resolve = &ResolveFn;
    record_.HostContext = options_.hostContext;
    record_.HostFunctions = &functions_;
    // The name set here through KW_StrAssign is freed with KW_StrFree in the destructor.
    KW_StrAssign(&record_.HostAppName, options_.appName.data(), options_.appName.size());
    links_ = std::make_unique<HostLinks>(*this);
    g_current = this;
    InstallHostFunctions(*this);
}

#define HOST_UNIT_NAME(unit) #unit,
// KW_ADDIN_UNITS expands HOST_UNIT_NAME once per unit into a string literal, in the same order
// that kAddInUnitCount counts them.
const char* const kAddInUnits[kAddInUnitCount] = {KW_ADDIN_UNITS(HOST_UNIT_NAME)};
#undef HOST_UNIT_NAME

namespace {

// Calls "<unit><suffix>" of every unit that the library exports it for: the
// initialise entries in link order, the finalise entries in the reverse.
void RunUnitEntries(void* library, const char* suffix, bool reverse) {
    for (size_t i = 0; i < kAddInUnitCount; ++i) {
        // With three units and reverse set, i = 0, 1, 2 picks units 2, 1, 0.
        const std::string name = std::string(kAddInUnits[reverse ? kAddInUnitCount - 1 - i : i]) + suffix;
        // A unit without this export gives a null dlsym and is skipped.
        if (auto* entry = reinterpret_cast<void (*)()>(dlsym(library, name.c_str()))) entry();
    }
}

}  // namespace

Host::~Host() {
    // Callbacks made during BeforeDelete and the finalisers must reach this host even if another
    // became current later.
    g_current = this;  // the add-in's last calls reach this host
    Unload();
    // The host's own pairs end while the host still answers.
    links_->ReleaseHostOwned();
    records_.reset();  // releases the record objects still handed out
    KW_StrFree(record_.HostAppName);
    KW_StrFree(record_.AddInName);
    record_.HostAppName = record_.AddInName = nullptr;
    // Cleared only while still current, so a host made later stays current.
    if (g_current == this) g_current = nullptr;
}

void Host::Unload() {
    if (!library_) return;
    // BeforeDelete is called only when RegisterAddIn handed over an object and the add-in exports
    // that function.
    if (addIn_)
        if (auto* beforeDelete = Export<void(void*)>("AAddIn", "BeforeDelete")) {
            Log("AAddIn.BeforeDelete");
            beforeDelete(addIn_);
        }
    // The host's own pairs and record objects end while the library's code
    // that releases them is still there.
    links_->ReleaseHostOwned();
    records_.reset();
    Log("finalise units");
    // Finalise entries run in reverse link order, before dlclose removes their code.
    RunUnitEntries(library_, "Finalize", true);
    Log("unload " + options_.library.string());
    dlclose(library_);
    library_ = nullptr;
    // What the entry handed over belongs to the closed library.
    handshakeAccepted_ = false;
    classes_.clear();
    addIn_ = nullptr;
    addInHandle_ = 0;
    formClasses_.clear();
    KW_StrFree(record_.AddInName);
    record_.AddInName = nullptr;
    record_.AddIn = nullptr;
    record_.AddInFunctions = nullptr;
    // A fresh HostLinks, so a later Load starts without pairs from the closed library.
    links_ = std::make_unique<HostLinks>(*this);
}

Host* Host::Current() { return g_current; }

RecordHost& Host::Records() {
    // Created on first use; Unload and the destructor reset it, so the next use builds a new one.
    if (!records_) records_ = std::make_unique<RecordHost>(*this);
    return *records_;
}

void Host::Load() {
    if (library_) return;
    std::string path = options_.library.string();
    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than at first
    // call; RTLD_LOCAL keeps the add-in's symbols out of the global namespace.
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
        const char* err = dlerror();
        throw std::runtime_error("cannot load the add-in library " + path + ": " + (err ? err : "unknown error"));
    }
    Log("load " + path);
    // Current before the initialisers and the entry, since these may call back.
    g_current = this;
    RunUnitEntries(library_, "Initialize", false);
    CallEntry();
    // PLESO_RO is optional and gets the same record after the entry.
    if (auto* ro = reinterpret_cast<KW_PLESOFn>(dlsym(library_, KW_ENTRY_EXPORT_RO))) {
        Log("PLESO_RO");
        ro(&record_);
    }
}

void Host::CallEntry() {
    auto* entry = reinterpret_cast<KW_PLESOFn>(dlsym(library_, KW_ENTRY_EXPORT));
    if (!entry) throw std::runtime_error("the add-in library has no entry export PLESO");
    Log("PLESO");
    // Cleared first, so an entry that never calls Handshake leaves it false.
    handshakeAccepted_ = false;
    entry(&record_);
}

std::u16string Host::AddInName() const {
    return record_.AddInName ? std::u16string(record_.AddInName) : std::u16string();
}

void Host::AddFunction(const std::string& className, const std::string& methodName, void* fn) {
    // Registering the same class and method again replaces the earlier function.
    hostFunctions_[{className, methodName}] = fn;
}

void Host::RemoveFunction(const std::string& className, const std::string& methodName) {
    hostFunctions_.erase({className, methodName});
}

void* Host::Resolve(const std::string& className, const std::string& methodName) {
    auto it = hostFunctions_.find({className, methodName});
    void* fn = it == hostFunctions_.end() ? nullptr : it->second;
    Log("Resolve " + className + "." + methodName + (fn ? "" : " -> null"));
    return fn;
}

void* Host::LookupExport(const char* className, const char* methodName) const {
    // Null until the add-in has filled its function table with a LookupExport.
    if (!record_.AddInFunctions || !record_.AddInFunctions->LookupExport) return nullptr;
    return record_.AddInFunctions->LookupExport(className, methodName);
}

void Host::Log(std::string line) {
    if (options_.trace) std::fprintf(stderr, "host: %s\n", line.c_str());
    // A long run keeps its newest lines: the older half goes at the limit.
    if (log_.size() >= kCallLogLimit) log_.erase(log_.begin(), log_.begin() + kCallLogLimit / 2);
    log_.push_back(std::move(line));
}

size_t Host::CountCalls(const std::string& prefix) const {
    size_t n = 0;
    for (const auto& line : log_)
        if (line.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

void Host::SetLastError(int32_t code, std::u16string message) {
    lastErrorCode_ = code;
    lastErrorMessage_ = std::move(message);
}

const char16_t* Host::Answer(const std::string& slot, std::u16string text) {
    // operator[] creates the slot on first use; map nodes do not move, so the returned pointer
    // holds until this slot is assigned again.
    auto& kept = answers_[slot];
    kept = std::move(text);
    return kept.c_str();
}

int32_t Host::HandshakeFn(int32_t magic, int32_t version) {
    Host* h = g_current;
    if (!h) return 0;
    h->Log("Handshake " + std::to_string(magic) + " " + std::to_string(version));
    // Accepted only when the options allow it and both magic and version match; kept for
    // HandshakeAccepted.
    h->handshakeAccepted_ = h->options_.acceptHandshake && magic == KW_INTERFACE_MAGIC &&
                            version == KW_INTERFACE_VERSION;
    return h->handshakeAccepted_ ? 1 : 0;
}

void Host::RegisterClassFn(KW_CAddInInit*, const char* typeName, KW_ClassFactory factory) {
    Host* h = g_current;
    if (!h) return;
    h->Log(std::string("RegisterClass ") + (typeName ? typeName : ""));
    // A null type name is stored as empty; a repeated name is appended again.
    h->classes_.push_back({typeName ? typeName : "", factory});
}

int32_t Host::GetClassIdFn(KW_CAddInInit*, const char* typeName) {
    Host* h = g_current;
    if (!h) return 0;
    std::string name = typeName ? typeName : "";
    h->Log("GetClassId " + name);
    for (size_t i = 0; i < h->classes_.size(); ++i)
        if (h->classes_[i].typeName == name) return static_cast<int32_t>(1000 + i);
    return 0;
}

int32_t Host::RegisterAddInFn(void* addIn, int32_t hostContext) {
    Host* h = g_current;
    if (!h) return 0;
    h->Log("RegisterAddIn " + std::to_string(hostContext));
    h->addIn_ = addIn;
    // The handle is always 1; hostContext is only logged.
    h->addInHandle_ = 1;
    return h->addInHandle_;
}

void* Host::ResolveFn(const char* className, const char* methodName) {
    Host* h = g_current;
    if (!h) return nullptr;
    // Null names become empty strings, which match only functions added under empty names.
    return h->Resolve(className ? className : "", methodName ? methodName : "");
}

}  // namespace host
