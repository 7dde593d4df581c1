// The dates of the import: each device's test dates from its newest,
// second-newest and oldest report, the due date of a chosen task kind, and
// the test intervals and report protection of "tv.ini".
#include "import/QX_Quavistar480_RCD_OXL_DataImporterShared.h"

#include <algorithm>

namespace QX_Quavistar480_RCD_OXL {

using namespace importer;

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
        // The device's reports in the host, the one just saved among them. The
        // device's list was read before its first report of the run was saved,
        // and no other report of it has been saved since: that list and the
        // report just saved, which has the highest id, are all of them.
        CDeviceReports picks;
        const auto host = mHostReports.find(deviceId);
        if (host != mHostReports.end() && host->second.listed) {
            std::vector<CReportPick> before = std::move(host->second.before);
            host->second.before = {};
            std::sort(before.begin(), before.end(),
                      [](const CReportPick& a, const CReportPick& b) { return a.id < b.id; });
            for (const CReportPick& r : before) picks.Add(r.id, r.date);
            picks.Add(saved.GetREPORT_ID(), saved.GetTEST_DATE());
        } else {
            AW::CRoCursor cursor(*mDatabase, kTestReport);
            if (cursor.Open4(AW::CRoKey(deviceId), AW::CRoFieldNos(kReport_DEV_ID),
                             AW::CRoFieldNos(kReport_REPORT_ID)))
                for (; !cursor.isEof(); cursor.Next())
                    if (auto* cur = As<TVRX::AwCTestReport>(cursor.getCurRecord()))
                        picks.Add(cur->GetREPORT_ID(), cur->GetTEST_DATE());
            cursor.Close();
        }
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

}  // namespace QX_Quavistar480_RCD_OXL
