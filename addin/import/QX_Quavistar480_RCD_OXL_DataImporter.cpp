// The import run: its records, its host database and transaction, the
// failure rule, and the passes of ImportAll.
#include "import/QX_Quavistar480_RCD_OXL_DataImporterShared.h"

#include "QX_UnitEntry.h"

namespace QX_Quavistar480_RCD_OXL {

using namespace importer;

// ---- the importer ------------------------------------------------------------

CDataImporter::CDataImporter(AWU::ADriver* driver)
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
    mLocationIds.clear();
    mManufacturerIds.clear();
    mDeviceKindIds.clear();
    mHostReports.clear();
    mResultPlan.clear();
    mLeftOutSame.clear();
    mLeftOutUnnamed = 0;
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
    // Records made in the transaction are gone with it.
    mLocationIds.clear();
    mManufacturerIds.clear();
    mDeviceKindIds.clear();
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
        mLeftOutUnnamed = 0;

        // Save pass. A result is let go once it is written: the largest of
        // the tester records are not held beside the host's records made
        // from them.
        PlanSharedStamps();
        while (!mResults.empty()) {
            dialog->stepProgress(++counter);
            if (Aborted()) return;
            if (!IsResultImported(0)) SaveResult(0);
            mResults.pop_front();
            if (!mResultPlan.empty()) mResultPlan.pop_front();
        }
        LogResultsLeftOut();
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

}  // namespace QX_Quavistar480_RCD_OXL

// The unit's statics: its copy of the tester database's names.
QX_NAMES_UNIT_ENTRIES(Qx_quavistar480_rcd_oxl_dataimporter)
