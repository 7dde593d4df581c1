/*
 * Exports the host's inventory devices, with the customers, departments, manufacturers and test
 * procedures they refer to, through the export dialog into a tester file. Execute seeds the
 * procedure list with the form's fixed procedures and walks every row of the inventory dataset.
 * For each row it loads the device record and, when its numbers fit, gathers one CDevice.
 * writeOrShowDeviceList then optionally lets the user assign procedures and moves the lists to the
 * form for writing. Values read from referenced records are kept for the run in CReferenceTargets
 * by reference id, and the type once per row. end restores the dataset, writes the settings and
 * drops the caches on every exit from Execute.
 */
#include "export/QX_Quavistar480_RCD_OXL_DataExporter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <exception>
#include <filesystem>
#include <utility>
#include <vector>

#include "AW_AddIn.h"
#include "AW_HostServices.h"
#include "QX_UnitEntry.h"
#include "AW_Lists.h"
#include "AW_RoKey.h"
#include "BTL_RTF2Plain.h"
#include "BTL_TextVerifier.h"
#include "QX_IniFile.h"
#include "export/QX_Quavistar480_RCD_OXL_DeviceList2.h"
#include "export/QX_Quavistar480_RCD_OXL_Export.h"
#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "QX_Shell.h"
#include "TVRX_AwCDatabase.h"
#include "TVRX_Classes.h"
#include "UTL_Assert.h"
#include "dataset/dataset.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_ProcedureAssignment.h"
#include "text/utf.h"
#include "ui/script.h"
#include "ui/vcl.h"
#include "vcl/exception.h"

namespace QX_Quavistar480_RCD_OXL {

namespace {

// Source name passed with each assertion of this unit.
constexpr const char* kSource = "QX_Quavistar480_RCD_OXL_DataExporter";

// Interval units of the host's interval groups.
constexpr int32_t kUnitMonths = 2;
constexpr int32_t kUnitYears = 1;
// One entry per hazard class; determineTestInterval indexes the groups by the device's hazard
// class.
constexpr int kIntervalEntries = 8;

// Entry i of an interval group; 0 outside the group, as the record reads it.
int32_t Entry(const std::array<int32_t, kIntervalEntries>& group, int32_t i) {
    // An index outside 0..7 reads as 0, e.g. Entry(group, 8) is 0, so such an entry counts as
    // neither months nor years.
    return i >= 0 && i < kIntervalEntries ? group[static_cast<size_t>(i)] : 0;
}

// The task kinds whose intervals the export takes.
constexpr const char16_t* kTaskKindRepair = u"VDE 0701-0702";
// Compared with a task kind's designation: the repair kind counts only for non-medical types, the
// medical kind only for medical ones.
constexpr const char16_t* kTaskKindMedical = u"VDE 0751";

// The values kept under `id`; `read` gives them (an optional: none when the
// id leads to no record) the first time the id is asked for. Null for none.
template <class Map, class Read>
auto KeptValues(Map& kept, int64_t id, Read&& read) -> decltype(&*kept.begin()->second) {
    // The reader runs only when the id is first asked for; an empty optional is stored too, so a
    // missing record is not looked up again.
    auto found = kept.find(id);
    if (found == kept.end()) found = kept.emplace(id, read()).first;
    // Points into the map's node, which stays in place when later ids are added, so callers may
    // hold it for the rest of the row.
    return found->second ? &*found->second : nullptr;
}

// The interval entries of a task of a type's task list, with the
// designation of the task's kind.
struct CTaskValues {
    std::u16string designation;
    // Indexed by hazard class, like the type's own groups.
    std::array<int32_t, kIntervalEntries> interval{}, unit{};
    int32_t GetF_INTERVAL(int32_t i) const { return Entry(interval, i); }
    int32_t GetF_INTERVAL_UNIT(int32_t i) const { return Entry(unit, i); }
};

// Characters (code points) of a narrow text; the host keeps memos as UTF-8.
size_t Characters(const std::string& narrow) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx); e.g. "é" as 0xC3 0xA9
    // counts 1.
    size_t n = 0;
    for (unsigned char c : narrow)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

// What the run reads of a device type and of the records it refers to (its
// kind, its maker, the tasks of its task list). The interval entries keep
// the record's accessors, so the interval reads as on the record.
struct CDataExporter::CTypeValues {
    int64_t typeId = 0;
    std::u16string typeName;
    std::u16string kindDescription;  // empty without a kind
    // Chooses which task kind determineTestInterval accepts and which default code
    // readProcedureAssignment gives.
    bool medical = false;
    // Exported as 0 when it is -1.
    int32_t classEquip = 0;
    // The last fallback when no interval entry gives a positive value; taken as it is, without a
    // unit factor.
    int32_t testInterval = 0;
    double lineLength = 0;
    double leadCrossSection = 0;
    double nominalPower = 0;
    std::array<int32_t, kIntervalEntries> interval{}, unit{};
    // Kept apart from the id because a manufacturer with id 0 still gives its name to the device.
    bool hasManufacturer = false;
    int64_t manufacturerId = 0;
    std::u16string manufacturerName;
    std::vector<CTaskValues> tasks;  // those that can give an interval

