/*
 * Reads the tester's SQLite file through a working copy. CopyTesterFile copies the database, plus
 * any -wal or -journal companion, to a fresh copy name after removing leftovers of an earlier
 * copy. CTesterDbConnection opens a file with restrictive SQLite settings and can settle a
 * write-ahead log into delete mode and run a quick integrity check. CTesterDbDataSet, and
 * CTesterDbTable for whole tables, step through query rows with typed accessors that read NULL or
 * a position past the end as empty values. Copy failures raise vcl::Exception, database failures
 * EDatabaseError with SQLite's message; a data set holds a reference to its connection.
 */
#include "import/QX_Quavistar480_RCD_OXL_TesterDb.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <charconv>
#include <limits>

#include "BTL_DateTimeUtilities.h"
#include "text/utf.h"

namespace QX_Quavistar480_RCD_OXL {

namespace {

// Compares byte by byte with std::tolower, so it folds only single-byte letters. It is used for
// column names, journal modes and boolean texts.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

namespace {

// A file descriptor closed when it goes out of scope.
struct CFd {
    // -1 means no descriptor. Code that closes the descriptor itself sets fd to -1 so the
    // destructor does not close it a second time.
    int fd = -1;
    ~CFd() {
        if (fd >= 0) ::close(fd);
    }
};

// The message names the working copy that failed, followed by the source or target path and the
// system error text.
[[noreturn]] void FailCopy(const std::filesystem::path& copy, const std::string& reason) {
    throw vcl::Exception(u"Die Arbeitskopie \"" + plat::ToUtf16(copy.string()) + u"\" konnte nicht angelegt werden: " +
                         plat::ToUtf16(reason));
}

// Copies one file; false when `from` is not there (and `required` is false).
bool CopyOneFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 const std::filesystem::path& copyName, bool required) {
    // Without waiting: a pipe in place of the file has no writer.
    CFd in{::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    // Only a missing optional companion is tolerated; every other open failure aborts the copy.
    if (in.fd < 0) {
        if (errno == ENOENT && !required) return false;
        FailCopy(copyName, from.string() + ": " + std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) FailCopy(copyName, from.string() + ": " + std::strerror(errno));
    // Directories, devices and pipes are refused, so only regular files are copied.
    if (!S_ISREG(st.st_mode)) FailCopy(copyName, from.string() + " ist keine gewöhnliche Datei");
    // O_EXCL makes the open fail if the target already exists, which is why CopyTesterFile removes
    // old copies first. O_NOFOLLOW refuses a symbolic link at the target, and mode 0600 leaves the
    // copy to its owner.
    CFd out{::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600)};
    if (out.fd < 0) FailCopy(copyName, to.string() + ": " + std::strerror(errno));
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) FailCopy(copyName, from.string() + ": " + std::strerror(errno));
        if (n == 0) break;
        // write may take fewer bytes than asked for, so this loops until all n bytes of the chunk
        // are written.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.fd, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) FailCopy(copyName, to.string() + ": " + std::strerror(errno));
            done += w;
        }
    }
    // Close errors are checked because a delayed write error can first show up here. fd is cleared
    // before throwing so the destructor does not close it again.
    if (::close(out.fd) != 0) {
        out.fd = -1;
        FailCopy(copyName, to.string() + ": " + std::strerror(errno));
    }
    out.fd = -1;
    return true;
}

}  // namespace

