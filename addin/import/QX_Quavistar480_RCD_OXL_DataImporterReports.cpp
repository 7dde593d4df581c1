// The test reports of the import: the already-imported test, the report of
// a result with its number, norm and kind of test, and its measured values.
#include "import/QX_Quavistar480_RCD_OXL_DataImporterShared.h"

#include <algorithm>

namespace QX_Quavistar480_RCD_OXL {

using namespace importer;

// ---- test reports ------------------------------------------------------------------

bool CDataImporter::CHostReports::HasStamp(int64_t stamp) const {
    return std::binary_search(stamps.begin(), stamps.end(), stamp);
}

void CDataImporter::CHostReports::AddStamp(int64_t stamp) {
    const auto at = std::lower_bound(stamps.begin(), stamps.end(), stamp);
    if (at == stamps.end() || *at != stamp) stamps.insert(at, stamp);
}

bool CDataImporter::IsResultImported(int index) {
    return Step([&] {
        const CResult& result = mResults[static_cast<size_t>(index)];
        const int64_t deviceId = result.Ergebnisse_Geraete_Index;
        // The time stamps of the device's reports, read from the host once
        // per device and run and kept up to date by the reports saved since.
        auto known = mHostReports.find(deviceId);
        if (known == mHostReports.end()) {
            CHostReports host;
            if (deviceId > 0) {
                if (auto* device = As<TVRX::AwCDevice>(
                        LoadOne(kDevice, AW::CRoKey(deviceId), AW::CRoFieldNos(kDevice_DEV_ID)))) {
                    if (TVRX::AwCTestReportSet* reports = device->GetContainer16()) {
                        host.listed = true;
                        const int32_t count = reports->GetCount();
                        for (int32_t i = 0; i < count; ++i)
                            if (TVRX::AwCTestReport* report = reports->GetItem(i)) {
                                host.AddStamp(Milliseconds(report->GetEDBL_TIMESTAMP_1()));
                                host.before.push_back({report->GetREPORT_ID(), report->GetTEST_DATE()});
                            }
                    }
                }
            }
            known = mHostReports.emplace(deviceId, std::move(host)).first;
        }
        return known->second.HasStamp(Milliseconds(result.Ergebnisse_Datum));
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
        report->SetF_TE_MANUFACTURER(0, ShellAddIn().GetCompanyName());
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
                       : CalcNextTestDate(static_cast<int16_t>(result.mTestInterval), result.Ergebnisse_Datum);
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
        mHostReports[deviceId].AddStamp(Milliseconds(result.Ergebnisse_Datum));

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
