/*
 * Reads a tester's SQLite file into customer, device and result lists for an import run, writing
 * progress, counts and every rejected row into the dialog's log. readTesterDatabase fixes the
 * order: clear the containers, open and check the file, set the progress maximum, then read
 * customers, devices and results. The order matters because each stage fills lookups the next one
 * reads: customers by index and name, then accepted device keys and indices and the visual checks
 * by device. Failures leave as vcl::Exception or EDatabaseError with mAbort and mError set.
 * reportRunFailure turns a caught failure into the run's log lines.
 */
#include "import/QX_Quavistar480_RCD_OXL_TesterDbReader.h"

#include "import/QX_Quavistar480_RCD_OXL_FunctionTest.h"
#include "import/QX_Quavistar480_RCD_OXL_ImportEnvironment.h"

#include <algorithm>
#include <exception>

#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbTables.h"
#include "text/utf.h"

namespace QX_Quavistar480_RCD_OXL {

namespace {

// The tables that the reading opens, in the order in which it opens them.
constexpr const char* kOpenedTables[] = {
    "Systemdaten",
    "Geraete",
    "Grenzwerte",
    "Kunden",
    "Pruefung",
    "Departments",
    "DurchgefuehrteSichtPruefung",
    "Geraete2AdminQuestions",
    "Geraete2CustomerQuestions",
    "Manufacturers",
    "TestResult2Admin2Answers",
    "TestResult2Customer2Answers",
    "Ergebnisse",
};

// The tables positioned on their first row after the result table was checked.
constexpr const char* kPositionedTables[] = {
    "Systemdaten",
    "Geraete",
    "Kunden",
    "Departments",
    "DurchgefuehrteSichtPruefung",
    "Geraete2AdminQuestions",
    "Geraete2CustomerQuestions",
    "TestResult2Admin2Answers",
    "TestResult2Customer2Answers",
};

// The visual-check answers of every result whose device has a customer in
// "Kunden", one statement per kind of question (1: passed, 2: failed, 3: not
// performed). Each row carries the result it was given in, so the answers are
// kept per result; rows come sorted by question id, as each device's answers
// were read one device at a time before.
constexpr const char* kAdminAnswersSql =
    "select distinct ViewQuestions.Question, Geraete.Geraete_Index, Geraete.Geraete_ID, Kunden.Kunden_Index, "
    "TestResult2Admin2Answers.questionId, TestResult2Admin2Answers.answerId, Geraete.Geraete_Pruefablauf, "
    "TestResult2Admin2Answers.testResultId "
    "from Geraete inner join Kunden on (Geraete.Geraete_Kunden_Index = Kunden.Kunden_Index) "
    "inner join Ergebnisse on (Geraete.Geraete_Index = Ergebnisse.Ergebnisse_Geraete_Index) "
    "inner join TestResult2Admin2Answers on (Ergebnisse.Ergebnisse_Index = TestResult2Admin2Answers.testResultId) "
    "inner join ViewQuestions on (ViewQuestions.id = TestResult2Admin2Answers.QuestionId) "
    "order by 5, 8";

// Unlike the admin statement this one has no "distinct", so identical rows come back repeatedly
// and each repeat counts as one more row of its device. Both statements sort by the fifth column
// (questionId), then the eighth (testResultId).
constexpr const char* kCustomerAnswersSql =
    "select ViewQuestions.Question, Geraete.Geraete_Index, Geraete.Geraete_ID, Kunden.Kunden_Index, "
    "TestResult2Customer2Answers.questionId, TestResult2Customer2Answers.answerId, Geraete.Geraete_Pruefablauf, "
    "TestResult2Customer2Answers.testResultId "
    "from Geraete inner join Kunden on (Geraete.Geraete_Kunden_Index = Kunden.Kunden_Index) "
    "inner join Ergebnisse on (Geraete.Geraete_Index = Ergebnisse.Ergebnisse_Geraete_Index) "
    "inner join TestResult2Customer2Answers on (Ergebnisse.Ergebnisse_Index = TestResult2Customer2Answers.testResultId) "
    "inner join ViewQuestions on (ViewQuestions.id = TestResult2Customer2Answers.QuestionId) "
    "order by 5, 8";

// The limit is checked against the ident as stored, before trimming, so a 38-character ident with
// three trailing blanks (41) is rejected.
constexpr std::size_t kMaxIdentLength = 40;
// This is SQLite's text for a damaged file. It is matched as a substring so that openTables passes
// the failure on unlogged and reportRunFailure can log it with its hint.
constexpr std::u16string_view kMalformed = u"database disk image is malformed";

// Together with the dash line, this frames each rejection that logRejection writes.
const std::u16string kNoteHeader = u"\nHinweis:";
const std::u16string kDashLine(48, u'-');

// The ident is quoted as stored, so leading and trailing blanks stay visible in the log.
std::u16string IdentLine(const std::u16string& ident) { return u"Ident-Nr. : \"" + ident + u"\""; }

// The 0x1f separator keeps ident and index apart: ident "AB" with customer 12 gives "AB\x1f12",
// while "AB1" with customer 2 gives "AB1\x1f2".
std::u16string DeviceKey(const std::u16string& trimmedIdent, int64_t customerIndex) {
    std::u16string key = trimmedIdent;
    key += u'\x1f';
    key += plat::ToUtf16(std::to_string(customerIndex));
    return key;
}

bool Contains(const std::u16string& text, std::u16string_view part) {
    return text.find(part) != std::u16string::npos;
}

// Column positions of one data set, looked up by name once per reading.
class CFieldMap {
public:
    // Looks up each name once, in the order given, so operator[] with index i returns the column
    // of the i-th name.
    CFieldMap(const CTesterDbDataSet& set, std::initializer_list<const char*> names) {
        for (const char* n : names) mFields.push_back(set.FieldByName(n));
    }
    int operator[](std::size_t i) const { return mFields[i]; }

private:
    std::vector<int> mFields;
};

// Takes one row of a visual-check query into a visual check: the device of the
// first row, the question, answer and procedure of the latest row.
void TakeVisualRow(CVisualTest& check, CTesterDbDataSet& q, const int f[7]) {
    // An index of 0 marks a check that no row has filled yet, so device, ident and customer come
    // from the first row only. Question, answer and procedure are overwritten by every later row.
    if (check.Geraete_Index == 0) {
        check.Geraete_Index = q.AsLargeInt(f[1]);
        check.Geraete_ID = q.AsString(f[2]);
        check.Kunden_Index = q.AsLargeInt(f[3]);
    }
    check.QuestionId = q.AsInteger(f[4]);
    check.Question = q.AsString(f[0]);
    check.answerId = q.AsInteger(f[5]);
    // The procedure code is a 64-bit mask; the record keeps its low 32 bits.
    check.Geraete_Pruefablauf = static_cast<int32_t>(q.AsLargeInt(f[6]));
    // The question map gathers every question id seen across all rows; a repeated id keeps the
    // text of its latest row.
    check.mQuestions[check.QuestionId] = check.Question;
}

}  // namespace

// The singular text is used only for a count of exactly 1, so 0 takes the plural text.
std::u16string CountLine(std::size_t count, const std::u16string& table) {
    return plat::ToUtf16(std::to_string(count)) + (count == 1 ? gText_Datensatz : gText_Datensaetze) +
           u" wurde aus der Tabelle " + table + u" ausgelesen.";
}

// The rows are taken by value, so sorting leaves the caller's vector as it was. For example {12,
// 3, 7} gives " (Ergebnisse_Index 3, 7, 12)", and eleven rows list the ten smallest followed by ",
// ...".
std::u16string RowNumberList(const std::u16string& column, std::vector<int64_t> rows) {
    std::sort(rows.begin(), rows.end());
    std::u16string list = u" (" + column + u" ";
    for (std::size_t i = 0; i < rows.size() && i < 10; ++i)
        list += (i ? u", " : u"") + plat::ToUtf16(std::to_string(rows[i]));
    if (rows.size() > 10) list += u", ...";
    return list + u")";
}

// For example LeftOutLine(2, 5, u"Arbeitsmitteln", why) gives "2 von 5 Arbeitsmitteln wurden nicht
// übernommen: " + why + ".".
std::u16string LeftOutLine(std::size_t count, std::size_t of, const std::u16string& rows, const std::u16string& why) {
    return plat::ToUtf16(std::to_string(count) + " von " + std::to_string(of) + " ") + rows +
           (count == 1 ? u" wurde" : u" wurden") + u" nicht übernommen: " + why + u".";
}

// Per read customer name: what the customer rule needs to know of the
// customers with that trimmed name.
struct CTesterDbReader::CustomerNameEntry {
    bool anyNotZero = false;                          // a customer whose name is not "0"
    std::unordered_set<std::u16string> zeroNumbers;   // numbers of customers named "0"
    std::unordered_set<std::u16string> allNumbers;    // numbers of all of them
};

// Holds all answer rows of one device merged into one check, plus how many rows went into it;
// readDevices steps the progress bar once per row.
struct CTesterDbReader::VisualRows {
    CVisualTest check;
    int rows = 0;
};

// Only references are kept, so the dialog services and run state must outlive the reader.
CTesterDbReader::CTesterDbReader(CImportDialogServices& dialog, CImportRunState& state)
    : mDialog(dialog), mState(state) {}

// Closes the cached tables and the connection, so a reader destroyed mid-run leaves nothing open.
CTesterDbReader::~CTesterDbReader() { disconnect(); }

void CTesterDbReader::clearContainers() {
    mDepartmentList.clear();
    mCustomerList.clear();
    mManufacturerList.clear();
    mSystemDataList.clear();
    mDeviceList.clear();
    mResultList.clear();
    // A run starts from nothing: customers and visual checks of an earlier
    // file must not match rows of this one.
    mCustomerByIndex.clear();
    mVisualTestByDevice.clear();
    mCustomerNames.clear();
    mAcceptedDeviceKeys.clear();
    mAcceptedDeviceIndices.clear();
    mFileDeviceIndices.clear();
    mVisualByDevice.clear();
    mVisualByResult.clear();
    fStringsTablesList.clear();
}

// The cached tables are dropped before the connection they were built on is closed. The result
// count goes back to -1 so that progressTotal counts again after a reopen.
void CTesterDbReader::disconnect() noexcept {
    mTables.clear();
    mResultRowCount = -1;
    mConnection.Disconnect();
}

// Tables are created on first request and then reused by name. Each one sits behind a unique_ptr,
// so a reference returned earlier stays valid when the vector grows.
CTesterDbTable& CTesterDbReader::table(const char* name) {
    for (auto& t : mTables)
        if (t->TableName() == name) return *t;
    mTables.push_back(std::make_unique<CTesterDbTable>(mConnection, name));
    return *mTables.back();
}

// openDatabase may swallow a failure after setting mAbort, so the reads that follow check
// stopped() and return at once.
void CTesterDbReader::readTesterDatabase(const std::u16string& path) {
    try {
        clearContainers();
        openDatabase(path);
        mDialog.setProgressMax(progressTotal());
        readCustomers();
        readDevices();
        readResults();
    } catch (const EDatabaseError& e) {
        mState.mAbort = true;
        mState.mError = true;
        const std::u16string& m = e.Message();
        // A missing-field message is replaced by one fixed text, which reportRunFailure's
        // passOnByText also produces.
        if (Contains(m, u"Das Feld") && Contains(m, u"wurde nicht gefunden"))
            throw EDatabaseError(u"the field was not found");
        throw;
    } catch (const vcl::Exception& e) {
        mState.mAbort = true;
        mState.mError = true;
        throw;
    } catch (const std::exception& e) {
        mState.mError = true;
        throw vcl::Exception(std::string_view(e.what()));
    }
}

// Returns false only while the run is not aborted and the connection is open. Otherwise it calls
// checkAbort so the dialog can react, ignores that result and returns true.
bool CTesterDbReader::stopped() {
    if (!mState.mAbort && mConnection.Connected()) return false;
    mDialog.checkAbort();
    return true;
}

// Only closes what is open, so every connect starts from a closed connection.
void CTesterDbReader::setConnectionParams() { disconnect(); }

void CTesterDbReader::openDatabase(const std::u16string& path) {
    setConnectionParams();
    // SQLite is linked into the add-in, so there is no client library to look
    // for. The file is the import's own working copy: the user's file is
    // never opened by SQLite, which could leave files beside it.
    mConnection.ConnectWorkingCopy(std::filesystem::path(plat::ToUtf8(path)));
    // The path is recorded only when the connection opened.
    if (mConnection.Connected()) mState.mWorkingDbPath = path;
    openTables();
}

// The comparison is exact and case-sensitive. Names that repeat in the list, or that are not
// required, change nothing.
std::vector<std::string> CTesterDbReader::missingTables(const std::vector<std::string>& tableNames) {
    const std::unordered_set<std::string> present(tableNames.begin(), tableNames.end());
    std::vector<std::string> missing;
    for (const char* required : gTesterDbRequiredTables)
        if (!present.count(required)) missing.push_back(required);
    return missing;
}

void CTesterDbReader::openTables() {
    try {
        // Rows still in the write-ahead log count, and a damaged file must
        // not read as a smaller one: every page is checked before any row is.
        mConnection.SettleJournal();
        mConnection.QuickCheck();
        fStringsTablesList = mConnection.GetTableNames();
        // A file lacking tables is closed before the message is built, and the message reaches the
        // handler below as a vcl::Exception.
        if (const std::vector<std::string> missing = missingTables(fStringsTablesList); !missing.empty()) {
            disconnect();
            mState.mAbort = true;
            mState.mError = true;
            // Text 264 says that the file is no tester file: its first line,
            // with the tables it lacks (the run's closing line names the file).
            constexpr size_t kNamed = 3;
            std::u16string tables;
            for (size_t i = 0; i < missing.size() && i < kNamed; ++i)
                tables += (i == 0 ? u"'" : u", '") + plat::ToUtf16(missing[i]) + u"'";
            std::u16string lacks;
            if (missing.size() == 1)
                lacks = u" die Tabelle " + tables + u" fehlt.";
            else if (missing.size() <= kNamed)
                lacks = u" die Tabellen " + tables + u" fehlen.";
            else if (missing.size() == gTesterDbRequiredTables.size())
                lacks = u" keine der " + plat::ToUtf16(std::to_string(missing.size())) +
                        u" Tabellen einer Prüfgerätedatenbank ist vorhanden.";
            else
                lacks = u" " + plat::ToUtf16(std::to_string(missing.size())) + u" der " +
                        plat::ToUtf16(std::to_string(gTesterDbRequiredTables.size())) +
                        u" Tabellen einer Prüfgerätedatenbank fehlen, darunter " + tables + u".";
            const std::u16string incompatible = mDialog.getText(264);
            // find returns npos when the text has no line break, and substr then keeps the whole
            // text.
            throw vcl::Exception(incompatible.substr(0, incompatible.find(u'\n')) + lacks);
        }
        for (const char* name : kOpenedTables) table(name).Open();
        CTesterDbTable& results = table("Ergebnisse");
        // The count is cached only while the table is active. Otherwise it stays -1 and
        // progressTotal counts the table itself.
        results.First();
        if (results.Active()) mResultRowCount = results.RecordCount();
        // The exception thrown here is caught by the first handler below, which logs text 266
        // instead and returns normally with mAbort set. The readers then stop through stopped().
        if (mResultRowCount == 0) {
            mState.mAbort = true;
            mState.mError = true;
            throw vcl::Exception(u"Result table is empty");
        }
        // These tables are moved to their first row only after the result table was found not to
        // be empty.
        for (const char* name : kPositionedTables) table(name).First();
    } catch (const vcl::Exception& e) {
        mState.mAbort = true;
        mState.mError = true;
        // A damaged file leaves the reading so that the run can add its hint
        // to the log instead of a bare message.
        if (Contains(e.Message(), kMalformed)) throw;
        // The missing-tables message becomes the run's cause, and the empty-table case does not.
        // Apart from a damaged file, this handler returns without rethrowing.
        if (!Contains(e.Message(), u"Result table is empty")) mState.mCause = e.Message();
        mDialog.writeLog(Contains(e.Message(), u"Result table is empty") ? mDialog.getText(266) : e.Message(),
                         ELogColour::Red);
    } catch (const std::exception& e) {
        const std::u16string text = plat::ToUtf16(e.what());
        mDialog.writeLog(text, ELogColour::Red);
        mState.mError = true;
        // An empty-table text from a standard exception is logged in red and swallowed. Any other
        // is passed on as a vcl::Exception, with mError set but not mAbort.
        if (Contains(text, u"Result table is empty")) return;
        throw vcl::Exception(text);
    }
}

// Returns 0 when aborted or closed. With 10 customers, 20 devices and 50 results the maximum is 10
// + 3*20 + 2*50 = 170; larger totals are clamped to INT32_MAX.
int CTesterDbReader::progressTotal() {
    if (!mConnection.Connected() || mState.mAbort) return 0;
    const int64_t results = mResultRowCount >= 0 ? mResultRowCount : table("Ergebnisse").RecordCount();
    const int64_t total = table("Kunden").RecordCount() + 3 * table("Geraete").RecordCount() + 2 * results;
    return static_cast<int>(std::min<int64_t>(total, INT32_MAX));
}

void CTesterDbReader::readCustomers() {
    if (stopped()) return;
    CTesterDbTable& t = table("Kunden");
    const int fIndex = t.FieldByName(gColumns_Kunden[0]);
    // The customer number column is optional. FindField gives a negative position when it is
    // absent, and the number then keeps its default.
    const int fNumber = t.FindField(gColumns_Kunden[1]);
    const int fName = t.FieldByName(gColumns_Kunden[2]);
#define QX_FIELD(name, index) const int f_##name = t.FieldByName(gColumns_Kunden[index]);
    QX_KUNDEN_TEXT_COLUMNS(QX_FIELD)
#undef QX_FIELD
    t.SetRowKey(fIndex);
    for (; !t.Eof(); t.Next()) {
        ++mState.mCount;
        mDialog.stepProgress(mState.mCount);
        // An abort returns at once, leaving the lists partly filled and writing no count line.
        if (mDialog.checkAbort()) return;
        CCustomer c;
        c.Kunden_Index = t.AsLargeInt(fIndex);
        c.Kunden_Name = TrimBlanks(t.AsString(fName));
        if (fNumber >= 0) c.Kunden_Nummer = t.AsString(fNumber);
#define QX_READ(name, index) c.name = t.AsString(f_##name);
        QX_KUNDEN_TEXT_COLUMNS(QX_READ)
#undef QX_READ
        logCutTexts(t);
        // A repeated Kunden_Index replaces the earlier customer in the map, while the list keeps
        // both rows.
        mCustomerByIndex[c.Kunden_Index] = c;
        mCustomerList.push_back(c);
        CustomerNameEntry& e = mCustomerNames[TrimBlanks(c.Kunden_Name)];
        // Customers named "0" are tracked by their numbers, because hasMatchingCustomer tells such
        // customers apart only by number.
        if (c.Kunden_Name != u"0")
            e.anyNotZero = true;
        else
            e.zeroNumbers.insert(c.Kunden_Nummer);
        e.allNumbers.insert(c.Kunden_Nummer);
        if (mCustomerList.size() == 1)
            mDialog.writeLog(u"Die Datensätze der Tabelle Kunden werden eingelesen...", ELogColour::WindowText);
    }
    if (!mCustomerList.empty()) mDialog.writeLog(CountLine(mCustomerList.size(), u"Kunden"), ELogColour::Green);
    mDialog.processMessages();
}

// Same answer as a search over mCustomerList with isCustomerOfDevice.
bool CTesterDbReader::hasMatchingCustomer(const CDevice& device) const {
    // A device whose customer index was not found keeps its default customer, and that customer's
    // trimmed name is looked up like any other.
    const auto it = mCustomerNames.find(TrimBlanks(device.customer.Kunden_Name));
    if (it == mCustomerNames.end()) return false;
    const CustomerNameEntry& e = it->second;
    // A named customer matches if any customer with that name is not "0", or if a "0" customer has
    // its number. A device whose customer is named "0" with number "K7" passes only if some
    // customer named "0" has number "K7".
    if (device.customer.Kunden_Name != u"0")
        return e.anyNotZero || e.zeroNumbers.count(device.customer.Kunden_Nummer) > 0;
    return e.allNumbers.count(device.customer.Kunden_Nummer) > 0;
}

// Same answer as a search over mDeviceList with isSameDevice.
bool CTesterDbReader::isDuplicate(const CDevice& device) const {
    // A device without a customer name is never a duplicate; acceptDevice records no key for it
    // either, so the two stay consistent.
    if (device.customer.Kunden_Name.empty()) return false;
    // The key holds the trimmed ident. After "A1" for customer 5 was accepted, "A1 " for customer
    // 5 gives the same key "A1\x1f5" and is rejected.
    return mAcceptedDeviceKeys.count(DeviceKey(TrimBlanks(device.Geraete_ID), device.customer.Kunden_Index)) > 0;
}

void CTesterDbReader::acceptDevice(const CDevice& device) {
    mDeviceList.push_back(device);
    // The index is recorded for every accepted device so that readResults keeps its results, even
    // when the device has no key.
    if (!device.customer.Kunden_Name.empty())
        mAcceptedDeviceKeys.insert(DeviceKey(TrimBlanks(device.Geraete_ID), device.customer.Kunden_Index));
    mAcceptedDeviceIndices.insert(device.Geraete_Index);
}

void CTesterDbReader::logCutTexts(CTesterDbDataSet& set) {
    // Called right after a row's fields are read, so each note lines up with the row that was just
    // logged.
    for (const std::u16string& note : set.TakeCutNotes()) mDialog.writeLog(note, ELogColour::Red);
}

void CTesterDbReader::logRejection(const std::u16string& note, const std::u16string& ident) {
    mDialog.writeLog(kNoteHeader, ELogColour::Red);
    mDialog.writeLog(note, ELogColour::WindowText);
    mDialog.writeLog(IdentLine(ident), ELogColour::Red);
    mDialog.writeLog(kDashLine, ELogColour::WindowText);
}

void CTesterDbReader::readVisualCheckAnswers() {
    // Admin and customer answers merge into the same two maps, so one check can carry questions of
    // both kinds.
    for (const auto& [sql, name] : {std::pair{kAdminAnswersSql, "TestResult2Admin2Answers"},
                                    std::pair{kCustomerAnswersSql, "TestResult2Customer2Answers"}}) {
        CTesterDbDataSet q(mConnection, sql);
        q.SetName(name);
        q.Open();
        // The reader asks for "QuestionId" where the statement yields "questionId".
        const CFieldMap fm(q, {"Question", "Geraete_Index", "Geraete_ID", "Kunden_Index", "QuestionId", "answerId",
                               "Geraete_Pruefablauf", "testResultId"});
        // The first seven columns are passed in the order TakeVisualRow expects. The result id is
        // used only as the row key and as the key of the per-result map.
        const int f[7] = {fm[0], fm[1], fm[2], fm[3], fm[4], fm[5], fm[6]};
        q.SetRowKey(fm[7]);
        for (; !q.Eof(); q.Next()) {
            const int64_t device = q.AsLargeInt(f[1]);
            // Each row updates two checks: the device's merged check and the check of the result
            // the answer was given in.
            VisualRows& rows = mVisualByDevice[device];
            TakeVisualRow(rows.check, q, f);
            ++rows.rows;
            TakeVisualRow(mVisualByResult[q.AsLargeInt(fm[7])], q, f);
            logCutTexts(q);
        }
    }
}

void CTesterDbReader::readDevices() {
    if (stopped()) return;
    // The answers are loaded before the device loop, which looks them up by device index.
    readVisualCheckAnswers();
    CTesterDbTable& t = table("Geraete");
    const int fIdent = t.FieldByName(gColumns_Geraete[1]);
    const int fBezeichnung = t.FieldByName(gColumns_Geraete[3]);
    const int fAbteilung = t.FieldByName(gColumns_Geraete[5]);
    const int fHersteller = t.FieldByName(gColumns_Geraete[14]);
    // These two columns are optional; when either is absent its member keeps its default.
    const int fAusserBetrieb = t.FindField(gColumns_Geraete[44]);
    const int fTyp = t.FindField(gColumns_Geraete[45]);
#define QX_FIELD(name, index) const int f_##name = t.FieldByName(gColumns_Geraete[index]);
    QX_GERAETE_INT64_COLUMNS(QX_FIELD)
    QX_GERAETE_INT32_COLUMNS(QX_FIELD)
    QX_GERAETE_DOUBLE_COLUMNS(QX_FIELD)
    QX_GERAETE_DATE_COLUMNS(QX_FIELD)
    QX_GERAETE_TEXT_COLUMNS(QX_FIELD)
#undef QX_FIELD
    t.SetRowKey(t.FieldByName(gColumns_Geraete[0]));

    std::size_t rowsRead = 0, rejected = 0;
    for (; !t.Eof(); t.Next()) {
        mDialog.setWaitCursor(true);
        mDialog.stepProgress(mState.mCount);
        // An abort returns without the summary lines and without adding to mRowsLeftOut.
        if (mDialog.checkAbort()) return;

        ++rowsRead;
        // Every row's index is recorded before any check, so readResults can tell "device
        // rejected" apart from "no device in the file".
        mFileDeviceIndices.insert(t.AsLargeInt(f_Geraete_Index));
        const std::u16string identAsStored = t.AsString(fIdent);
        if (identAsStored.size() > kMaxIdentLength) {
            logCutTexts(t);
            logRejection(mDialog.getText(298), identAsStored);
            ++rejected;
        } else {
            // Only rows past the length check add to the running count; rejected rows step the bar
            // without raising it.
            ++mState.mCount;
            CDevice d;
            d.Geraete_ID = TrimBlanks(identAsStored);
#define QX_READ_INT64(name, index) d.name = t.AsLargeInt(f_##name);
#define QX_READ_INT32(name, index) d.name = t.AsInteger(f_##name);
#define QX_READ_DOUBLE(name, index) d.name = t.AsFloat(f_##name);
#define QX_READ_DATE(name, index) d.name = t.AsDateTime(f_##name);
#define QX_READ_TEXT(name, index) d.name = t.AsString(f_##name);
            QX_GERAETE_INT64_COLUMNS(QX_READ_INT64)
            QX_GERAETE_INT32_COLUMNS(QX_READ_INT32)
            QX_GERAETE_DOUBLE_COLUMNS(QX_READ_DOUBLE)
            QX_GERAETE_DATE_COLUMNS(QX_READ_DATE)
            QX_GERAETE_TEXT_COLUMNS(QX_READ_TEXT)
#undef QX_READ_INT64
#undef QX_READ_INT32
#undef QX_READ_DOUBLE
#undef QX_READ_DATE
#undef QX_READ_TEXT
            d.Geraete_Bezeichnung = TrimBlanks(t.AsString(fBezeichnung));
            d.Geraete_Abteilung = TrimBlanks(t.AsString(fAbteilung));
            d.mDepartmentName = d.Geraete_Abteilung;
            d.Geraete_Hersteller = TrimBlanks(t.AsString(fHersteller));
            if (fAusserBetrieb >= 0) d.AusserBetrieb = t.AsBoolean(fAusserBetrieb);
            if (fTyp >= 0) d.Geraete_Typ = TrimBlanks(t.AsString(fTyp));
            logCutTexts(t);

            const auto customer = mCustomerByIndex.find(d.Geraete_Kunden_Index);
            if (customer != mCustomerByIndex.end()) d.customer = customer->second;

            // Visual checks: only a device with a customer has answers; a
            // device without one gets none (not those of the device before).
            CVisualTest check;
            // Answers are taken only for a device whose customer index is not 0. Each answer row
            // steps the progress once and gives a chance to abort.
            if (d.customer.Kunden_Index != 0) {
                const auto rows = mVisualByDevice.find(d.Geraete_Index);
                if (rows != mVisualByDevice.end()) {
                    for (int i = 0; i < rows->second.rows; ++i) {
                        mDialog.setWaitCursor(true);
                        ++mState.mCount;
                        mDialog.stepProgress(mState.mCount);
                        if (mDialog.checkAbort()) return;
                        mDialog.setWaitCursor(false);
                    }
                    check = rows->second.check;
                }
            }
            // The check is stored under its first row's device index only if it holds questions.
            // It is stored before the duplicate and customer checks, so a rejected device can
            // still have one.
            if (!check.mQuestions.empty()) mVisualTestByDevice[check.Geraete_Index] = check;

            // The duplicate check runs before the customer check, so a device failing both is
            // reported only as a duplicate.
            if (isDuplicate(d)) {
                // Any character at or below a blank, control characters included, counts as a
                // blank at either end of the stored ident.
                const bool blankAtEnd = !identAsStored.empty() &&
                                        (identAsStored.front() <= u' ' || identAsStored.back() <= u' ');
                logRejection(blankAtEnd ? u"Der Datensatz kann nicht Importiert werden.\nEine Ident-Nr. mit "
                                          u"Leerzeichen am Anfang oder Ende ist nicht erlaubt!"
                                        : u"Der Datensatz kann nicht Importiert werden.Ist schon vergeben!\n"
                                          u"Kundenname [" + d.customer.Kunden_Name + u"]",
                             identAsStored);
                ++rejected;
            } else if (!hasMatchingCustomer(d)) {
                logRejection(u"Der Datensatz kann nicht Importiert werden.\nFolgende Ident-Nr. ist einer Kunde "
                             u"zugeordnet, die nicht in der Datenbank des Geräts exsitiert!",
                             identAsStored);
                ++rejected;
            } else {
                acceptDevice(d);
            }
        }
        if (mDeviceList.size() == 1)
            mDialog.writeLog(u"Die Datensätze der Tabelle Geraete werden eingelesen...", ELogColour::WindowText);
    }
    mDialog.processMessages();
    if (!mVisualTestByDevice.empty())
        mDialog.writeLog(u"Die Sichtprüfungen wurden den Arbeitsmitteln zugerodent.", ELogColour::WindowText);
    if (!mDeviceList.empty()) mDialog.writeLog(CountLine(mDeviceList.size(), u"Geraete"), ELogColour::Green);
    if (rejected > 0) {
        mDialog.writeLog(LeftOutLine(rejected, rowsRead, u"Arbeitsmitteln",
                                     u"Die Hinweise oben nennen Ident-Nr. und Grund"),
                         ELogColour::Red);
        // The rejected rows, whether cut for length, duplicated or without a customer, add to the
        // rows that the run's closing line reports.
        mState.mRowsLeftOut += static_cast<int64_t>(rejected);
    }
    mDialog.processMessages();
}

void CTesterDbReader::readResults() {
    if (mDialog.checkAbort() || stopped()) return;
    CTesterDbTable& t = table("Ergebnisse");
    // The RCD count column is optional and is read only when present.
    const int fRcdCount = t.FindField(gColumns_Ergebnisse[195]);
#define QX_FIELD(name, index) const int f_##name = t.FieldByName(gColumns_Ergebnisse[index]);
    QX_ERGEBNISSE_INT64_COLUMNS(QX_FIELD)
    QX_ERGEBNISSE_DATE_COLUMNS(QX_FIELD)
    QX_ERGEBNISSE_TEXT_COLUMNS(QX_FIELD)
    QX_ERGEBNISSE_INT32_COLUMNS(QX_FIELD)
    QX_ERGEBNISSE_DOUBLE_COLUMNS(QX_FIELD)
#undef QX_FIELD
    t.SetRowKey(t.FieldByName(gColumns_Ergebnisse[0]));
    // The columns that no member holds (the picture among them), for the
    // result's digest of them.
    std::vector<int> otherFields;
    {
        // Each column read into a member is marked, and the unmarked ones go into otherFields, so
        // the per-row digest covers exactly the columns no member holds.
        std::vector<bool> held(static_cast<std::size_t>(t.FieldCount()));
        const auto hold = [&held](int field) {
            if (field >= 0) held[static_cast<std::size_t>(field)] = true;
        };
#define QX_HOLD(name, index) hold(f_##name);
        QX_ERGEBNISSE_INT64_COLUMNS(QX_HOLD)
        QX_ERGEBNISSE_DATE_COLUMNS(QX_HOLD)
        QX_ERGEBNISSE_TEXT_COLUMNS(QX_HOLD)
        QX_ERGEBNISSE_INT32_COLUMNS(QX_HOLD)
        QX_ERGEBNISSE_DOUBLE_COLUMNS(QX_HOLD)
#undef QX_HOLD
        hold(fRcdCount);
        for (int field = 0; field < t.FieldCount(); ++field)
            if (!held[static_cast<std::size_t>(field)]) otherFields.push_back(field);
    }
    // A value for which CanRound is false makes AsFloat refuse it with kCannotRound.
    const auto canRound = [](double value) { return CFunctionTest::CanRound(value); };
    constexpr const char16_t* kCannotRound =
        u"ist auf 15 Stellen gerundet keine endliche Zahl mehr (zu nah an der größten Zahl)";
    std::size_t rowsRead = 0;
    // The results that have no device to go with: none in the file, or one
    // that the reading did not take.
    std::vector<int64_t> noDevice, deviceNotTaken;
    for (; !t.Eof(); t.Next()) {
        mDialog.setWaitCursor(true);
        ++mState.mCount;
        mDialog.stepProgress(mState.mCount);
        if (mDialog.checkAbort()) return;
        CResult r;
        // A result's numbers are measured values and their limits. The values
        // are stored rounded to 15 significant digits (and to thousandths): a
        // number whose rounding leaves the range of numbers cannot be stored
        // as it stands, and is refused here like an infinite one, with its
        // table, row and column (no tester writes a limit that large either).
#define QX_READ_INT64(name, index) r.name = t.AsLargeInt(f_##name);
#define QX_READ_INT32(name, index) r.name = t.AsInteger(f_##name);
#define QX_READ_DOUBLE(name, index) r.name = t.AsFloat(f_##name, canRound, kCannotRound);
#define QX_READ_DATE(name, index) r.name = t.AsDateTime(f_##name);
#define QX_READ_TEXT(name, index) r.name = t.AsString(f_##name);
        QX_ERGEBNISSE_INT64_COLUMNS(QX_READ_INT64)
        QX_ERGEBNISSE_DATE_COLUMNS(QX_READ_DATE)
        QX_ERGEBNISSE_TEXT_COLUMNS(QX_READ_TEXT)
        QX_ERGEBNISSE_INT32_COLUMNS(QX_READ_INT32)
        QX_ERGEBNISSE_DOUBLE_COLUMNS(QX_READ_DOUBLE)
#undef QX_READ_INT64
#undef QX_READ_INT32
#undef QX_READ_DOUBLE
#undef QX_READ_DATE
#undef QX_READ_TEXT
        if (fRcdCount >= 0) r.Ergebnisse_RCD_count = t.AsInteger(fRcdCount);
        r.mOtherColumns = t.Digest(otherFields);
        logCutTexts(t);

        // The result carries the visual-check answers given in this result,
        // under its device's index, when its device had visual checks.
        if (mVisualTestByDevice.count(r.Ergebnisse_Geraete_Index)) {
            const auto answers = mVisualByResult.find(r.Ergebnisse_Index);
            if (answers != mVisualByResult.end()) {
                r.mVisualChecks[r.Ergebnisse_Geraete_Index] = std::move(answers->second);
                mVisualByResult.erase(answers);
            }
        }
        // Only results of accepted devices are kept. A result of a rejected device lands in
        // deviceNotTaken, and one whose device index no row of Geraete has lands in noDevice.
        if (mAcceptedDeviceIndices.count(r.Ergebnisse_Geraete_Index)) {
            mResultList.push_back(std::move(r));
            if (mResultList.size() == 1)
                mDialog.writeLog(u"Die Datensätze der Tabelle Ergebnisse werden eingelesen...", ELogColour::WindowText);
        } else {
            (mFileDeviceIndices.count(r.Ergebnisse_Geraete_Index) ? deviceNotTaken : noDevice)
                .push_back(r.Ergebnisse_Index);
        }
        // Every row read counts here, kept or not; this is the "of" figure in the left-out lines.
        ++rowsRead;
        mDialog.setWaitCursor(false);
    }
    // Answers of results that were left out, or whose device kept no check, are dropped here.
    mVisualByDevice.clear();
    mVisualByResult.clear();
    if (!mResultList.empty()) mDialog.writeLog(CountLine(mResultList.size(), u"Ergebnisse"), ELogColour::Green);
    for (const auto& [rows, why] :
         {std::pair{&noDevice, u"Die Datei enthält kein Arbeitsmittel dazu"},
          std::pair{&deviceNotTaken, u"Das Arbeitsmittel dazu wurde nicht eingelesen, siehe die Hinweise oben"}}) {
        if (rows->empty()) continue;
        mDialog.writeLog(LeftOutLine(rows->size(), rowsRead, u"Ergebnissen",
                                     why + RowNumberList(u"Ergebnisse_Index", *rows)),
                         ELogColour::Red);
        mState.mRowsLeftOut += static_cast<int64_t>(rows->size());
    }
    mDialog.processMessages();
    // A table with no rows, found only at this point, leaves as the same text that
    // reportRunFailure turns into text 266. An aborted loop returns before reaching this line.
    if (t.Active() && rowsRead == 0) throw vcl::Exception(u"Result table is empty");
}

// Rethrows the exception being handled, so it must be called from inside a catch block; called
// anywhere else, the bare throw ends the program.
void reportRunFailure(CImportDialogServices& dialog, CImportRunState& state) {
    const auto passOnByText = [](const std::u16string& text) {
        // Provider and missing-field texts are rethrown as fresh exceptions carrying the fixed
        // texts the driver turns into messages; any other text lets the caller continue.
        if (Contains(text, u"sqlceoledb35.dll not found")) throw vcl::Exception(std::string_view(kProviderDllNotFound));
        if (Contains(text, u"sqlceoledb35.dll is not registered"))
            throw vcl::Exception(std::string_view(kProviderDllNotRegistered));
        if (Contains(text, u"Das Feld") && Contains(text, u"wurde nicht gefunden"))
            throw EDatabaseError(u"the field was not found");
    };
    try {
        throw;
    } catch (const char*) {
        throw;  // a bare text passes through unchanged
    } catch (const vcl::Exception& e) {
        state.mError = true;
        dialog.setRunEnded();
        const std::u16string& m = e.Message();
        // A damaged file is logged as message, hint, message, and nothing is passed on.
        if (Contains(m, kMalformed)) {
            dialog.writeLog(m, ELogColour::Red);
            dialog.writeLog(kMalformedHint, ELogColour::Green);
            dialog.writeLog(m, ELogColour::Red);
            return;
        }
        if (Contains(m, u"Result table is empty")) {
            dialog.writeLog(dialog.getText(266), ELogColour::Red);
            return;
        }
        passOnByText(m);
        // An import step that handled the failure has logged it already.
        if (!dynamic_cast<const EImportStepFailure*>(&e)) dialog.writeLog(m, ELogColour::Red);
    } catch (const std::exception& e) {
        state.mError = true;
        dialog.setRunEnded();
        const std::u16string text = plat::ToUtf16(e.what());
        if (Contains(text, u"Result table is empty")) {
            dialog.writeLog(dialog.getText(266), ELogColour::Red);
            return;
        }
        passOnByText(text);
        // Apart from the empty-table case and the passed-on texts, a standard exception is logged
        // nowhere here and leaves as a vcl::Exception carrying its text.
        throw vcl::Exception(text);
    }
}

}  // namespace QX_Quavistar480_RCD_OXL
