#include "export/QX_Quavistar480_RCD_OXL_TesterDbWriter.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "BTL_DateTimeUtilities.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbTables.h"
#include "text/utf.h"
#include "vcl/exception.h"

namespace QX_Quavistar480_RCD_OXL {

namespace {

constexpr const char* kKunden = "Kunden";
constexpr const char* kManufacturers = "Manufacturers";
constexpr const char* kDepartments = "Departments";
constexpr const char* kPruefung = "Pruefung";
constexpr const char* kGeraete = "Geraete";

// A value bound to a statement. A text is a view of the caller's string,
// which outlives the binding: the statement converts it into a buffer of its
// own when it is bound.
struct CDate {
    double value;
};
using CValue = std::variant<std::nullptr_t, int64_t, double, std::u16string_view, CDate>;
using CCellList = std::vector<std::pair<const char*, CValue>>;

std::string InsertSql(const char* table, const CCellList& cells) {
    std::string sql = "INSERT INTO " + QuoteIdentifier(table) + " (";
    std::string marks;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        sql += (i ? ", " : "") + QuoteIdentifier(cells[i].first);
        marks += i ? ", ?" : "?";
    }
    return sql + ") VALUES (" + marks + ")";
}

// The row is named by its rowid (under a name that no column of the table
// shadows), bound after the cells.
std::string UpdateSql(const char* table, const CCellList& cells, const std::string& rowid) {
    std::string sql = "UPDATE " + QuoteIdentifier(table) + " SET ";
    for (std::size_t i = 0; i < cells.size(); ++i) sql += (i ? ", " : "") + QuoteIdentifier(cells[i].first) + " = ?";
    return sql + " WHERE " + rowid + " = ?";
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A whole number of a floating-point value, cut toward zero; none when it is
// no number or beyond 64 bits.
CValue Truncated(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return nullptr;
    return static_cast<int64_t>(std::trunc(value));
}

}  // namespace

// The cells of one row: column names and values.
struct CTesterDbWriter::CCells : CCellList {
    using CCellList::CCellList;
};

// ---- statements -------------------------------------------------------------

class CTesterDbWriter::CStatement {
public:
    CStatement(CTesterDbConnection& connection, const std::string& sql) : mConnection(connection) {
        if (sqlite3_prepare_v2(connection.Handle(), sql.c_str(), -1, &mStmt, nullptr) != SQLITE_OK) {
            mStmt = nullptr;
            connection.Fail("prepare");
        }
        mParams.resize(static_cast<std::size_t>(std::max(0, sqlite3_bind_parameter_count(mStmt))));
    }
    ~CStatement() { sqlite3_finalize(mStmt); }

