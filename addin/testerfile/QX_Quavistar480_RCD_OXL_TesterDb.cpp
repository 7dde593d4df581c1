/*
 * Gives the add-in strict, read-mostly SQLite access to a tester file. CopyTesterFile first makes
 * a private working copy of the file together with its write-ahead log and rollback journal.
 * CTesterDbConnection opens a file with SQLite's hardening switches set, can fold a write-ahead
 * log back into the file and runs an integrity check. CTesterDbDataSet walks one prepared SELECT
 * row by row on the connection's handle and reads each cell strictly as the asked type. Data sets
 * report SQLite failures through the connection's Fail, so the connection must stay open for as
 * long as any data set on it is used. A refused value throws EDatabaseError naming the data set,
 * row, key and column, while a text cut at a NUL or not valid UTF-8 only leaves a note.
 */
#include "testerfile/QX_Quavistar480_RCD_OXL_TesterDb.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <charconv>
#include <cmath>
#include <utility>
#include <limits>

#include "BTL_DateTimeUtilities.h"
#include "files/files.h"
#include "files/sqlite_path.h"
#include "text/utf.h"

namespace QX_Quavistar480_RCD_OXL {

namespace {

// Sizes must match first, then each byte is compared after tolower on its unsigned value, so "WAL"
// equals "wal" but "wal " does not.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

namespace {

// Always throws a plain vcl::Exception, not EDatabaseError, naming the working copy and giving the
// reason as UTF-16.
[[noreturn]] void FailCopy(const std::filesystem::path& copy, const std::string& reason) {
    throw vcl::Exception(u"Die Arbeitskopie \"" + plat::ToUtf16(copy.string()) + u"\" konnte nicht angelegt werden: " +
                         plat::ToUtf16(reason));
}

// Copies one file; false when `from` is not there (and `required` is false).
bool CopyOneFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 const std::filesystem::path& copyName, bool required) {
    // Without waiting: a pipe in place of the file has no writer.
    plat::OpenedFile in = plat::OpenRegularFile(from, O_RDONLY, true);
    // Only a missing optional companion returns false. A missing file with any errno other than
    // ENOENT falls through to the failure two lines below.
    if (in.kind == plat::FileKind::Missing && !required && in.error == ENOENT) return false;
    // Anything that opened but is not a regular file is refused by its kind and is never read.
    if (in.kind == plat::FileKind::Other) FailCopy(copyName, from.string() + " ist keine gewöhnliche Datei");
    // Every other outcome, including a missing required file, fails with the errno's text. ENOENT
    // is used when no errno was recorded.
    if (in.kind != plat::FileKind::Regular)
        FailCopy(copyName, from.string() + ": " + std::strerror(in.error ? in.error : ENOENT));
    // Copies from the handle that was already opened into a new file with mode 0600. A non-empty
    // string is the reason for a failure.
    if (const std::string why = plat::CopyIntoNewFile(in.handle.Get(), from, to, 0600); !why.empty())
        FailCopy(copyName, why);
    return true;
}

}  // namespace

void CopyTesterFile(const std::filesystem::path& file, const std::filesystem::path& copy) {
    // Appends the suffix to the whole path string, so "a/t.db" gives "a/t.db-wal", the names
    // SQLite gives its companion files.
    const auto beside = [](const std::filesystem::path& p, const char* suffix) {
        return std::filesystem::path(p.string() + suffix);
    };
    // "-shm" is removed together with the others but is not among the files copied below.
    const std::filesystem::path stales[] = {copy, beside(copy, "-wal"), beside(copy, "-shm"), beside(copy, "-journal")};
    // The copy and its companions are replaced below: when the user names one
    // of them (the first-use text tells where the copy lies), by its path or
    // a link to it, replacing it would delete the very file to be imported. A
    // hard link to it keeps its contents when the copy's name is replaced.
    std::error_code named;
    // When the file cannot be resolved, `named` is set and the self-copy check is skipped.
    // CopyOneFile then reports the missing file.
    const std::filesystem::path real = std::filesystem::canonical(file, named);
    for (const auto& stale : stales) {
        std::error_code ec;
        // canonical resolves links and dot segments, so two paths that reach the same file compare
        // equal. A stale path that does not exist sets ec and never matches.
        if (!named && std::filesystem::canonical(stale, ec) == real && !ec)
            throw vcl::Exception(u"Die Datei \"" + plat::ToUtf16(file.string()) +
                                 u"\" ist die Arbeitskopie des Imports, die jeder Import ersetzt, und wird nicht "
                                 u"importiert. Bitte kopieren Sie sie zuerst in einen anderen Ordner.");
    }
    // A copy of an earlier run must not stand for this file, nor its log for this one's.
    for (const auto& stale : stales) {
        std::error_code ec;
        // Removing a path that does not exist is no error, so only a real failure, such as a lack
        // of permission, throws.
        std::filesystem::remove(stale, ec);
        if (ec)
            throw vcl::Exception(u"Die alte Arbeitskopie \"" + plat::ToUtf16(stale.string()) +
                                 u"\" konnte nicht entfernt werden: " + plat::ToUtf16(ec.message()));
    }
    // The main file is required; the "-wal" and "-journal" companions are copied only when
    // present.
    try {
        CopyOneFile(file, copy, copy, true);
        for (const char* companion : {"-wal", "-journal"})
            CopyOneFile(beside(file, companion), beside(copy, companion), copy, false);
    } catch (...) {
        // A failure on any file removes everything copied so far, so no partial copy is left for a
        // later connection. Errors during this cleanup are ignored so that the original exception
        // is rethrown.
        for (const auto& partial : {copy, beside(copy, "-wal"), beside(copy, "-journal")}) {
            std::error_code ec;
            std::filesystem::remove(partial, ec);
        }
        throw;
    }
}

// Each inner double quote is doubled: my"tab becomes "my""tab". An empty name gives two quote
// characters.
std::string QuoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// ---- connection -------------------------------------------------------------

CTesterDbConnection::~CTesterDbConnection() { Disconnect(); }

// The message is sqlite3_errmsg of the open handle, or "out of memory" when there is no handle.
void CTesterDbConnection::Fail(const char* where) const {
    std::string message = mDb ? sqlite3_errmsg(mDb) : "out of memory";
    (void)where;
    throw EDatabaseError(std::string_view(message));
}

// SQLITE_OPEN_CREATE is not passed, so a missing file is never created.
void CTesterDbConnection::Connect(const std::filesystem::path& file) {
    Open(file, SQLITE_OPEN_READONLY);
}

// Uses the same flags as ConnectWorkingCopy; neither creates a file.
void CTesterDbConnection::ConnectForWriting(const std::filesystem::path& file) {
    Open(file, SQLITE_OPEN_READWRITE);
}

void CTesterDbConnection::ConnectWorkingCopy(const std::filesystem::path& file) {
    Open(file, SQLITE_OPEN_READWRITE);
}
// Only the first column of the first row is kept. A NULL value gives "".
std::string CTesterDbConnection::QueryText(const char* sql) {
    if (!mDb) throw EDatabaseError(u"Keine Verbindung zur Datenbank.");
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(mDb, sql, -1, &stmt, nullptr) != SQLITE_OK) Fail("QueryText");
    std::string text;
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const unsigned char* raw = sqlite3_column_text(stmt, 0);
        if (raw) text = reinterpret_cast<const char*>(raw);
        // Steps through the remaining rows so that rc ends as SQLITE_DONE, and an error in a later
        // row still fails.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
    }
    sqlite3_finalize(stmt);
    // With no row at all rc is already SQLITE_DONE, and "" is returned.
    if (rc != SQLITE_DONE) Fail("QueryText");
    return text;
}

