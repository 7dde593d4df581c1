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
    registry.reset();
}

}  // namespace AW
