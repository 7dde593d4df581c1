// The entry export: handshake with the host, registration of the add-in
// object, and hand-over of the class registry.
#include "AW_AddIn.h"
#include "AW_Entry.h"
#include "AW_RegisteredClasses.h"
#include "KW_HostBinding.h"

namespace AW {

void AddInEntry(KW_CAddInInit* record) {
    if (!record || !record->HostFunctions || !record->HostFunctions->Handshake) return;
    if (record->HostFunctions->Handshake(KW_INTERFACE_MAGIC, KW_INTERFACE_VERSION) == 0) return;

    KW::SetCurrentHostRecord(record);
    AAddIn* addIn = TheAddIn();
    if (!addIn) return;

    record->Magic = KW_INTERFACE_MAGIC;
    record->Version = KW_INTERFACE_VERSION;
    std::u16string name = addIn->GetAddInName();
    KW_StrAssign(&record->AddInName, name.data(), name.size());
    addIn->RegisterWithHost(record);
    HandOverRegisteredClasses(record);
}

}  // namespace AW

extern "C" __attribute__((visibility("default"))) void PLESO(KW_CAddInInit* record) { AW::AddInEntry(record); }
