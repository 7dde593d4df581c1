// The current host record and host functions bound by (class, method).
//
// Each call site binds its host function once, on its first call, through
// the host's Resolve, and keeps the answer (null included) for the life of
// the library:
//
//   auto fn = KW_HOST("CAddIn", "GetLastError", int32_t(int32_t));       // throws if missing
//   auto opt = KW_HOST_OPT("CAddIn", "GetAppTitle", const char16_t*(int32_t)); // may be null
//
// KW_HOST never hands back a null pointer: a host function the host does not
// offer raises KW::XMissingHostFunction naming class and method.
#pragma once

#include <string>
#include <type_traits>

#include "kw_boundary.h"
#include "vcl/exception.h"

namespace KW {

// The host record kept by the entry once the host accepted the handshake;
// null before.
KW_CAddInInit* CurrentHostRecord();
void SetCurrentHostRecord(KW_CAddInInit* record);

// The record's host context (0 without a record).
int32_t HostContext();

// Asks the host's Resolve through the current record; null without a record
// or when the host does not know the pair.
void* ResolveHostFunction(const char* className, const char* methodName);

class XMissingHostFunction : public vcl::Exception {
public:
    XMissingHostFunction(const char* className, const char* methodName);
};

template <class Sig>
Sig* RequireHost(Sig* fn, const char* className, const char* methodName) {
    if (!fn) throw XMissingHostFunction(className, methodName);
    return fn;
}

}  // namespace KW

// Per-call-site binding: every expansion is its own lambda with its own
// static, resolved once. The signature comes last so that it may hold commas.
#define KW_HOST_OPT(ClassName, MethodName, ...)                                                 \
    ([]() -> ::std::add_pointer_t<__VA_ARGS__> {                                               \
        static const ::std::add_pointer_t<__VA_ARGS__> bound_ =                                \
            reinterpret_cast<::std::add_pointer_t<__VA_ARGS__>>(                               \
                ::KW::ResolveHostFunction(ClassName, MethodName));                             \
        return bound_;                                                                         \
    }())

#define KW_HOST(ClassName, MethodName, ...)                                                \
    (::KW::RequireHost<__VA_ARGS__>(KW_HOST_OPT(ClassName, MethodName, __VA_ARGS__), ClassName, \
                                    MethodName))