// Leftovers are removed first, then the main file is copied as required and its companions as
// optional. The -shm file is removed but never copied. If any step throws, the partial copies are
// removed and the error is passed on.
void CopyTesterFile(const std::filesystem::path& file, const std::filesystem::path& copy) {
    const auto beside = [](const std::filesystem::path& p, const char* suffix) {
        return std::filesystem::path(p.string() + suffix);
    };
    // A copy of an earlier run must not stand for this file, nor its log for this one's.
    for (const auto& stale : {copy, beside(copy, "-wal"), beside(copy, "-shm"), beside(copy, "-journal")}) {
        std::error_code ec;
        // Removing a file that is not there sets no error, so only real failures throw.
        std::filesystem::remove(stale, ec);
        if (ec)
            throw vcl::Exception(u"Die alte Arbeitskopie \"" + plat::ToUtf16(stale.string()) +
                                 u"\" konnte nicht entfernt werden: " + plat::ToUtf16(ec.message()));
    }
    try {
        // The copy's name is passed for the messages, so every failure names the working copy.
        CopyOneFile(file, copy, copy, true);
        for (const char* companion : {"-wal", "-journal"})
            CopyOneFile(beside(file, companion), beside(copy, companion), copy, false);
    } catch (...) {
        for (const auto& partial : {copy, beside(copy, "-wal"), beside(copy, "-journal")}) {
            std::error_code ec;
            std::filesystem::remove(partial, ec);
        }
        throw;
    }
}

// Wraps the name in double quotes and doubles any quote inside it, for example a"b becomes "a""b".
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

// where is not used. The message comes from the handle, or is "out of memory" when there is none.
void CTesterDbConnection::Fail(const char* where) const {
    std::string message = mDb ? sqlite3_errmsg(mDb) : "out of memory";
    (void)where;
    throw EDatabaseError(std::string_view(message));
}

// Read-only; the other two connect read-write, and ConnectWorkingCopy opens exactly like
// ConnectForWriting.
void CTesterDbConnection::Connect(const std::filesystem::path& file) {
    Open(file, SQLITE_OPEN_READONLY);
}

void CTesterDbConnection::ConnectForWriting(const std::filesystem::path& file) {
    Open(file, SQLITE_OPEN_READWRITE);
}

void CTesterDbConnection::ConnectWorkingCopy(const std::filesystem::path& file) {
    Open(file, SQLITE_OPEN_READWRITE);
}

// Returns the first column of the first row as text, or empty for no rows or NULL. The remaining
// rows are stepped through so the statement ends with SQLITE_DONE, and any other end fails.
std::string CTesterDbConnection::QueryText(const char* sql) {
    if (!mDb) throw EDatabaseError(u"Keine Verbindung zur Datenbank.");
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(mDb, sql, -1, &stmt, nullptr) != SQLITE_OK) Fail("QueryText");
    std::string text;
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const unsigned char* raw = sqlite3_column_text(stmt, 0);
        if (raw) text = reinterpret_cast<const char*>(raw);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) Fail("QueryText");
    return text;
}

void CTesterDbConnection::SettleJournal() {
    // The first read recovers the write-ahead log or rolls an interrupted
    // write back; only then does the journal mode tell what the file is.
    QueryText("SELECT count(*) FROM sqlite_schema");
    // Files not in WAL mode are left as they are.
    if (!EqualNoCase(QueryText("PRAGMA journal_mode"), "wal")) return;
    const std::string mode = QueryText("PRAGMA journal_mode = DELETE");
    if (!EqualNoCase(mode, "delete"))
        throw EDatabaseError(u"Das Protokoll der Datenbank (" + plat::ToUtf16(mode) +
                             u") konnte nicht in die Arbeitskopie übernommen werden.");
}

void CTesterDbConnection::QuickCheck() {
    // The argument 1 limits the check to one finding; a sound file answers exactly "ok".
    std::string verdict = QueryText("PRAGMA quick_check(1)");
    if (verdict == "ok") return;
    // The check heads its findings with the name of the database.
    constexpr std::string_view kHeading = "*** in database main ***\n";
    if (verdict.compare(0, kHeading.size(), kHeading) == 0) verdict.erase(0, kHeading.size());
    throw EDatabaseError(u"database disk image is malformed (Integritätsprüfung: " + plat::ToUtf16(verdict) + u")");
}

