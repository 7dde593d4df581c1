// The import writer: one object per import run. It owns the import dialog,
// which reads the tester's file into the importer's record sequences, opens
// the host transaction and calls ImportAll; ImportAll writes customers,
// devices and test reports (with their measured values, device dates and due
// dates) into the host's database through the host record objects.
//
// Every writing step follows one failure rule: a failure rolls the host
// transaction back, sets the dialog's error flag, is written to the log in
// red once, and leaves the step as EImportStepFailure, which the steps
// around it pass on without logging it again. A host that refuses to create
// or save a record is such a failure: the import never goes on with a half
// written record.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "BTL_AFC_AAuto_FormCreator.h"
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "AWU_Driver.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_CodeBits.h"
#include "import/QX_Quavistar480_RCD_OXL_FunctionTest.h"
#include "import/QX_Quavistar480_RCD_OXL_ImportEnvironment.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_ProcedureAssignment.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_TesterRecords.h"

namespace AW {
class ARoObject;
class CRoKey;
class CRoFieldNos;
}  // namespace AW

namespace TVRX {
class AwCDatabase;
class AwCCustomer;
class AwCDevice;
class AwCDevType;
class AwCDepartment;
class AwCTestReport;
}  // namespace TVRX

namespace QX_Quavistar480_RCD_OXL {

class CIniFile;
class TDLG_Import;

// CodeToBitString (a test-procedure code as 62 characters '0' and '1') is
// declared with the code's positions.

// Protection class (3, 2, 1 or -1) and insulation type (3, 2, 1 or -1) of a
// rendered procedure code.
int ProtectionClassOfCode(const std::u16string& bits);
int InsulationTypeOfCode(const std::u16string& bits);

// The procedure-assignment texts that the import stores with a host device:
// the device's procedure, key letter "V" for numbers from 10000, else "F".
CProcedureAssignment MakeProcedureAssignment(const CDevice& device);

// The status of a device (3 or 4) and of a standard test or due date (3, 4
// or 5) for a report's FINAL_RSLT.
int64_t DeviceStatusOfResult(int64_t finalResult);
int32_t DueStatusOfResult(int64_t finalResult);

// The integer of a "tv.ini" value: blanks around it allowed, an optional
// sign and decimal digits; 0 for anything else.
int32_t IniIntegerValue(const std::u16string& text);

// The integer of a customer number (an optional sign and decimal digits);
// anything else raises "'<text>' is not a valid integer value".
int64_t CustomerNumberValue(const std::u16string& text);
// The proposal, counted up by one (as a decimal number without leading
// zeros) while it is taken; a free proposal is kept as it is.
std::u16string NextFreeCustomerNumber(std::u16string proposal,
                                      const std::function<bool(const std::u16string&)>& taken);

// The add-in's side of the import dialog: its texts, settings, folders and
// the host's task kinds.
class CAddInImportEnvironment : public AImportEnvironment {
public:
    CAddInImportEnvironment();
    ~CAddInImportEnvironment() override;

    std::u16string getText(int number) override;
    std::u16string GetTitle() override;
    std::u16string GetVersionText() override;
    std::filesystem::path GetHelpFileName() override;
    intptr_t GetAddInIcon() override;
    std::filesystem::path GetTempFolder() override;
    std::u16string ReadLastFilePath() override;
    void WriteLastFilePath(const std::u16string& path) override;
    bool ReadDontUseTaskKinds() override;
    void WriteDontUseTaskKinds(bool value) override;
    std::u16string ReadLastTaskKind() override;
    void WriteLastTaskKind(const std::u16string& value) override;
    void SaveSettings() override;
    bool HostHasTaskKinds() override;
    std::vector<CHostTaskKind> HostTaskKinds() override;
    std::u16string GetLastErrorMessage() override;

private:
    CIniFile& Settings();
    std::unique_ptr<CIniFile> mSettings;
};

class CDataImporter : public AImportRun {
public:
    explicit CDataImporter(AWU::ADriver* driver);
    ~CDataImporter() override;
    CDataImporter(const CDataImporter&) = delete;
    CDataImporter& operator=(const CDataImporter&) = delete;

    // Runs the import dialog; true when the run was not stopped.
    bool Execute();
    // The import dialog, created on first use.
    TDLG_Import* GetImportDialog();

    // ---- the run's interface to the dialog ----
    void SetRecords(CCustomerList customers, CDeviceList devices, CResultList results) override;
    int64_t& ChosenTaskKind() override { return mChosenTaskKind; }
    void SetStandardTaskKind(int64_t id) override { mStandardTaskKind = id; }
    void OpenHostDatabase() override;
    void CloseHostDatabase() noexcept override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    void ImportAll() override;
    void RefreshHostCaches() override;

    // ---- customers ----
    void ImportCustomers();
    int64_t GetOrCreateCustomer(int index);
    int64_t FindCustomer(int index);
    int64_t CreateCustomer(int index);
    bool IsCustomerNoTaken(const std::u16string& number);
    void UpdateCustomer(TVRX::AwCCustomer& record, int index);

