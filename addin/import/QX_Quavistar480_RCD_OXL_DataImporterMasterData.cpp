// Get or create the master data of the import: customers, devices and their
// locations, manufacturers, kinds, types and departments.
#include "import/QX_Quavistar480_RCD_OXL_DataImporterShared.h"

namespace QX_Quavistar480_RCD_OXL {

using namespace importer;

namespace {

// The id remembered for a name, else the one that `findOrCreate` gives (kept
// when it names a record).
template <class F>
int64_t RememberedId(std::unordered_map<std::u16string, int64_t>& ids, const std::u16string& name, F findOrCreate) {
    // Only ids above 0 are remembered. A 0 or -1 is handed back but not kept, so that name is
    // asked of the host again the next time it comes. Example: "Lab" first gives 17, which is
    // stored; every later "Lab" gets 17 without a lookup.
    if (const auto known = ids.find(name); known != ids.end()) return known->second;
    const int64_t id = findOrCreate();
    if (id > 0) ids.emplace(name, id);
    return id;
}

}  // namespace

// ---- customers -----------------------------------------------------------------

void CDataImporter::ImportCustomers() {
    // Customers must be imported before devices: each customer's host id is written into
    // mHostCustomerId of its devices, and ImportDevice reads it from there.
    Step([&] {
        TDLG_Import* dialog = GetImportDialog();
        // The devices of each tester customer index, in sequence order.
        std::unordered_map<int64_t, std::vector<size_t>> devicesOfCustomer;
        // Grouping the device positions by customer index first means each customer finds its
        // devices in one lookup. A device whose index matches no customer keeps its
        // mHostCustomerId unchanged.
        for (size_t d = 0; d < mDevices.size(); ++d) devicesOfCustomer[mDevices[d].Geraete_Kunden_Index].push_back(d);
        for (int index = 0; index < static_cast<int>(mCustomers.size()); ++index) {
            // Text 255 is logged once, as the second customer starts, so a run with a single
            // customer never writes it.
            if (index == 1) dialog->writeLog(dialog->getText(255), ELogColour::WindowText);
            // The dialog gets to handle its messages at customers 5, 10, 15 and so on. Aborted is
            // tested before each customer: a stop keeps the customers and device ids assigned so
            // far.
            if (index > 0 && index % 5 == 0) dialog->processMessages();
            if (Aborted()) return;
            const int64_t id = GetOrCreateCustomer(index);
            const auto devices = devicesOfCustomer.find(mCustomers[static_cast<size_t>(index)].Kunden_Index);
            if (devices == devicesOfCustomer.end()) continue;
            size_t n = 0;
            for (size_t d : devices->second) {
                // Customers with many devices also let the dialog run, once every 50 devices.
                if (++n % 50 == 0) dialog->processMessages();
                mDevices[d].mHostCustomerId = id;
            }
        }
    });
}

// A 0 from FindCustomer means no usable match (none found, or one with id 0), so a new customer is
// made. A negative id found is passed on unchanged.
int64_t CDataImporter::GetOrCreateCustomer(int index) {
    return Step([&] {
        int64_t id = FindCustomer(index);
        if (id == 0) id = CreateCustomer(index);
        return id;
    });
}

int64_t CDataImporter::FindCustomer(int index) {
    return Step([&]() -> int64_t {
        CCustomer& customer = mCustomers[static_cast<size_t>(index)];
        // CreateCustomer stores the name cut to 80 characters as F_ACRONYM, so the lookup cuts it
        // the same way. Two names that agree in their first 80 characters therefore find the same
        // customer.
        auto* record = As<TVRX::AwCCustomer>(
            LoadOne(kCustomer, AW::CRoKey(Cut(customer.Kunden_Name, 80)), AW::CRoFieldNos(kCustomer_F_ACRONYM)));
        if (!record) return 0;
        const int64_t id = record->GetCUST_ID();
        // Only a match with an id above 0 gets its address fields updated from the file.
        if (id > 0) UpdateCustomer(*record, index);
        return id;
    });
}

bool CDataImporter::IsCustomerNoTaken(const std::u16string& number) {
    // True when any host customer already has this CUST_NO; NextFreeCustomerNumber uses it to skip
    // numbers that are taken.
    return Step([&] { return LoadOne(kCustomer, AW::CRoKey(number), AW::CRoFieldNos(kCustomer_CUST_NO)) != nullptr; });
}

int64_t CDataImporter::CreateCustomer(int index) {
    return Step([&]() -> int64_t {
        const CCustomer& customer = mCustomers[static_cast<size_t>(index)];
        // The record is created before its number is chosen, and the host must give it an id other
        // than 0; otherwise the host's error is raised.
        auto* record = As<TVRX::AwCCustomer>(mDatabase->CreateRecord(kCustomer));
        if (!record || record->GetCUST_ID() == 0) FailWithHostError();

        std::u16string number;
        // A number is generated when the file gives none, or when the file's number already
        // belongs to a host customer; otherwise the file's number is kept as it is.
        bool generate = customer.Kunden_Nummer.empty();
        if (!generate) {
            if (LoadOne(kCustomer, AW::CRoKey(customer.Kunden_Nummer), AW::CRoFieldNos(kCustomer_CUST_NO)))
                generate = true;
            else
                number = customer.Kunden_Nummer;
        }
        if (generate) {
            // The host's proposal is counted up while it is taken. Example: proposal "120" with
            // 120 and 121 taken gives "122".
            number = NextFreeCustomerNumber(mDatabase->GenCustNo(),
                                            [this](const std::u16string& n) { return IsCustomerNoTaken(n); });
        }

        // F_ACRONYM gets at most 80 characters and NAME1 the first 40 of those, so both fields
        // start with the same text.
        const std::u16string name80 = Cut(customer.Kunden_Name, 80);
        record->SetCUST_NO(number);
        record->SetF_ACRONYM(name80);
        record->SetNAME1(Cut(name80, 40));
        record->SetADDRESS_LINE1(customer.Kunden_Strasse);
        record->SetZIP(customer.Kunden_PLZ);
        record->SetCITY(customer.Kunden_Wohnort);
        record->SetPHONE_NO(customer.Kunden_Rufnummer);
        record->SetFAX_NO(customer.Kunden_Fax);
        record->SetE_MAIL(customer.Kunden_Email);
        record->SetCONTACT(customer.Kunden_Ansprechpartner);
        // MEMO takes UTF-8 text, unlike the u16 fields around it.
        record->SetMEMO(plat::ToUtf8(customer.Kunden_Bemerkung));
        SaveOrFail(*record);
        const int64_t id = record->GetCUST_ID();
        // An id of 0 after the save becomes -1, so the result is never mistaken for "not found".
        return id == 0 ? -1 : id;
    });
}

// Only tester values that are non-empty and differ from the host's overwrite a field. An empty
// value never clears host data. Example: host ZIP "12345" with file "" or "12345" is left alone.
// The name and number are never touched here, and the record is saved only when something changed.
void CDataImporter::UpdateCustomer(TVRX::AwCCustomer& record, int index) {
    Step([&] {
        const CCustomer& c = mCustomers[static_cast<size_t>(index)];
        bool changed = false;
        // The host value is taken by value because the getters return copies; `setter` is a member
        // pointer to the matching setter.
        const auto take = [&](std::u16string host, const std::u16string& tester, auto setter) {
            if (tester.empty() || host == tester) return;
            (record.*setter)(tester);
            changed = true;
        };
        take(record.GetADDRESS_LINE1(), c.Kunden_Strasse, &TVRX::AwCCustomer::SetADDRESS_LINE1);
        take(record.GetZIP(), c.Kunden_PLZ, &TVRX::AwCCustomer::SetZIP);
        take(record.GetCITY(), c.Kunden_Wohnort, &TVRX::AwCCustomer::SetCITY);
        take(record.GetPHONE_NO(), c.Kunden_Rufnummer, &TVRX::AwCCustomer::SetPHONE_NO);
        take(record.GetFAX_NO(), c.Kunden_Fax, &TVRX::AwCCustomer::SetFAX_NO);
        take(record.GetE_MAIL(), c.Kunden_Email, &TVRX::AwCCustomer::SetE_MAIL);
        take(record.GetCONTACT(), c.Kunden_Ansprechpartner, &TVRX::AwCCustomer::SetCONTACT);
        if (changed) SaveOrFail(record);
    });
}

// ---- devices -------------------------------------------------------------------

void CDataImporter::ImportDevices() {
    // Each device is imported from a copy, so changes ImportDevice makes to it (such as the "___"
    // serial set by CreateDevice) never reach mDevices. Only the host device and type ids come
    // back, and only when they are not 0.
    Step([&] {
        TDLG_Import* dialog = GetImportDialog();
        int counter = 0;
        for (size_t index = 0; index < mDevices.size(); ++index) {
            // Text 257 is logged once, as the second device starts.
            if (index == 1) dialog->writeLog(dialog->getText(257), ELogColour::WindowText);
            CDevice copy = mDevices[index];
            // Progress counts from 1 per device, and it is stepped before the abort test.
            dialog->stepProgress(++counter);
            if (Aborted()) return;
            int64_t deviceId = 0, typeId = 0;
            ImportDevice(copy, deviceId, typeId);
            if (deviceId != 0) mDevices[index].mHostDeviceId = deviceId;
            if (typeId != 0) mDevices[index].mHostTypeId = typeId;
        }
    });
}

// The location, manufacturer, kind and type are resolved before the device, because CreateDevice
// and UpdateDevice take their ids.
void CDataImporter::ImportDevice(CDevice& device, int64_t& deviceId, int64_t& typeId) {
    try {
        Step([&] {
            const int64_t customerId = device.mHostCustomerId;
            int64_t locationId = 0;
            // The location id has three meanings that UpdateDevice tells apart: 0 when departments
            // are not imported as locations (the location is left alone), -1 when the department
            // name is empty (the location is cleared), and an id above 0 otherwise.
            if (mSettings->ImportDepartmentAsLocation())
                locationId = GetOrCreateLocation(device.Geraete_Abteilung, customerId);
            const int64_t manufacturerId = GetOrCreateManufacturer(device.Geraete_Hersteller);
            // Without kinds taken from designations, kindId stays -1, which makes the type search
            // ask for an empty kind reference.
            int64_t kindId = -1;
            if (mSettings->DeviceDesignationIsDeviceKindDscr()) kindId = GetOrCreateDeviceKind(device.Geraete_Bezeichnung);
            // The test-procedure code, rendered as a bit string, gives both the protection class
            // and the insulation type (-1 for none).
            const std::u16string bits = CodeToBitString(device.Geraete_Pruefablauf);
            const int protectionClass = ProtectionClassOfCode(bits);
            const int insulationType = InsulationTypeOfCode(bits);
            typeId = GetOrCreateDeviceType(manufacturerId, kindId, insulationType, protectionClass, device);
            // A device is identified by its number together with its host customer, so the same
            // number under another customer is a different device.
            deviceId = FindDevice(device.Geraete_ID, customerId);
            // An existing device is changed only when the settings allow it; its id is returned
            // either way, so its reports still attach to it.
            if (deviceId == 0)
                deviceId = CreateDevice(device, customerId, typeId, locationId);
            else if (mSettings->UpdateDeviceAndTypeData())
                UpdateDevice(deviceId, device, locationId, typeId);
        });
    } catch (const EImportStepFailure&) {
        // Rolled back and logged; the pass stops at its next abort test.
    }
}

int64_t CDataImporter::GetOrCreateLocation(std::u16string name, int64_t customerId) {
    return Step([&]() -> int64_t {
        // An empty name gives -1 at once, with no lookup and nothing remembered.
        if (name.empty()) return -1;
        // The name is cut to 100 characters before it is remembered, so names that agree in their
        // first 100 characters share one location. The memory is by name only: a location made for
        // the first customer that names it is reused for devices of other customers.
        name = Cut(name, 100);
        return RememberedId(mLocationIds, name, [&] {
            int64_t id = FindLocation(name);
            if (id == 0) id = CreateLocation(name, customerId);
            return id;
        });
    });
}

int64_t CDataImporter::FindLocation(const std::u16string& name) {
    return Step([&]() -> int64_t {
        // The search is by name alone, whatever customer the location belongs to.
        auto* record = As<TVRX::AwCLocation>(LoadOne(kLocation, AW::CRoKey(name), AW::CRoFieldNos(kLocation_LOCATION_NAME)));
        return record ? record->GetLOCATION_ID() : 0;
    });
}

int64_t CDataImporter::CreateLocation(const std::u16string& name, int64_t customerId) {
    return Step([&]() -> int64_t {
        auto* record = As<TVRX::AwCLocation>(mDatabase->CreateRecord(kLocation));
        if (!record || record->GetLOCATION_ID() == 0) FailWithHostError();
        record->SetLOCATION_NAME(name);
        // A customer id of 0 or below leaves the location's customer reference empty.
        if (customerId > 0) record->SetCUST_ID(customerId);
        SaveOrFail(*record);
        const int64_t id = record->GetLOCATION_ID();
        return id == 0 ? -1 : id;
    });
}

// This works like locations, but names are cut to 80 characters and matched on F_ACRONYM; the
// result is -1 (never 0) when nothing is found or made.
int64_t CDataImporter::GetOrCreateManufacturer(std::u16string name) {
    return Step([&]() -> int64_t {
        if (name.empty()) return -1;
        name = Cut(name, 80);
        return RememberedId(mManufacturerIds, name, [&]() -> int64_t {
            int64_t id = FindManufacturer(name);
            if (id == 0) id = CreateManufacturer(name);
            return id == 0 ? -1 : id;
        });
    });
}

int64_t CDataImporter::FindManufacturer(const std::u16string& name) {
    return Step([&]() -> int64_t {
        auto* record =
            As<TVRX::AwCManufacturer>(LoadOne(kManufacturer, AW::CRoKey(name), AW::CRoFieldNos(kManufacturer_F_ACRONYM)));
        return record ? record->GetMANUFACTURER_ID() : 0;
    });
}

int64_t CDataImporter::CreateManufacturer(const std::u16string& name) {
    return Step([&]() -> int64_t {
        auto* record = As<TVRX::AwCManufacturer>(mDatabase->CreateRecord(kManufacturer));
        if (!record || record->GetMANUFACTURER_ID() == 0) FailWithHostError();
        record->SetF_ACRONYM(name);
        SaveOrFail(*record);
        const int64_t id = record->GetMANUFACTURER_ID();
        return id == 0 ? -1 : id;
    });
}

// Device kinds are cut to 100 characters and matched on DSCR; empty names give -1.
int64_t CDataImporter::GetOrCreateDeviceKind(std::u16string name) {
    return Step([&]() -> int64_t {
        if (name.empty()) return -1;
        name = Cut(name, 100);
        return RememberedId(mDeviceKindIds, name, [&]() -> int64_t {
            int64_t id = FindDeviceKind(name);
            if (id == 0) id = CreateDeviceKind(name);
            return id == 0 ? -1 : id;
        });
    });
}

int64_t CDataImporter::FindDeviceKind(const std::u16string& name) {
    return Step([&]() -> int64_t {
        auto* record = As<TVRX::AwCDevKind>(LoadOne(kDevKind, AW::CRoKey(name), AW::CRoFieldNos(kDevKind_DSCR)));
        return record ? record->GetDEV_KIND_ID() : 0;
    });
}

int64_t CDataImporter::CreateDeviceKind(const std::u16string& name) {
    return Step([&]() -> int64_t {
        auto* record = As<TVRX::AwCDevKind>(mDatabase->CreateRecord(kDevKind));
        if (!record || record->GetDEV_KIND_ID() == 0) FailWithHostError();
        record->SetDSCR(name);
        SaveOrFail(*record);
        const int64_t id = record->GetDEV_KIND_ID();
        return id == 0 ? -1 : id;
    });
}

// Example: kind 5 with manufacturer 9 puts both ids into the key, so one LoadOne answers. Kind 5
// with manufacturer -1 uses the key (name, 5) and walks those types for the first one whose
// manufacturer is empty.
TVRX::AwCDevType* CDataImporter::LoadDeviceType(const std::u16string& name, int64_t kindId, int64_t manufacturerId,
                                                bool anyManufacturer) {
    // Ids above 0 go into the key; an id of 0 or below asks for a type
    // without that reference, which the key cannot say: those are picked
    // from the types of the name (and the given ids) in the host's order.
    AW::CRoKey key(name);
    AW::CRoFieldNos fields(kDevType_TYPE_NAME);
    std::vector<int32_t> empty;
    if (kindId > 0) {
        key.Add(kindId);
        fields.Add(kDevType_DEV_KIND_ID);
    } else {
        empty.push_back(kDevType_DEV_KIND_ID);
    }
    // With anyManufacturer the manufacturer is neither in the key nor checked, so any
    // manufacturer, including none, matches.
    if (!anyManufacturer) {
        if (manufacturerId > 0) {
            key.Add(manufacturerId);
            fields.Add(kDevType_MANUFACTURER_ID);
        } else {
            empty.push_back(kDevType_MANUFACTURER_ID);
        }
    }
    if (empty.empty()) return As<TVRX::AwCDevType>(LoadOne(kDevType, key, fields));
    AW::CRoCursor cursor(*mDatabase, kDevType);
    TVRX::AwCDevType* found = nullptr;
    // The cursor runs in TYPE_ID order and stops at the first match, so the oldest matching type
    // wins. If the cursor cannot open, the result is nullptr.
    if (cursor.Open4(key, fields, AW::CRoFieldNos(kDevType_TYPE_ID))) {
        for (; !found && !cursor.isEof(); cursor.Next()) {
            auto* type = As<TVRX::AwCDevType>(cursor.getCurRecord());
            if (!type) continue;
            bool match = true;
            for (int32_t f : empty) match = match && NoReference(*type, f);
            if (match) found = type;
        }
    }
    cursor.Close();
    return found;
}

int64_t CDataImporter::GetOrCreateDeviceType(int64_t manufacturerId, int64_t kindId, int insulationType,
                                             int protectionClass, const CDevice& device) {
    return Step([&]() -> int64_t {
        std::u16string t = device.Geraete_Typ;
        // An empty type, or "Unbekannt" in any case, becomes "Unbekannt-" plus the designation, so
        // unknown types of different designations stay apart. The 40-character cut comes after the
        // prefix, which takes 10 of those characters.
        if (t.empty() || EqualsIgnoringCase(t, u"Unbekannt")) t = u"Unbekannt-" + device.Geraete_Bezeichnung;
        const std::u16string name = Cut(t, 40);
        TVRX::AwCDevType* found = nullptr;
        // With a manufacturer, this search needs an exact kind and manufacturer. Without one, it
        // matches the kind alone and accepts any manufacturer.
        const int64_t id1 = FindDeviceType(name, kindId, manufacturerId, found);
        // With a manufacturer both searches ask the same; nothing is written
        // between them, so the second takes the first one's answer.
        const int64_t id2 = FindDeviceTypeToUpdate(name, device, insulationType, protectionClass, kindId,
                                                   manufacturerId, manufacturerId > 0 ? &found : nullptr);
        // The first search's id wins, the second's is used only when the first found nothing, and
        // a new type is made only when both found nothing. The second search runs in every case,
        // so its type may be updated even when id1 is returned.
        if (id1 != 0) return id1;
        if (id2 != 0) return id2;
        return CreateDeviceType(manufacturerId, kindId, insulationType, protectionClass, device, name);
    });
}

int64_t CDataImporter::FindDeviceType(const std::u16string& name, int64_t kindId, int64_t manufacturerId,
                                      TVRX::AwCDevType*& found) {
    return Step([&]() -> int64_t {
        // A manufacturer id of 0 or below turns the manufacturer check off entirely.
        found = LoadDeviceType(name, kindId, manufacturerId, manufacturerId <= 0);
        return found ? found->GetTYPE_ID() : 0;
    });
}

int64_t CDataImporter::FindDeviceTypeToUpdate(const std::u16string& name, const CDevice& device, int insulationType,
                                              int protectionClass, int64_t kindId, int64_t manufacturerId,
                                              TVRX::AwCDevType* const* known) {
    return Step([&]() -> int64_t {
        // A type found here with an id above 0 has its data updated from the device when the
        // settings allow it.
        if (TVRX::AwCDevType* type = known ? *known : LoadDeviceType(name, kindId, manufacturerId, false)) {
            const int64_t id = type->GetTYPE_ID();
            if (id > 0 && mSettings->UpdateDeviceAndTypeData())
                UpdateDeviceType(*type, device, insulationType, protectionClass);
            return id;
        }
        // By name and manufacturer, whatever the kind.
        AW::CRoKey key(name);
        AW::CRoFieldNos fields(kDevType_TYPE_NAME);
        if (manufacturerId > 0) {
            key.Add(manufacturerId);
            fields.Add(kDevType_MANUFACTURER_ID);
            auto* type = As<TVRX::AwCDevType>(LoadOne(kDevType, key, fields));
            return type ? type->GetTYPE_ID() : 0;
        }
        // Without a manufacturer, the fallback takes the first type of that name, in id order,
        // whose manufacturer reference is empty.
        AW::CRoCursor cursor(*mDatabase, kDevType);
        int64_t id = 0;
        if (cursor.Open4(key, fields, AW::CRoFieldNos(kDevType_TYPE_ID))) {
            for (; id == 0 && !cursor.isEof(); cursor.Next()) {
                auto* type = As<TVRX::AwCDevType>(cursor.getCurRecord());
                if (type && NoReference(*type, kDevType_MANUFACTURER_ID)) id = type->GetTYPE_ID();
            }
        }
        cursor.Close();
        return id;
    });
}

int64_t CDataImporter::CreateDeviceType(int64_t manufacturerId, int64_t kindId, int insulationType,
                                        int protectionClass, const CDevice& device, const std::u16string& name) {
    return Step([&]() -> int64_t {
        // This makes sure tv.ini has been read (once per run) before its intervals fill the new
        // type.
        ReadTestIntervals();
        auto* record = As<TVRX::AwCDevType>(mDatabase->CreateRecord(kDevType));
        if (!record || record->GetTYPE_ID() == 0) FailWithHostError();
        // No kind or no manufacturer leaves the reference empty.
        if (kindId > 0) record->SetDEV_KIND_ID(kindId);
        if (manufacturerId > 0) record->SetMANUFACTURER_ID(manufacturerId);
        record->SetTYPE_NAME(name);
        // Interval slot 0 takes the device's own interval with unit 2. Slots 1 to 7 take tv.ini's
        // TestInterval1..7 and TestIntervalUnit1..7, so tv.ini's slot 0 is not used here.
        record->SetTEST_INTERVAL(device.Geraete_Pruefintervall);
        record->SetF_INTERVAL(0, device.Geraete_Pruefintervall);
        for (int k = 1; k < 8; ++k) record->SetF_INTERVAL(k, mTestIntervals[k]);
        record->SetF_INTERVAL_UNIT(0, 2);
        for (int k = 1; k < 8; ++k) record->SetF_INTERVAL_UNIT(k, mIntervalUnits[k]);
        record->SetF_IS_ELECTRIC_DEVICE(true);
        // An insulation type of -1 marks the type as not medical and leaves its insulation type
        // empty.
        record->SetF_IS_MEDICAL_DEVICE(insulationType != -1);
        if (insulationType != -1) record->SetF_INSULATION_TYPE(insulationType);
        record->SetCLASS_EQUIP(protectionClass);
        record->SetLINE_LENGTH(device.Geraete_Leitungslaenge);
        record->SetF_NOMINAL_POWER_1(device.Geraete_Nennleistung);
        record->SetF_NOMINAL_POWER_UNIT_1(1);
        record->SetF_LEAD_CROSS_SECTION(device.Geraete_Leitungsquerschnitt);
        SaveOrFail(*record);
        const int64_t id = record->GetTYPE_ID();
        return id == 0 ? -1 : id;
    });
}

void CDataImporter::UpdateDeviceType(TVRX::AwCDevType& record, const CDevice& device, int insulationType,
                                     int protectionClass) {
    Step([&] {
        const double lineLength = device.Geraete_Leitungslaenge;
        // The nominal power goes through float before it is compared and stored, so it keeps only
        // float precision; for example 0.1 becomes about 0.10000000149.
        const double power = static_cast<float>(device.Geraete_Nennleistung);
        const double cross = device.Geraete_Leitungsquerschnitt;
        const bool medical = insulationType != -1;
        // Here the electric flag is set on a type that is not medical, but it is saved only if one
        // of the compared values below also changed.
        if (insulationType == -1) record.SetF_IS_ELECTRIC_DEVICE(true);
        const bool medicalChanged = record.GetF_IS_MEDICAL_DEVICE() != medical;
        const bool classChanged = record.GetCLASS_EQUIP() != protectionClass;
        // Floating-point fields count as changed only when they differ by more than 1e-11.
        const bool lengthChanged = std::fabs(record.GetLINE_LENGTH() - lineLength) > 1e-11;
        const bool powerChanged = std::fabs(record.GetF_NOMINAL_POWER_1() - power) > 1e-11;
        const bool crossChanged = std::fabs(record.GetF_LEAD_CROSS_SECTION() - cross) > 1e-11;
        if (!(medicalChanged || classChanged || lengthChanged || powerChanged || crossChanged)) return;
        if (medicalChanged) {
            record.SetF_IS_MEDICAL_DEVICE(medical);
            // The insulation type is written only when the medical flag turns true, so a type that
            // is already medical keeps its insulation type.
            if (medical) record.SetF_INSULATION_TYPE(insulationType);
        }
        if (classChanged) record.SetCLASS_EQUIP(protectionClass);
        if (lengthChanged) record.SetLINE_LENGTH(lineLength);
        if (powerChanged) {
            record.SetF_NOMINAL_POWER_1(power);
            record.SetF_NOMINAL_POWER_UNIT_1(1);
        }
        if (crossChanged) record.SetF_LEAD_CROSS_SECTION(cross);
        SaveOrFail(record);
    });
}

int64_t CDataImporter::FindDevice(const std::u16string& number, int64_t customerId) {
    return Step([&]() -> int64_t {
        AW::CRoKey key(number);
        // Both the device number and the customer id go into the key; a customer id of 0 takes
        // part in the match as well.
        key.Add(customerId);
        AW::CRoFieldNos fields(kDevice_DEV_NO);
        fields.Add(kDevice_CUST_ID);
        auto* record = As<TVRX::AwCDevice>(LoadOne(kDevice, key, fields));
        return record ? record->GetDEV_ID() : 0;
    });
}

int64_t CDataImporter::CreateDevice(CDevice& device, int64_t customerId, int64_t typeId, int64_t locationId) {
    return Step([&]() -> int64_t {
        auto* record = As<TVRX::AwCDevice>(mDatabase->CreateRecord(kDevice));
        if (!record || record->GetDEV_ID() == 0) FailWithHostError();
        record->SetDEV_NO(device.Geraete_ID);
        if (customerId > 0) record->SetCUST_ID(customerId);
        // New devices start with status 10; UpdateDevice moves a status of 10 to 11 when the
        // department changes.
        record->SetSTATUS(10);
        record->SetLINE_LENGTH(device.Geraete_Leitungslaenge);
        // No location (0: departments are not locations; -1: no name) and no
        // type leave the reference empty.
        if (locationId > 0) record->SetLOCATION_ID(locationId);
        if (typeId > 0) record->SetTYPE_ID(typeId);
        record->SetMEMO(plat::ToUtf8(device.Geraete_Bemerkung));
        // An empty serial becomes "___", and this is also written into the caller's device
        // (ImportDevices' copy).
        if (device.Geraete_SN.empty()) device.Geraete_SN = u"___";
        record->SetSERIAL_NO(device.Geraete_SN);
        // A department is assigned only when departments are not imported as locations; it is set
        // both as an id and as the linked object.
        if (!mSettings->ImportDepartmentAsLocation()) {
            TVRX::AwCDepartment* department = GetOrCreateDepartment(device.Geraete_Abteilung);
            if (department && department->GetK_ID() != 0) {
                record->SetK_DEPARTMENT_ID(department->GetK_ID());
                record->SetObject10(department);
            }
        }
        WriteProcedureAssignment(*record, MakeProcedureAssignment(device));
        record->SetRA_INSERT_TIMESTAMP(NowDateTime());
        SaveOrFail(*record);
        // DEV_ID was already checked to be non-zero when the record was created.
        return record->GetDEV_ID();
    });
}

void CDataImporter::UpdateDevice(int64_t deviceId, CDevice& device, int64_t locationId, int64_t typeId) {
    Step([&] {
        // The device is loaded again by its id; if it is gone, nothing is changed.
        auto* record = As<TVRX::AwCDevice>(LoadOne(kDevice, AW::CRoKey(deviceId), AW::CRoFieldNos(kDevice_DEV_ID)));
        if (!record) return;
        bool changed = false;

        // Line length and procedure assignment count as changes of their own,
        // so that a changed value is stored even when nothing else changed.
        if (record->IsNull(kDevice_LINE_LENGTH) ||
            std::fabs(record->GetFloat(kDevice_LINE_LENGTH) - device.Geraete_Leitungslaenge) > 1e-11) {
            record->SetLINE_LENGTH(device.Geraete_Leitungslaenge);
            changed = true;
        }
        if (UpdateProcedureAssignment(*record, MakeProcedureAssignment(device))) changed = true;

        const std::string memo = plat::ToUtf8(device.Geraete_Bemerkung);
        // An empty memo in the file never clears the host's memo.
        if (!memo.empty() && record->GetMEMO() != memo) {
            record->SetMEMO(memo);
            changed = true;
        }
        if (typeId > 0 && record->GetTYPE_ID() != typeId) {
            record->SetTYPE_ID(typeId);
            changed = true;
        }
        // The location id decides: above 0 sets the location, 0 leaves it alone, and below 0
        // clears it when one is set.
        if (locationId > 0 && record->GetLOCATION_ID() != locationId) {
            record->SetLOCATION_ID(locationId);
            changed = true;
        } else if (locationId < 0 && !NoReference(*record, kDevice_LOCATION_ID)) {
            // No department name: the device has no location any more.
            record->Clear(kDevice_LOCATION_ID);
            changed = true;
        }
        // An empty serial in the file never equals the stored "___", so such a device counts as
        // changed, and is saved, on every update.
        if (record->GetSERIAL_NO() != device.Geraete_SN) {
            record->SetSERIAL_NO(device.Geraete_SN.empty() ? std::u16string(u"___") : device.Geraete_SN);
            changed = true;
        }
        // Only a non-empty department name is applied. A device without a department gets one
        // without a status change. A device whose department name differs gets the new one, and a
        // status of 10 becomes 11.
        if (!mSettings->ImportDepartmentAsLocation() && !device.Geraete_Abteilung.empty()) {
            TVRX::AwCDepartment* department = GetOrCreateDepartment(device.Geraete_Abteilung);
            if (department && department->GetK_ID() != 0) {
                TVRX::AwCDepartment* current = record->GetObject10();
                if (!current) {
                    record->SetObject10(department);
                    record->SetK_DEPARTMENT_ID(department->GetK_ID());
                    changed = true;
                } else if (current->GetF_NAME() != device.Geraete_Abteilung) {
                    record->SetObject10(department);
                    record->SetK_DEPARTMENT_ID(department->GetK_ID());
                    if (record->GetSTATUS() == 10) record->SetSTATUS(11);
                    changed = true;
                }
            }
        }
        // The update time stamp is set and the record saved only when at least one value changed.
        if (!changed) return;
        record->SetRA_UPDATE_TIMESTAMP(NowDateTime());
        SaveOrFail(*record);
    });
}

// Departments are looked up by F_NAME and made when missing. Nothing is remembered, so each device
// asks the host again.
TVRX::AwCDepartment* CDataImporter::GetOrCreateDepartment(const std::u16string& name) {
    return Step([&] {
        TVRX::AwCDepartment* department = FindDepartment(name);
        if (!department) department = CreateDepartment(name);
        return department;
    });
}

TVRX::AwCDepartment* CDataImporter::FindDepartment(const std::u16string& name) {
    return Step([&] {
        return As<TVRX::AwCDepartment>(LoadOne(kDepartment, AW::CRoKey(name), AW::CRoFieldNos(kDepartment_F_NAME)));
    });
}

TVRX::AwCDepartment* CDataImporter::CreateDepartment(const std::u16string& name) {
    return Step([&] {
        auto* record = As<TVRX::AwCDepartment>(mDatabase->CreateRecord(kDepartment));
        if (!record || record->GetK_ID() == 0) FailWithHostError();
        record->SetF_NAME(name);
        SaveOrFail(*record);
        return record;
    });
}

}  // namespace QX_Quavistar480_RCD_OXL
