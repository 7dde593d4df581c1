// The stand-in host with the real library loaded, on a throw-away home.
#pragma once

#include "Host.h"
#include "test_paths.h"

namespace testsupport {

struct LoadedHost {
    testpaths::TempDir home;
    host::Host h{Options()};
    host::HostOptions Options() {
        host::HostOptions o;
        o.home = home.path();
        o.library = testpaths::AddInLibrary();
        return o;
    }
    LoadedHost() { h.Load(); }
};

}  // namespace testsupport