    CStatement& Reset() {
        sqlite3_reset(mStmt);
        sqlite3_clear_bindings(mStmt);
        mNext = 1;
        return *this;
    }
    CStatement& Bind(const CValue& value) {
        const int i = mNext++;
        int rc = SQLITE_OK;
        if (const auto* n = std::get_if<int64_t>(&value)) {
            rc = sqlite3_bind_int64(mStmt, i, *n);
        } else if (const auto* d = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(mStmt, i, *d);
        } else if (const auto* t = std::get_if<std::u16string_view>(&value)) {
            rc = BindText(i, *t);
        } else if (const auto* date = std::get_if<CDate>(&value)) {
            rc = BindDate(i, date->value);
        } else {
            rc = sqlite3_bind_null(mStmt, i);
        }
        if (rc != SQLITE_OK) mConnection.Fail("bind");
        return *this;
    }
    // Runs the statement; true when it stands on a row.
    bool Step() {
        const int rc = sqlite3_step(mStmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        mConnection.Fail("step");
    }
    void Run() {
        while (Step()) {
        }
    }
    bool IsNull(int column) const { return sqlite3_column_type(mStmt, column) == SQLITE_NULL; }
    int64_t Int64(int column) const { return sqlite3_column_int64(mStmt, column); }
    // The text of a column byte for byte (as "= ?" with a text compares it).
    std::string Text(int column) const {
        const unsigned char* text = sqlite3_column_text(mStmt, column);
        return text ? std::string(reinterpret_cast<const char*>(text),
                                  static_cast<std::size_t>(sqlite3_column_bytes(mStmt, column)))
                    : std::string();
    }

private:
    // A text goes into the parameter's own buffer, which keeps it until the
    // parameter is bound again or the statement ends, so SQLite reads it
    // where it is (no copy of its own) and a buffer grows only for a longer
    // text than it held before.
    struct CParam {
        std::string text;
        std::optional<uint64_t> date;  // the bits of the date-time whose text it holds
    };
    CParam* Param(int i) {
        return i < 1 || static_cast<std::size_t>(i) > mParams.size() ? nullptr
                                                                     : &mParams[static_cast<std::size_t>(i - 1)];
    }
    int BindBuffer(int i, const CParam& p) {
        return sqlite3_bind_text(mStmt, i, p.text.data(), static_cast<int>(p.text.size()), SQLITE_STATIC);
    }
    int BindText(int i, std::u16string_view text) {
        CParam* p = Param(i);
        if (!p) return SQLITE_RANGE;
        plat::ToUtf8(text, p->text);
        p->date.reset();
        return BindBuffer(i, *p);
    }
    // The tester file keeps date-times as ISO text; the same date-time as
    // the parameter's last one (the rows of one export mostly share their
    // dates) keeps the text it has.
    int BindDate(int i, double dateTime) {
        CParam* p = Param(i);
        if (!p) return SQLITE_RANGE;
        const uint64_t bits = std::bit_cast<uint64_t>(dateTime);
        if (p->date != bits) {
            const std::u16string text = UTL::DateTimeToIsoText(dateTime);
            if (text.empty()) return sqlite3_bind_null(mStmt, i);
            plat::ToUtf8(text, p->text);
            p->date = bits;
        }
        return BindBuffer(i, *p);
    }

    CTesterDbConnection& mConnection;
    sqlite3_stmt* mStmt = nullptr;
    int mNext = 1;
    std::vector<CParam> mParams;
};

// ---- connection and transaction --------------------------------------------

CTesterDbWriter::CTesterDbWriter(CExportWriteOptions options, CExportProgress& progress)
    : mOptions(std::move(options)), mProgress(progress) {}

CTesterDbWriter::~CTesterDbWriter() {
    rollback();
    disconnect();
}

bool CTesterDbWriter::hasAllTables(const std::vector<std::string>& tableNames) {
    for (const char* required : gTesterDbRequiredTables)
        if (std::find(tableNames.begin(), tableNames.end(), required) == tableNames.end()) return false;
    return true;
}

void CTesterDbWriter::connectDatabase(const std::filesystem::path& file) {
    disconnect();
    mConnection.ConnectForWriting(file);
    sqlite3_busy_timeout(mConnection.Handle(), std::max(0, mOptions.busyTimeoutMs));
    if (!hasAllTables(mConnection.GetTableNames())) {
        disconnect();
        throw vcl::Exception(std::string_view(kIncompatible));
    }
    try {
        requireColumns();
    } catch (...) {
        disconnect();
        throw;
    }
}

void CTesterDbWriter::requireNoRows(const std::u16string& what) {
    for (const std::string& table : mConnection.GetTableNames()) {
        if (table.rfind("sqlite_", 0) == 0) continue;
        if (mConnection.RecordCount(table) > 0)
            throw EDatabaseError(what + u" enthält schon Daten (Tabelle " + plat::ToUtf16(table) +
                                 u") und wird für eine neue Datei nicht verwendet.");
    }
}

void CTesterDbWriter::disconnect() noexcept {
    forgetStatements();
    mColumns.clear();
    mConnection.Disconnect();
    mInTransaction = false;
}

bool CTesterDbWriter::hasColumn(const char* table, const char* column) const {
    const auto it = mColumns.find(table);
    return it != mColumns.end() && std::find(it->second.begin(), it->second.end(), column) != it->second.end();
}

// The columns of the five written tables as the file has them; a column that
// a writer sets and the file lacks ends the run before anything is written.
void CTesterDbWriter::requireColumns() {
    CStatement columns(mConnection, "SELECT name FROM pragma_table_info(?1)");
    for (const char* table : {kKunden, kManufacturers, kDepartments, kPruefung, kGeraete}) {
        std::vector<std::string>& names = mColumns[table];
        columns.Reset().Bind(plat::ToUtf16(table));
        while (columns.Step()) names.push_back(columns.Text(0));
    }
    auto require = [this](const char* table, std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (!hasColumn(table, name))
                throw EDatabaseError(u"Das Feld '" + plat::ToUtf16(name) + u"' wurde nicht gefunden");
    };
    const auto& K = gColumns_Kunden;
    require(kKunden, {K[0], K[2], K[3], K[4], K[5], K[6], K[7], K[8], K[9], K[10], K[11], K[12], K[13]});
    require(kManufacturers, {gColumns_Manufacturers[0], gColumns_Manufacturers[1]});
    const auto& D = gColumns_Departments;
    require(kDepartments, {D[0], D[1], D[2], D[3]});
    const auto& P = gColumns_Pruefung;
    require(kPruefung, {P[0], P[1], P[2], P[3], P[4], P[5], P[8]});
    const auto& G = gColumns_Geraete;
    require(kGeraete, {G[0], G[1], G[2], G[3], G[4], G[5], G[6], G[7], G[8], G[9], G[10], G[11], G[12], G[13],
                       G[14], G[22], G[23], G[26], G[27], G[28], G[29], G[30], G[31]});
    // A row is addressed by its rowid. A column named "rowid" (or "_rowid_",
    // "oid") hides the rowid under that name, and an update addressed through
    // it would change some other row or none; the first of the three names
    // that no column takes is used.
    for (const auto& [table, names] : mColumns) {
        std::string& rowid = mRowid[table];
        for (const char* alias : {"rowid", "_rowid_", "oid"}) {
            if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, alias); })) {
                rowid = alias;
                break;
            }
        }
        if (rowid.empty())
            throw EDatabaseError(u"Die Tabelle " + plat::ToUtf16(table) +
                                 u" hat Spalten namens rowid, _rowid_ und oid: ihre Zeilen können nicht sicher "
                                 u"angesprochen werden.");
    }
    mHasCustomerNumber = hasColumn(kKunden, K[1]);
    mHasDeviceType = hasColumn(kGeraete, G[45]);
}

