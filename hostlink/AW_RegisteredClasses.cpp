#include "AW_RegisteredClasses.h"

#include <deque>
#include <memory>

#include "UTL_Assert.h"

namespace AW {
namespace {
std::unique_ptr<std::deque<CRegisteredClass>>& Registry() {
    static std::unique_ptr<std::deque<CRegisteredClass>> registry;
    return registry;
}

// What the last hand-over gave the host. Static initialisers fill the
// registry only when the library is loaded; a library that stays loaded
// after the host ended the add-in (a program that links it, so that closing
// it does not unload it) gets its registry back from here for the next entry.
std::unique_ptr<std::deque<CRegisteredClass>>& HandedOver() {
    static std::unique_ptr<std::deque<CRegisteredClass>> handed;
    return handed;
}
}  // namespace

void AddRegisteredClass(const CRegisteredClass& entry) {
    auto& registry = Registry();
    if (!registry) registry = std::make_unique<std::deque<CRegisteredClass>>();
    registry->push_back(entry);
}

void RegisterClass(const char* typeName, KW_ClassFactory factory) {
    AddRegisteredClass(CRegisteredClass{typeName ? typeName : "", factory});
}

bool HasRegisteredClasses() { return Registry() != nullptr; }

void HandOverRegisteredClasses(KW_CAddInInit* record) {
    if (!record) UTL::Assert("", "AW_RegisteredClasses", 151);
    auto& registry = Registry();
    if (!registry) {
        UTL::Assert("", "AW_RegisteredClasses", 152);
        return;
    }
    KW_RegisterClassFn registerClass =
        record && record->HostFunctions ? record->HostFunctions->RegisterClass : nullptr;
    if (!registerClass) {
        UTL::Assert("", "AW_RegisteredClasses", 156);
        // Nothing can be handed over; the registry is kept for no one.
        return;
    }
    for (const auto& entry : *registry) registerClass(record, entry.typeName.c_str(), entry.factory);
    HandedOver() = std::move(registry);
}

void RestoreRegisteredClasses() {
    auto& registry = Registry();
    auto& handed = HandedOver();
    if (!handed) return;
    if (!registry) {
        registry = std::move(handed);
        return;
    }
    // Classes registered since the hand-over keep their place after the old ones.
    registry->insert(registry->begin(), handed->begin(), handed->end());
    handed.reset();
}

}  // namespace AW
