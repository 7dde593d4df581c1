// The test reports of the import: the already-imported test, the report of
// a result with its number, norm and kind of test, and its measured values.
#include "import/QX_Quavistar480_RCD_OXL_DataImporterShared.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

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
        // Every record read through this link is given back when it goes:
        // the run keeps the time stamps and dates alone.
        TVRX::AwCDatabase listing(0);
        if (auto* device = As<TVRX::AwCDevice>(
                listing.LoadRecord(kDevice, AW::CRoKey(deviceId), AW::CRoFieldNos(kDevice_DEV_ID)))) {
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
                              value->GetInteger(hc::AwCTestRslt::TEST_RSLT), value->GetWString(hc::AwCTestRslt::UNIT)});
        }
    }
    return measures;
}

// Hashes that agree wherever the values compare equal (0 and -0 alike).
void Mix(size_t& hash, size_t value) { hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2); }
size_t HashOf(double value) { return value == 0 ? 0 : std::hash<double>{}(value); }
size_t HashOf(int64_t value) { return std::hash<int64_t>{}(value); }
size_t HashOf(const std::u16string& text) { return std::hash<std::u16string>{}(text); }

size_t HashOf(int64_t verdict, const CStoredMeasures& measures) {
    size_t hash = HashOf(verdict);
    for (const auto& item : measures.items) {
        Mix(hash, item.size());
        for (const auto& v : item) {
            for (size_t part : {HashOf(int64_t{v.valueType}), HashOf(v.value), HashOf(v.limitMin), HashOf(v.limitMax),
                                HashOf(int64_t{v.verdict}), HashOf(v.unit)})
                Mix(hash, part);
        }
    }
    return hash;
}