    // ---- devices ----
    void ImportDevices();
    void ImportDevice(CDevice& device, int64_t& deviceId, int64_t& typeId);
    int64_t GetOrCreateLocation(std::u16string name, int64_t customerId);
    int64_t FindLocation(const std::u16string& name);
    int64_t CreateLocation(const std::u16string& name, int64_t customerId);
    int64_t GetOrCreateManufacturer(std::u16string name);
    int64_t FindManufacturer(const std::u16string& name);
    int64_t CreateManufacturer(const std::u16string& name);
    int64_t GetOrCreateDeviceKind(std::u16string name);
    int64_t FindDeviceKind(const std::u16string& name);
    int64_t CreateDeviceKind(const std::u16string& name);
    int64_t GetOrCreateDeviceType(int64_t manufacturerId, int64_t kindId, int insulationType, int protectionClass,
                                  const CDevice& device);
    // The type found is also given in `found` (nullptr when none).
    int64_t FindDeviceType(const std::u16string& name, int64_t kindId, int64_t manufacturerId,
                           TVRX::AwCDevType*& found);
    // `known`, when given, is the result of the same search of the type with
    // its manufacturer, made just before.
    int64_t FindDeviceTypeToUpdate(const std::u16string& name, const CDevice& device, int insulationType,
                                   int protectionClass, int64_t kindId, int64_t manufacturerId,
                                   TVRX::AwCDevType* const* known);
    int64_t CreateDeviceType(int64_t manufacturerId, int64_t kindId, int insulationType, int protectionClass,
                             const CDevice& device, const std::u16string& name);
    void UpdateDeviceType(TVRX::AwCDevType& record, const CDevice& device, int insulationType, int protectionClass);
    int64_t FindDevice(const std::u16string& number, int64_t customerId);
    int64_t CreateDevice(CDevice& device, int64_t customerId, int64_t typeId, int64_t locationId);
    void UpdateDevice(int64_t deviceId, CDevice& device, int64_t locationId, int64_t typeId);
    TVRX::AwCDepartment* GetOrCreateDepartment(const std::u16string& name);
    TVRX::AwCDepartment* FindDepartment(const std::u16string& name);
    TVRX::AwCDepartment* CreateDepartment(const std::u16string& name);

    // ---- device dates, due dates, test intervals ----
    // Takes the report just saved for the device into its newest,
    // second-newest and oldest report (read from the host on the device's
    // first report in the run).
    void NoteSavedReport(int64_t deviceId, TVRX::AwCTestReport& saved);
    // Once per device after the save pass: points the device at its newest,
    // second-newest and oldest report and takes its dates and status (and,
    // without a chosen task kind, those of its standard test) from the newest.
    void UpdateDeviceTestDates(int64_t deviceId);
    // The due date of the chosen task kind follows the newest report; the
    // report just saved names it.
    void UpdateDueDate(TVRX::AwCDevice& device, TVRX::AwCTestReport& report, TVRX::AwCTestReport& newest,
                       int64_t chosen);
    void ReadTestIntervals();
    const int32_t* TestIntervals() const { return mTestIntervals; }
    const int32_t* IntervalUnits() const { return mIntervalUnits; }

    // ---- test reports ----
    bool IsResultImported(int index);
    void SaveResult(int index);
    std::u16string MakeReportNo();
    bool ReportNoExists(const std::u16string& number);
    void SetReportNorm(TVRX::AwCTestReport& report, int index);
    bool ReadReportProtection();
    bool ConvertFunctionTests(TVRX::AwCTestReport& report, int index);

    // The run's records and host database (the save pass lets each result go
    // once it is written).
    CCustomerList& Customers() { return mCustomers; }
    CDeviceList& Devices() { return mDevices; }
    CResultList& Results() { return mResults; }
    TVRX::AwCDatabase* Database() { return mDatabase.get(); }
    CIniFile& Settings() { return *mSettings; }

private:
    // The failure being handled (call inside a catch block) by the step
    // failure rule; an already handled failure passes on unchanged.
    [[noreturn]] void FailStep();
    [[noreturn]] void FailWith(const std::u16string& message);
    template <class F>
    auto Step(F&& body) -> decltype(body());
    // Saves the record; a refusal raises the host's last error.
    void SaveOrFail(AW::ARoObject& record);
    [[noreturn]] void FailWithHostError();
    void LogRed(const std::u16string& text);
    bool Aborted();
    AW::ARoObject* LoadOne(int32_t classNo, const AW::CRoKey& key, const AW::CRoFieldNos& fields);
    // The first device type named `name` whose kind and manufacturer match:
    // an id above 0 must be equal, an id of 0 or below stands for no
    // reference (the field is empty); `anyManufacturer` ignores it.
    TVRX::AwCDevType* LoadDeviceType(const std::u16string& name, int64_t kindId, int64_t manufacturerId,
                                     bool anyManufacturer);
    const std::u16string& TestKindText(int index);
    int64_t LuTestKindOf(const std::u16string& text);
    std::u16string TvIniFile() const;

