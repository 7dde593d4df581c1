/*
 * Holds the host record the entry stores and answers the host context and Resolve lookups through
 * it. Each answers 0 or null when the record, its function table or Resolve is absent.
 * XMissingHostFunction's message names "Class.Method".
 */
#include "KW_HostBinding.h"

namespace KW {
namespace {
KW_CAddInInit* g_record = nullptr;
}

KW_CAddInInit* CurrentHostRecord() { return g_record; }
void SetCurrentHostRecord(KW_CAddInInit* record) { g_record = record; }

int32_t HostContext() { return g_record ? g_record->HostContext : 0; }

void* ResolveHostFunction(const char* className, const char* methodName) {
    if (!g_record || !g_record->HostFunctions || !g_record->HostFunctions->Resolve) return nullptr;
    return g_record->HostFunctions->Resolve(className, methodName);
}

XMissingHostFunction::XMissingHostFunction(const char* className, const char* methodName)
    : vcl::Exception(std::string("The host has no function ") + (className ? className : "") + "." +
                     (methodName ? methodName : "")) {}

}  // namespace KW