void CTesterDbConnection::SettleJournal() {
    // The first read recovers the write-ahead log or rolls an interrupted
    // write back; only then does the journal mode tell what the file is.
    QueryText("SELECT count(*) FROM sqlite_schema");
    // Only a file in WAL mode is switched; a file in any other mode is left as it is.
    if (!EqualNoCase(QueryText("PRAGMA journal_mode"), "wal")) return;
    const std::string mode = QueryText("PRAGMA journal_mode = DELETE");
    if (!EqualNoCase(mode, "delete"))
        throw EDatabaseError(u"Das Protokoll der Datenbank (" + plat::ToUtf16(mode) +
                             u") konnte nicht in die Arbeitskopie übernommen werden.");
}

void CTesterDbConnection::QuickCheck() {
    // quick_check(1) reports at most one finding; a sound file answers exactly "ok".
    std::string verdict = QueryText("PRAGMA quick_check(1)");
    if (verdict == "ok") return;
    // The check heads its findings with the name of the database.
    constexpr std::string_view kHeading = "*** in database main ***\n";
    // Strips that heading, so the message carries only the finding itself.
    if (verdict.compare(0, kHeading.size(), kHeading) == 0) verdict.erase(0, kHeading.size());
    throw EDatabaseError(u"database disk image is malformed (Integritätsprüfung: " + plat::ToUtf16(verdict) + u")");
}

