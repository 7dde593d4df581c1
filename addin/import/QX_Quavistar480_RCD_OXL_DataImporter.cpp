#include "import/QX_Quavistar480_RCD_OXL_DataImporter.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>

#include "AW_HostServices.h"
#include "AW_RoCursor.h"
#include "AW_RoKey.h"
#include "AW_RoRecord.h"
#include "BTL_Paths.h"
#include "BTL_ProgressDLG.h"
#include "ClassNumbers.h"
#include "QX_AddIn.h"
#include "QX_Driver.h"
#include "QX_IniFile.h"
#include "QX_Quavistar480_RCD_OXL_Utilities.h"
#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "TVRX_AwCDatabase.h"
#include "TVRX_Classes.h"
#include "UTL_Assert.h"
#include "import/QX_Quavistar480_RCD_OXL_FunctionTest.h"
#include "import/QX_Quavistar480_RCD_OXL_ImportDialog.h"
#include "profile/profile.h"
#include "text/utf.h"
#include "ui/script.h"
#include "ui/vcl.h"
#include "vcl/sysutils.h"


namespace QX_Quavistar480_RCD_OXL {

namespace {

// Host classes of the import and the field numbers that keys and empty
// references use, from the generated class table.
namespace hc = classtable;
constexpr int32_t kCustomer = hc::AwCCustomer::kClass;
constexpr int32_t kDepartment = hc::AwCDepartment::kClass;
constexpr int32_t kLocation = hc::AwCLocation::kClass;
constexpr int32_t kManufacturer = hc::AwCManufacturer::kClass;
constexpr int32_t kDevKind = hc::AwCDevKind::kClass;
constexpr int32_t kDevType = hc::AwCDevType::kClass;
constexpr int32_t kDevice = hc::AwCDevice::kClass;
constexpr int32_t kTestReport = hc::AwCTestReport::kClass;
constexpr int32_t kDueDate = hc::AwCDeviceDueDate::kClass;
constexpr int32_t kLuTestKind = hc::AwCLuTestKind::kClass;
constexpr int32_t kTaskKind = hc::AwCDeviceTaskKind::kClass;
constexpr int32_t kCustomer_F_ACRONYM = hc::AwCCustomer::F_ACRONYM;
constexpr int32_t kCustomer_CUST_NO = hc::AwCCustomer::CUST_NO;
constexpr int32_t kDepartment_F_NAME = hc::AwCDepartment::F_NAME;
constexpr int32_t kLocation_LOCATION_NAME = hc::AwCLocation::LOCATION_NAME;
constexpr int32_t kManufacturer_F_ACRONYM = hc::AwCManufacturer::F_ACRONYM;
constexpr int32_t kDevKind_DSCR = hc::AwCDevKind::DSCR;
constexpr int32_t kDevType_TYPE_ID = hc::AwCDevType::TYPE_ID;
constexpr int32_t kDevType_DEV_KIND_ID = hc::AwCDevType::DEV_KIND_ID;
constexpr int32_t kDevType_MANUFACTURER_ID = hc::AwCDevType::MANUFACTURER_ID;
constexpr int32_t kDevType_TYPE_NAME = hc::AwCDevType::TYPE_NAME;
constexpr int32_t kDevice_DEV_ID = hc::AwCDevice::DEV_ID;
constexpr int32_t kDevice_LOCATION_ID = hc::AwCDevice::LOCATION_ID;
constexpr int32_t kDevice_CUST_ID = hc::AwCDevice::CUST_ID;
constexpr int32_t kDevice_DEV_NO = hc::AwCDevice::DEV_NO;
constexpr int32_t kDevice_LINE_LENGTH = hc::AwCDevice::LINE_LENGTH;
constexpr int32_t kReport_REPORT_ID = hc::AwCTestReport::REPORT_ID;
constexpr int32_t kReport_DEV_ID = hc::AwCTestReport::DEV_ID;
constexpr int32_t kReport_REPORT_NO = hc::AwCTestReport::REPORT_NO;

std::u16string Cut(const std::u16string& text, size_t n) { return text.size() > n ? text.substr(0, n) : text; }

std::u16string Decimal(int64_t value) { return plat::ToUtf16(std::to_string(value)); }

bool EqualsIgnoringCase(const std::u16string& a, const std::u16string& b) {
    return vcl::UpperCase(a) == vcl::UpperCase(b);
}

// The local date and time as a day count since 1899-12-30.
double NowDateTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    const double seconds = static_cast<double>(t) + static_cast<double>(local.tm_gmtoff) + ms / 1000.0;
    return seconds / 86400.0 + 25569.0;
}

// A date-time at the host's resolution (milliseconds), for comparing time stamps.
int64_t Milliseconds(double dateTime) { return std::llround(dateTime * 86400000.0); }

template <class T>
T* As(AW::ARoObject* object) {
    if (!object) return nullptr;
    T* typed = dynamic_cast<T*>(object);
    if (!typed) throw vcl::Exception(u"The host answered a record of another class.");
    return typed;
}

// Whether a reference field holds no record (empty, or an id below 1).
bool NoReference(AW::ARoObject& record, int32_t fieldNo) {
    return record.IsNull(fieldNo) || record.GetInt64(fieldNo) <= 0;
}

}  // namespace

// ---- the add-in's environment of the import dialog ---------------------------

CAddInImportEnvironment::CAddInImportEnvironment() = default;
CAddInImportEnvironment::~CAddInImportEnvironment() = default;