// Of what SameTestContent compares: rows of the same test hash alike.
size_t TestContentHash(const CResult& r) {
    size_t hash = HashOf(r.Ergebnisse_Datum);
    Mix(hash, r.mOtherColumns);
#define QX_HASH(name, index) \
    if (std::string_view(#name) != "Ergebnisse_Index") Mix(hash, HashOf(r.name));
    QX_ERGEBNISSE_INT64_COLUMNS(QX_HASH)
    QX_ERGEBNISSE_TEXT_COLUMNS(QX_HASH)
    QX_ERGEBNISSE_DOUBLE_COLUMNS(QX_HASH)
#undef QX_HASH
    return hash;
}

// A report held at the stamp: what the import wrote of its result, as the
// report holds it now.
struct CHeldReport {
    bool allMeasures = false;  // the setting the report was written with
    int64_t verdict = 0;
    std::u16string instrument, serialNo;
    CStoredMeasures measures;
};

// The held reports of one instrument, serial number and setting, found by a
// hash of their verdict and measured values: each list of reports alike in
// them in id order, with the first one not taken yet (the taken ones are
// always the first ones, as any of the list holds what the others do).
struct CHeldGroup {
    struct CAlike {
        std::vector<size_t> members;
        size_t next = 0;
    };
    std::unordered_map<size_t, std::vector<CAlike>> alike;
    // The list of reports alike in the verdict and values; null for none.
    CAlike* Find(const std::vector<CHeldReport>& held, int64_t verdict, const CStoredMeasures& measures) {
        const auto found = alike.find(HashOf(verdict, measures));
        if (found == alike.end()) return nullptr;
        for (CAlike& a : found->second) {
            const CHeldReport& h = held[a.members.front()];
            if (h.verdict == verdict && h.measures == measures) return &a;
        }
        return nullptr;
    }
    // Adds held[index], the report of the highest id so far.
    void Add(const std::vector<CHeldReport>& held, size_t index) {
        const CHeldReport& h = held[index];
        if (CAlike* a = Find(held, h.verdict, h.measures)) a->members.push_back(index);
        else alike[HashOf(h.verdict, h.measures)].push_back({{index}});
    }
};
using CHeldGroupKey = std::tuple<bool, std::u16string, std::u16string>;

}  // namespace

std::vector<bool> CDataImporter::TakeHeldReports(int64_t deviceId, int64_t stamp, const std::vector<size_t>& results) {
    namespace hc = classtable;
    std::vector<bool> taken(results.size());
    const std::vector<int64_t> ids = HostReportsOf(deviceId).ReportsAt(stamp);
    if (ids.empty()) return taken;
    std::vector<CHeldReport> held;
    held.reserve(ids.size());
    std::map<CHeldGroupKey, CHeldGroup> groups;
    for (int64_t id : ids) {
        // Each report is read through a link of its own, which gives back
        // the report, its items and their values when it goes: the run keeps
        // what it compares alone.
        TVRX::AwCDatabase reading(0);
        auto* report = As<TVRX::AwCTestReport>(
            reading.LoadRecord(kTestReport, AW::CRoKey(id), AW::CRoFieldNos(kReport_REPORT_ID)));
        if (!report) continue;
        CHeldReport& h = held.emplace_back();
        h.verdict = report->GetFINAL_RSLT();
        h.instrument = report->GetWString(hc::AwCTestReport::F_TE_TYPE_1);
        h.serialNo = report->GetWString(hc::AwCTestReport::F_TE_SERIAL_NO_1);
        // The setting the report was written with decides which values it holds.
        const std::u16string setting = report->GetWString(hc::AwCTestReport::EDBL_S_VALUE_1);
        h.allMeasures = setting == kAllMeasures      ? true
                        : setting == kNotAllMeasures ? false
                                                     : mSettings->ImportAllMeasureValue();
        h.measures = ReadMeasures(*report);
        groups[{h.allMeasures, h.instrument, h.serialNo}].Add(held, held.size() - 1);
    }
    for (size_t r = 0; r < results.size(); ++r) {
        const CResult& result = mResults[results[r]];
        // Reports written with either setting may hold the result: of those
        // that do, the first one in id order is taken. What the import would
        // store of the result is noted only where a report of its instrument
        // was written with that setting.
        CHeldGroup::CAlike* first = nullptr;
        for (const bool allMeasures : {false, true}) {
            const auto group = groups.find({allMeasures, result.Ergebnisse_Messgeraet, result.Ergebnisse_SN_Messgerae});
            if (group == groups.end()) continue;
            CStoredMeasures measures;
            const bool ran = QX_Quavistar480_RCD_OXL::NoteFunctionTests(
                mFunctionTest, *mDatabase, result, mSettings->ImportAllMeasureValue(), allMeasures, measures);
            const int64_t verdict = !ran ? 1 : result.Ergebnisse_Pruefablauf_Ok == 0 ? 0 : 3;
            CHeldGroup::CAlike* a = group->second.Find(held, verdict, measures);
            if (a && a->next < a->members.size() && (!first || a->members[a->next] < first->members[first->next]))
                first = a;
        }
        if (first) {
            ++first->next;
            taken[r] = true;
        }
    }
    return taken;
}

bool CDataImporter::IsResultImported(int index) {
    return Step([&] {
        const size_t at = static_cast<size_t>(index);
        if (at < mResultPlan.size() && mResultPlan[at] != EResultPlan::Check)
            return mResultPlan[at] != EResultPlan::Save;
        // Alone with its device and time stamp: any report held there may be it.
        const CResult& result = mResults[at];
        const int64_t stamp = Milliseconds(result.Ergebnisse_Datum);
        return bool(TakeHeldReports(result.Ergebnisse_Geraete_Index, stamp, {at})[0]);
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
    // The rows of one test after the first are left out; rows are found
    // among the earlier ones by a hash of what SameTestContent compares.
    std::vector<size_t> distinct;
    std::unordered_map<size_t, std::vector<size_t>> earlier;
    for (size_t i : results) {
        std::vector<size_t>& alike = earlier[TestContentHash(mResults[i])];
        if (std::any_of(alike.begin(), alike.end(), [&](size_t k) { return SameTestContent(mResults[k], mResults[i]); })) {
            mResultPlan[i] = EResultPlan::SameAsEarlier;
            mLeftOutSame.push_back(mResults[i].Ergebnisse_Index);
        } else {
            alike.push_back(i);
            distinct.push_back(i);
        }
    }
    const std::vector<bool> taken = TakeHeldReports(deviceId, stamp, distinct);
    for (size_t k = 0; k < distinct.size(); ++k)
        mResultPlan[distinct[k]] = taken[k] ? EResultPlan::Imported : EResultPlan::Save;
}

void CDataImporter::LogResultsLeftOut() {
    GetImportDialog()->state().mRowsLeftOut += mLeftOutUnnamed + static_cast<int64_t>(mLeftOutSame.size());
    // Said without a colour: the user chose to leave them out (the run's
    // closing line still says that not all rows were taken).
    if (mLeftOutUnnamed > 0)
        GetImportDialog()->writeLog(Decimal(mLeftOutUnnamed) + (mLeftOutUnnamed == 1
                                                                    ? u" Ergebnis ohne Prüfername wurde nicht übernommen."
                                                                    : u" Ergebnisse ohne Prüfername wurden nicht übernommen."),
                                    ELogColour::WindowText);
    if (mLeftOutSame.empty()) return;
    LogRed(Decimal(static_cast<int64_t>(mLeftOutSame.size())) +
           (mLeftOutSame.size() == 1
                ? u" Ergebnis wurde nicht übernommen: Es gleicht einem anderen Ergebnis der Datei in Arbeitsmittel, "
                  u"Prüfzeit und allen Werten"
                : u" Ergebnisse wurden nicht übernommen: Sie gleichen anderen Ergebnissen der Datei in Arbeitsmittel, "
                  u"Prüfzeit und allen Werten") +
           RowNumberList(u"Ergebnisse_Index", mLeftOutSame) + u".");
}

void CDataImporter::SaveResult(int index) {
    Step([&] {
        TDLG_Import* dialog = GetImportDialog();
        const CResult& result = mResults[static_cast<size_t>(index)];
        const int64_t deviceId = result.Ergebnisse_Geraete_Index;
        if (deviceId <= 0) {
            // A report belongs to a host device; without one nothing is written.
            ++dialog->state().mRowsLeftOut;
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
