// The export run: one object per export command. It walks every row of the
// host's inventory list, loads each row's host device and gathers from it
// the tester's device record, the customers, departments and manufacturers
// that the devices refer to and the test procedures (the tester's fixed ones
// first, then those remembered in the host devices), and hands everything to
// the export form, which lets the user choose the file and writes it in one
// transaction.
//
// Each customer, department, manufacturer and procedure is gathered once,
// in the order of its first appearance; a map from id to position serves
// every lookup, so that no list is searched row by row. The records that the
// devices refer to (customers, types with their kinds, makers and interval
// tasks, locations, departments) are loaded once per run and kept by id: a
// device costs one host load of its own, whatever it refers to.
//
// The end of the run (the settings written, the list's bookmark and
// controls restored, the host's caches cleared, the progress window closed)
// runs on success and on failure alike. Failures of the component library's
// family leave as a plain vcl::Exception with their message; any other
// failure makes the run answer false and raises the host's last error when
// the host has one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "AWU_Driver.h"
#include "BTL_AFC_AAuto_FormCreator.h"
#include "QX_Quavistar480_RCD_OXL_ProgressBar.h"
#include "export/QX_Quavistar480_RCD_OXL_TestProcedure.h"
#include "export/QX_Quavistar480_RCD_OXL_TesterDbWriter.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_TesterRecords.h"

namespace TVRX {
class AwCDatabase;
class AwCDevice;
}  // namespace TVRX

namespace vcl {
class TDataSet;
}

namespace QX_Quavistar480_RCD_OXL {

class CIniFile;
class TDLG_Export;

// A host memo longer than this many characters is not exported.
inline constexpr size_t kMaxExportedMemo = 500;
// An inventory or serial number longer than this many characters keeps its
// device out of the export, with a warning.
inline constexpr size_t kMaxExportedNumber = 50;

// Test-procedure codes of a device without a stored procedure: the norm bits
// with protection class I (medical devices, all others).
inline constexpr int64_t kDefaultMedicalCode = 0x2200000;
inline constexpr int64_t kDefaultCode = 0x1200000;

class CDataExporter {
public:
    explicit CDataExporter(AWU::ADriver* driver);
    ~CDataExporter();
    CDataExporter(const CDataExporter&) = delete;
    CDataExporter& operator=(const CDataExporter&) = delete;

    // The run. True when it finished (also without a data set, or when the
    // user gave up choosing a file); false after a failure outside the
    // component library's family. Other failures leave as vcl::Exception.
    bool Execute();

    // The steps of one accepted row, on the current device record.
    void gatherCustomer();
    void gatherLocationAsDepartment();
    void gatherDepartment();
    void determineTestInterval();
    void readProcedureAssignment();
    void gatherManufacturer();

    // What the run gathered. The lists are moved to the export form for the
    // writing and come back from it, so a run that wrote no file (the user
    // gave up choosing one) still holds everything; after a written file
    // they are empty but the procedures.
    const CDeviceList& Devices() const { return mDevices; }
    const CCustomerList& Customers() const { return mCustomers; }
    const CDepartmentList& Departments() const { return mDepartments; }
    const CManufacturerMap& Manufacturers() const { return mManufacturers; }
    const CTestProcedureList& Procedures() const { return mProcedures; }
    // Whether the export form wrote and committed the tester file in this run.
    bool Committed() const { return mCommitted; }
    // Rows of the inventory list that the run left out: no host device
    // record, an inventory or serial number too long for the tester.
    int64_t RowsWithoutRecord() const { return mRowsWithoutRecord; }
    int64_t RowsWithLongNumbers() const { return mRowsWithLongNumbers; }

    // The row's device record and the device being gathered; set by the run
    // for each row (tests set them to run a single step). The run sets the
    // device's inventory and serial number before the steps, having read
    // them for the length check.
    void SetCurrent(TVRX::AwCDevice* record);
    CDevice& CurrentDevice() { return mCurrent; }

private:
    // What the run reads of the records that devices refer to, read at the
    // first device that refers to each and kept by id for the run.
    struct CTypeValues;
    struct CLocationValues;
    struct CDepartmentValues;
    struct CReferenceTargets;
    // The targets of the current device's references (null, or no key,
    // where the reference leads to no record). The type is looked up once
    // per device record.
    const CTypeValues* currentType();
    std::optional<int64_t> currentCustomer();
    const CLocationValues* currentLocation();
    const CDepartmentValues* currentDepartment();
    // Forgets the kept values: the host's records may change between runs.
    void forgetReferenceTargets();

    void walkRows(vcl::TDataSet& data);
    void gatherRow();
    void warnLength(bool inventoryNumber, const std::u16string& number, const std::u16string& serial);
    void writeOrShowDeviceList(TDLG_Export& form);
    void end(vcl::TDataSet* data, void* bookmark) noexcept;
    TDLG_PROGRESSBAR* progress();

    AWU::ADriver* mDriver;
    std::unique_ptr<TVRX::AwCDatabase> mDatabase;
    BTL::GAuto_FormPtr<TDLG_PROGRESSBAR> mProgress;
    std::unique_ptr<CIniFile> mSettings;
    CDevice mCurrent;
    TVRX::AwCDevice* mCurrentRecord = nullptr;
    CDeviceList mDevices;
    CCustomerList mCustomers;
    CDepartmentList mDepartments;
    CManufacturerMap mManufacturers;
    CTestProcedureList mProcedures;

    std::unique_ptr<CReferenceTargets> mTargets;
    const CTypeValues* mCurrentType = nullptr;  // of mCurrentRecord, once read
    bool mCurrentTypeRead = false;

    // Positions in the lists by id; the procedures held, by name and code.
    std::unordered_map<int64_t, size_t> mCustomerAt;
    std::unordered_map<int64_t, size_t> mDepartmentAt;
    std::set<std::pair<std::u16string, int64_t>> mProcedureKeys;
    bool mCommitted = false;
    int64_t mRowsWithoutRecord = 0;
    int64_t mRowsWithLongNumbers = 0;
};

}  // namespace QX_Quavistar480_RCD_OXL
