// The writing of the tester's database file at the end of an export: the
// customers, manufacturers and departments, then the devices with the user's
// own test procedures, merged into the file (a row found by its search
// columns is updated, a missing one appended, nothing is deleted).
//
// Every statement is fixed text built from the schema's column names; every
// value is a bound parameter. The file is opened with the tester reader's
// guards (defensive mode, untrusted schema, no extensions, triggers or views).
// All rows of one export are written in one SQLite transaction.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "export/QX_Quavistar480_RCD_OXL_TestProcedure.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_TesterDb.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_TesterRecords.h"

namespace QX_Quavistar480_RCD_OXL {

// The progress window as the writer moves it. Step and StepBy may raise the
// window's cancel signal (EProgressException), which the writer lets pass.
class CExportProgress {
public:
    virtual ~CExportProgress() = default;
    virtual void SetMax(int maximum) = 0;
    // One step (customers, manufacturers, departments); at the maximum the
    // bar starts again at 0.
    virtual void Step() = 0;
    // A block of devices.
    virtual void StepBy(int amount) = 0;
};

// What the device writer takes from the settings and texts.
struct CExportWriteOptions {
    bool exportLocationAsDepartment = false;  // setting "Export location as department"
    std::u16string placeholderProcedureName;  // add-in text 242: a device without a stored procedure
};

using CManufacturerMap = std::map<int64_t, std::u16string>;

// The failure message of a file that is no tester database.
inline constexpr const char* kIncompatible = "incompatible";

// The lowest id of a procedure that the export adds to "Pruefung": new ids
// follow the larger of this and the file's largest id.
inline constexpr int64_t kFirstOwnProcedureId = 1000000;

class CTesterDbWriter {
public:
    CTesterDbWriter(CExportWriteOptions options, CExportProgress& progress);
    CTesterDbWriter(const CTesterDbWriter&) = delete;
    CTesterDbWriter& operator=(const CTesterDbWriter&) = delete;
    ~CTesterDbWriter();

    // Opens an existing tester file for writing and checks it: every one of
    // the 23 tables under its exact name (else a plain failure "incompatible",
    // the connection closed) and every column that the writers set (else a
    // database failure "Das Feld '<column>' wurde nicht gefunden"). Nothing is
    // written by the check.
    void connectDatabase(const std::filesystem::path& file);
    static bool hasAllTables(const std::vector<std::string>& tableNames);
    void disconnect() noexcept;
    bool connected() const noexcept { return mConnection.Connected(); }

    void beginTransaction();
    void commit();
    // Rolls back an open transaction; never raises.
    void rollback() noexcept;
    bool inTransaction() const noexcept { return mInTransaction; }

    // Each writer reads its table once and finds rows in memory, so a run is
    // linear in the size of the export and of the file. A new row keeps the
    // host's id when the file has no row with that id, else it gets the next
    // id above the file's largest. Every id that a row of this run refers to
    // (a device's customer, manufacturer and department, a department's
    // customer) is the id of the file's row that the run wrote or found; an
    // id that no row of this run stands for is written as 0 ("none").
    //
    // "Kunden": found by name (the first row of that name, compared
    // case-sensitively) and updated, else appended. Every device whose host
    // customer id is the customer's index gets the index of the row written.
    // The list is emptied afterwards.
    void exportCustomers(CCustomerList& customers, CDeviceList& devices);
    // "Manufacturers": appended when no row has the name; a found row is left
    // as it is and the devices refer to its id. The map is emptied afterwards.
    void exportManufacturers(CManufacturerMap& manufacturers);
    // "Departments": found by name and given the new customer id and name
    // (its id stays, and the devices refer to it), else appended. The list is
    // emptied afterwards.
    void exportDepartments(CDepartmentList& departments);
    // "Geraete" (found by identification and customer index) with the user's
    // own procedures (key letter "V") in "Pruefung" (found by code, else added
    // with a new id). The list is emptied afterwards.
    void exportDevices(CDeviceList& devices);

private:
    class CStatement;
    struct CCells;
    class CIds;
    struct CNamedRows;
    struct CProcedureRows;
    CStatement& statement(const std::string& sql);
    // The INSERT of these cells' columns into the table, found without
    // writing its text again.
    CStatement& insertStatement(const char* table, const CCells& cells);
    void exec(const char* sql);
    void insert(const char* table, const CCells& cells);
    void update(const char* table, const CCells& cells, int64_t rowid);
    void requireColumns();
    CNamedRows readNamedRows(const char* table, const char* idColumn, const char* nameColumn);
    CProcedureRows readProcedures();
    void writeProcedure(CDevice& device, CProcedureRows& procedures);
    bool hasColumn(const char* table, const char* column) const;
    static int64_t FileId(const std::map<int64_t, int64_t>& ids, int64_t hostId);

    CExportWriteOptions mOptions;
    CExportProgress& mProgress;
    CTesterDbConnection mConnection;
    bool mInTransaction = false;
    bool mHasCustomerNumber = false;
    bool mHasDeviceType = false;
    std::map<std::string, std::vector<std::string>> mColumns;  // per table, as the file has them
    std::map<std::string, std::unique_ptr<CStatement>> mStatements;
    // By the table and the column names, the schema's own constants.
    std::map<std::vector<const char*>, CStatement*> mInserts;
    // Host ids of this run and the ids of the file's rows they were written to.
    std::map<int64_t, int64_t> mCustomerIds;
    std::map<int64_t, int64_t> mManufacturerIds;
    std::map<int64_t, int64_t> mDepartmentIds;
};

// Which file an export writes.
enum class EExportTarget {
    NewFile,       // a copy of the template, put in place only when all is written
    ExistingFile,  // merged into the file in one transaction
};

// Everything one export writes.
struct CExportData {
    CCustomerList customers;
    CDeviceList devices;
    CDepartmentList departments;
    CManufacturerMap manufacturers;
};

// One whole write of the tester file. A new file is built in a hidden copy of
// the template beside the target and renamed onto the target only after the
// commit; an existing file is written in one transaction that is committed
// after all writers ran. Any failure (the commit and the rename included, or
// the progress window's cancel signal) rolls back and passes on, so the
// user's file stays exactly as it was and no half-written new file is left.
// A normal return means the data are committed and in place: only then may
// the caller report success.
// The progress maximum becomes the number of items + 50.
void writeTesterFile(const std::filesystem::path& target, EExportTarget mode,
                     const std::filesystem::path& templateFile, CExportData data, const CExportWriteOptions& options,
                     CExportProgress& progress);

}  // namespace QX_Quavistar480_RCD_OXL
