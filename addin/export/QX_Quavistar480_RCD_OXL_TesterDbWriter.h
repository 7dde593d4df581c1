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
#include <optional>
#include <string>
#include <vector>

#include "export/QX_Quavistar480_RCD_OXL_TestProcedure.h"
#include "files/files.h"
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
    // How long the writer waits for a file that another program holds
    // (reading or writing it) before it gives up and rolls back.
    int busyTimeoutMs = 3000;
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
    // written by the check. The connection waits up to the options' busy
    // timeout for a file that another program holds.
    void connectDatabase(const std::filesystem::path& file);
    // Fails when a table of the file (SQLite's own aside) holds a row: a new
    // file must start empty. `what` names the file's origin in the message.
    void requireNoRows(const std::u16string& what);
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
    // Devices of the run that went into the row of an earlier device of the
    // same run (the same identification and customer index): the earlier one
    // does not reach the file as itself.
    int64_t mergedDevices() const noexcept { return mMergedDevices; }

private:
    class CStatement;
    struct CCells;
    class CIds;
    struct CNamedRows;
    struct CProcedureRows;
    CStatement& statement(const std::string& sql);
    // The INSERT (or UPDATE by rowid) of these cells' columns of the table,
    // found by its shape without writing its text again.
    CStatement& rowStatement(bool update, const char* table, const CCells& cells);
    // Finalizes every statement (and forgets the shapes that lead to them).
    void forgetStatements() noexcept;
    void exec(const char* sql);
    void insert(const char* table, const CCells& cells);
    void requireOneRow(const char* table, const char16_t* what);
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
    std::map<std::string, std::string> mRowid;                 // per table, the name its rowid goes by
    std::map<std::string, std::unique_ptr<CStatement>> mStatements;
    // By the table and the column names, the schema's own constants.
    std::map<std::vector<const char*>, CStatement*> mInserts;
    std::map<std::vector<const char*>, CStatement*> mUpdates;
    std::vector<const char*> mShape;  // the key being looked up
    // Host ids of this run and the ids of the file's rows they were written to.
    std::map<int64_t, int64_t> mCustomerIds;
    std::map<int64_t, int64_t> mManufacturerIds;
    std::map<int64_t, int64_t> mDepartmentIds;
    int64_t mMergedDevices = 0;
};

// Which file an export writes.
enum class EExportTarget {
    NewFile,       // a copy of the template, put in place only when all is written
    ExistingFile,  // merged into a copy of the file, which replaces it only when all is written
};

// Everything one export writes.
struct CExportData {
    CCustomerList customers;
    CDeviceList devices;
    CDepartmentList departments;
    CManufacturerMap manufacturers;
};

// A file that an export never writes, under whatever name it is chosen (a
// link or a second name of it included), and what it is, for the message.
struct CProtectedFile {
    std::filesystem::path file;
    std::u16string what;  // "die Datenbank des Hostprogramms", ...
};

struct CWriteRequest {
    std::filesystem::path target;
    EExportTarget mode = EExportTarget::NewFile;
    std::filesystem::path templateFile;
    // New file: the file under the target's name that the user agreed to
    // replace, as it was then. Without one the name must still be free when
    // the new file is put in place; with one it must still name that file.
    std::optional<plat::FileIdentity> replaces;
    // Besides the template, which is always kept.
    std::vector<CProtectedFile> protectedFiles;
};

struct CWriteOutcome {
    std::filesystem::path written;  // the file that now holds the run's rows
    int64_t mergedDevices = 0;      // see CTesterDbWriter::mergedDevices
};

// The prefix of the hidden work file in which an export builds its file,
// beside the target: the prefix and six random characters, so that a target name of any
// allowed length has a work name (and a journal name) within the limit.
inline constexpr const char* kWorkFilePrefix = ".qxexport-";

// One whole write of the tester file. A target that is the host's database,
// the template or another protected file, or a companion SQLite keeps beside
// one of them (journal, WAL, shared memory), or that has a companion that is
// no regular file, is refused before anything is written. An empty WAL with
// its index that no connection uses does not keep a new file from replacing
// the target (it goes); a journal, a WAL with frames or one in use does.
// A signal that ends the run removes the work file and its journal.
//
// The file is built in a work file of this run alone (created exclusively,
// locked while the run lives, in the folder of the file it becomes) and put
// under the target's name only after the commit, under a lock of the folder
// that the last step of every export takes. A new file starts as a copy of
// the template that must hold no rows and takes the name only while it is
// free or still names the file the user agreed to replace. An existing file
// (the file a link names, in its folder; the link stays) starts as a copy of
// that file, taken while SQLite's write lock on it keeps other writers out;
// its journal mode, permission bits and (where this user may give them)
// owner and group go to the copy, which replaces it while no one reads it. A
// journal or a log beside an existing file (one that is not empty, or that a
// connection uses) refuses the export: the file alone is not the database.
// Work files of earlier runs that were killed are removed; no other file is.
// Once the rename is done a signal no longer ends the run (plat::ResultStep).
//
// Any failure (the commit and the placing included, or the progress window's
// cancel signal) rolls back and passes on, so the user's file stays exactly
// as it was and nothing half-written is left. A normal return means the
// target holds this run's committed rows: only then may the caller report
// success. The progress maximum becomes the number of items + 50.
CWriteOutcome writeTesterFile(const CWriteRequest& request, CExportData data, const CExportWriteOptions& options,
                              CExportProgress& progress);
// The same with the file under the target's name, as it is now, agreed to be
// replaced, and only the template protected.
CWriteOutcome writeTesterFile(const std::filesystem::path& target, EExportTarget mode,
                              const std::filesystem::path& templateFile, CExportData data,
                              const CExportWriteOptions& options, CExportProgress& progress);

}  // namespace QX_Quavistar480_RCD_OXL
