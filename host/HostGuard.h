// Runs the body of a host function that the add-in calls: a failure becomes
// the host's last error and a platform exception, which is how the add-in
// learns of it.
#pragma once

#include <exception>
#include <string_view>

#include "Host.h"
#include "text/utf.h"
#include "vcl/exception.h"

namespace host {

template <class F>
auto GuardHostCall(Host& host, F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const vcl::Exception& e) {
        host.SetLastError(1, e.Message());
        throw;
    } catch (const std::exception& e) {
        host.SetLastError(1, plat::ToUtf16(e.what()));
        throw vcl::Exception(std::string_view(e.what()));
    }
}

}  // namespace host