void CTesterDbConnection::Open(const std::filesystem::path& file, int flags) {
    // Any earlier handle is closed before the checks, so a failed Open leaves the connection
    // disconnected.
    Disconnect();
    std::error_code ec;
    // is_regular_file follows links; a missing path and a directory both fail here.
    if (!std::filesystem::is_regular_file(file, ec))
        throw EDatabaseError(u"Die Datenbank-Datei '" + plat::ToUtf16(file.string()) + u"' wurde nicht gefunden.");
    sqlite3* db = nullptr;
    // With NOMUTEX, SQLite does not serialize calls on this handle, so the connection and its data
    // sets must not be used by two threads at once.
    const int rc = sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite's message ("unable to open database file") names no file;
        // a path too long for SQLite is said as such.
        std::u16string message = plat::ToUtf16(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        // sqlite3_open_v2 can hand back a handle even when it fails, and that handle must be
        // closed; closing a null handle does nothing.
        sqlite3_close(db);
        message += u": '" + plat::ToUtf16(file.string()) + u"'";
        const std::string full = plat::SqliteFullPath(file).string();
        // The byte counts of the path and of the limit are added only when the full path is longer
        // than SQLite's limit.
        if (full.size() > plat::SqlitePathLimit())
            message += u" (der Pfad ist mit " + plat::ToUtf16(std::to_string(full.size())) + u" Bytes länger als die " +
                       plat::ToUtf16(std::to_string(plat::SqlitePathLimit())) +
                       u" Bytes, unter denen SQLite eine Datenbank-Datei öffnet)";
        throw EDatabaseError(message);
    }
    // A foreign file must not be able to run anything of its own: defensive
    // mode forbids changes to the schema and shadow tables, an untrusted schema
    // keeps functions with side effects out of views and triggers, and no
    // extension may be loaded.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // Triggers and views are switched off as well, so a statement on the file fires no trigger and
    // reads through no view.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    // mDb is set only after every setting has been made, so Connected() is true only for a fully
    // configured handle.
    mDb = db;
    mFile = file;
}

void CTesterDbConnection::Disconnect() noexcept {
    // sqlite3_close_v2 delays the real close until every statement on the handle is finalized, so
    // closing while a data set still holds a statement does not fail.
    if (mDb) sqlite3_close_v2(mDb);
    mDb = nullptr;
}

std::vector<std::string> CTesterDbConnection::GetTableNames() {
    if (!mDb) throw EDatabaseError(u"Keine Verbindung zur Datenbank.");
    std::vector<std::string> names;
    sqlite3_stmt* stmt = nullptr;
    // Only rows of type 'table' are listed, so indexes, views and triggers are left out.
    if (sqlite3_prepare_v2(mDb, "SELECT name FROM sqlite_schema WHERE type = 'table'", -1, &stmt, nullptr) != SQLITE_OK)
        Fail("GetTableNames");
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        names.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) Fail("GetTableNames");
    return names;
}