CTesterDbWriter::CStatement& CTesterDbWriter::statement(const std::string& sql) {
    std::unique_ptr<CStatement>& s = mStatements[sql];
    if (!s) s = std::make_unique<CStatement>(mConnection, sql);
    return s->Reset();
}

CTesterDbWriter::CStatement& CTesterDbWriter::rowStatement(bool update, const char* table, const CCells& cells) {
    mShape.assign(1, table);
    for (const auto& cell : cells) mShape.push_back(cell.first);
    std::map<std::vector<const char*>, CStatement*>& shapes = update ? mUpdates : mInserts;
    const auto known = shapes.find(mShape);
    if (known != shapes.end()) return known->second->Reset();
    CStatement& s = statement(update ? UpdateSql(table, cells, mRowid.at(table)) : InsertSql(table, cells));
    shapes.emplace(mShape, &s);
    return s;
}

void CTesterDbWriter::forgetStatements() noexcept {
    mInserts.clear();
    mUpdates.clear();
    mStatements.clear();
}

void CTesterDbWriter::exec(const char* sql) {
    CStatement s(mConnection, sql);
    s.Run();
}

void CTesterDbWriter::beginTransaction() {
    if (!mConnection.Connected()) throw EDatabaseError(u"Keine Verbindung zur Datenbank.");
    // The write lock is taken at once, so no other writer gets in between.
    exec("BEGIN IMMEDIATE");
    mInTransaction = true;
}

void CTesterDbWriter::commit() {
    for (auto& [sql, s] : mStatements) s->Reset();  // no read left open over the commit
    exec("COMMIT");
    mInTransaction = false;
}