// Any earlier connection is dropped first, so a failed open leaves none behind. Because the flags
// never include SQLITE_OPEN_CREATE, a missing file is reported up front with its own message.
// NOMUTEX means a connection must be used by one thread at a time.
void CTesterDbConnection::Open(const std::filesystem::path& file, int flags) {
    Disconnect();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw EDatabaseError(u"Die Datenbank-Datei '" + plat::ToUtf16(file.string()) + u"' wurde nicht gefunden.");
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite may hand out a handle even when the open fails; it is closed here, and closing a
        // null handle does nothing.
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw EDatabaseError(std::string_view(message));
    }
    // A foreign file must not be able to run anything of its own: defensive
    // mode forbids changes to the schema and shadow tables, an untrusted schema
    // keeps functions with side effects out of views and triggers, and no
    // extension may be loaded.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // Triggers and views are switched off too, so a query that uses a view of the file fails
    // instead of running it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    // Handle and file name are stored only after a successful open.
    mDb = db;
    mFile = file;
}

void CTesterDbConnection::Disconnect() noexcept {
    // close_v2 keeps the handle alive until statements still open in data sets are finalized, so
    // disconnecting before them does not fail.
    if (mDb) sqlite3_close_v2(mDb);
    mDb = nullptr;
}

std::vector<std::string> CTesterDbConnection::GetTableNames() {
    if (!mDb) throw EDatabaseError(u"Keine Verbindung zur Datenbank.");
    std::vector<std::string> names;
    sqlite3_stmt* stmt = nullptr;
    // type = 'table' leaves out views and indexes but includes SQLite's own tables such as
    // sqlite_sequence.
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
    // The name is quoted, so any table name is accepted, and an unknown one fails at prepare.
    const std::string sql = "SELECT count(*) FROM " + QuoteIdentifier(table);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(mDb, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) Fail("RecordCount");
    int64_t count = 0;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) count = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    // count(*) always yields one row, so anything else is an error.
    if (rc != SQLITE_ROW) Fail("RecordCount");
    return count;
}

// ---- data sets --------------------------------------------------------------

CTesterDbDataSet::CTesterDbDataSet(CTesterDbConnection& connection, std::string sql)
    : mConnection(connection), mSql(std::move(sql)) {}

CTesterDbDataSet::~CTesterDbDataSet() { Close(); }

// Prepares the query and steps to the first row. Afterwards the set stands on that row, or at the
// end for an empty result.
void CTesterDbDataSet::Open() {
    Close();
    if (!mConnection.Connected()) throw EDatabaseError(u"Keine Verbindung zur Datenbank.");
    if (sqlite3_prepare_v2(mConnection.Handle(), mSql.c_str(), -1, &mStmt, nullptr) != SQLITE_OK) {
        mStmt = nullptr;
        mConnection.Fail("Open");
    }
    mColumns = sqlite3_column_count(mStmt);
    Step();
}

void CTesterDbDataSet::Close() noexcept {
    if (mStmt) sqlite3_finalize(mStmt);
    mStmt = nullptr;
    mEof = true;
}

// A closed set is opened; an open one is reset, which runs the query again from its first row.
void CTesterDbDataSet::First() {
    if (!mStmt) {
        Open();
        return;
    }
    sqlite3_reset(mStmt);
    Step();
}

// Does nothing on a closed set or at the end, so looping on Next until Eof is safe.
void CTesterDbDataSet::Next() {
    if (!mStmt || mEof) return;
    Step();
}

// mEof is set before Fail throws, so after a step error the accessors read empty values.
void CTesterDbDataSet::Step() {
    const int rc = sqlite3_step(mStmt);
    if (rc == SQLITE_ROW) {
        mEof = false;
    } else if (rc == SQLITE_DONE) {
        mEof = true;
    } else {
        mEof = true;
        mConnection.Fail("Step");
    }
}

const char* CTesterDbDataSet::ColumnName(int field) const {
    const char* name = sqlite3_column_name(mStmt, field);
    return name ? name : "";
}

