// The groups of named host functions, one installer per host class (or
// family of classes). Each later host unit adds its installer here and to
// InstallHostFunctions.
#pragma once

namespace host {
class Host;

void InstallCAddIn(Host& host);
// NewLink/DelLink of every proxy host class, "CMenuItem", "CLST", "CResults",
// "CValues", the tester classes and "AStdStreambuf".
void InstallLinks(Host& host);
void InstallRecordObjects(Host& host);
// The six steps of a database-to-database copy (HostCopier).
void InstallCopier(Host& host);
}  // namespace host