void CTesterDbWriter::rollback() noexcept {
    if (!mConnection.Connected()) return;
    forgetStatements();  // no statement of the run may keep the transaction busy
    if (!sqlite3_get_autocommit(mConnection.Handle()))
        sqlite3_exec(mConnection.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    mInTransaction = false;
}

// ---- ids and names of the file ----------------------------------------------

// The ids of one table: those the file holds and those given in this run. A
// new row keeps the host's id when no row has it yet; otherwise it gets the
// next id above the largest, so that no row of the file is ever overwritten
// by a key conflict.
class CTesterDbWriter::CIds {
public:
    explicit CIds(const char* table) : mTable(table) {}
    void Use(int64_t id) {
        mUsed.insert(id);
        mLargest = std::max(mLargest, id);
    }
    int64_t Take(int64_t wanted) {
        int64_t id = wanted;
        if (id <= 0 || mUsed.count(id)) {
            if (mLargest == INT64_MAX)
                throw EDatabaseError(u"Die Tabelle " + plat::ToUtf16(mTable) + u" hat keine freie Nummer mehr.");
            id = std::max<int64_t>(mLargest, 0) + 1;
        }
        Use(id);
        return id;
    }

private:
    const char* mTable;
    std::unordered_set<int64_t> mUsed;
    int64_t mLargest = 0;
};

// A table that a writer searches by name, read once: the first row (in table
// order) of every name, as "name = ?" with a text finds it, and the ids in use.
struct CTesterDbWriter::CNamedRows {
    struct CRow {
        int64_t rowid;
        int64_t id;
    };
    std::unordered_map<std::string, CRow> byName;
    CIds ids;
    explicit CNamedRows(const char* table) : ids(table) {}
};

CTesterDbWriter::CNamedRows CTesterDbWriter::readNamedRows(const char* table, const char* idColumn,
                                                           const char* nameColumn) {
    CNamedRows rows(table);
    const std::string& rowid = mRowid.at(table);
    CStatement& scan = statement("SELECT " + rowid + ", " + QuoteIdentifier(idColumn) + ", typeof(" +
                                 QuoteIdentifier(idColumn) + "), " + QuoteIdentifier(nameColumn) + ", typeof(" +
                                 QuoteIdentifier(nameColumn) + ") FROM " + QuoteIdentifier(table) + " ORDER BY " +
                                 rowid);
    while (scan.Step()) {
        const bool hasId = scan.Text(2) != "null";
        if (hasId) rows.ids.Use(scan.Int64(1));
        if (scan.Text(4) == "text") rows.byName.emplace(scan.Text(3), CNamedRows::CRow{scan.Int64(0), scan.Int64(1)});
    }
    scan.Reset();
    return rows;
}

void CTesterDbWriter::insert(const char* table, const CCells& cells) {
    CStatement& s = rowStatement(false, table, cells);
    for (const auto& cell : cells) s.Bind(cell.second);
    s.Run();
    requireOneRow(table, u"angefügt");
}

void CTesterDbWriter::update(const char* table, const CCells& cells, int64_t rowid) {
    CStatement& s = rowStatement(true, table, cells);
    for (const auto& cell : cells) s.Bind(cell.second);
    s.Bind(rowid).Run();
    requireOneRow(table, u"geändert");
}

// Every statement of a writer changes exactly the one row it names; anything
// else (a row gone, a file that shadows the address) ends the run, which then
// rolls back, instead of a success with rows that were never written.
void CTesterDbWriter::requireOneRow(const char* table, const char16_t* what) {
    const int changed = sqlite3_changes(mConnection.Handle());
    if (changed != 1)
        throw EDatabaseError(u"In der Tabelle " + plat::ToUtf16(table) + u" wurde" +
                             (changed == 0 ? std::u16string(u" keine Zeile ")
                                           : u"n " + plat::ToUtf16(std::to_string(changed)) + u" Zeilen statt einer ") +
                             what + u".");
}

// An id of this run as the file knows it; an id that no row of this run
// stands for becomes 0, the export's "none", never a number that may name
// some other row of the file.
int64_t CTesterDbWriter::FileId(const std::map<int64_t, int64_t>& ids, int64_t hostId) {
    const auto it = ids.find(hostId);
    return it == ids.end() ? 0 : it->second;
}

// ---- customers, manufacturers, departments ---------------------------------

void CTesterDbWriter::exportCustomers(CCustomerList& customers, CDeviceList& devices) {
    const auto& K = gColumns_Kunden;
    CNamedRows rows = readNamedRows(kKunden, K[0], K[2]);
    CCells cells;
    for (const CCustomer& c : customers) {
        mProgress.Step();
        const std::string name = plat::ToUtf8(c.Kunden_Name);
        const auto known = rows.byName.find(name);
        const bool found = known != rows.byName.end();

        cells.clear();
        int64_t fileIndex = 0;
        if (found) {
            fileIndex = known->second.id;
        } else {
            fileIndex = rows.ids.Take(c.Kunden_Index);
            cells.emplace_back(K[0], fileIndex);
            cells.emplace_back(K[2], c.Kunden_Name);
        }
        if (mHasCustomerNumber) cells.emplace_back(K[1], c.Kunden_Nummer);
#define QX_CELL(name, index) cells.emplace_back(K[index], c.name);
        QX_KUNDEN_TEXT_COLUMNS(QX_CELL)
#undef QX_CELL
        if (found) {
            update(kKunden, cells, known->second.rowid);
        } else {
            insert(kKunden, cells);
            rows.byName.emplace(name, CNamedRows::CRow{sqlite3_last_insert_rowid(mConnection.Handle()), fileIndex});
        }
        // The index of the row as posted: the host id (or a free one) for a
        // new row, the file's own index for a found one.
        mCustomerIds[c.Kunden_Index] = fileIndex;
    }
    for (CDevice& d : devices) d.Geraete_Kunden_Index = FileId(mCustomerIds, d.mHostCustomerId);
    customers.clear();
}

void CTesterDbWriter::exportManufacturers(CManufacturerMap& manufacturers) {
    const auto& M = gColumns_Manufacturers;
    CNamedRows rows = readNamedRows(kManufacturers, M[0], M[1]);
    for (const auto& [hostId, name] : manufacturers) {
        mProgress.Step();
        const std::string key = plat::ToUtf8(name);
        const auto known = rows.byName.find(key);
        if (known != rows.byName.end()) {
            // Known by name: left as it is, and the devices refer to its id.
            mManufacturerIds[hostId] = known->second.id;
            continue;
        }
        const int64_t id = rows.ids.Take(hostId);
        insert(kManufacturers, {{M[0], id}, {M[1], name}});
        rows.byName.emplace(key, CNamedRows::CRow{sqlite3_last_insert_rowid(mConnection.Handle()), id});
        mManufacturerIds[hostId] = id;
    }
    manufacturers.clear();
}

void CTesterDbWriter::exportDepartments(CDepartmentList& departments) {
    const auto& D = gColumns_Departments;
    CNamedRows rows = readNamedRows(kDepartments, D[0], D[3]);
    for (const CDepartment& d : departments) {
        mProgress.Step();
        const int64_t customerId = FileId(mCustomerIds, d.customerId);
        const std::string key = plat::ToUtf8(d.name);
        const auto known = rows.byName.find(key);
        if (known != rows.byName.end()) {
            update(kDepartments, {{D[2], customerId}, {D[3], d.name}}, known->second.rowid);
            mDepartmentIds[d.id] = known->second.id;
            continue;
        }
        const int64_t id = rows.ids.Take(d.id);
        insert(kDepartments, {{D[0], id}, {D[1], d.parentId}, {D[2], customerId}, {D[3], d.name}});
        rows.byName.emplace(key, CNamedRows::CRow{sqlite3_last_insert_rowid(mConnection.Handle()), id});
        mDepartmentIds[d.id] = id;
    }
    departments.clear();
}

// ---- devices and their procedures ------------------------------------------

// "Pruefung" as the procedure step searches it, read once: the first row (in
// table order) of every code, as "Pruefung_Ablauf = <code>" finds it, and the
// largest id, read on all 64 bits so that a file with ids beyond 32 bits does
// not get an id that is already taken.
struct CTesterDbWriter::CProcedureRows {
    std::unordered_map<int64_t, int64_t> idOfCode;
    int64_t largest = 0;
};

namespace {

// The file's row of each identification and customer index, and whether a
// device of this run went into it.
struct CDeviceRow {
    int64_t rowid;
    bool written;
};
struct CDeviceKeyHash {
    std::size_t operator()(const std::pair<std::string, int64_t>& key) const noexcept {
        return std::hash<std::string>{}(key.first) ^ (std::hash<int64_t>{}(key.second) * 0x9E3779B97F4A7C15ull);
    }
};
using CDeviceRows = std::unordered_map<std::pair<std::string, int64_t>, CDeviceRow, CDeviceKeyHash>;

}  // namespace

CTesterDbWriter::CProcedureRows CTesterDbWriter::readProcedures() {
    const auto& P = gColumns_Pruefung;
    CProcedureRows rows;
    CStatement& scan = statement("SELECT " + QuoteIdentifier(P[0]) + ", " + QuoteIdentifier(P[2]) + ", typeof(" +
                                 QuoteIdentifier(P[2]) + ") FROM " + QuoteIdentifier(kPruefung) + " ORDER BY " +
                                 mRowid.at(kPruefung));
    while (scan.Step())
        if (scan.Text(2) == "integer") rows.idOfCode.emplace(scan.Int64(1), scan.Int64(0));
    scan.Reset();
    CStatement& maximum = statement(" select max(Pruefung.Pruefung_ID)as MaxPruefungID from Pruefung");
    rows.largest = maximum.Step() && !maximum.IsNull(0) ? maximum.Int64(0) : 0;
    maximum.Reset();
    return rows;
}

// A procedure of the user's own gets its row in "Pruefung": the first row with
// the same code, or a new one with the next free id from 1000001 on.
void CTesterDbWriter::writeProcedure(CDevice& device, CProcedureRows& procedures) {
    const auto& P = gColumns_Pruefung;
    const auto known = procedures.idOfCode.find(device.Geraete_Pruefablauf);
    if (known != procedures.idOfCode.end()) {
        device.Geraete_Pruefablauf_Index = known->second;
        return;
    }
    if (procedures.largest == INT64_MAX) throw EDatabaseError(u"Die Tabelle Pruefung hat keine freie Nummer mehr.");
    const int64_t id = std::max(procedures.largest, kFirstOwnProcedureId) + 1;
    insert(kPruefung, {{P[0], id},
                       {P[1], device.Geraete_Pruefablauf_Name},
                       {P[2], device.Geraete_Pruefablauf},
                       {P[5], int64_t{device.Geraete_SK == 0 ? 1 : device.Geraete_SK}},
                       {P[8], int64_t{1}},
                       {P[3], int64_t{0}},
                       {P[4], int64_t{0}}});
    procedures.largest = id;
    procedures.idOfCode.emplace(device.Geraete_Pruefablauf, id);
    device.Geraete_Pruefablauf_Index = id;
}

void CTesterDbWriter::exportDevices(CDeviceList& devices) {
    const auto& G = gColumns_Geraete;
    CProcedureRows procedures = readProcedures();
    // The device search, one scan instead of one per device: the first row
    // (in table order) of every identification and customer index. Only rows
    // that a comparison with a text and an integer can find are keys, so the
    // answers are those of "Geraete_ID = ? AND Geraete_Kunden_Index = ?".
    CDeviceRows rowOfDevice;
    CIds deviceIds(kGeraete);
    {
        const std::string& rowid = mRowid.at(kGeraete);
        CStatement& scan = statement("SELECT " + rowid + ", " + QuoteIdentifier(G[1]) + ", " +
                                     QuoteIdentifier(G[2]) + ", typeof(" + QuoteIdentifier(G[1]) + "), typeof(" +
                                     QuoteIdentifier(G[2]) + "), " + QuoteIdentifier(G[0]) + ", typeof(" +
                                     QuoteIdentifier(G[0]) + ") FROM " + QuoteIdentifier(kGeraete) + " ORDER BY " +
                                     rowid);
        while (scan.Step()) {
            if (scan.Text(3) == "text" && scan.Text(4) == "integer")
                rowOfDevice.emplace(std::make_pair(scan.Text(1), scan.Int64(2)), CDeviceRow{scan.Int64(0), false});
            if (scan.Text(6) != "null") deviceIds.Use(scan.Int64(5));
        }
        scan.Reset();
    }
    CCells cells;  // one row's, its room kept from row to row
    const std::size_t n = devices.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (n >= 100 && n < 1000 && i != 0 && i % 100 == 0)
            mProgress.StepBy(100);
        else if (n > 1000 && i != 0 && i % 1000 == 0)
            mProgress.StepBy(1000);

        CDevice& device = devices[i];
        if (device.mKeyLetter == kKeyLetterOwn) writeProcedure(device, procedures);

        auto key = std::make_pair(plat::ToUtf8(device.Geraete_ID), device.Geraete_Kunden_Index);
        const auto known = rowOfDevice.find(key);
        const bool found = known != rowOfDevice.end();
        // A second device of this run for the same row overwrites the first:
        // one device fewer reaches the file.
        if (found && known->second.written) ++mMergedDevices;

        cells.clear();
        if (!found) {
            cells.emplace_back(G[0], deviceIds.Take(device.Geraete_Index));
            cells.emplace_back(G[1], device.Geraete_ID);
            cells.emplace_back(G[2], device.Geraete_Kunden_Index);
        }
        if (mHasDeviceType) cells.emplace_back(G[45], device.Geraete_Typ);
        cells.emplace_back(G[3], device.Geraete_Bezeichnung);
        cells.emplace_back(G[4], device.Geraete_Bemerkung);
        cells.emplace_back(G[6], device.Geraete_Pruefablauf);
        cells.emplace_back(G[7], int64_t{device.Geraete_Pruefoptionen});
        cells.emplace_back(G[8], CDate{device.Geraete_Pruefdatum});
        cells.emplace_back(G[10], CDate{device.Geraete_Datum_Naechste_Pruefung});
        cells.emplace_back(G[11], int64_t{device.Geraete_Pruefintervall});
        cells.emplace_back(G[12], device.Geraete_Nennleistung);
        cells.emplace_back(G[13], device.Geraete_SN);
        cells.emplace_back(G[14], device.Geraete_Hersteller);
        cells.emplace_back(G[23], FileId(mManufacturerIds, device.manufacturerId));
        cells.emplace_back(G[26], device.Geraete_Pruefablauf_Index);
        cells.emplace_back(G[27], device.Geraete_Leitungslaenge);
        cells.emplace_back(G[28], Truncated(device.Geraete_Anz_Leiter));
        cells.emplace_back(G[29], device.Geraete_Leitungsquerschnitt);
        cells.emplace_back(G[30], device.Geraete_U_Ausgang);
        // The rule looks at the ids as the run gave them; the file gets its own.
        if (mOptions.exportLocationAsDepartment && device.departmentId != 0 && !device.Geraete_Abteilung.empty()) {
            cells.emplace_back(G[22], FileId(mDepartmentIds, device.departmentId));
            cells.emplace_back(G[5], device.Geraete_Abteilung);
        } else if (!device.mDepartmentName.empty()) {
            cells.emplace_back(G[22], FileId(mDepartmentIds, device.departmentId));
            cells.emplace_back(G[5], device.mDepartmentName);
            cells.emplace_back(G[31], device.Geraete_Abteilung);
        }
        if (device.Geraete_Pruefablauf_Name != mOptions.placeholderProcedureName)
            cells.emplace_back(G[9], device.Geraete_Pruefablauf_Name);

        if (found) {
            update(kGeraete, cells, known->second.rowid);
            known->second.written = true;
        } else {
            insert(kGeraete, cells);
            rowOfDevice.emplace(std::move(key), CDeviceRow{sqlite3_last_insert_rowid(mConnection.Handle()), true});
        }
    }
    devices.clear();
}

}  // namespace QX_Quavistar480_RCD_OXL