int64_t CTesterDbConnection::RecordCount(std::string_view table) {
    if (!mDb) throw EDatabaseError(u"Keine Verbindung zur Datenbank.");
    // The name is quoted, so a name with spaces or quotes still counts exactly that table; an
    // unknown table fails in prepare.
    const std::string sql = "SELECT count(*) FROM " + QuoteIdentifier(table);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(mDb, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) Fail("RecordCount");
    int64_t count = 0;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) count = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    // count(*) always yields one row, so any other result, SQLITE_DONE included, is a failure.
    if (rc != SQLITE_ROW) Fail("RecordCount");
    return count;
}

// ---- data sets --------------------------------------------------------------

CTesterDbDataSet::CTesterDbDataSet(CTesterDbConnection& connection, std::string sql)
    : mConnection(connection), mSql(std::move(sql)) {}

CTesterDbDataSet::~CTesterDbDataSet() { Close(); }

// Prepares the statement anew on each call, then steps once, so after Open the set stands on row 1
// or is at Eof.
void CTesterDbDataSet::Open() {
    Close();
    if (!mConnection.Connected()) throw EDatabaseError(u"Keine Verbindung zur Datenbank.");
    if (sqlite3_prepare_v2(mConnection.Handle(), mSql.c_str(), -1, &mStmt, nullptr) != SQLITE_OK) {
        // Keeps mStmt null after a failed prepare, so Close and the destructor have nothing to
        // finalize.
        mStmt = nullptr;
        mConnection.Fail("Open");
    }
    mColumns = sqlite3_column_count(mStmt);
    mRow = 0;
    Step();
}

void CTesterDbDataSet::Close() noexcept {
    if (mStmt) sqlite3_finalize(mStmt);
    mStmt = nullptr;
    mEof = true;
}

// On a set that is not open this is the same as Open; otherwise sqlite3_reset reruns the prepared
// statement without preparing it again.
void CTesterDbDataSet::First() {
    if (!mStmt) {
        Open();
        return;
    }
    sqlite3_reset(mStmt);
    mRow = 0;
    Step();
}

void CTesterDbDataSet::Next() {
    // Next after the last row, or before Open, does nothing.
    if (!mStmt || mEof) return;
    Step();
}

void CTesterDbDataSet::Step() {
    const int rc = sqlite3_step(mStmt);
    // The record of noted columns belongs to one row, so a column cut again on the new row is
    // noted again.
    mCutFields.clear();
    if (rc == SQLITE_ROW) {
        mEof = false;
        // mRow counts only real rows, so past the last row it keeps that row's number for
        // messages.
        ++mRow;
    } else if (rc == SQLITE_DONE) {
        mEof = true;
    } else {
        // Eof is set before the throw, so a loop over the set stops after a failure.
        mEof = true;
        mConnection.Fail("Step");
    }
}

const char* CTesterDbDataSet::ColumnName(int field) const {
    const char* name = sqlite3_column_name(mStmt, field);
    return name ? name : "";
}

int CTesterDbDataSet::FindField(std::string_view name) const {
    if (!mStmt) return -1;
    // Linear scan in which the first match wins: with columns "ID" and "id", the earlier one is
    // returned.
    for (int i = 0; i < mColumns; ++i)
        if (EqualNoCase(ColumnName(i), name)) return i;
    return -1;
}

int CTesterDbDataSet::FieldByName(std::string_view name) const {
    const int field = FindField(name);
    if (field < 0) throw EDatabaseError(u"Das Feld '" + plat::ToUtf16(name) + u"' wurde nicht gefunden");
    return field;
}