std::u16string CAddInImportEnvironment::getText(int number) { return QX_Quavistar480_RCD_OXL::getText(number); }
std::u16string CAddInImportEnvironment::GetTitle() { return TheAddIn().GetTitle(); }
std::u16string CAddInImportEnvironment::GetVersionText() { return TheAddIn().GetVersionText(); }
std::filesystem::path CAddInImportEnvironment::GetHelpFileName() {
    return std::filesystem::path(plat::ToUtf8(TheAddIn().GetHelpFileName()));
}
std::filesystem::path CAddInImportEnvironment::GetTempFolder() {
    return std::filesystem::path(plat::ToUtf8(BTL::GetTempFolder()));
}

CIniFile& CAddInImportEnvironment::Settings() {
    if (!mSettings) mSettings = std::make_unique<CIniFile>();
    return *mSettings;
}
std::u16string CAddInImportEnvironment::ReadLastFilePath() { return Settings().LastExportFilePath(); }
void CAddInImportEnvironment::WriteLastFilePath(const std::u16string& path) { Settings().SetLastExportFilePath(path); }
bool CAddInImportEnvironment::ReadDontUseTaskKinds() { return Settings().DontUseTaskKinds(); }
void CAddInImportEnvironment::WriteDontUseTaskKinds(bool value) { Settings().SetDontUseTaskKinds(value); }
std::u16string CAddInImportEnvironment::ReadLastTaskKind() { return Settings().LastTaskKind(); }
void CAddInImportEnvironment::WriteLastTaskKind(const std::u16string& value) { Settings().SetLastTaskKind(value); }
// Releasing the settings object writes the file when a value changed; the
// next use reads it anew.
void CAddInImportEnvironment::SaveSettings() { mSettings.reset(); }
bool CAddInImportEnvironment::HostHasTaskKinds() { return CIniFile::UsesTaskKinds(); }

std::vector<CHostTaskKind> CAddInImportEnvironment::HostTaskKinds() {
    std::vector<CHostTaskKind> kinds;
    TVRX::AwCDatabase database(0);
    AW::CRoCursor cursor(database, kTaskKind);
    cursor.Open1(0, false);
    while (!cursor.isEof()) {
        if (auto* kind = dynamic_cast<TVRX::AwATaskKind*>(cursor.getCurRecord()))
            kinds.push_back(CHostTaskKind{kind->GetK_ID(), kind->GetF_DSGN()});
        cursor.Next();
    }
    cursor.Close();
    return kinds;
}

std::u16string CAddInImportEnvironment::GetLastErrorMessage() {
    const char16_t* text = AW::CAddIn::GetLastErrorMessage();
    return text ? std::u16string(text) : std::u16string();
}

// ---- the importer ------------------------------------------------------------

CDataImporter::CDataImporter(CDriver* driver)
    : mEnvironment(std::make_unique<CAddInImportEnvironment>()),
      mDriver(driver),
      mSettings(std::make_unique<CIniFile>()) {}

CDataImporter::~CDataImporter() {
    mFunctionTest.reset();
    mImportDLG.reset();
    mDatabase.reset();
}

TDLG_Import* CDataImporter::GetImportDialog() {
    // The scoped form pointer makes the dialog on first use (hourglass
    // meanwhile) with this run's environment and destroys it with the importer.
    if (!mImportDLG) mImportDLG.emplace();
    if (!mImportDLG->HasForm()) {
        CImportEnvironmentScope scope(*mEnvironment);
        mImportDLG->GetForm();
    }
    return mImportDLG->GetForm();
}

bool CDataImporter::Execute() {
    TDLG_Import* dialog = GetImportDialog();
    if (!dialog) {
        UTL::Assert("Func:CDataImporter::Execute(), Err: mImportDLG is NULL", "QX_Quavistar480_RCD_OXL_DataImporter",
                    58);
        return false;
    }
    try {
        dialog->runDialog(*this);
    } catch (const ui::EScriptFailure&) {
        throw;
    } catch (const vcl::Exception&) {
        throw;
    } catch (const std::exception& e) {
        const std::u16string text = plat::ToUtf16(e.what());
        const auto has = [&](const char16_t* part) { return text.find(part) != std::u16string::npos; };
        if (has(u"Result table is empty")) return false;
        if (has(u"sqlceoledb35.dll not found")) throw vcl::Exception(std::string_view(kProviderDllNotFound));
        if (has(u"sqlceoledb35.dll is not registered"))
            throw vcl::Exception(std::string_view(kProviderDllNotRegistered));
        if (has(u"Das Feld") && has(u"wurde nicht gefunden")) throw EDatabaseError(u"the field was not found");
        throw vcl::Exception(text);
    }
    const CImportRunState& state = dialog->state();
    return !(state.mAbort || state.mError);
}

void CDataImporter::SetRecords(CCustomerList customers, CDeviceList devices, CResultList results) {
    mCustomers = std::move(customers);
    mDevices = std::move(devices);
    mResults = std::move(results);
}

void CDataImporter::ForgetRun() {
    mTestKinds.reset();
    mImportedStamps.clear();
    mDeviceReports.clear();
    mDatedDevices.clear();
    mTvIniRead = false;
}

void CDataImporter::OpenHostDatabase() {
    mDatabase = std::make_unique<TVRX::AwCDatabase>(0);
    ForgetRun();
}

void CDataImporter::CloseHostDatabase() noexcept {
    try {
        mDatabase.reset();
    } catch (...) {
    }
    ForgetRun();
}

void CDataImporter::StartTransaction() { mDatabase->StartTransaction(); }
void CDataImporter::Commit() { mDatabase->Commit(); }
void CDataImporter::Rollback() {
    if (mDatabase) mDatabase->Rollback();
}