    std::unique_ptr<AImportEnvironment> mEnvironment;
    // The import dialog's scoped form pointer; emptied first when the importer ends.
    std::optional<BTL::GAuto_FormPtr<TDLG_Import>> mImportDLG;
    AWU::ADriver* mDriver = nullptr;
    std::unique_ptr<TVRX::AwCDatabase> mDatabase;
    CDeviceList mDevices;
    CCustomerList mCustomers;
    CResultList mResults;
    int64_t mChosenTaskKind = -2;
    int64_t mStandardTaskKind = 0;
    bool mTesterNameForAll = false;
    bool mTesterNameGiven = false;
    std::u16string mTesterName;
    uint32_t mReportNoX = 1;
    uint32_t mReportNoY = 1;
    std::unique_ptr<CFunctionTest> mFunctionTest;
    std::unique_ptr<CIniFile> mSettings;
    int32_t mTestIntervals[8] = {};
    int32_t mIntervalUnits[8] = {};

    // The host's kinds of test (class 98) by text: the first record with a
    // non-zero LU_NO, read once per run.
    std::unique_ptr<std::unordered_map<std::u16string, int64_t>> mTestKinds;
    // Locations, manufacturers and device kinds by the name the run looked
    // them up with, and the id found or made for it: each name is asked of
    // the host once per run (the run is the only one to make them meanwhile).
    std::unordered_map<std::u16string, int64_t> mLocationIds, mManufacturerIds, mDeviceKindIds;
    struct CReportPick {
        int64_t id = 0;
        double date = 0;
    };
    // What the host holds of each device's reports, read once per device and
    // run before the run saves one (through a database link of its own, which
    // gives back the records read): the time stamps (milliseconds) with their
    // reports, which tell the results imported already, and the reports (id
    // and test date), which the device's dates start from. Reports saved by
    // the run are not added: they come from other rows of the same file.
    struct CHostReports {
        std::vector<std::pair<int64_t, int64_t>> stamps;  // (stamp, report id), ascending
        std::vector<int64_t> ReportsAt(int64_t stamp) const;
        bool listed = false;  // the device was read (`before` is its list)
        std::vector<CReportPick> before;
    };
    std::unordered_map<int64_t, CHostReports> mHostReports;
    CHostReports& HostReportsOf(int64_t deviceId);

    // Which results the host holds already. A report of the result's device
    // with its time stamp is the result's when it holds what the tester wrote
    // of it: verdict, instrument and serial number, and the measured values
    // as the import stores them (not what a user edits in the host, such as
    // the remark or the tester's name). Each report held before the run
    // stands for one result at most; rows of the file alike in every column
    // but their row number are one test.
    enum class EResultPlan : uint8_t {
        Check,           // alone with its device and time stamp: decided when it comes
        Save,            // not in the host yet
        Imported,        // in the host already
        SameAsEarlier,   // the same test as an earlier row of the file: left out
    };
    // Parallel to mResults during the save pass (empty: every result is
    // checked alone).
    std::deque<EResultPlan> mResultPlan;
    // The tester's result indexes of the rows left out as the same test.
    std::vector<int64_t> mLeftOutSame;
    void PlanSharedStamps();
    void PlanSharedStamp(int64_t deviceId, int64_t stamp, const std::vector<size_t>& results);
    // Which of the results (different tests of one device and time stamp, in
    // file order) the host holds already: each takes the first report of the
    // stamp (in id order) that holds it and that no result before it took.
    // A report is found by what it holds, so that the order of the results
    // costs nothing. Each report is read through a database link of its own,
    // which gives back its records once they are read: the run keeps what it
    // compares of one stamp's reports, not the host's records of them.
    std::vector<bool> TakeHeldReports(int64_t deviceId, int64_t stamp, const std::vector<size_t>& results);
    // One red line for the results left out as the same test, with their
    // numbers; one plain line for those left out for want of a tester's name
    // (the prompt refused), with their number.
    void LogResultsLeftOut();
    // Results of the run that the save pass left out for want of a tester's
    // name: not those the host held already, which never came to the prompt.
    int64_t mLeftOutUnnamed = 0;
    // Newest, second-newest and oldest report of each host device met in the
    // run (report ids, 0 for none): taken from the host's reports once per
    // device and run, then kept up to date by the reports saved since.
    struct CDeviceReports {
        CReportPick newest, second, oldest;
        void Add(int64_t id, double date);
    };
    std::unordered_map<int64_t, CDeviceReports> mDeviceReports;
    // The devices of mDeviceReports in the order of their first report.
    std::vector<int64_t> mDatedDevices;
    // The report of that id: `saved` when it is that one, else loaded.
    TVRX::AwCTestReport* PickedReport(int64_t reportId, TVRX::AwCTestReport* saved);
    // The add-in's "tv.ini" options, read once per run.
    bool mTvIniRead = false;
    bool mReportProtection = false;
    void ReadTvIni();
    void ForgetRun();
};

}  // namespace QX_Quavistar480_RCD_OXL