// Finds the first column whose name matches, ignoring case; -1 when none matches or the set is
// closed.
int CTesterDbDataSet::FindField(std::string_view name) const {
    if (!mStmt) return -1;
    for (int i = 0; i < mColumns; ++i)
        if (EqualNoCase(ColumnName(i), name)) return i;
    return -1;
}

int CTesterDbDataSet::FieldByName(std::string_view name) const {
    const int field = FindField(name);
    if (field < 0) throw EDatabaseError(u"Das Feld '" + plat::ToUtf16(name) + u"' wurde nicht gefunden");
    return field;
}

// Past the end every field counts as NULL, so each accessor returns 0, false or empty text there.
bool CTesterDbDataSet::IsNull(int field) const {
    return mEof || sqlite3_column_type(mStmt, field) == SQLITE_NULL;
}

int64_t CTesterDbDataSet::AsLargeInt(int field) const {
    if (IsNull(field)) return 0;
    return sqlite3_column_int64(mStmt, field);
}

// Values outside int32 throw instead of being cut, for example 3000000000.
int32_t CTesterDbDataSet::AsInteger(int field) const {
    const int64_t value = AsLargeInt(field);
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw EDatabaseError(u"Der Wert " + plat::ToUtf16(std::to_string(value)) + u" im Feld '" +
                             plat::ToUtf16(ColumnName(field)) + u"' ist keine gültige Ganzzahl");
    return static_cast<int32_t>(value);
}

double CTesterDbDataSet::AsFloat(int field) const {
    if (IsNull(field)) return 0;
    return sqlite3_column_double(mStmt, field);
}

// Stored numbers are taken as the date value as they stand. Blank text gives 0; any other text
// must be an ISO date, or it throws with the field's name.
double CTesterDbDataSet::AsDateTime(int field) const {
    if (IsNull(field)) return 0;
    const int type = sqlite3_column_type(mStmt, field);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) return sqlite3_column_double(mStmt, field);
    const unsigned char* raw = sqlite3_column_text(mStmt, field);
    const std::u16string text = plat::ToUtf16(raw ? reinterpret_cast<const char*>(raw) : "");
    if (text.find_first_not_of(u' ') == std::u16string::npos) return 0;
    double days = 0;
    if (UTL::TryIsoTextToDateTime(text, days)) return days;
    throw EDatabaseError(u"'" + text + u"' ist kein gültiges Datum (Feld '" +
                         plat::ToUtf16(ColumnName(field)) + u"')");
}

std::u16string CTesterDbDataSet::AsString(int field) const {
    if (IsNull(field)) return {};
    // The text is fetched before its length, because the length is valid for the text form only
    // once that form exists. The explicit length also keeps any embedded zero bytes.
    const unsigned char* raw = sqlite3_column_text(mStmt, field);
    const int bytes = sqlite3_column_bytes(mStmt, field);
    if (!raw) return {};
    return plat::ToUtf16(std::string_view(reinterpret_cast<const char*>(raw), static_cast<std::size_t>(bytes)));
}

// The texts "true" and "false" count in any case, and empty text counts as false. Other text and
// numbers go through SQLite's numeric conversion, so "1" is true and "yes" is false.
bool CTesterDbDataSet::AsBoolean(int field) const {
    if (IsNull(field)) return false;
    const int type = sqlite3_column_type(mStmt, field);
    if (type == SQLITE_TEXT) {
        const unsigned char* raw = sqlite3_column_text(mStmt, field);
        std::string_view text = raw ? reinterpret_cast<const char*>(raw) : "";
        if (EqualNoCase(text, "true")) return true;
        if (EqualNoCase(text, "false") || text.empty()) return false;
    }
    return sqlite3_column_double(mStmt, field) != 0.0;
}

// A whole table is read through SELECT * with the table name quoted.
CTesterDbTable::CTesterDbTable(CTesterDbConnection& connection, std::string tableName)
    : CTesterDbDataSet(connection, "SELECT * FROM " + QuoteIdentifier(tableName)), mTableName(std::move(tableName)) {}

}  // namespace QX_Quavistar480_RCD_OXL