// ---- failure rule ------------------------------------------------------------

void CDataImporter::LogRed(const std::u16string& text) { GetImportDialog()->writeLog(text, ELogColour::Red); }

bool CDataImporter::Aborted() { return GetImportDialog()->checkAbort(); }

void CDataImporter::FailWith(const std::u16string& message) {
    try {
        Rollback();
    } catch (...) {
        // The failure being reported is the one that counts.
    }
    GetImportDialog()->state().mError = true;
    LogRed(message);
    throw EImportStepFailure(message);
}

void CDataImporter::FailStep() {
    try {
        throw;
    } catch (const EImportStepFailure&) {
        throw;
    } catch (const vcl::Exception& e) {
        FailWith(e.Message());
    } catch (const std::exception& e) {
        FailWith(plat::ToUtf16(e.what()));
    }
    // Other kinds (the progress cancellation, the scripted user's failures)
    // have left through the rethrow above.
}

template <class F>
auto CDataImporter::Step(F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const ui::EScriptFailure&) {
        throw;
    } catch (...) {
        FailStep();
    }
}

void CDataImporter::FailWithHostError() {
    std::u16string message;
    try {
        message = mEnvironment->GetLastErrorMessage();
    } catch (...) {
    }
    if (message.empty()) message = u"Der Datensatz konnte in der Datenbank nicht gespeichert werden.";
    throw vcl::Exception(message);
}

void CDataImporter::SaveOrFail(AW::ARoObject& record) {
    if (!record.Save(true)) FailWithHostError();
}

AW::ARoObject* CDataImporter::LoadOne(int32_t classNo, const AW::CRoKey& key, const AW::CRoFieldNos& fields) {
    return mDatabase->LoadRecord(classNo, key, fields);
}

// ---- the passes --------------------------------------------------------------

void CDataImporter::ImportAll() {
    TDLG_Import* dialog = GetImportDialog();
    try {
        mDatabase->ClearCaches();
        mTesterNameForAll = mTesterNameGiven = false;
        if (Aborted()) return;
        ImportCustomers();

        mTesterNameForAll = mTesterNameGiven = false;
        ImportDevices();

        // Matching pass: every result takes the working fields of the first
        // device (in sequence order) with its device index.
        std::unordered_map<int64_t, size_t> deviceByIndex;
        deviceByIndex.reserve(mDevices.size());
        for (size_t d = 0; d < mDevices.size(); ++d) deviceByIndex.emplace(mDevices[d].Geraete_Index, d);
        int counter = 0;
        for (CResult& result : mResults) {
            dialog->stepProgress(++counter);
            if (Aborted()) return;
            const auto found = deviceByIndex.find(result.Ergebnisse_Geraete_Index);
            if (found == deviceByIndex.end()) {
                // No device of the run: the result gets no host device and
                // so no report.
                result.Ergebnisse_Geraete_Index = 0;
                continue;
            }
            const CDevice& device = mDevices[found->second];
            result.mMatched = true;
            result.mNextTestDate = device.Geraete_Datum_Naechste_Pruefung;
            result.mDeviceIdent = device.Geraete_ID;
            result.Ergebnisse_Geraete_Index = device.mHostDeviceId;
            result.mTestInterval = device.mHostTypeId == -1 ? 12 : device.Geraete_Pruefintervall;
            result.mLineLength = device.Geraete_Leitungslaenge;
        }
        dialog->writeLog(dialog->getText(258), ELogColour::WindowText);
        mTesterNameForAll = mTesterNameGiven = false;

        // Save pass. A result is let go once it is written: the largest of
        // the tester records are not held beside the host's records made
        // from them.
        while (!mResults.empty()) {
            dialog->stepProgress(++counter);
            if (Aborted()) return;
            if (!IsResultImported(0)) SaveResult(0);
            mResults.pop_front();
        }
        // Each device's test dates once, from the reports it has now.
        for (int64_t deviceId : mDatedDevices) {
            if (Aborted()) return;
            UpdateDeviceTestDates(deviceId);
        }
    } catch (const EProgressException& e) {
        try {
            Rollback();
        } catch (...) {
        }
        if (e == epeCancelled) throw;
    } catch (const ui::EScriptFailure&) {
        throw;
    } catch (const vcl::Exception&) {
        throw;  // handled by the step that raised it, or by the dialog
    } catch (const std::exception&) {
        FailStep();
    }
}

void CDataImporter::RefreshHostCaches() {
    // The import is committed when this runs: a failure here is reported as
    // a warning and leaves the committed import as it is.
    try {
        if (!mDatabase) throw vcl::Exception(u"Die Datenbank des Programms ist nicht geöffnet.");
        for (int32_t cls : {40, 41, 42, 45, 46, 9, 8, 10, 5, 1, 25, 4}) mDatabase->RefreshLookupDS(cls);
        for (int32_t table : {6, 7, 1, 3, 4, 5}) mDatabase->RefreshKWTable(table);
    } catch (const ui::EScriptFailure&) {
        throw;
    } catch (const vcl::Exception& e) {
        LogRed(e.Message());
    } catch (const std::exception& e) {
        LogRed(plat::ToUtf16(e.what()));
    }
}

// ---- customers -----------------------------------------------------------------

