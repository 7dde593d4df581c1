// The class registry: every class the add-in offers the host, with its
// factory, in registration order. The entry hands it to the host once and
// then deletes it (keeping a copy for an entry after the add-in was ended
// while its library stayed loaded).
#pragma once

#include <string>

#include "kw_boundary.h"

namespace AW {

struct CRegisteredClass {
    std::string typeName;  // namespace-qualified, e.g. "AW::CMenuItem"
    KW_ClassFactory factory;
};

void RegisterClass(const char* typeName, KW_ClassFactory factory);
void AddRegisteredClass(const CRegisteredClass& entry);

// Hands every entry to the host's RegisterClass, first registered first, and
// deletes the registry. A null record, a missing registry or a missing
// RegisterClass is reported through the assertion routine.
void HandOverRegisteredClasses(KW_CAddInInit* record);

// True while a registry exists (before the hand-over).
bool HasRegisteredClasses();

// After the host has ended the add-in: what the last hand-over gave the host
// becomes the registry again, so that an entry into a library that was not
// unloaded in between hands the same classes over once more.
void RestoreRegisteredClasses();

}  // namespace AW
