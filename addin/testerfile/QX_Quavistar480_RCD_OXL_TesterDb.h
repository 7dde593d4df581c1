// A small data-access layer over SQLite for the tester's database file: one
// connection, forward-only data sets over fixed SELECT statements, fields
// looked up by name without regard to case and read as the caller's type.
//
// The file comes from outside, so the connection is opened read-only, with
// SQLite's defensive mode on and its trusted-schema setting off; no statement
// is ever built from the file's content or from user input (table names come
// from the add-in's own fixed list and are quoted).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/dataset.h"
#include "vcl/exception.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace QX_Quavistar480_RCD_OXL {

// A failure of the data-access layer: the component library's database
// failure, which the driver tells apart from other failures. SQLite's own
// message is kept as it stands, so "database disk image is malformed" reaches
// the import log unchanged.
using EDatabaseError = vcl::EDatabaseError;

class CTesterDbConnection {
public:
    CTesterDbConnection() = default;
    CTesterDbConnection(const CTesterDbConnection&) = delete;
    CTesterDbConnection& operator=(const CTesterDbConnection&) = delete;
    ~CTesterDbConnection();

    // Opens the file read-only; fails (EDatabaseError) when it is missing or
    // cannot be opened. An open connection is closed first.
    void Connect(const std::filesystem::path& file);
    // Opens an existing file for reading and writing (the export's writer),
    // with the same guards as a read-only connection; never creates a file.
    void ConnectForWriting(const std::filesystem::path& file);
    // Opens the import's own working copy of a tester file (CopyTesterFile),
    // with the same guards; the connection may write to the copy to settle
    // its journal.
    void ConnectWorkingCopy(const std::filesystem::path& file);
    // Folds committed rows that wait in a write-ahead log (or undoes an
    // interrupted write kept in a rollback journal) and leaves the file in
    // rollback-journal mode, so that the file stands alone and reading it
    // creates nothing beside it. Needs a connection that may write.
    void SettleJournal();
    // SQLite's quick integrity check of the whole file: a damaged file fails
    // with "database disk image is malformed" and the first fault found.
    void QuickCheck();
    void Disconnect() noexcept;
    bool Connected() const noexcept { return mDb != nullptr; }
    const std::filesystem::path& Database() const noexcept { return mFile; }

    // The names of every table of the file, SQLite's own included, in the
    // order of the file's schema.
    std::vector<std::string> GetTableNames();

    // The number of rows of a table (a name of the add-in's fixed list).
    int64_t RecordCount(std::string_view table);

    sqlite3* Handle() const noexcept { return mDb; }

    // Raises EDatabaseError with SQLite's message for the last failure.
    [[noreturn]] void Fail(const char* where) const;

private:
    void Open(const std::filesystem::path& file, int flags);
    // The first column of the first row of a statement ("" without a row).
    std::string QueryText(const char* sql);

    sqlite3* mDb = nullptr;
    std::filesystem::path mFile;
};

// A fixed SELECT walked forward, row by row. Open executes it and stands on
// the first row (Eof when there is none).
class CTesterDbDataSet {
public:
    CTesterDbDataSet(CTesterDbConnection& connection, std::string sql);
    CTesterDbDataSet(const CTesterDbDataSet&) = delete;
    CTesterDbDataSet& operator=(const CTesterDbDataSet&) = delete;
    virtual ~CTesterDbDataSet();

    void Open();
    void Close() noexcept;
    bool Active() const noexcept { return mStmt != nullptr; }
    // Back to the first row (executes the statement again).
    void First();
    void Next();
    bool Eof() const noexcept { return mEof; }

    // Column position by name without regard to case; -1 when missing.
    int FindField(std::string_view name) const;
    // Column position by name; a missing column fails with the data-access
    // layer's message "Das Feld '<name>' wurde nicht gefunden".
    int FieldByName(std::string_view name) const;

