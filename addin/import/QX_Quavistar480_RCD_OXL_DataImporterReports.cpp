// The test reports of the import: the already-imported test, the report of
// a result with its number, norm and kind of test, and its measured values.
#include "import/QX_Quavistar480_RCD_OXL_DataImporterShared.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <tuple>

namespace QX_Quavistar480_RCD_OXL {

using namespace importer;

// ---- test reports ------------------------------------------------------------------

namespace {

bool StampBefore(const std::pair<int64_t, int64_t>& entry, int64_t stamp) { return entry.first < stamp; }

// The same test: every column of the tester's row but its own row number
// (those that no member holds by their digest), and the same visual-check
// answers.
bool SameTestContent(const CResult& a, const CResult& b) {
#define QX_SAME(name, index) && (std::string_view(#name) == "Ergebnisse_Index" || a.name == b.name)
    return a.Ergebnisse_Datum == b.Ergebnisse_Datum && a.Ergebnisse_RCD_count == b.Ergebnisse_RCD_count &&
           a.mOtherColumns == b.mOtherColumns &&
           a.mVisualChecks == b.mVisualChecks QX_ERGEBNISSE_INT64_COLUMNS(QX_SAME)
               QX_ERGEBNISSE_TEXT_COLUMNS(QX_SAME) QX_ERGEBNISSE_INT32_COLUMNS(QX_SAME)
                   QX_ERGEBNISSE_DOUBLE_COLUMNS(QX_SAME);
#undef QX_SAME
}

constexpr const char16_t* kAllMeasures = u"QX[All_Measures_Values]";
constexpr const char16_t* kNotAllMeasures = u"QX[Not_AllMeasures_Values]";

}  // namespace

std::vector<int64_t> CDataImporter::CHostReports::ReportsAt(int64_t stamp) const {
    std::vector<int64_t> ids;
    for (auto at = std::lower_bound(stamps.begin(), stamps.end(), stamp, StampBefore);
         at != stamps.end() && at->first == stamp; ++at)
        ids.push_back(at->second);
    return ids;
}

CDataImporter::CHostReports& CDataImporter::HostReportsOf(int64_t deviceId) {
    auto known = mHostReports.find(deviceId);
    if (known != mHostReports.end()) return known->second;
    CHostReports host;
    if (deviceId > 0) {
        if (auto* device =
                As<TVRX::AwCDevice>(LoadOne(kDevice, AW::CRoKey(deviceId), AW::CRoFieldNos(kDevice_DEV_ID)))) {
            if (TVRX::AwCTestReportSet* reports = device->GetContainer16()) {
                host.listed = true;
                const int32_t count = reports->GetCount();
                for (int32_t i = 0; i < count; ++i)
                    if (TVRX::AwCTestReport* report = reports->GetItem(i)) {
                        host.stamps.emplace_back(Milliseconds(report->GetEDBL_TIMESTAMP_1()), report->GetREPORT_ID());
                        host.before.push_back({report->GetREPORT_ID(), report->GetTEST_DATE()});
                    }
                std::sort(host.stamps.begin(), host.stamps.end());
            }
        }
    }
    return mHostReports.emplace(deviceId, std::move(host)).first->second;
}

CDataImporter::CHeldReport CDataImporter::ReadHeldReport(int64_t reportId) {
    namespace hc = classtable;
    CHeldReport held;
    held.report = As<TVRX::AwCTestReport>(LoadOne(kTestReport, AW::CRoKey(reportId), AW::CRoFieldNos(kReport_REPORT_ID)));
    if (!held.report) return held;
    held.verdict = held.report->GetFINAL_RSLT();
    held.instrument = held.report->GetWString(hc::AwCTestReport::F_TE_TYPE_1);
    held.serialNo = held.report->GetWString(hc::AwCTestReport::F_TE_SERIAL_NO_1);
    // The setting the report was written with decides which values it holds.
    const std::u16string setting = held.report->GetWString(hc::AwCTestReport::EDBL_S_VALUE_1);
    held.allMeasures = setting == kAllMeasures      ? true
                       : setting == kNotAllMeasures ? false
                                                    : mSettings->ImportAllMeasureValue();
    return held;
}

namespace {

// The results of the report's items as the host reads them back.
CStoredMeasures ReadMeasures(TVRX::AwCTestReport& report) {
    namespace hc = classtable;
    CStoredMeasures measures;
    TVRX::AwCTestReportItemList* items = report.GetContainer12();
    const int32_t itemCount = items ? items->GetCount() : 0;
    for (int32_t i = 0; i < itemCount; ++i) {
        auto& values = measures.items.emplace_back();
        auto* item = As<TVRX::AwCTestReportItem>(items->GetItem(i));
        AW::CRoContainer* results = item ? item->GetContainer3() : nullptr;
        const int32_t valueCount = results ? results->GetCount() : 0;
        for (int32_t k = 0; k < valueCount; ++k) {
            auto* value = As<TVRX::AwCTestRslt>(results->GetItem(k));
            if (!value) continue;
            values.push_back({value->GetInteger(hc::AwCTestRslt::VALUE_TYPE), value->GetFloat(hc::AwCTestRslt::RSLT_VALUE),
                              value->GetFloat(hc::AwCTestRslt::LIMIT_MIN), value->GetFloat(hc::AwCTestRslt::LIMIT_MAX),
                              value->GetInteger(hc::AwCTestRslt::TEST_RSLT), value->GetWString(hc::AwCTestRslt::UNIT),
                              value->GetWString(hc::AwCTestRslt::DSCR)});
        }
    }
    return measures;
}

}  // namespace

bool CDataImporter::HoldsResult(CHeldReport& held, const CResult& result) {
    if (!held.report || held.instrument != result.Ergebnisse_Messgeraet ||
        held.serialNo != result.Ergebnisse_SN_Messgerae)
        return false;
    CStoredMeasures measures;
    const bool ran = QX_Quavistar480_RCD_OXL::NoteFunctionTests(
        mFunctionTest, *mDatabase, result, mSettings->ImportAllMeasureValue(), held.allMeasures, measures);
    if (held.verdict != (!ran ? 1 : result.Ergebnisse_Pruefablauf_Ok == 0 ? 0 : 3)) return false;
    if (!held.measures) held.measures = ReadMeasures(*held.report);
    return *held.measures == measures;
}

bool CDataImporter::IsResultImported(int index) {
    return Step([&] {
        const size_t at = static_cast<size_t>(index);
        if (at < mResultPlan.size() && mResultPlan[at] != EResultPlan::Check)
            return mResultPlan[at] != EResultPlan::Save;
        // Alone with its device and time stamp: any report held there may be it.
        const CResult& result = mResults[at];
        for (int64_t id : HostReportsOf(result.Ergebnisse_Geraete_Index).ReportsAt(Milliseconds(result.Ergebnisse_Datum))) {
            CHeldReport held = ReadHeldReport(id);
            if (HoldsResult(held, result)) return true;
        }
        return false;
    });
}

void CDataImporter::PlanSharedStamps() {
    Step([&] {
        mResultPlan.assign(mResults.size(), EResultPlan::Check);
        mLeftOutSame.clear();
        struct CKey {
            int64_t device, stamp;
            size_t result;
            bool operator<(const CKey& o) const {
                return std::tie(device, stamp, result) < std::tie(o.device, o.stamp, o.result);
            }
        };
        std::vector<CKey> keys;
        keys.reserve(mResults.size());
        for (size_t i = 0; i < mResults.size(); ++i)
            if (mResults[i].Ergebnisse_Geraete_Index > 0)
                keys.push_back({mResults[i].Ergebnisse_Geraete_Index, Milliseconds(mResults[i].Ergebnisse_Datum), i});
        std::sort(keys.begin(), keys.end());
        std::vector<size_t> group;
        for (size_t from = 0, to = 0; from < keys.size(); from = to) {
            group.clear();
            for (to = from; to < keys.size() && keys[to].device == keys[from].device &&
                            keys[to].stamp == keys[from].stamp;
                 ++to)
                group.push_back(keys[to].result);
            if (group.size() > 1) PlanSharedStamp(keys[from].device, keys[from].stamp, group);
        }
    });
}

void CDataImporter::PlanSharedStamp(int64_t deviceId, int64_t stamp, const std::vector<size_t>& results) {
    std::vector<size_t> distinct;
    for (size_t i : results) {
        if (std::any_of(distinct.begin(), distinct.end(),
                        [&](size_t k) { return SameTestContent(mResults[k], mResults[i]); })) {
            mResultPlan[i] = EResultPlan::SameAsEarlier;
            mLeftOutSame.push_back(mResults[i].Ergebnisse_Index);
        } else {
            distinct.push_back(i);
        }
    }
    // One to one: each held report is the first result (in file order) that
    // it holds and that no report has taken yet. Results that a report cannot
    // tell apart give the same report, so which of them takes it does not
    // matter.
    const std::vector<int64_t> ids = HostReportsOf(deviceId).ReportsAt(stamp);
    std::vector<std::optional<CHeldReport>> held(ids.size());
    std::vector<bool> taken(ids.size());
    for (size_t k : distinct) {
        mResultPlan[k] = EResultPlan::Save;
        for (size_t h = 0; h < ids.size(); ++h) {
            if (taken[h]) continue;
            if (!held[h]) held[h] = ReadHeldReport(ids[h]);
            if (!HoldsResult(*held[h], mResults[k])) continue;
            taken[h] = true;
            mResultPlan[k] = EResultPlan::Imported;
            break;
        }
    }
}

void CDataImporter::LogResultsLeftOut() {
    // Said without a colour: the user chose to leave them out, so the run's
    // verdict stays as it was.
    if (mLeftOutUnnamed > 0)
        GetImportDialog()->writeLog(Decimal(mLeftOutUnnamed) + (mLeftOutUnnamed == 1
                                                                    ? u" Ergebnis ohne Prüfername wurde nicht übernommen."
                                                                    : u" Ergebnisse ohne Prüfername wurden nicht übernommen."),
                                    ELogColour::WindowText);
    if (mLeftOutSame.empty()) return;
    std::vector<int64_t> indexes = mLeftOutSame;
    std::sort(indexes.begin(), indexes.end());
    std::u16string list;
    for (size_t i = 0; i < indexes.size() && i < 10; ++i) list += (i ? u", " : u"") + Decimal(indexes[i]);
    if (indexes.size() > 10) list += u", ...";
    LogRed(Decimal(static_cast<int64_t>(indexes.size())) +
           (indexes.size() == 1
                ? u" Ergebnis wurde nicht übernommen: Es gleicht einem anderen Ergebnis der Datei in Arbeitsmittel, "
                  u"Prüfzeit und allen Werten"
                : u" Ergebnisse wurden nicht übernommen: Sie gleichen anderen Ergebnissen der Datei in Arbeitsmittel, "
                  u"Prüfzeit und allen Werten") +
           u" (Ergebnisse_Index " + list + u").");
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
                    ++mLeftOutUnnamed;
                    return;
                }
            }
            name = mTesterNameForAll && !mTesterNameGiven ? u"" : mTesterName;
            if (name.empty()) {
                ++mLeftOutUnnamed;
                return;
            }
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
        report->SetEDBL_S_VALUE_1(mSettings->ImportAllMeasureValue() ? kAllMeasures : kNotAllMeasures);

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