void CDataImporter::ImportCustomers() {
    Step([&] {
        TDLG_Import* dialog = GetImportDialog();
        // The devices of each tester customer index, in sequence order.
        std::unordered_map<int64_t, std::vector<size_t>> devicesOfCustomer;
        for (size_t d = 0; d < mDevices.size(); ++d) devicesOfCustomer[mDevices[d].Geraete_Kunden_Index].push_back(d);
        for (int index = 0; index < static_cast<int>(mCustomers.size()); ++index) {
            if (index == 1) dialog->writeLog(dialog->getText(255), ELogColour::WindowText);
            if (index > 0 && index % 5 == 0) dialog->processMessages();
            if (Aborted()) return;
            const int64_t id = GetOrCreateCustomer(index);
            const auto devices = devicesOfCustomer.find(mCustomers[static_cast<size_t>(index)].Kunden_Index);
            if (devices == devicesOfCustomer.end()) continue;
            size_t n = 0;
            for (size_t d : devices->second) {
                if (++n % 50 == 0) dialog->processMessages();
                mDevices[d].mHostCustomerId = id;
            }
        }
    });
}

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
        auto* record = As<TVRX::AwCCustomer>(
            LoadOne(kCustomer, AW::CRoKey(Cut(customer.Kunden_Name, 80)), AW::CRoFieldNos(kCustomer_F_ACRONYM)));
        if (!record) return 0;
        const int64_t id = record->GetCUST_ID();
        if (id > 0) UpdateCustomer(*record, index);
        return id;
    });
}

bool CDataImporter::IsCustomerNoTaken(const std::u16string& number) {
    return Step([&] { return LoadOne(kCustomer, AW::CRoKey(number), AW::CRoFieldNos(kCustomer_CUST_NO)) != nullptr; });
}

int64_t CDataImporter::CreateCustomer(int index) {
    return Step([&]() -> int64_t {
        const CCustomer& customer = mCustomers[static_cast<size_t>(index)];
        auto* record = As<TVRX::AwCCustomer>(mDatabase->CreateRecord(kCustomer));
        if (!record || record->GetCUST_ID() == 0) FailWithHostError();

        std::u16string number;
        bool generate = customer.Kunden_Nummer.empty();
        if (!generate) {
            if (LoadOne(kCustomer, AW::CRoKey(customer.Kunden_Nummer), AW::CRoFieldNos(kCustomer_CUST_NO)))
                generate = true;
            else
                number = customer.Kunden_Nummer;
        }
        if (generate) {
            number = NextFreeCustomerNumber(mDatabase->GenCustNo(),
                                            [this](const std::u16string& n) { return IsCustomerNoTaken(n); });
        }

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
        record->SetMEMO(plat::ToUtf8(customer.Kunden_Bemerkung));
        SaveOrFail(*record);
        const int64_t id = record->GetCUST_ID();
        return id == 0 ? -1 : id;
    });
}