    // Values of the current row. NULL (and blank text) reads as 0, empty
    // text, 0 date, false. A value is never bent into its type: one that
    // cannot be what is asked for ("1abc" or 1.5 as an integer, text, NaN or
    // infinity as a number, a date that is neither a finite day count in the
    // range of dates nor a date text, a number out of the type's range) fails
    // with EDatabaseError naming the data set, the row and the column.
    bool IsNull(int field) const;
    int64_t AsLargeInt(int field) const;
    int32_t AsInteger(int field) const;
    double AsFloat(int field) const;
    // A number that `usable` (a call taking the double) takes as well; one it
    // refuses fails as above, the refusal saying `why`. Defined here, so that
    // a check that costs a comparison is made in place for every cell.
    template <class TUsable>
    double AsFloat(int field, const TUsable& usable, const char16_t* why) const {
        const double value = AsFloat(field);
        if (!usable(value)) BadValue(field, why);
        return value;
    }
    // A date-time: ISO-8601 text as the tester file keeps it (the same reader
    // as everywhere in the add-in) or a number, stored as one or as text: a
    // julian day (SQLite's own number for a date-time) from 2415018.5, that
    // is 1899-12-30, on; a smaller number is a day count since 1899-12-30.
    double AsDateTime(int field) const;
    // Text up to an embedded NUL character: the host keeps texts as
    // NUL-terminated strings, so the rest would be lost without a word. The
    // cut is noted (TakeCutNotes), and so is a text that is not UTF-8, whose
    // invalid bytes become U+FFFD.
    std::u16string AsString(int field);
    bool AsBoolean(int field) const;
    // The number of columns of the statement.
    int FieldCount() const noexcept { return mColumns; }
    // A 64-bit digest of the current row's values in these columns, each
    // with its storage class and all of its bytes: equal values give equal
    // digests, different ones almost never.
    uint64_t Digest(const std::vector<int>& fields) const;

    // The name used in messages (the table's name for a table) and the column
    // that identifies a row in them.
    void SetName(std::string name) { mName = std::move(name); }
    void SetRowKey(int field) { mKeyField = field; }
    // The notes of texts cut at a NUL character or not UTF-8 since the last
    // call, one per value, naming the data set, the row and the column.
    std::vector<std::u16string> TakeCutNotes();

    const std::string& Sql() const noexcept { return mSql; }

protected:
    CTesterDbConnection& mConnection;

private:
    void Step();
    const char* ColumnName(int field) const;
    // "<data set>, Datensatz <n> (<key column> = <key>), Feld <column>"
    std::u16string Where(int field) const;
    // The current row's value of a column, read once per call of an As...
    // function (nullptr past the last row), and its type (NULL for nullptr).
    sqlite3_value* Cell(int field) const;
    static int CellType(sqlite3_value* cell);
    // The value as text, all of its bytes (an embedded NUL included).
    static std::string_view Text(sqlite3_value* cell);
    // The value as it is stored, for a message.
    std::u16string Shown(int field) const;
    [[noreturn]] void BadValue(int field, const char16_t* what) const;

    std::string mSql;
    std::string mName;
    int mKeyField = -1;
    int64_t mRow = 0;  // position of the current row, from 1
    std::vector<std::u16string> mCutNotes;
    std::vector<int> mCutFields;  // columns of the current row noted as cut
    sqlite3_stmt* mStmt = nullptr;
    bool mEof = true;
    int mColumns = 0;
};

// A whole table of the add-in's fixed list: SELECT * FROM "<table>".
class CTesterDbTable : public CTesterDbDataSet {
public:
    CTesterDbTable(CTesterDbConnection& connection, std::string tableName);
    const std::string& TableName() const noexcept { return mTableName; }
    int64_t RecordCount() { return mConnection.RecordCount(mTableName); }

private:
    std::string mTableName;
};

// Copies the tester file `file` to `copy` together with the companions that
// SQLite may keep beside it: the write-ahead log, whose committed rows are not
// yet in the file, and the journal of an interrupted write. An older copy and
// its companions are removed first. The user's file and its folder are only
// read: nothing is created, locked or changed there; a file that is not a
// regular file (a pipe, a device) is refused without waiting on it, and so
// is the copy itself or one of its companions (by any path or symbolic
// link), which would be removed before it is read. Fails with a plain failure that names
// the file and the reason.
void CopyTesterFile(const std::filesystem::path& file, const std::filesystem::path& copy);

// The SQL identifier for a name: in double quotes, inner quotes doubled.
std::string QuoteIdentifier(std::string_view name);

}  // namespace QX_Quavistar480_RCD_OXL