namespace {

// Trims only spaces and tabs; newlines stay and make a number unreadable.
std::string_view TrimmedView(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// An integer written in decimal, all of the text (blanks around it allowed).
bool ParseInteger(std::string_view text, int64_t& value) {
    text = TrimmedView(text);
    // from_chars takes no leading plus, so one is dropped here by hand; a minus sign is left to
    // from_chars.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must be used: " +42 " gives 42, while "42x" and "4 2" fail, and so
    // does a value beyond 64 bits (result_out_of_range).
    return ec == std::errc() && end == text.data() + text.size();
}

// A finite number written in decimal, all of the text; "nan" and "inf" are no numbers.
bool ParseNumber(std::string_view text, double& value) {
    text = TrimmedView(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reads "nan" and "inf", so isfinite is what turns them away.
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// The range of dates: 0001-01-01 to the end of 9999-12-31 in days since 1899-12-30.
constexpr double kFirstDay = -693593.0;
// The upper bound is exclusive: it is the first day after 9999-12-31.
constexpr double kLastDay = 2958466.0;

bool IsDay(double days) { return std::isfinite(days) && days >= kFirstDay && days < kLastDay; }

// A date-time kept as a number. SQLite's own number for a date-time is the
// julian day (julianday(): 2415018.5 is 1899-12-30 00:00), and every julian
// day from that one on is a day count of the year 8512 or later, a date no
// tester writes: such a number is taken as a julian day, a smaller one as a
// day count since 1899-12-30.
constexpr double kJulianDayOfDayZero = 2415018.5;

// Example: the julian day 2451544.5 minus 2415018.5 gives 36526, the day count of 2000-01-01;
// 45000 is below the threshold and stays 45000.
double DayOfNumber(double number) { return number >= kJulianDayOfDayZero ? number - kJulianDayOfDayZero : number; }

// A number read as a date past the year 2200 is no date a tester wrote (a
// julian day meant as a day count, a day count meant as something else):
// 2201-01-01 in days since 1899-12-30. A date written as text is taken up to
// the year 9999.
constexpr double kFirstNumberDayTooLate = 109940.0;

// A number must give a day from 0001-01-01 up to, but not including, 2201-01-01.
bool IsDayOfNumber(double days) { return IsDay(days) && days < kFirstNumberDayTooLate; }

}  // namespace

sqlite3_value* CTesterDbDataSet::Cell(int field) const {
    // Past the last row the result is nullptr, which every reader treats as NULL.
    return mEof ? nullptr : sqlite3_column_value(mStmt, field);
}

int CTesterDbDataSet::CellType(sqlite3_value* cell) { return cell ? sqlite3_value_type(cell) : SQLITE_NULL; }

std::string_view CTesterDbDataSet::Text(sqlite3_value* cell) {
    const unsigned char* raw = cell ? sqlite3_value_text(cell) : nullptr;
    if (!raw) return {};
    // The text is fetched before its length, so the length is that of the text form: an integer 42
    // reads as "42", two bytes.
    return std::string_view(reinterpret_cast<const char*>(raw), static_cast<std::size_t>(sqlite3_value_bytes(cell)));
}

std::u16string CTesterDbDataSet::Shown(int field) const {
    sqlite3_value* cell = Cell(field);
    if (CellType(cell) == SQLITE_BLOB) return u"(Binärdaten)";
    std::string text(Text(cell));
    // A message cell ends at its first NUL and is cut to 40 bytes plus "...", so a 50-byte text
    // shows its first 40 bytes.
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.erase(nul);
    if (text.size() > 40) text = text.substr(0, 40) + "...";
    return u"'" + plat::ToUtf16(text) + u"'";
}

std::u16string CTesterDbDataSet::Where(int field) const {
    std::u16string where = plat::ToUtf16(mName.empty() ? std::string("Abfrage") : mName) + u", Datensatz " +
                           plat::ToUtf16(std::to_string(mRow));
    // The key part is left out when no key column is set, when the key column is out of range, or
    // when the failing column is the key itself, which would show it twice.
    if (mKeyField >= 0 && mKeyField < mColumns && mKeyField != field)
        where += u" (" + plat::ToUtf16(ColumnName(mKeyField)) + u" = " + Shown(mKeyField) + u")";
    return where + u", Feld " + plat::ToUtf16(ColumnName(field));
}

void CTesterDbDataSet::BadValue(int field, const char16_t* what) const {
    throw EDatabaseError(u"Ungültiger Wert in der Tabelle " + Where(field) + u": " + Shown(field) + u" " + what);
}

uint64_t CTesterDbDataSet::Digest(const std::vector<int>& fields) const {
    // FNV-1a over each value's storage class, length and bytes.
    uint64_t digest = 14695981039346656037ull;
    // 64-bit FNV-1a with its standard offset basis and prime; each byte is XORed in, then
    // multiplied.
    const auto add = [&digest](const void* data, std::size_t size) {
        for (const auto* b = static_cast<const unsigned char*>(data); size--; ++b) digest = (digest ^ *b) * 1099511628211ull;
    };
    for (int field : fields) {
        sqlite3_value* cell = Cell(field);
        const int type = CellType(cell);
        // The storage class is hashed first, so integer 1 and text "1" differ. A NULL adds only
        // its class.
        add(&type, sizeof type);
        if (type == SQLITE_INTEGER) {
            const sqlite3_int64 value = sqlite3_value_int64(cell);
            // Integers and doubles are hashed in the machine's own byte order.
            add(&value, sizeof value);
        } else if (type == SQLITE_FLOAT) {
            const double value = sqlite3_value_double(cell);
            add(&value, sizeof value);
        } else if (type != SQLITE_NULL) {
            const void* bytes = type == SQLITE_BLOB ? sqlite3_value_blob(cell) : sqlite3_value_text(cell);
            const int64_t size = sqlite3_value_bytes(cell);
            // The length goes before the bytes, so "ab","c" and "a","bc" over two columns give
            // different digests.
            add(&size, sizeof size);
            if (bytes) add(bytes, static_cast<std::size_t>(size));
        }
    }
    return digest;
}

bool CTesterDbDataSet::IsNull(int field) const { return CellType(Cell(field)) == SQLITE_NULL; }

int64_t CTesterDbDataSet::AsLargeInt(int field) const {
    sqlite3_value* cell = Cell(field);
    switch (CellType(cell)) {
        case SQLITE_NULL: return 0;
        case SQLITE_INTEGER: return sqlite3_value_int64(cell);
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(cell);
            // Whole numbers within 64 bits only (2^63 itself is out).
            if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
                return static_cast<int64_t>(d);
            // BadValue never returns, so no case falls into the next.
            BadValue(field, u"ist keine ganze Zahl im Bereich von 64 Bit");
        }
        case SQLITE_TEXT: {
            const std::string_view text = Text(cell);
            // Blank text reads as 0 like NULL; "12" gives 12, while "12.0" fails as not an
            // integer.
            if (TrimmedView(text).empty()) return 0;
            int64_t value = 0;
            if (ParseInteger(text, value)) return value;
            BadValue(field, u"ist keine ganze Zahl");
        }
        default: BadValue(field, u"ist keine ganze Zahl");
    }
}

int32_t CTesterDbDataSet::AsInteger(int field) const {
    const int64_t value = AsLargeInt(field);
    // Read as 64 bits first, then narrowed: 3000000000 fails here instead of wrapping around.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        BadValue(field, u"liegt außerhalb des Bereichs von 32 Bit");
    return static_cast<int32_t>(value);
}

double CTesterDbDataSet::AsFloat(int field) const {
    sqlite3_value* cell = Cell(field);
    switch (CellType(cell)) {
        case SQLITE_NULL: return 0;
        // Integers beyond 2^53 may round in the conversion to double.
        case SQLITE_INTEGER: return static_cast<double>(sqlite3_value_int64(cell));
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(cell);
            if (std::isfinite(d)) return d;
            BadValue(field, u"ist keine endliche Zahl");
        }
        case SQLITE_TEXT: {
            const std::string_view text = Text(cell);
            if (TrimmedView(text).empty()) return 0;
            double value = 0;
            // Text takes any finite decimal form from_chars reads, so "1e3" gives 1000.
            if (ParseNumber(text, value)) return value;
            BadValue(field, u"ist keine endliche Zahl");
        }
        default: BadValue(field, u"ist keine Zahl");
    }
}

double CTesterDbDataSet::AsDateTime(int field) const {
    sqlite3_value* cell = Cell(field);
    const int type = CellType(cell);
    if (type == SQLITE_NULL) return 0;
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        // A stored number goes through the julian-day rule, then the range check up to 2201.
        const double days = DayOfNumber(sqlite3_value_double(cell));
        if (IsDayOfNumber(days)) return days;
        BadValue(field, u"ist kein gültiges Datum");
    }
    if (type != SQLITE_TEXT) BadValue(field, u"ist kein gültiges Datum");
    const std::string_view bytes = Text(cell);
    if (TrimmedView(bytes).empty()) return 0;
    double days = 0;
    // Text is tried as ISO date text first; a text with an embedded NUL is never taken as date
    // text, and the ISO result may reach the year 9999.
    if (bytes.find('\0') == std::string_view::npos && UTL::TryIsoTextToDateTime(plat::ToUtf16(bytes), days) &&
        IsDay(days))
        return days;
    // Numeric text follows the number rule: "2460000.5" gives 44982, "45000" stays 45000.
    if (ParseNumber(bytes, days) && IsDayOfNumber(days = DayOfNumber(days))) return days;
    BadValue(field, u"ist kein gültiges Datum");
}