void CDataImporter::UpdateCustomer(TVRX::AwCCustomer& record, int index) {
    Step([&] {
        const CCustomer& c = mCustomers[static_cast<size_t>(index)];
        bool changed = false;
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
    Step([&] {
        TDLG_Import* dialog = GetImportDialog();
        int counter = 0;
        for (size_t index = 0; index < mDevices.size(); ++index) {
            if (index == 1) dialog->writeLog(dialog->getText(257), ELogColour::WindowText);
            CDevice copy = mDevices[index];
            dialog->stepProgress(++counter);
            if (Aborted()) return;
            int64_t deviceId = 0, typeId = 0;
            ImportDevice(copy, deviceId, typeId);
            if (deviceId != 0) mDevices[index].mHostDeviceId = deviceId;
            if (typeId != 0) mDevices[index].mHostTypeId = typeId;
        }
    });
}

void CDataImporter::ImportDevice(CDevice& device, int64_t& deviceId, int64_t& typeId) {
    try {
        Step([&] {
            const int64_t customerId = device.mHostCustomerId;
            int64_t locationId = 0;
            if (mSettings->ImportDepartmentAsLocation())
                locationId = GetOrCreateLocation(device.Geraete_Abteilung, customerId);
            const int64_t manufacturerId = GetOrCreateManufacturer(device.Geraete_Hersteller);
            int64_t kindId = -1;
            if (mSettings->DeviceDesignationIsDeviceKindDscr()) kindId = GetOrCreateDeviceKind(device.Geraete_Bezeichnung);
            const std::u16string bits = CodeToBitString(device.Geraete_Pruefablauf);
            const int protectionClass = ProtectionClassOfCode(bits);
            const int insulationType = InsulationTypeOfCode(bits);
            typeId = GetOrCreateDeviceType(manufacturerId, kindId, insulationType, protectionClass, device);
            deviceId = FindDevice(device.Geraete_ID, customerId);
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
        if (name.empty()) return -1;
        name = Cut(name, 100);
        int64_t id = FindLocation(name);
        if (id == 0) id = CreateLocation(name, customerId);
        return id;
    });
}

int64_t CDataImporter::FindLocation(const std::u16string& name) {
    return Step([&]() -> int64_t {
        auto* record = As<TVRX::AwCLocation>(LoadOne(kLocation, AW::CRoKey(name), AW::CRoFieldNos(kLocation_LOCATION_NAME)));
        return record ? record->GetLOCATION_ID() : 0;
    });
}

int64_t CDataImporter::CreateLocation(const std::u16string& name, int64_t customerId) {
    return Step([&]() -> int64_t {
        auto* record = As<TVRX::AwCLocation>(mDatabase->CreateRecord(kLocation));
        if (!record || record->GetLOCATION_ID() == 0) FailWithHostError();
        record->SetLOCATION_NAME(name);
        if (customerId > 0) record->SetCUST_ID(customerId);
        SaveOrFail(*record);
        const int64_t id = record->GetLOCATION_ID();
        return id == 0 ? -1 : id;
    });
}

int64_t CDataImporter::GetOrCreateManufacturer(std::u16string name) {
    return Step([&]() -> int64_t {
        if (name.empty()) return -1;
        name = Cut(name, 80);
        int64_t id = FindManufacturer(name);
        if (id == 0) id = CreateManufacturer(name);
        return id == 0 ? -1 : id;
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

int64_t CDataImporter::GetOrCreateDeviceKind(std::u16string name) {
    return Step([&]() -> int64_t {
        if (name.empty()) return -1;
        name = Cut(name, 100);
        int64_t id = FindDeviceKind(name);
        if (id == 0) id = CreateDeviceKind(name);
        return id == 0 ? -1 : id;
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
        if (t.empty() || EqualsIgnoringCase(t, u"Unbekannt")) t = u"Unbekannt-" + device.Geraete_Bezeichnung;
        const std::u16string name = Cut(t, 40);
        const int64_t id1 = FindDeviceType(name, kindId, manufacturerId);
        const int64_t id2 =
            FindDeviceTypeToUpdate(name, device, insulationType, protectionClass, kindId, manufacturerId);
        if (id1 != 0) return id1;
        if (id2 != 0) return id2;
        return CreateDeviceType(manufacturerId, kindId, insulationType, protectionClass, device, name);
    });
}

int64_t CDataImporter::FindDeviceType(const std::u16string& name, int64_t kindId, int64_t manufacturerId) {
    return Step([&]() -> int64_t {
        TVRX::AwCDevType* type = LoadDeviceType(name, kindId, manufacturerId, manufacturerId <= 0);
        return type ? type->GetTYPE_ID() : 0;
    });
}

int64_t CDataImporter::FindDeviceTypeToUpdate(const std::u16string& name, const CDevice& device, int insulationType,
                                              int protectionClass, int64_t kindId, int64_t manufacturerId) {
    return Step([&]() -> int64_t {
        if (TVRX::AwCDevType* type = LoadDeviceType(name, kindId, manufacturerId, false)) {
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
        ReadTestIntervals();
        auto* record = As<TVRX::AwCDevType>(mDatabase->CreateRecord(kDevType));
        if (!record || record->GetTYPE_ID() == 0) FailWithHostError();
        // No kind or no manufacturer leaves the reference empty.
        if (kindId > 0) record->SetDEV_KIND_ID(kindId);
        if (manufacturerId > 0) record->SetMANUFACTURER_ID(manufacturerId);
        record->SetTYPE_NAME(name);
        record->SetTEST_INTERVAL(device.Geraete_Pruefintervall);
        record->SetF_INTERVAL(0, device.Geraete_Pruefintervall);
        for (int k = 1; k < 8; ++k) record->SetF_INTERVAL(k, mTestIntervals[k]);
        record->SetF_INTERVAL_UNIT(0, 2);
        for (int k = 1; k < 8; ++k) record->SetF_INTERVAL_UNIT(k, mIntervalUnits[k]);
        record->SetF_IS_ELECTRIC_DEVICE(true);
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
        const double power = static_cast<float>(device.Geraete_Nennleistung);
        const double cross = device.Geraete_Leitungsquerschnitt;
        const bool medical = insulationType != -1;
        if (insulationType == -1) record.SetF_IS_ELECTRIC_DEVICE(true);
        const bool medicalChanged = record.GetF_IS_MEDICAL_DEVICE() != medical;
        const bool classChanged = record.GetCLASS_EQUIP() != protectionClass;
        const bool lengthChanged = std::fabs(record.GetLINE_LENGTH() - lineLength) > 1e-11;
        const bool powerChanged = std::fabs(record.GetF_NOMINAL_POWER_1() - power) > 1e-11;
        const bool crossChanged = std::fabs(record.GetF_LEAD_CROSS_SECTION() - cross) > 1e-11;
        if (!(medicalChanged || classChanged || lengthChanged || powerChanged || crossChanged)) return;
        if (medicalChanged) {
            record.SetF_IS_MEDICAL_DEVICE(medical);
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
        record->SetSTATUS(10);
        record->SetLINE_LENGTH(device.Geraete_Leitungslaenge);
        // No location (0: departments are not locations; -1: no name) and no
        // type leave the reference empty.
        if (locationId > 0) record->SetLOCATION_ID(locationId);
        if (typeId > 0) record->SetTYPE_ID(typeId);
        record->SetMEMO(plat::ToUtf8(device.Geraete_Bemerkung));
        if (device.Geraete_SN.empty()) device.Geraete_SN = u"___";
        record->SetSERIAL_NO(device.Geraete_SN);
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
        return record->GetDEV_ID();
    });
}

void CDataImporter::UpdateDevice(int64_t deviceId, CDevice& device, int64_t locationId, int64_t typeId) {
    Step([&] {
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
        if (!memo.empty() && record->GetMEMO() != memo) {
            record->SetMEMO(memo);
            changed = true;
        }
        if (typeId > 0 && record->GetTYPE_ID() != typeId) {
            record->SetTYPE_ID(typeId);
            changed = true;
        }
        if (locationId > 0 && record->GetLOCATION_ID() != locationId) {
            record->SetLOCATION_ID(locationId);
            changed = true;
        } else if (locationId < 0 && !NoReference(*record, kDevice_LOCATION_ID)) {
            // No department name: the device has no location any more.
            record->Clear(kDevice_LOCATION_ID);
            changed = true;
        }
        if (record->GetSERIAL_NO() != device.Geraete_SN) {
            record->SetSERIAL_NO(device.Geraete_SN.empty() ? std::u16string(u"___") : device.Geraete_SN);
            changed = true;
        }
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
        if (!changed) return;
        record->SetRA_UPDATE_TIMESTAMP(NowDateTime());
        SaveOrFail(*record);
    });
}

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

// ---- device dates, due dates, test intervals ---------------------------------------

// Takes in the next report in the order of report ids. Among equal test
// dates the later report is the newer one and the first one met stays the
// oldest. The second newest is the newest of the others, so that two
// reports never name the same one twice.
void CDataImporter::CDeviceReports::Add(int64_t id, double date) {
    if (!oldest.id || oldest.date > date) oldest = {id, date};
    if (!newest.id || newest.date <= date) {
        second = newest;
        newest = {id, date};
    } else if (!second.id || second.date < date) {
        second = {id, date};
    }
}

void CDataImporter::NoteSavedReport(int64_t deviceId, TVRX::AwCTestReport& saved) {
    Step([&] {
        auto known = mDeviceReports.find(deviceId);
        if (known != mDeviceReports.end()) {
            // Reports get rising ids: the one just saved comes last.
            known->second.Add(saved.GetREPORT_ID(), saved.GetTEST_DATE());
            return;
        }
        // The device's reports in the host, the one just saved among them.
        CDeviceReports picks;
        AW::CRoCursor cursor(*mDatabase, kTestReport);
        if (cursor.Open4(AW::CRoKey(deviceId), AW::CRoFieldNos(kReport_DEV_ID), AW::CRoFieldNos(kReport_REPORT_ID)))
            for (; !cursor.isEof(); cursor.Next())
                if (auto* cur = As<TVRX::AwCTestReport>(cursor.getCurRecord()))
                    picks.Add(cur->GetREPORT_ID(), cur->GetTEST_DATE());
        cursor.Close();
        mDeviceReports.emplace(deviceId, picks);
        mDatedDevices.push_back(deviceId);
    });
}

TVRX::AwCTestReport* CDataImporter::PickedReport(int64_t reportId, TVRX::AwCTestReport* saved) {
    if (saved && saved->GetREPORT_ID() == reportId) return saved;
    auto* r = As<TVRX::AwCTestReport>(LoadOne(kTestReport, AW::CRoKey(reportId), AW::CRoFieldNos(kReport_REPORT_ID)));
    if (!r) FailWithHostError();
    return r;
}

void CDataImporter::UpdateDeviceTestDates(int64_t deviceId) {
    Step([&] {
        const auto known = mDeviceReports.find(deviceId);
        if (known == mDeviceReports.end() || !known->second.newest.id) return;
        auto* device = As<TVRX::AwCDevice>(LoadOne(kDevice, AW::CRoKey(deviceId), AW::CRoFieldNos(kDevice_DEV_ID)));
        if (!device) return;
        const CDeviceReports& picks = known->second;
        // A single report is all three.
        TVRX::AwCTestReport* newest = PickedReport(picks.newest.id, nullptr);
        device->SetObject8(PickedReport(picks.oldest.id, newest));
        device->SetObject7(picks.second.id ? PickedReport(picks.second.id, newest) : newest);
        device->SetObject6(newest);
        device->SetLAST_SAFETY_TEST(newest->GetTEST_DATE());
        device->SetNEXT_SAFETY_TEST(newest->GetF_NEXT_TEST_DATE());
        device->SetSTATUS(DeviceStatusOfResult(newest->GetFINAL_RSLT()));
        if (mChosenTaskKind == -2) {
            // The standard test follows the newest report as well.
            device->SetF_STATUS_OF_STANDARD_TEST(DueStatusOfResult(newest->GetFINAL_RSLT()));
            device->SetF_LAST_STANDARD_TEST(newest->GetTEST_DATE());
            device->SetF_NEXT_STANDARD_TEST(newest->GetF_NEXT_TEST_DATE());
        }
        SaveOrFail(*device);
    });
}

void CDataImporter::UpdateDueDate(TVRX::AwCDevice& device, TVRX::AwCTestReport& report, TVRX::AwCTestReport& newest,
                                  int64_t chosen) {
    Step([&] {
        // The dates and the status follow the device's newest report, which
        // need not be the report saved last.
        const int32_t status = DueStatusOfResult(newest.GetFINAL_RSLT());
        const double testDate = newest.GetTEST_DATE();
        const double nextDate = newest.GetF_NEXT_TEST_DATE();
        TVRX::AwCDeviceDueDates* dueDates = device.GetContainer15();
        if (!dueDates) return;
        const int32_t count = dueDates->GetCount();
        for (int32_t i = 0; i < count; ++i) {
            TVRX::AwCDeviceDueDate* due = dueDates->GetItem(i);
            if (!due || due->GetK_TASK_KIND_ID() != chosen) continue;
            due->SetF_USER_STATUS(u"A");
            due->SetF_STATUS(status);
            due->SetF_LAST_DATE(testDate);
            due->SetF_DATE(nextDate);
            SaveOrFail(*due);
            report.SetK_DUE_DATE_ID(due->GetK_ID());
            SaveOrFail(report);
            return;
        }
        int64_t taskId = -1;
        if (TVRX::AwCDevType* type = device.GetObject1()) {
            if (TVRX::AwCDeviceTaskList* tasks = type->GetContainer20()) {
                const int32_t n = tasks->GetCount();
                for (int32_t i = 0; i < n && taskId == -1; ++i) {
                    TVRX::AwCDeviceTaskListItem* item = tasks->GetItem(i);
                    TVRX::AwCDeviceTask* task = item ? item->GetObject1() : nullptr;
                    TVRX::AwCDeviceTaskKind* kind = task ? task->GetObject2() : nullptr;
                    if (kind && kind->GetK_ID() == chosen) taskId = task->GetK_ID();
                }
            }
        }
        auto* due = As<TVRX::AwCDeviceDueDate>(mDatabase->CreateRecord(kDueDate));
        if (!due || due->GetK_ID() == 0) FailWithHostError();
        due->SetObject0(&device);
        due->SetF_USER_STATUS(u"I");
        due->SetF_STATUS(status);
        due->SetF_LAST_DATE(testDate);
        due->SetF_DATE(nextDate);
        if (taskId != -1) due->SetK_TASK_ID(taskId);
        due->SetK_TASK_KIND_ID(chosen);
        SaveOrFail(*due);
        dueDates->AddItem(due);
        report.SetK_DUE_DATE_ID(due->GetK_ID());
        SaveOrFail(report);
    });
}

std::u16string CDataImporter::TvIniFile() const { return BTL::GetIniFolder() + u"tv.ini"; }

void CDataImporter::ReadTvIni() {
    if (mTvIniRead) return;
    const std::u16string file = TvIniFile();
    for (int k = 0; k < 8; ++k) {
        const auto v = plat::ProfileGetString(file, u"OPTIONS", u"TestInterval" + Decimal(k));
        mTestIntervals[k] = IniIntegerValue(v.value_or(u"0"));
    }
    for (int k = 0; k < 8; ++k) {
        const auto v = plat::ProfileGetString(file, u"OPTIONS", u"TestIntervalUnit" + Decimal(k));
        mIntervalUnits[k] = IniIntegerValue(v.value_or(u"0"));
    }
    const auto protection = plat::ProfileGetString(file, u"OPTIONS", u"DefaultReportProtection");
    mReportProtection = vcl::UpperCase(TrimBlanks(protection.value_or(u"FALSE"))) == u"TRUE";
    mTvIniRead = true;
}

void CDataImporter::ReadTestIntervals() {
    Step([&] { ReadTvIni(); });
}

// ---- test reports ------------------------------------------------------------------

bool CDataImporter::IsResultImported(int index) {
    return Step([&] {
        const CResult& result = mResults[static_cast<size_t>(index)];
        const int64_t deviceId = result.Ergebnisse_Geraete_Index;
        // The time stamps of the device's reports, read from the host once
        // per device and run and kept up to date by the reports saved since.
        auto known = mImportedStamps.find(deviceId);
        if (known == mImportedStamps.end()) {
            std::unordered_set<int64_t> stamps;
            if (deviceId > 0) {
                if (auto* device = As<TVRX::AwCDevice>(
                        LoadOne(kDevice, AW::CRoKey(deviceId), AW::CRoFieldNos(kDevice_DEV_ID)))) {
                    if (TVRX::AwCTestReportSet* reports = device->GetContainer16()) {
                        const int32_t count = reports->GetCount();
                        for (int32_t i = 0; i < count; ++i)
                            if (TVRX::AwCTestReport* report = reports->GetItem(i))
                                stamps.insert(Milliseconds(report->GetEDBL_TIMESTAMP_1()));
                    }
                }
            }
            known = mImportedStamps.emplace(deviceId, std::move(stamps)).first;
        }
        return known->second.count(Milliseconds(result.Ergebnisse_Datum)) != 0;
    });
}

void CDataImporter::SaveResult(int index) {
    Step([&] {
        TDLG_Import* dialog = GetImportDialog();
        const CResult& result = mResults[static_cast<size_t>(index)];
        const int64_t deviceId = result.Ergebnisse_Geraete_Index;
        if (deviceId <= 0) {
            // A report belongs to a host device; without one nothing is written.
            LogRed(u"Für die Prüfung vom Arbeitsmittel [" + result.mDeviceIdent +
                   u"] gibt es kein Gerät in der Datenbank; sie wird nicht gespeichert.");
            return;
        }

        std::u16string name = result.Ergebnisse_Pruefername;
        while (name.empty()) {
            if (dialog->state().mAbort) return;
            if (!mTesterNameForAll) {
                mTesterNameGiven = dialog->askTesterName(result.mDeviceIdent, 1, u"");
                mTesterNameForAll = dialog->mForAll;
                if (mTesterNameGiven) {
                    mTesterName = dialog->mPromptTesterName;
                } else {
                    vcl::MessageDlg(dialog->getText(mTesterNameForAll ? 291 : 289), vcl::TMsgDlgType::mtInformation,
                                    vcl::mbOK, 0);
                    return;
                }
            }
            if (mTesterNameForAll && !mTesterNameGiven) return;
            name = mTesterName;
            if (name.empty()) return;
        }

        std::u16string reportNo = mDatabase->GenTestReportNo(deviceId);
        if (reportNo.empty()) reportNo = MakeReportNo();

        auto* report = As<TVRX::AwCTestReport>(mDatabase->CreateRecord(kTestReport));
        if (!report || report->GetREPORT_ID() == 0) FailWithHostError();
        report->SetDEV_ID(deviceId);
        report->SetREPORT_NO(reportNo);
        report->SetF_TE_MANUFACTURER(0, TheAddIn().GetCompanyName());
        report->SetF_TE_TYPE(0, result.Ergebnisse_Messgeraet);
        report->SetF_TE_SERIAL_NO(0, result.Ergebnisse_SN_Messgerae);
        report->SetTESTER_NAME(name);
        report->SetLINE_LENGTH(result.mLineLength);
        report->SetTEST_DATE(result.Ergebnisse_Datum);
        report->SetEDBL_TIMESTAMP_1(result.Ergebnisse_Datum);
        report->SetMEMO(plat::ToUtf8(result.Ergebnisse_Bemerkung));
        report->SetF_PROTECTED(ReadReportProtection());
        SetReportNorm(*report, index);
        report->SetEDBL_S_VALUE_1(mSettings->ImportAllMeasureValue() ? u"QX[All_Measures_Values]"
                                                                     : u"QX[Not_AllMeasures_Values]");

        report->SetFINAL_RSLT(result.Ergebnisse_Pruefablauf_Ok == 0 ? 0 : 3);
        const int64_t finalResult = report->GetFINAL_RSLT();
        double next = result.Ergebnisse_Datum;
        if (finalResult == 0 || (finalResult == 3 && mSettings->RecordNextTestDateIfNegative())) {
            next = result.mNextTestDate > result.Ergebnisse_Datum
                       ? result.mNextTestDate
                       : CDriver::calcNextTestDate(static_cast<int16_t>(result.mTestInterval), result.Ergebnisse_Datum);
        }
        report->SetF_NEXT_TEST_DATE(next);

        if (!ConvertFunctionTests(*report, index)) {
            report->SetFINAL_RSLT(1);
            LogRed(u"\nHinweis:");
            std::u16string note = u"Während Sie ";
            if (!result.Ergebnisse_Pruefername.empty()) note += u"( " + result.Ergebnisse_Pruefername + u" ) ";
            note += u"eine Prüfung durchgeführt haben, beinhaltete deren Arbeitsmittel :[" + result.mDeviceIdent +
                    u"] keinen Prüfablauf. Diese Prüfung wird ohne Messwert als unvollständige Prüfung gespeichert!";
            LogRed(note);
            dialog->writeLog(u"------------------------------------------------", ELogColour::WindowText);
        }

        SaveOrFail(*report);
        mImportedStamps[deviceId].insert(Milliseconds(result.Ergebnisse_Datum));

        // The device's dates are written once after the save pass; a due
        // date of a chosen task kind is kept with every report.
        NoteSavedReport(deviceId, *report);
        if (mChosenTaskKind == -2) return;
        auto* device = As<TVRX::AwCDevice>(LoadOne(kDevice, AW::CRoKey(deviceId), AW::CRoFieldNos(kDevice_DEV_ID)));
        if (!device) return;
        UpdateDueDate(*device, *report, *PickedReport(mDeviceReports.at(deviceId).newest.id, report), mChosenTaskKind);
    });
}

std::u16string CDataImporter::MakeReportNo() {
    const auto build = [this] {
        return replaceFirst(replaceFirst(u"XXXX-YYYY", u"XXXX", Decimal(mReportNoX)), u"YYYY", Decimal(mReportNoY));
    };
    std::u16string number = build();
    while (ReportNoExists(number)) {
        ++mReportNoX;
        number = build();
    }
    return number;
}

bool CDataImporter::ReportNoExists(const std::u16string& number) {
    return Step([&] {
        return LoadOne(kTestReport, AW::CRoKey(number), AW::CRoFieldNos(kReport_REPORT_NO)) != nullptr;
    });
}

int64_t CDataImporter::LuTestKindOf(const std::u16string& text) {
    if (!mTestKinds) {
        // The host's kinds of test do not change during an import: they are
        // read once, keeping for each text the first record with a number.
        auto kinds = std::make_unique<std::unordered_map<std::u16string, int64_t>>();
        AW::CRoCursor cursor(*mDatabase, kLuTestKind);
        cursor.Open1(0, false);
        for (; !cursor.isEof(); cursor.Next()) {
            auto* kind = As<TVRX::AwCLuTestKind>(cursor.getCurRecord());
            if (!kind) continue;
            const int64_t number = kind->GetLU_NO();
            if (number != 0) kinds->emplace(kind->GetTEXT(), number);
        }
        cursor.Close();
        mTestKinds = std::move(kinds);
    }
    const auto found = mTestKinds->find(text);
    return found == mTestKinds->end() ? 0 : found->second;
}

void CDataImporter::SetReportNorm(TVRX::AwCTestReport& report, int index) {
    Step([&] {
        const CResult& result = mResults[static_cast<size_t>(index)];
        const std::u16string bits = CodeToBitString(result.Ergebnisse_Pruefablauf);
        const auto at = [&](int position) { return bits[static_cast<size_t>(position - 1)] == u'1'; };
        std::u16string norm;
        if (at(37))
            norm = u"VDE 0751";
        else if (at(38))
            norm = u"VDE 0701-0702";
        else if (at(30))
            norm = u"VDE 544-4";
        int kindText = 0;
        switch (result.Ergebnisse_Pruefung) {
            case 1: kindText = 32; break;
            case 2: kindText = 33; break;
            case 4: kindText = 34; break;
            case 8: kindText = 35; break;
            default: break;
        }
        const std::u16string kind = kindText ? GetImportDialog()->getText(kindText) : std::u16string();
        const std::u16string text = norm + kind;
        const int64_t number = LuTestKindOf(text);
        if (number != 0) report.SetTEST_KIND(number);
        if (!text.empty()) report.SetF_TEST_KIND(text);
    });
}

bool CDataImporter::ReadReportProtection() {
    return Step([&] {
        ReadTvIni();
        return mReportProtection;
    });
}

bool CDataImporter::ConvertFunctionTests(TVRX::AwCTestReport& report, int index) {
    return Step([&] {
        return QX_Quavistar480_RCD_OXL::ConvertFunctionTests(mFunctionTest, *mDatabase, report, mResults, index,
                                                             mSettings->ImportAllMeasureValue());
    });
}

}  // namespace QX_Quavistar480_RCD_OXL
