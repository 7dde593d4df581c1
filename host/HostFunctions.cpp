/*
 * Installs the four groups of named host functions into the given host, one installer after
 * another.
 */
#include "HostFunctions.h"

#include "Host.h"

namespace host {

void InstallHostFunctions(Host& host) {
    InstallCAddIn(host);
    InstallLinks(host);
    InstallRecordObjects(host);
    InstallCopier(host);
}

}  // namespace host