// Not const, because it records notes. NULL gives an empty text and no note; numbers come back in
// their text form.
std::u16string CTesterDbDataSet::AsString(int field) {
    sqlite3_value* cell = Cell(field);
    if (CellType(cell) == SQLITE_NULL) return {};
    std::string_view text = Text(cell);
    // A column read twice for one row is noted once.
    const auto note = [&](const char16_t* what) {
        // A column gets at most one note per row, so a text that is both cut and invalid UTF-8
        // gets only the NUL note.
        if (std::find(mCutFields.begin(), mCutFields.end(), field) != mCutFields.end()) return;
        mCutFields.push_back(field);
        mCutNotes.push_back(u"Hinweis: " + Where(field) + u": Der Text " + what + Shown(field));
    };
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        text = text.substr(0, nul);
        note(u"enthält ein Nullzeichen und wurde dort abgeschnitten: ");
    }
    // The check runs on the text already cut at the NUL, so bytes after the NUL do not count.
    if (!plat::IsUtf8(text)) note(u"ist kein gültiges UTF-8; ungültige Bytes wurden durch das Ersatzzeichen U+FFFD ersetzt: ");
    return plat::ToUtf16(text);
}

// Returns the collected notes and leaves the list empty.
std::vector<std::u16string> CTesterDbDataSet::TakeCutNotes() { return std::exchange(mCutNotes, {}); }

bool CTesterDbDataSet::AsBoolean(int field) const {
    sqlite3_value* cell = Cell(field);
    const int type = CellType(cell);
    if (type == SQLITE_NULL) return false;
    if (type == SQLITE_TEXT) {
        const std::string_view text = TrimmedView(Text(cell));
        // "true" and "false" are matched in any case; blank text reads false.
        if (EqualNoCase(text, "true")) return true;
        if (EqualNoCase(text, "false") || text.empty()) return false;
        double value = 0;
        // Numeric text is true when it is not zero: "0.0" is false, "2" is true, and "yes" fails.
        if (ParseNumber(text, value)) return value != 0.0;
        BadValue(field, u"ist kein Wahrheitswert");
    }
    // Every other type goes through AsFloat: integer 0 is false, and a blob fails.
    return AsFloat(field) != 0.0;
}

CTesterDbTable::CTesterDbTable(CTesterDbConnection& connection, std::string tableName)
    : CTesterDbDataSet(connection, "SELECT * FROM " + QuoteIdentifier(tableName)), mTableName(std::move(tableName)) {
    SetName(mTableName);
}

}  // namespace QX_Quavistar480_RCD_OXL
