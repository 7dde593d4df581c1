// The reading stage of an import: opens the tester's database file, checks
// that it is a tester database, and reads "Kunden", "Geraete" (with the
// visual-check answers) and "Ergebnisse" into the tester records, applying the
// device checks and writing a line per table and per rejected row into the
// import log.
//
// The reader belongs to the import dialog, which gives it its log, progress
// bar, abort test and run flags through CImportDialogServices.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "testerfile/QX_Quavistar480_RCD_OXL_TesterDb.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_TesterRecords.h"

namespace QX_Quavistar480_RCD_OXL {

// Colours of the import log.
enum class ELogColour { WindowText, Red, Green };

// The flags and counters of one import run, kept by the import dialog.
struct CImportRunState {
    bool mAbort = false;    // the run is aborted
    bool mError = false;    // an error occurred in the current run
    bool mRedLine = false;  // a red line was written to the log
    int32_t mCount = 0;     // the record count behind the progress bar
    std::u16string mWorkingDbPath;
    std::u16string mCause;  // why the reading failed, as its red line says; the run's closing line repeats it
    // Rows of the file that the run leaves out (devices and results the
    // reading does not take, results the import does not store), each named
    // in the log; the run's closing line says that not all were taken.
    int64_t mRowsLeftOut = 0;
};

// What the reading and the import run ask of the import dialog.
class CImportDialogServices {
public:
    virtual ~CImportDialogServices() = default;
    // Appends one line to the log (sets the red-line flag for red lines).
    virtual void writeLog(const std::u16string& text, ELogColour colour) = 0;
    // Advances the progress bar for the given running count.
    virtual void stepProgress(int count) = 0;
    // Whether the run is aborted (an error counts as an abort).
    virtual bool checkAbort() = 0;
    virtual void setProgressMax(int maximum) = 0;
    // Lets pending window messages run.
    virtual void processMessages() = 0;
    // The database-wait cursor (true) or the arrow (false).
    virtual void setWaitCursor(bool wait) = 0;
    // The add-in's numbered text.
    virtual std::u16string getText(int number) = 0;
    // The run has ended: the abort button becomes the close button.
    virtual void setRunEnded() {}
};

// The provider failure texts that the import passes on to the driver.
inline constexpr const char* kProviderDllNotFound = "sqlceoledb35.dll not found";
inline constexpr const char* kProviderDllNotRegistered = "sqlceoledb35.dll is not registered";

// The hint logged in green between two red copies of a damaged-file message.
inline constexpr const char16_t* kMalformedHint = u"Überprüfen Sie, ob die Datenbank korrekt geschlossen wurde.";

// Reports the failure being handled (call it inside a catch block) as the
// import dialog's run does: sets the error flag, ends the run, writes the
// failure into the log (a damaged file with its hint) and passes on, converted,
// what the driver has to turn into a message. Returns when nothing is passed on.
void reportRunFailure(CImportDialogServices& dialog, CImportRunState& state);

// The count line of the log: "<n> Datensatz|Datensätze wurde aus der Tabelle <table> ausgelesen."
std::u16string CountLine(std::size_t count, const std::u16string& table);

// The rows that a log line names by their row number: " (<column> 1, 2, 3)",
// sorted, the first ten and ", ..." after them.
std::u16string RowNumberList(const std::u16string& column, std::vector<int64_t> rows);

// The log line of rows of a table that the run leaves out for one reason:
// "<n> von <of> <rows> wurde|wurden nicht übernommen: <why>." (rows in the
// dative plural, "Ergebnissen").
std::u16string LeftOutLine(std::size_t count, std::size_t of, const std::u16string& rows, const std::u16string& why);

class CTesterDbReader {
public:
    CTesterDbReader(CImportDialogServices& dialog, CImportRunState& state);
    CTesterDbReader(const CTesterDbReader&) = delete;
    CTesterDbReader& operator=(const CTesterDbReader&) = delete;
    ~CTesterDbReader();

    // The whole stage; failures leave it converted (see the .cpp).
    void readTesterDatabase(const std::u16string& path);

    void openDatabase(const std::u16string& path);
    void setConnectionParams();
    void openTables();
    // The required tables that the list lacks under their exact names, in
    // the order of the schema (none: the file has every table).
    static std::vector<std::string> missingTables(const std::vector<std::string>& tableNames);
    int progressTotal();
    void readCustomers();
    void readDevices();
    void readResults();
    // Empties every list and map of a run.
    void clearContainers();
    void disconnect() noexcept;
    bool connected() const noexcept { return mConnection.Connected(); }

    // The connection to the tester file (open while a reading runs).
    CTesterDbConnection& connection() { return mConnection; }
    const CCustomerList& getCustomers() const { return mCustomerList; }
    const CDeviceList& getDevices() const { return mDeviceList; }
    const CResultList& getResults() const { return mResultList; }
    // Hands the lists read over to the import run (the reader keeps none of
    // them): the records are read once and never copied.
    CCustomerList takeCustomers() { return std::exchange(mCustomerList, {}); }
    CDeviceList takeDevices() { return std::exchange(mDeviceList, {}); }
    CResultList takeResults() { return std::exchange(mResultList, {}); }

    // The lists and maps of a run.
    CCustomerList mCustomerList;
    std::map<int64_t, CCustomer> mCustomerByIndex;
    CDeviceList mDeviceList;
    std::map<int64_t, CVisualTest> mVisualTestByDevice;
    CResultList mResultList;
    CDepartmentList mDepartmentList;
    CManufacturerList mManufacturerList;
    CSystemDataList mSystemDataList;

    // The table list of the opened file, one name per entry.
    std::vector<std::string> fStringsTablesList;

private:
    struct CustomerNameEntry;
    struct VisualRows;

    // Whether a reader must not start: the run is aborted or nothing is open.
    bool stopped();
    void readVisualCheckAnswers();
    bool hasMatchingCustomer(const CDevice& device) const;
    bool isDuplicate(const CDevice& device) const;
    void acceptDevice(const CDevice& device);
    void logRejection(const std::u16string& note, const std::u16string& ident);
    // A red line for every text of the row that was cut at a NUL character or
    // was not UTF-8.
    void logCutTexts(CTesterDbDataSet& set);
    CTesterDbTable& table(const char* name);

    CImportDialogServices& mDialog;
    CImportRunState& mState;
    CTesterDbConnection mConnection;
    std::vector<std::unique_ptr<CTesterDbTable>> mTables;
    // The device index of every row of the device table, taken or not: a
    // result left out for want of its device is told by it whether the file
    // has that device.
    std::unordered_set<int64_t> mFileDeviceIndices;
    // The rows of the result table as counted when the tables were opened
    // (-1 before): counting walks the whole table, and the file does not
    // change while it is read.
    int64_t mResultRowCount = -1;

    // Lookups that stand in for the linear scans of the match rules; they give
    // the same answers as a search over the lists from the front.
    std::unordered_map<std::u16string, CustomerNameEntry> mCustomerNames;
    std::unordered_set<std::u16string> mAcceptedDeviceKeys;  // trimmed id + customer index
    std::unordered_set<int64_t> mAcceptedDeviceIndices;
    // Visual-check answers of the file, by device index and by result index.
    std::unordered_map<int64_t, VisualRows> mVisualByDevice;
    std::unordered_map<int64_t, CVisualTest> mVisualByResult;
};

}  // namespace QX_Quavistar480_RCD_OXL