    // Named like the record's accessors, so determineTestInterval reads the kept values the way it
    // would read the record.
    int64_t GetTYPE_ID() const { return typeId; }
    bool GetF_IS_MEDICAL_DEVICE() const { return medical; }
    int32_t GetCLASS_EQUIP() const { return classEquip; }
    int32_t GetTEST_INTERVAL() const { return testInterval; }
    int32_t GetF_INTERVAL(int32_t i) const { return Entry(interval, i); }
    int32_t GetF_INTERVAL_UNIT(int32_t i) const { return Entry(unit, i); }
};

struct CDataExporter::CLocationValues {
    int64_t id = 0;
    int64_t customerId = 0;
    std::u16string name;
};

struct CDataExporter::CDepartmentValues {
    int64_t id = 0;
    int64_t customerId = 0;
    std::u16string name;
};

// By the id in the device's reference field.
struct CDataExporter::CReferenceTargets {
    // Each map holds an empty optional for an id whose record was not found, so a failed lookup is
    // kept as well.
    std::unordered_map<int64_t, std::optional<CTypeValues>> types;
    std::unordered_map<int64_t, std::optional<int64_t>> customers;  // the customer's key
    std::unordered_map<int64_t, std::optional<CLocationValues>> locations;
    std::unordered_map<int64_t, std::optional<CDepartmentValues>> departments;
};

// The reference caches start empty and live as long as the exporter; Execute refills and end
// clears them.
CDataExporter::CDataExporter(AWU::ADriver* driver)
    : mDriver(driver),
      mDatabase(std::make_unique<TVRX::AwCDatabase>(0)),
      mSettings(std::make_unique<CIniFile>()),
      mTargets(std::make_unique<CReferenceTargets>()) {}

// Releases the collected lists and the settings; writing the settings is done in end, not here.
CDataExporter::~CDataExporter() {
    mDevices.clear();
    mCustomers.clear();
    mDepartments.clear();
    mManufacturers.clear();
    mProcedures.clear();
    mSettings.reset();
}

// Used by walkRows and writeOrShowDeviceList; end asks HasForm before touching the bar.
TDLG_PROGRESSBAR* CDataExporter::progress() { return mProgress.GetForm(); }

// Returns false when the export form is missing or an unrecognised exception occurs; script
// failures and vcl exceptions leave by throwing; every other path returns true, also when nothing
// was written.
bool CDataExporter::Execute() {
    auto list = std::make_unique<AW::CLST_Inventory>(0, AW::lmNew);
    vcl::TDataSet* data = list->GetDataSet();
    // The user's position, restored and freed by end.
    vcl::TDataSet::TBookmark bookmark = data ? data->GetBookmark() : nullptr;
    bool result = true;
    // Per-run counters, reset so a second Execute does not report the first run's left-out rows.
    mCommitted = false;
    mRowsWithoutRecord = 0;
    mRowsWithLongNumbers = 0;
    try {
        CheckSqlCeProvider();
        BTL::GAuto_FormPtr<TDLG_Export> exportDlg;
        TDLG_Export* form = exportDlg.GetForm();
        if (!form) {
            UTL::Assert("Func:CDataExporter::Execute(), Err: export_Dlg is NULL", kSource, 57);
            end(data, bookmark);
            return false;
        }
        // The fixed procedures seed both the list and the name-and-code keys, so a stored
        // assignment equal to a fixed one is not added again by readProcedureAssignment.
        CTestProcedureList fixed;
        form->readFixedTestProcedures(fixed);
        mProcedures = std::move(fixed);
        mProcedureKeys.clear();
        for (const CTestProcedure& p : mProcedures) mProcedureKeys.insert({p.Pruefung_Name, p.Pruefung_Ablauf});
        // Without a dataset there are no rows and no file is written.
        if (data) {
            walkRows(*data);
            writeOrShowDeviceList(*form);
        }
    } catch (const ui::EScriptFailure&) {
        end(data, bookmark);
        throw;  // the scripted user's failure belongs to the test
    } catch (const vcl::Exception& e) {
        end(data, bookmark);
        // Rethrown as a new exception carrying only the message.
        throw vcl::Exception(e.Message());
    } catch (...) {
        end(data, bookmark);
        // Any other failure goes through the host's last-error check and ends as false.
        AW::AAddIn::CheckLastError();
        return false;
    }
    // Each path out of Execute calls end exactly once.
    end(data, bookmark);
    return result;
}

void CDataExporter::walkRows(vcl::TDataSet& data) {
    // Re-enabled by end, which every path through Execute reaches.
    data.DisableControls();
    data.First();
    const std::u16string path = mDatabase->GetPath();
    std::error_code ec;
    // A missing database file only asserts; the walk still goes on.
    if (!std::filesystem::exists(std::filesystem::path(plat::ToUtf8(path)), ec))
        UTL::Assert("Func:CDataExporter::Execute(), Err:Database is NULL", kSource, 68);
    // Cached records and kept values of an earlier run must not serve this one.
    mDatabase->ClearCaches();
    forgetReferenceTargets();

    TDLG_PROGRESSBAR* bar = progress();
    bar->SetupExport();
    bar->Start();
    const int count = data.RecordCount();
    bar->SetMax(count);
    vcl::TField* deviceId = data.FieldByName(u"DEV_ID");
    while (!data.Eof()) {
        const int n = data.RecNo();
        // Below 1000 rows the bar steps 100 at each multiple of 100, above 1000 it steps 1000 at
        // each multiple of 1000; e.g. 450 rows step at 100, 200, 300 and 400, and Finish completes
        // the bar.
        if (n >= 100 && count < 1000 && n % 100 == 0)
            bar->StepBy(100);
        else if (count > 1000 && n > 0 && n % 1000 == 0)
            bar->StepBy(1000);
        // gatherRow moves mCurrent out, so each row starts from a fresh device.
        mCurrent = CDevice();
        // SetCurrent also drops the previous row's type; the pointer is null when the load fails
        // or the record is not a device.
        SetCurrent(dynamic_cast<TVRX::AwCDevice*>(
            mDatabase->LoadRecord(TVRX::ecAwCDevice, AW::CRoKey(deviceId->AsLargeInt()), AW::CRoFieldNos(0))));
        if (mCurrentRecord) {
            // Read once: the row's device takes them.
            std::u16string inventory = mCurrentRecord->GetDEV_NO();
            std::u16string serial = mCurrentRecord->GetSERIAL_NO();
            // Both numbers must fit, counted in UTF-16 units; otherwise the row is left out,
            // counted once and warned once per number that is too long, so two long numbers give
            // two messages.
            if (inventory.size() <= kMaxExportedNumber && serial.size() <= kMaxExportedNumber) {
                mCurrent.Geraete_ID = std::move(inventory);
                mCurrent.Geraete_SN = std::move(serial);
                gatherRow();
            } else {
                ++mRowsWithLongNumbers;
                if (inventory.size() > kMaxExportedNumber) warnLength(true, inventory, serial);
                if (serial.size() > kMaxExportedNumber) warnLength(false, inventory, serial);
            }
        } else {
            // Counted for the file record's list of left-out devices.
            ++mRowsWithoutRecord;
        }
        data.Next();
    }
    bar->Finish();
}

// Needs a current record; the result, null included, is read once per row and kept across rows by
// type id.
const CDataExporter::CTypeValues* CDataExporter::currentType() {
    if (mCurrentTypeRead) return mCurrentType;
    TVRX::AwCDevice& record = *mCurrentRecord;
    mCurrentType = KeptValues(mTargets->types, record.GetTYPE_ID(), [&] {
        std::optional<CTypeValues> values;
        TVRX::AwCDevType* type = record.GetObject1();
        // No type object: the empty optional is kept under the id, so later devices with the same
        // TYPE_ID get null without reading.
        if (!type) return values;
        CTypeValues& v = values.emplace();
        v.typeId = type->GetTYPE_ID();
        v.typeName = type->GetTYPE_NAME();
        v.medical = type->GetF_IS_MEDICAL_DEVICE();
        v.classEquip = type->GetCLASS_EQUIP();
        v.testInterval = type->GetTEST_INTERVAL();
        v.lineLength = type->GetLINE_LENGTH();
        v.leadCrossSection = type->GetF_LEAD_CROSS_SECTION();
        v.nominalPower = type->GetF_NOMINAL_POWER_1();
        for (int32_t i = 0; i < kIntervalEntries; ++i) {
            v.interval[static_cast<size_t>(i)] = type->GetF_INTERVAL(i);
            v.unit[static_cast<size_t>(i)] = type->GetF_INTERVAL_UNIT(i);
        }
        if (TVRX::AwCDevKind* kind = type->GetObject0()) v.kindDescription = kind->GetDSCR();
        if (TVRX::AwCManufacturer* manufacturer = type->GetObject1()) {
            v.hasManufacturer = true;
            v.manufacturerId = manufacturer->GetMANUFACTURER_ID();
            v.manufacturerName = manufacturer->GetF_ACRONYM();
        }
        // The tasks that can give an interval: a saved task of a known kind.
        if (TVRX::AwCDeviceTaskList* tasks = type->GetContainer20()) {
            const int32_t items = tasks->GetCount();
            for (int32_t i = 0; i < items; ++i) {
                TVRX::AwCDeviceTaskListItem* item = tasks->GetItem(i);
                TVRX::AwCDeviceTask* task = item ? item->GetObject1() : nullptr;
                if (!task || task->GetK_ID() == 0) continue;
                TVRX::AwCDeviceTaskKind* kind = task->GetObject2();
                if (!kind) continue;
                CTaskValues& t = v.tasks.emplace_back();
                t.designation = kind->GetF_DSGN();
                for (int32_t e = 0; e < kIntervalEntries; ++e) {
                    t.interval[static_cast<size_t>(e)] = task->GetF_INTERVAL(e);
                    t.unit[static_cast<size_t>(e)] = task->GetF_INTERVAL_UNIT(e);
                }
            }
        }
        return values;
    });
    mCurrentTypeRead = true;
    return mCurrentType;
}

// Kept by the device's CUST_ID; answers the customer record's own id, or nothing when the device
// has no customer object.
std::optional<int64_t> CDataExporter::currentCustomer() {
    TVRX::AwCDevice& record = *mCurrentRecord;
    const int64_t* key = KeptValues(mTargets->customers, record.GetCUST_ID(), [&] {
        TVRX::AwCCustomer* customer = record.GetObject0();
        return customer ? std::optional<int64_t>(customer->GetCUST_ID()) : std::nullopt;
    });
    return key ? std::optional<int64_t>(*key) : std::nullopt;
}

// An id of 0 or less means no location and is not kept; otherwise the location is loaded from the
// database by its id.
const CDataExporter::CLocationValues* CDataExporter::currentLocation() {
    const int64_t id = mCurrentRecord->GetLOCATION_ID();
    if (id <= 0) return nullptr;
    return KeptValues(mTargets->locations, id, [&] {
        auto* location = dynamic_cast<TVRX::AwCLocation*>(
            mDatabase->LoadRecord(TVRX::ecAwCLocation, AW::CRoKey(id), AW::CRoFieldNos(0)));
        return location ? std::optional<CLocationValues>(
                              {location->GetLOCATION_ID(), location->GetCUST_ID(), location->GetLOCATION_NAME()})
                        : std::nullopt;
    });
}

// Kept by the department id as it stands, 0 included, so a device without a department caches an
// empty entry under 0.
const CDataExporter::CDepartmentValues* CDataExporter::currentDepartment() {
    TVRX::AwCDevice& record = *mCurrentRecord;
    return KeptValues(mTargets->departments, record.GetK_DEPARTMENT_ID(), [&] {
        TVRX::AwCDepartment* department = record.GetObject10();
        return department ? std::optional<CDepartmentValues>(
                                {department->GetK_ID(), department->GetK_CUST_ID(), department->GetF_NAME()})
                          : std::nullopt;
    });
}

// Must come before any current reader of the row, since currentType trusts mCurrentTypeRead.
void CDataExporter::SetCurrent(TVRX::AwCDevice* record) {
    mCurrentRecord = record;
    mCurrentType = nullptr;
    mCurrentTypeRead = false;
}

// The current type points into the types map being replaced, so it is reset too.
void CDataExporter::forgetReferenceTargets() {
    *mTargets = CReferenceTargets{};
    mCurrentType = nullptr;
    mCurrentTypeRead = false;
}

// Needs a current record with the numbers already set; the customer comes first because the
// department readers and gatherCustomer rely on mHostCustomerId.
void CDataExporter::gatherRow() {
    TVRX::AwCDevice& record = *mCurrentRecord;
    const std::optional<int64_t> customer = currentCustomer();
    mCurrent.mHostCustomerId = customer.value_or(0);
    if (mSettings->ExportLocationAsDepartment())
        gatherLocationAsDepartment();
    else
        gatherDepartment();
    // Only the first device of each customer adds a customer entry; mCustomerAt holds its position
    // in mCustomers.
    if (customer && mCustomerAt.find(mCurrent.mHostCustomerId) == mCustomerAt.end()) gatherCustomer();

    const CTypeValues* type = currentType();
    mCurrent.Geraete_Index = record.GetDEV_ID();
    mCurrent.Geraete_Typ = type ? type->typeName : std::u16string();
    mCurrent.Geraete_Bezeichnung = type ? type->kindDescription : std::u16string();
    mCurrent.Geraete_Pruefoptionen = 0;

    // All three read the type through currentType, which reads it at most once per row.
    determineTestInterval();
    readProcedureAssignment();
    gatherManufacturer();

    const std::string memo = record.GetMEMO();
    // A memo longer than kMaxExportedMemo code points is dropped whole, not cut; a kept memo is
    // turned from RTF to plain text with "\n" line breaks.
    if (Characters(memo) <= kMaxExportedMemo && !memo.empty())
        mCurrent.Geraete_Bemerkung = BTL::ConvertRTF2Plain(plat::ToUtf16(memo), u"\n");
    else
        mCurrent.Geraete_Bemerkung.clear();

    // Without a type the line values keep the CDevice defaults.
    if (type) {
        mCurrent.Geraete_Leitungslaenge = type->lineLength;
        mCurrent.Geraete_Leitungsquerschnitt = type->leadCrossSection;
        mCurrent.Geraete_Nennleistung = type->nominalPower;
    }
    mCurrent.Geraete_Anz_Leiter = 0.0;
    mCurrent.Geraete_U_Ausgang = 0.0;
    mDevices.push_back(std::move(mCurrent));  // the next row starts afresh
}

// Builds the warning from text entries: for the inventory number it quotes that number and adds
// the kind and serial; for the serial it quotes the serial and adds the inventory number and kind.
void CDataExporter::warnLength(bool inventoryNumber, const std::u16string& number, const std::u16string& serial) {
    const CTypeValues* type = currentType();
    const std::u16string designation = type ? type->kindDescription : std::u16string();
    // The limit as decimal text for the message.
    const std::u16string limit = plat::ToUtf16(std::to_string(kMaxExportedNumber));
    const std::u16string text =
        inventoryNumber ? getText(26) + u": '" + number + u"'" + getText(283) + limit + getText(284) + getText(286) +
                              designation + getText(287) + serial
                        : getText(29) + u": '" + serial + u"'" + getText(283) + limit + getText(284) + getText(285) +
                              number + getText(286) + designation;
    vcl::MessageDlg(text, vcl::TMsgDlgType::mtWarning, vcl::mbOK, 0);
}

// With the CreateTest setting, a false answer from the device list or a missing device-list form
// leaves the lists in the exporter and writes nothing.
void CDataExporter::writeOrShowDeviceList(TDLG_Export& form) {
    TDLG_PROGRESSBAR* bar = progress();
    if (mSettings->CreateTest()) {
        // The user assigns the procedures first; the devices come back with
        // them (name, number, code and key letter). Cancel writes nothing.
        BTL::GAuto_FormPtr<TDLG_Device_List2> deviceList;
        if (!deviceList.GetForm())
            UTL::Assert("Func: CDataExporter::Execute(), Err: deviceListDlg is NULL", kSource, 188);
        if (!deviceList.HasForm() || !deviceList->Execute(mDevices, mProcedures)) return;
        mDevices = deviceList->TakeDevices();
    }
    // The lists move to the form, not copied; the form takes them for the
    // writing once a file is chosen, and what it did not take (the user gave
    // up choosing a file) comes back.
    const auto takeBack = [&] {
        mDevices = std::move(form.mDevices);
        mCustomers = std::move(form.mCustomers);
        mManufacturers = std::move(form.mManufacturers);
        mDepartments = std::move(form.mDepartments);
    };
    // The run's account of the file for whoever watches: the name chosen,
    // the outcome and the devices that did not reach it as themselves.
    static const std::string kLongNumbers =
        "inventory or serial number longer than " + std::to_string(kMaxExportedNumber) + " characters";
    ui::FileWriteRecord record{"tester file", false, {}, false, {}};
    // Fills the record from the form after the writing; only reasons with a positive count are
    // listed, and the record is appended to the scripted run's file writes.
    const auto note = [&] {
        record.file = form.ChosenFile();
        record.nameChanged = form.NameChanged();
        const std::pair<const char*, int64_t> leftOut[] = {
            {"no host device record", mRowsWithoutRecord},
            {kLongNumbers.c_str(), mRowsWithLongNumbers},
            {"merged into the tester row of another device with the same inventory number and customer",
             form.Written().mergedDevices}};
        for (const auto& [why, count] : leftOut)
            if (count > 0) record.leftOut.emplace_back(why, count);
        ui::Record().fileWrites.push_back(record);
    };
    // On an exception the lists come back and the record is noted with committed false before
    // rethrowing.
    try {
        mCommitted = form.exportData(std::move(mDevices), std::move(mCustomers), &bar, mProcedures,
                                     std::move(mManufacturers), std::move(mDepartments));
    } catch (...) {
        takeBack();
        note();
        throw;
    }
    takeBack();
    // committed holds what exportData answered.
    record.committed = mCommitted;
    note();
}

// Each step is guarded on its own so that one failure does not stop the rest; vcl failures to save
// the settings are reported, anything else is swallowed.
void CDataExporter::end(vcl::TDataSet* data, void* bookmark) noexcept {
    // Settings that cannot be written are said (once) and noted, never lost
    // without a word; the end of the run goes on.
    try {
        mSettings->WriteAllSpecific();
    } catch (const vcl::Exception& e) {
        try {
            mSettings->ReportSaveFailure(e.Message());
        } catch (...) {
        }
    } catch (...) {
    }
    if (data) {
        try {
            if (bookmark) {
                data->GotoBookmark(bookmark);
                data->FreeBookmark(bookmark);
            }
        } catch (...) {
        }
        // Outside the try so it always matches the DisableControls of walkRows.
        data->EnableControls();
    }
    // Kept values must not outlive the run.
    forgetReferenceTargets();
    try {
        mDatabase->ClearCaches();
    } catch (...) {
    }
    try {
        vcl::Screen()->SetCursor(vcl::crArrow);
        // Only when the bar form exists.
        if (mProgress.HasForm()) progress()->Finish();
    } catch (...) {
    }
}

// Called once per customer id by gatherRow; its position is recorded before the push, so the index
// equals the entry's place in mCustomers.
void CDataExporter::gatherCustomer() {
    TVRX::AwCCustomer* record = mCurrentRecord->GetObject0();
    if (!record) return;
    CCustomer c;
    c.Kunden_Index = record->GetCUST_ID();
    c.Kunden_Nummer = record->GetCUST_NO();
    c.Kunden_Name = record->GetF_ACRONYM();
    c.Kunden_Strasse = record->GetADDRESS_LINE1();
    c.Kunden_PLZ = record->GetZIP();
    c.Kunden_Wohnort = record->GetCITY();
    c.Kunden_Rufnummer = record->GetPHONE_NO();
    const std::string memo = record->GetMEMO();
    // A memo over the limit leaves the remark empty; unlike the device memo it is not converted
    // from RTF.
    if (Characters(memo) <= kMaxExportedMemo) c.Kunden_Bemerkung = plat::ToUtf16(memo);
    c.Kunden_Fax = record->GetFAX_NO();
    c.Kunden_Email = record->GetE_MAIL();
    c.Kunden_Ansprechpartner = record->GetCONTACT();
    mCustomerAt.emplace(c.Kunden_Index, mCustomers.size());
    mCustomers.push_back(std::move(c));
}

// Exports the location's name as the department, with the location id as department id; an empty
// name clears the department text and leaves the device's department id as it is.
void CDataExporter::gatherLocationAsDepartment() {
    const CLocationValues* location = currentLocation();
    const std::u16string name = location ? location->name : std::u16string();
    if (name.empty()) {
        mCurrent.Geraete_Abteilung.clear();
        return;
    }
    mCurrent.Geraete_Abteilung = name;
    mCurrent.mDepartmentName = name;
    mCurrent.departmentId = location->id;
    // One department entry per id; the second field is always 0.
    if (mDepartmentAt.emplace(mCurrent.departmentId, mDepartments.size()).second)
        mDepartments.push_back(CDepartment{mCurrent.departmentId, 0, location->customerId, name});
}

// Sets the department id and name but not Geraete_Abteilung, which only the location mode sets.
void CDataExporter::gatherDepartment() {
    const CDepartmentValues* department = currentDepartment();
    if (!department) return;
    const std::u16string& name = department->name;
    if (name.empty()) return;
    mCurrent.departmentId = department->id;
    mCurrent.mDepartmentName = name;
    if (mDepartmentAt.emplace(mCurrent.departmentId, mDepartments.size()).second)
        mDepartments.push_back(CDepartment{mCurrent.departmentId, 0, department->customerId, name});
}

// Without a type, or with type id 0, nothing is set and the device keeps its CDevice defaults.
// E.g. a non-medical device of hazard 2 whose repair task has unit entry 2 in years and interval
// entry 2 of 2 gets 24 months.
void CDataExporter::determineTestInterval() {
    TVRX::AwCDevice& record = *mCurrentRecord;
    const CTypeValues* type = currentType();
    if (!type || type->GetTYPE_ID() == 0) return;
    // A hazard class outside the eight entries of the interval groups is
    // taken as class 0, the entry without a hazard.
    int hazard = record.GetF_HAZARD_CLASS();
    if (hazard < 0 || hazard >= kIntervalEntries) hazard = 0;
    const bool medical = type->GetF_IS_MEDICAL_DEVICE();

    // Counted in 64 bits: a count of years times 12 may leave 32 bits.
    int64_t value = -1;
    int64_t factor = 1;
    bool found = false;
    {
        const std::vector<CTaskValues>& tasks = type->tasks;
        // The first task that fits wins; a repair task with an unknown unit is skipped for the
        // next one.
        for (size_t i = 0; i < tasks.size() && !found; ++i) {
            const CTaskValues* task = &tasks[i];
            const std::u16string& designation = task->designation;
            if (!medical && designation == kTaskKindRepair) {
                const int32_t unit = task->GetF_INTERVAL_UNIT(hazard);
                if (unit == kUnitMonths) {
                    factor = 1;
                } else if (unit == kUnitYears) {
                    factor = 12;
                } else {
                    continue;
                }
            } else if (medical && designation == kTaskKindMedical) {
                // Entries 2 and 1 of the units are fixed here, whatever the
                // device's hazard class.
                if (task->GetF_INTERVAL_UNIT(2) != 0)
                    factor = 1;
                else if (task->GetF_INTERVAL_UNIT(1) != 0)
                    factor = 12;
                else
                    continue;
            } else {
                continue;
            }
            value = int64_t{task->GetF_INTERVAL(hazard)} * factor;
            found = true;
        }
    }
    // With no task and no known unit on the type, the search below is skipped and value 0 goes
    // straight to TEST_INTERVAL.
    bool fallback = true;
    if (!found) {
        value = 0;
        const int32_t unit = type->GetF_INTERVAL_UNIT(hazard);
        if (unit == kUnitMonths) {
            factor = 1;
            value = type->GetF_INTERVAL(hazard);
        } else if (unit == kUnitYears) {
            factor = 12;
            value = int64_t{type->GetF_INTERVAL(hazard)} * 12;
        } else {
            fallback = false;
        }
    }
    if (fallback) {
        // Walks the type's own entries, not the task's, below the hazard class with the same
        // factor; e.g. hazard 3 with entries 3 and 2 at 0 and entry 1 at 6 years gives 72.
        for (int h = hazard; value <= 0 && h > 0;) {
            --h;
            value = int64_t{type->GetF_INTERVAL(h)} * factor;
        }
    }
    // TEST_INTERVAL is taken as it is, with no unit factor.
    if (value <= 0) value = type->GetTEST_INTERVAL();

    // The tester's column holds 32 bits; the next test date is reckoned with
    // at most the months that the date arithmetic takes.
    mCurrent.Geraete_Pruefintervall =
        static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max()));
    const int32_t protectionClass = type->GetCLASS_EQUIP();
    // -1 on the type is exported as class 0.
    mCurrent.Geraete_SK = protectionClass == -1 ? 0 : protectionClass;

    // A date of 0 counts as unset: next safety test, then next standard test, then today.
    double testDate = record.GetNEXT_SAFETY_TEST();
    if (testDate == 0) testDate = record.GetF_NEXT_STANDARD_TEST();
    if (testDate == 0) testDate = BTL::Today();
    mCurrent.Geraete_Pruefdatum = testDate;
    // Only the date arithmetic gets the narrowed interval; e.g. 40000 months reckons with 32767,
    // while the exported interval keeps 40000.
    mCurrent.Geraete_Datum_Naechste_Pruefung = CalcNextTestDate(
        static_cast<int16_t>(std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(),
                                                 std::numeric_limits<int16_t>::max())),
        testDate);
}

