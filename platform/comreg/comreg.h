// The class registry of in-process servers, as far as this system asks it:
// whether a class id is registered (can be created) for an interface. On
// Linux no server is ever created; the registry is a set of class ids in
// which the database runtime's provider is registered by default. Tests
// unregister it to reach the code that offers to install the runtime.
#pragma once

#include <string>

namespace plat {

// Class id of the database runtime's OLE DB provider and the interface
// asked of it.
inline constexpr const char* kSqlCeProviderClassId = "{F49C559D-E9E5-467C-8C18-3326AAE4EBCC}";
inline constexpr const char* kIDBInitializeInterfaceId = "{0C733A8B-2A1C-11CE-ADE5-00AA0044773D}";

// Whether an object of the class can be created as an in-process server
// answering the interface (class ids compare without regard to case).
bool CanCreateInProcServer(const std::string& classId, const std::string& interfaceId);

void RegisterServerClass(const std::string& classId);
void UnregisterServerClass(const std::string& classId);
// Back to the default registry (the provider registered).
void ResetServerClasses();

}  // namespace plat