// The assignment is read from three stored fields of the device record; a default is used only
// when nothing is stored and CreateTest is off.
void CDataExporter::readProcedureAssignment() {
    TVRX::AwCDevice& record = *mCurrentRecord;
    const std::optional<CStoredProcedure> stored =
        ReadProcedureAssignment(record.GetEDBL_S_VALUE_1(), record.GetEDBL_S_VALUE_2(), record.GetEDBL_S_KEY());
    if (!stored) {
        // The device list assigns the procedure when it is shown.
        if (mSettings->CreateTest()) return;
        const CTypeValues* type = currentType();
        const bool medical = type && type->GetF_IS_MEDICAL_DEVICE();
        // The default gets text 242 as its name and no key letter, and is not added to
        // mProcedures.
        mCurrent.Geraete_Pruefablauf = medical ? kDefaultMedicalCode : kDefaultCode;
        mCurrent.Geraete_Pruefablauf_Name = getText(242);
        mCurrent.mKeyLetter.clear();
        return;
    }
    mCurrent.Geraete_Pruefablauf_Name = stored->name;
    mCurrent.Geraete_Pruefablauf_Index = stored->number;
    mCurrent.mKeyLetter = stored->keyLetter;
    mCurrent.Geraete_Pruefablauf = stored->code;
    // One entry per name and code: the import stores the tester's number,
    // which is 0 for every device of many files, so the number alone would
    // let one procedure stand for others and their devices lose their codes.
    if (mProcedureKeys.insert({stored->name, stored->code}).second) {
        CTestProcedure procedure;
        procedure.Pruefung_ID = stored->number;
        procedure.Pruefung_Name = stored->name;
        procedure.Pruefung_Ablauf = stored->code;
        procedure.mKeyLetter = stored->keyLetter;
        mProcedures.push_back(std::move(procedure));
    }
}

// The name is copied whenever the type has a manufacturer; id 0 is not listed, and for a repeated
// id emplace keeps the first name.
void CDataExporter::gatherManufacturer() {
    const CTypeValues* type = currentType();
    if (!type || !type->hasManufacturer) return;
    mCurrent.Geraete_Hersteller = type->manufacturerName;
    mCurrent.manufacturerId = type->manufacturerId;
    if (mCurrent.manufacturerId != 0) mManufacturers.emplace(mCurrent.manufacturerId, mCurrent.Geraete_Hersteller);
}

}  // namespace QX_Quavistar480_RCD_OXL

// The unit's statics: its copy of the tester database's names.
QX_NAMES_UNIT_ENTRIES(Qx_quavistar480_rcd_oxl_dataexporter)
