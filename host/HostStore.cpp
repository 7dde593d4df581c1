// The host store: the host's records in an SQLite file (see HostStore.h for
// what it promises). The file is longer than most because it is one class
// over one connection: the statement cache, a row's life (created, loaded,
// kept a while, dropped, saved), transactions with their savepoints, and the
// references and lists between rows share that class's private state and
// keep one invariant together (what a row holds is what the file holds once
// the transaction commits); split by job, each part would reach into the
// others' state.
#include "HostStore.h"

#include "files/files.h"
#include "files/workfiles.h"
#include "text/utf.h"
#include "vcl/sysutils.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>

#include "ClassNumbers.h"

namespace host {
namespace {

// Wraps a name in double quotes so SQLite reads it as an identifier, even where the name is also
// an SQL keyword.
std::string Quote(const std::string& identifier) { return "\"" + identifier + "\""; }

// Maps a field type to its column's declared type: flags are stored as integers, and dates and
// timestamps as real day counts, which Dump decodes. An enum value outside the cases falls back to
// TEXT.
const char* ColumnType(FieldType t) {
    switch (t) {
        case FieldType::Bool:
        case FieldType::Int32:
        case FieldType::Int64: return "INTEGER";
        case FieldType::Double:
        case FieldType::Date:
        case FieldType::TimeStamp: return "REAL";
        case FieldType::WString:
        case FieldType::Memo: return "TEXT";
    }
    return "TEXT";
}

// Lists every field's column in schema order, e.g. fields A and B give "A", "B"; ReadRow and
// SaveOne's INSERT depend on column i being field i.
std::string ColumnList(const SchemaClass& cls) {
    std::string s;
    for (const auto& f : cls.fields) {
        if (!s.empty()) s += ", ";
        s += Quote(f.name);
    }
    return s;
}

// Accepts only a whole integer, with surrounding spaces or tabs and an optional '+', which
// from_chars itself refuses: " +42 " gives 42, while "4x", "" or a value beyond int64 give false.
bool ParseInt(const std::string& s, int64_t& out) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return false;
    size_t e = s.find_last_not_of(" \t") + 1;
    const char* first = s.data() + b;
    if (*first == '+') ++first;
    auto r = std::from_chars(first, s.data() + e, out);
    return r.ec == std::errc() && r.ptr == s.data() + e;
}

// Like ParseInt, but for reals, e.g. " 2.5" gives 2.5. The whole trimmed text must parse, and a
// leading '+' is not skipped.
bool ParseReal(const std::string& s, double& out) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return false;
    size_t e = s.find_last_not_of(" \t") + 1;
    auto r = std::from_chars(s.data() + b, s.data() + e, out);
    return r.ec == std::errc() && r.ptr == s.data() + e;
}

}  // namespace

// The dirty marks are absent once Drop has freed the row's fields; such a row can still be dirty
// through its reference links.
bool Row::IsDirty() const {
    if (dirty)
        for (size_t i = 0; i < cls->fields.size(); ++i)
            if (dirty[i]) return true;
    return HasDirtyLinks();
}

// Renders a value as text. to_chars gives the shortest form that reads back to the same double
// (0.1 gives "0.1"), and NULL gives an empty string.
std::string HostStore::Text(const Value& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, *d);
        return std::string(buf, r.ptr);
    }
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

// Converts a value to the kind a field type holds, throwing when it does not fit; NULL passes
// unchanged for every type.
Value Coerce(const Value& v, FieldType type, const std::string& fieldName) {
    if (std::holds_alternative<std::monostate>(v)) return v;
    auto misfit = [&]() -> StoreError {
        return StoreError("the value \"" + HostStore::Text(v) + "\" does not fit the field " + fieldName);
    };
    switch (type) {
        case FieldType::Bool:
        case FieldType::Int32:
        case FieldType::Int64: {
            int64_t i = 0;
            if (auto* p = std::get_if<int64_t>(&v)) i = *p;
            else if (auto* d = std::get_if<double>(&v)) {
                // The bound keeps the cast inside int64's range. The cast truncates toward zero,
                // so 2.9 becomes 2 and -2.9 becomes -2.
                if (!std::isfinite(*d) || std::fabs(*d) > 9.2e18) throw misfit();
                i = static_cast<int64_t>(*d);
            } else if (!ParseInt(std::get<std::string>(v), i)) throw misfit();
            // Any nonzero value becomes 1, so "-3" given to a flag reads back as 1.
            if (type == FieldType::Bool) i = i != 0;
            // An Int32 field rejects 3000000000 even though it parsed as an int64.
            if (type == FieldType::Int32 && (i < INT32_MIN || i > INT32_MAX)) throw misfit();
            return i;
        }
        case FieldType::Double:
        case FieldType::Date:
        case FieldType::TimeStamp: {
            double d = 0;
            if (auto* p = std::get_if<double>(&v)) d = *p;
            else if (auto* i = std::get_if<int64_t>(&v)) d = static_cast<double>(*i);
            else if (!ParseReal(std::get<std::string>(v), d)) throw misfit();
            return d;
        }
        case FieldType::WString:
        case FieldType::Memo:
            if (std::holds_alternative<std::string>(v)) return v;
            // Numbers in text fields take their Text form: 3 becomes "3", and 2.5 becomes "2.5".
            return HostStore::Text(v);
    }
    return v;
}

HostStore::HostStore(std::shared_ptr<const Schema> schema, const std::string& path)
    : schema_(std::move(schema)), path_(path) {
    // One thread uses a store: the connection needs no mutex of its own.
    int rc = 0;
    // SQLITE_OPEN_NOMUTEX leaves the connection without SQLite's own locking, which the one-thread
    // rule allows. OpenSqlite may hand back a handle even on failure, so the message is read from
    // it when present.
    db_ = OpenSqlite(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, rc);
    if (rc != SQLITE_OK)
        throw StoreError("cannot open the host database " + path + ": " + (db_ ? sqlite3_errmsg(db_.get()) : "out of memory"));
    // Write-ahead logging: a reader (a dump, the host's own lists) reads
    // the last committed state while an import writes, instead of
    // failing on the writer's lock. Kept in the file once set.
    if (path != ":memory:") Exec("PRAGMA journal_mode=WAL");
    // Statement journals of the savepoints stay in memory.
    Exec("PRAGMA temp_store = MEMORY");
    CreateTables();
}

HostStore::~HostStore() {
    // Statements are finalized first, so none still holds the connection when Close releases it.
    // An open write transaction is undone, while a read transaction changed nothing and simply
    // ends.
    ForgetStatements();
    if (inTransaction_) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    if (reading_) sqlite3_exec(db_.get(), "COMMIT", nullptr, nullptr, nullptr);
    Close();
}

namespace {

// Process-wide and shared by every store: each database whose log could not be copied back appears
// once, by path, with the reason.
std::vector<HostStore::LogNotTakenBack>& NotTakenBack() {
    static std::vector<HostStore::LogNotTakenBack> logs;
    return logs;
}

}  // namespace

// Returns a copy, so later closes do not change what the caller holds.
std::vector<HostStore::LogNotTakenBack> HostStore::LogsNotTakenBack() { return NotTakenBack(); }

// The log's pages are copied back first on their own (with the last
// connection's close SQLite does it too, and says nothing when it fails), so
// that a failure is known; a write past the file-size limit fails instead of
// its signal ending the process, which would lose the command's report.
// After a failure the close does not try the same write again.
void HostStore::Close() {
    // An in-memory database has no write-ahead log to copy back, so it just closes.
    if (!db_ || path_ == ":memory:") {
        db_.reset();
        return;
    }
    const plat::FileSizeLimitFailsWrites failing;  // for the close's own writes as well
    // A passive checkpoint copies what it can without waiting for other connections' readers or
    // writers.
    const int rc = sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // Busy or locked: another connection copies or writes, the pages stay for it.
    if ((rc & 0xff) == SQLITE_IOERR || rc == SQLITE_FULL) {
        const int error = sqlite3_system_errno(db_.get());
        // The system's error text is preferred when SQLite recorded one, as it names causes such
        // as a full disk.
        const std::string why = error != 0 ? plat::ErrnoText(error) : std::string(sqlite3_errmsg(db_.get()));
        std::vector<LogNotTakenBack>& logs = NotTakenBack();
        if (std::none_of(logs.begin(), logs.end(), [this](const LogNotTakenBack& l) { return l.database == path_; }))
            logs.push_back({path_, why});
        sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    db_.reset();
}

// Opens a read transaction so that consecutive reads see one committed state. It stays open until
// EndReading, Begin or the destructor, and is never opened inside a write transaction.
void HostStore::Reading() {
    if (inTransaction_ || reading_) return;
    Exec("BEGIN");
    reading_ = true;
}

void HostStore::EndReading() {
    if (!reading_) return;
    // The flag is cleared before COMMIT, so a failing COMMIT does not leave a transaction the
    // store would try to end again.
    reading_ = false;
    Exec("COMMIT");
}

// Rows come from the store's row memory and are always owned by a shared pointer, which the
// weak_from_this calls in Keep and Save need.
RowPtr HostStore::NewRow() { return std::allocate_shared<Row>(RowAllocator<Row>(rowMemory_.memory)); }

// The failure names the host database it met: a message such as "database
// is locked" says nothing of which file is locked.
void HostStore::Fail(const std::string& what) {
    // sqlite3_errmsg describes the connection's latest failed call, so Fail must come right after
    // the call that failed.
    throw StoreError(what + " in the host database " + path_ + ": " + sqlite3_errmsg(db_.get()));
}

void HostStore::Exec(const char* sql) {
    char* err = nullptr;
    // sqlite3_exec runs the whole text, which may hold several statements; its error text is
    // allocated by SQLite and freed with sqlite3_free.
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string text = err ? err : "unknown error";
        sqlite3_free(err);
        // SQLite's "disk I/O error" says nothing of a full disk.
        const int code = sqlite3_errcode(db_.get());
        const int error = sqlite3_system_errno(db_.get());
        // For these codes the system error number explains the failure; a full disk, for instance,
        // appends the text for ENOSPC.
        if ((code == SQLITE_IOERR || code == SQLITE_FULL || code == SQLITE_CANTOPEN) && error != 0)
            text += std::string(" (") + std::strerror(error) + ")";
        throw StoreError("the host database " + path_ + ": " + text);
    }
}

// Combines the text's hash with the kind, the number and each field using a golden-ratio mix.
// Values pass through uint32_t, so a negative entry such as Select's -1 separator mixes as the
// same 32 bits whatever the width of size_t.
size_t HostStore::StatementKeyHash::operator()(const StatementKey& key) const {
    size_t h = std::hash<std::string>()(key.text);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(static_cast<size_t>(key.kind));
    mix(static_cast<size_t>(static_cast<uint32_t>(key.number)));
    for (int32_t f : key.fields) mix(static_cast<size_t>(static_cast<uint32_t>(f)));
    return h;
}

// Returns the cached statement for a key, reset and with its bindings cleared so nothing from its
// last use carries over. makeSql runs only on a miss, so its side effects (EnsureIndex) happen
// once per key until ForgetStatements.
template <class MakeSql>
sqlite3_stmt* HostStore::Cached(const StatementKey& key, MakeSql&& makeSql) {
    auto it = statements_.find(key);
    if (it != statements_.end()) {
        sqlite3_reset(it->second.get());
        sqlite3_clear_bindings(it->second.get());
        return it->second.get();
    }
    // If preparing throws, nothing is cached and the next request tries again.
    SqliteStatement st = PrepareNew(makeSql());
    return statements_.emplace(key, std::move(st)).first->second.get();
}

// Like Cached, but with one slot per class and statement kind, picked by the member pointer; a
// class's entry is created with its first statement.
template <class MakeSql>
sqlite3_stmt* HostStore::ClassStatement(SqliteStatement ClassStatements::*which, const SchemaClass& cls,
                                        MakeSql&& makeSql) {
    auto it = classStatements_.find(cls.number);
    if (it != classStatements_.end())
        if (sqlite3_stmt* st = (it->second.*which).get()) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            return st;
        }
    SqliteStatement st = PrepareNew(makeSql());
    return (classStatements_[cls.number].*which = std::move(st)).get();
}

SqliteStatement HostStore::PrepareNew(const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be reused many times, as every
    // cached statement is.
    const int rc = sqlite3_prepare_v3(db_.get(), sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    // Wrapped before the check, so whatever handle SQLite returned is finalized when Fail throws.
    SqliteStatement st(raw);
    if (rc != SQLITE_OK) Fail("cannot prepare a host database statement");
    return st;
}

// Arbitrary SQL is cached by its text, so repeated text reuses one statement.
sqlite3_stmt* HostStore::Prepare(const std::string& sql) {
    return Cached(StatementKey{StatementKey::Kind::Sql, 0, {}, sql}, [&] { return sql; });
}

// Finalizes every cached statement; the next use of each shape prepares it again.
void HostStore::ForgetStatements() {
    statements_.clear();
    classStatements_.clear();
}

void HostStore::CreateTables() {
    // Known already: nothing to do (the table list is the schema's).
    Exec("CREATE TABLE IF NOT EXISTS host_info(key TEXT PRIMARY KEY, value TEXT)");
    // host_links and the class tables are made in one transaction, so a failure leaves none of
    // them half created.
    Exec("BEGIN");
    try {
        // host_links holds the references that have no field of their own: one target per owner
        // row and reference number, replaced on each change.
        Exec("CREATE TABLE IF NOT EXISTS host_links(owner_class INTEGER NOT NULL, owner_id INTEGER NOT NULL,"
             " ref_no INTEGER NOT NULL, target_class INTEGER NOT NULL, target_id INTEGER NOT NULL,"
             " PRIMARY KEY(owner_class, owner_id, ref_no))");
        for (const auto& cls : schema_->Classes()) {
            // A list class has no table: its items are rows of the item class, tied to the owner
            // by a field.
            if (cls.IsContainer()) continue;
            std::string sql = "CREATE TABLE IF NOT EXISTS " + Quote(cls.Table()) + "(";
            int32_t key = cls.IntegerKey();
            for (const auto& f : cls.fields) {
                // Field numbers are positions, so only field 0 goes without a comma.
                if (f.number) sql += ", ";
                // The integer key becomes INTEGER PRIMARY KEY, an alias of rowid: a lookup by that
                // key is a rowid lookup, and the key value is the rowid.
                sql += Quote(f.name) + " " + (f.number == key ? "INTEGER PRIMARY KEY" : ColumnType(f.type));
            }
            // A table needs at least one column, so a class without fields gets K_ROW.
            if (cls.fields.empty()) sql += "\"K_ROW\" INTEGER PRIMARY KEY";
            sql += ")";
            Exec(sql.c_str());
        }
        // Indexes on key columns and on the fields that references follow.
        const auto index = [this](const SchemaClass& cls, const std::vector<int32_t>& fields) {
            std::string name, sql;
            if (IndexOn(cls, fields, name, sql)) CreateIndex(name, sql);
        };
        for (const auto& cls : schema_->Classes()) {
            if (cls.IsContainer()) continue;
            // A key that is the integer key is already the rowid index and needs no index of its
            // own.
            if (cls.IntegerKey() < 0 && !cls.pk.empty()) index(cls, cls.pk);
            if (!cls.sk.empty()) index(cls, cls.sk);
            for (const auto& r : cls.refs) {
                if (r.localField.empty()) continue;
                const SchemaClass* t = schema_->Find(r.target);
                // A reference to a list matches on a field of the list's item class.
                const SchemaClass& holder = r.container ? *schema_->Find(t->itemClass) : *t;
                int32_t remote = holder.FieldNo(r.remoteField);
                if (remote != holder.IntegerKey()) index(holder, {remote});
            }
        }
        Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        // Indexes recorded during the failed transaction no longer exist, so the record of them is
        // cleared.
        indexes_.clear();
        throw;
    }
}

// Builds an index's name from its table and field numbers, e.g. fields 2 and 5 of table T give
// ix_T_2_5, so the same fields always name the same index. There is no index for an empty field
// list or for the integer key alone.
bool HostStore::IndexOn(const SchemaClass& cls, const std::vector<int32_t>& fields, std::string& name,
                        std::string& sql) const {
    if (fields.empty() || (fields.size() == 1 && fields[0] == cls.IntegerKey())) return false;
    name = "ix_" + cls.Table();
    std::string cols;
    for (int32_t f : fields) {
        name += "_" + std::to_string(f);
        if (!cols.empty()) cols += ", ";
        cols += Quote(cls.fields[static_cast<size_t>(f)].name);
    }
    sql = "CREATE INDEX IF NOT EXISTS " + Quote(name) + " ON " + Quote(cls.Table()) + "(" + cols + ")";
    return true;
}

// Records the index as made and drops it from the pending ones.
void HostStore::CreateIndex(const std::string& name, const std::string& sql) {
    Exec(sql.c_str());
    indexes_.insert(name);
    pendingIndexes_.erase(name);
}

void HostStore::EnsureIndex(const SchemaClass& cls, const std::vector<int32_t>& fields) {
    std::string name, sql;
    // An index already recorded as made is not asked for again.
    if (!IndexOn(cls, fields, name, sql) || indexes_.count(name)) return;
    // Outside a transaction the index waits for the next one: a command that
    // only reads, or fails, leaves the host database as it was. The lookup
    // reads without it meanwhile.
    if (inTransaction_) CreateIndex(name, sql);
    else pendingIndexes_.emplace(name, sql);
}

const SchemaClass& HostStore::Class(int32_t classNo) const {
    const SchemaClass* c = schema_->Find(classNo);
    if (!c) throw StoreError("the host database has no class " + std::to_string(classNo));
    return *c;
}

void HostStore::Begin() {
    if (inTransaction_) throw StoreError("a transaction is already open");
    // SQLite cannot open a transaction inside another, so the read transaction ends first.
    EndReading();
    Exec("BEGIN");
    inTransaction_ = true;
    // The number marks rows inserted in this transaction, so Rollback can tell them from rows
    // inserted in earlier ones.
    ++transactionNo_;
    Note(TransactionEvent::Begun);
    // The indexes that lookups before asked for, made with work that commits
    // (or goes with it).
    try {
        // A copy: CreateIndex erases from pendingIndexes_, which would disturb a loop over the map
        // itself.
        const auto pending = pendingIndexes_;
        for (const auto& [name, sql] : pending) CreateIndex(name, sql);
    } catch (...) {
        // A failing index undoes the transaction just begun, so Begin either opens with every
        // pending index made or not at all.
        Rollback();
        throw;
    }
}

void HostStore::Commit() {
    if (!inTransaction_) throw StoreError("no transaction is open");
    Exec("COMMIT");
    // The flag falls only after COMMIT succeeds; if COMMIT throws, the transaction stays open and
    // Rollback can still end it.
    inTransaction_ = false;
    Note(TransactionEvent::Committed);
    // What the transaction inserted stays: the rows' marks name a
    // transaction that no rollback can reach any more.
    touched_.clear();
    // The hook runs only once the commit is in the file.
    if (commitHook_) commitHook_();
}

void HostStore::Rollback() {
    // The event is noted even when no transaction is open, and in that case nothing else happens.
    Note(TransactionEvent::RolledBack);
    if (!inTransaction_) return;
    // Rows written in the transaction whose fields were dropped read them
    // back first: after the rollback the table no longer holds them.
    for (auto& w : touched_)
        if (auto r = w.lock()) {
            try {
                EnsureLoaded(*r);
            } catch (const StoreError&) {
            }
        }
    // The rollback's own failure is not reported; the store's state below is reset either way.
    sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    inTransaction_ = false;
    // Rows written in the transaction: their memory no longer matches the
    // table. Inserted rows become new again, every field counts as changed.
    for (auto& w : touched_) {
        auto r = w.lock();
        if (!r) continue;
        // Only rows this transaction inserted become unsaved; a row inserted by an earlier,
        // committed transaction stays stored.
        if (r->insertedIn == transactionNo_) {
            r->stored = false;
            r->insertedIn = 0;
        }
        // With every field and link marked changed, the next Save writes the memory's values over
        // what the table went back to.
        if (r->dirty) std::fill_n(r->dirty.get(), r->cls->fields.size(), uint8_t{1});
        if (r->refs)
            for (auto& [no, target] : r->refs->links) r->refs->dirtyLinks.insert(no);
    }
    touched_.clear();
    // Devices made in the transaction are gone, and with them their reports.
    for (auto& [device, numbers] : reportNumbers_) numbers.next = 0;
    // Indexes made in the transaction are gone too: the statements that made
    // them are prepared again, and make them again, when next used.
    indexes_.clear();
    ForgetStatements();
}

// Outside a transaction nothing can roll back, so nothing is tracked.
void HostStore::Track(const RowPtr& row) {
    if (inTransaction_) touched_.push_back(row);
}

// The first key of a class is one past the table's highest rowid, and later ones count on in
// memory: a table up to rowid 41 gives 42, 43 and so on, and an empty table (max is NULL, read as
// 0) gives 1. A key handed out is not given again, even if its row is never saved.
int64_t HostStore::NextKey(const SchemaClass& cls) {
    auto it = nextKey_.find(cls.number);
    if (it == nextKey_.end()) {
        sqlite3_stmt* st = ClassStatement(&ClassStatements::maxKey, cls,
                                          [&] { return "SELECT max(rowid) FROM " + Quote(cls.Table()); });
        int64_t max = 0;
        if (sqlite3_step(st) == SQLITE_ROW) max = sqlite3_column_int64(st, 0);
        sqlite3_reset(st);
        it = nextKey_.emplace(cls.number, max + 1).first;
    }
    return it->second++;
}

RowPtr HostStore::Create(int32_t classNo) {
    const SchemaClass& cls = Class(classNo);
    if (cls.IsContainer()) throw StoreError("class " + std::to_string(classNo) + " is a list, not a record class");
    // A test setting: the create whose running count equals refuseCreateAt_ fails, and 0 turns it
    // off.
    if (refuseCreateAt_ && ++createCount_ == refuseCreateAt_)
        throw StoreError("the host refused to create a record of class " + std::to_string(classNo));
    RowPtr row = NewRow();
    row->cls = &cls;
    // New rows start with every field NULL and unchanged, because make_unique value-initializes
    // both arrays.
    row->values = std::make_unique<Value[]>(cls.fields.size());
    row->dirty = std::make_unique<uint8_t[]>(cls.fields.size());
    int32_t key = cls.IntegerKey();
    // A class with an integer key gets its key, and so its rowid, at creation; the key is marked
    // changed so the INSERT writes it.
    if (key >= 0) {
        row->rowid = NextKey(cls);
        row->values[static_cast<size_t>(key)] = row->rowid;
        row->dirty[static_cast<size_t>(key)] = 1;
    }
    return row;
}

void HostStore::ReadRow(sqlite3_stmt* st, int firstCol, Row& row) {
    const SchemaClass& cls = *row.cls;
    // Replaces the row's fields with the statement's columns from firstCol on, in schema order,
    // and clears every change mark.
    row.values = std::make_unique<Value[]>(cls.fields.size());
    row.dirty = std::make_unique<uint8_t[]>(cls.fields.size());
    for (size_t i = 0; i < cls.fields.size(); ++i) {
        const int col = firstCol + static_cast<int>(i);
        const FieldType type = cls.fields[i].type;
        Value& value = row.values[i];
        const int stored = sqlite3_column_type(st, col);
        // A value stored as the field's own kind is taken as it is (a
        // flag as 0 or 1); anything else was written outside this host and
        // is converted to the field's type where it fits.
        switch (stored) {
            case SQLITE_NULL: continue;
            case SQLITE_INTEGER:
                if (type == FieldType::Int64 || type == FieldType::Int32 || type == FieldType::Bool) {
                    const int64_t n = sqlite3_column_int64(st, col);
                    value = type == FieldType::Bool ? int64_t{n != 0} : n;
                    continue;
                }
                value = static_cast<int64_t>(sqlite3_column_int64(st, col));
                break;
            case SQLITE_FLOAT:
                value = sqlite3_column_double(st, col);
                if (type == FieldType::Double || type == FieldType::Date || type == FieldType::TimeStamp) continue;
                break;
            default: {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
                value = std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(st, col)));
                if (type == FieldType::WString || type == FieldType::Memo) continue;
            }
        }
        try {
            // A value that does not fit its field is kept as read rather than failing the load: an
            // INTEGER column's 2 in a text field becomes "2", but "abc" in an integer field stays
            // text.
            value = Coerce(value, type, cls.fields[i].name);
        } catch (const StoreError&) {
        }
    }
}

// Binds by the value's kind; an empty value binds NULL, and a failing bind throws with SQLite's
// message.
void HostStore::Bind(sqlite3_stmt* st, int index, const Value& v) {
    int rc = SQLITE_OK;
    if (auto* i = std::get_if<int64_t>(&v)) rc = sqlite3_bind_int64(st, index, *i);
    else if (auto* d = std::get_if<double>(&v)) rc = sqlite3_bind_double(st, index, *d);
    else if (auto* s = std::get_if<std::string>(&v))
        // The value outlives the statement's step: every caller resets the
        // statement before the value can change.
        rc = sqlite3_bind_text(st, index, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
    else rc = sqlite3_bind_null(st, index);
    if (rc != SQLITE_OK) Fail("cannot bind a value");
}

// The values of a key on these fields coerced to the fields' types, and the
// key's shape (fields, and which values are NULL: those match with IS NULL
// and bind nothing) appended to `shape`; false when a value cannot be held
// by its field (such a key matches nothing).
bool HostStore::KeyValues(const SchemaClass& cls, const std::vector<Value>& key, const std::vector<int32_t>& fieldNos,
                          std::vector<Value>& values, std::vector<int32_t>& shape) {
    values.clear();
    values.reserve(key.size());
    // Each key field adds one shape entry: field 3 with a value adds 6, and with NULL adds 7, so
    // the two keys get different statements.
    for (size_t i = 0; i < key.size(); ++i) {
        const SchemaField* f = cls.Field(fieldNos[i]);
        if (!f) throw StoreError("class " + std::to_string(cls.number) + " has no field " + std::to_string(fieldNos[i]));
        try {
            // A key value that cannot be coerced returns false before anything is read, e.g. "abc"
            // for an integer field.
            values.push_back(Coerce(key[i], f->type, f->name));
        } catch (const StoreError&) {
            return false;
        }
        // A null value is matched by IS NULL: its field counts twice apart.
        shape.push_back(fieldNos[i] * 2 + (std::holds_alternative<std::monostate>(values.back()) ? 1 : 0));
    }
    return true;
}

// The WHERE clause of a key (values as KeyValues gives them).
std::string HostStore::KeyWhere(const SchemaClass& cls, const std::vector<Value>& values,
                                const std::vector<int32_t>& fieldNos) {
    // Only non-NULL values get a numbered placeholder, in the order BindKey binds them: NULL on
    // field A and 5 on field B give WHERE "A" IS NULL AND "B" = ?1. An empty key gives no WHERE.
    std::string where;
    int bound = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        where += where.empty() ? " WHERE " : " AND ";
        const std::string column = Quote(cls.fields[static_cast<size_t>(fieldNos[i])].name);
        if (std::holds_alternative<std::monostate>(values[i])) where += column + " IS NULL";
        else where += column + " = ?" + std::to_string(++bound);
    }
    return where;
}

// Binds the non-NULL values of a key in order.
void HostStore::BindKey(sqlite3_stmt* st, const std::vector<Value>& values) {
    int index = 0;
    for (const Value& v : values)
        if (!std::holds_alternative<std::monostate>(v)) Bind(st, ++index, v);
}

size_t HostStore::Count(int32_t classNo) {
    const SchemaClass& cls = Class(classNo);
    if (cls.IsContainer()) throw StoreError("class " + std::to_string(classNo) + " is a list, not a record class");
    // Counts within the read transaction, so the count agrees with the reads beside it.
    Reading();
    sqlite3_stmt* st =
        ClassStatement(&ClassStatements::count, cls, [&] { return "SELECT count(*) FROM " + Quote(cls.Table()); });
    if (sqlite3_step(st) != SQLITE_ROW) Fail("cannot count class " + std::to_string(classNo));
    const int64_t n = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    return static_cast<size_t>(n);
}

std::vector<int64_t> HostStore::Select(int32_t classNo, const std::vector<Value>& key,
                                       const std::vector<int32_t>& fieldNos, const std::vector<int32_t>& orderFields) {
    const SchemaClass& cls = Class(classNo);
    if (cls.IsContainer()) throw StoreError("class " + std::to_string(classNo) + " is a list, not a record class");
    if (key.size() != fieldNos.size()) throw StoreError("the key has " + std::to_string(key.size()) +
                                                        " values for " + std::to_string(fieldNos.size()) + " fields");
    std::vector<Value> values;
    StatementKey shape{StatementKey::Kind::Select, cls.number, {}, {}};
    // A key that cannot fit its fields matches nothing and returns before any read transaction
    // opens.
    if (!KeyValues(cls, key, fieldNos, values, shape.fields)) return {};
    Reading();
    // Key entries are never negative, so -1 keeps them apart from the order's fields: without it,
    // an unkeyed select ordered by field 2 and a select keyed on a value of field 1 would share
    // the shape [2].
    shape.fields.push_back(-1);  // the order's fields follow
    shape.fields.insert(shape.fields.end(), orderFields.begin(), orderFields.end());
    sqlite3_stmt* st = Cached(shape, [&] {
        std::string order = " ORDER BY ";
        for (int32_t o : orderFields) {
            const SchemaField* f = cls.Field(o);
            if (!f) throw StoreError("class " + std::to_string(classNo) + " has no field " + std::to_string(o));
            order += Quote(f->name) + ", ";
        }
        // rowid comes last so that rows with equal order fields come in the same order every time.
        order += "rowid";
        // The index is asked for only when this shape's SQL is first made.
        EnsureIndex(cls, fieldNos);
        return "SELECT rowid FROM " + Quote(cls.Table()) + KeyWhere(cls, values, fieldNos) + order;
    });
    BindKey(st, values);
    std::vector<int64_t> ids;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st, 0));
    if (rc != SQLITE_DONE) Fail("cannot read class " + std::to_string(classNo));
    sqlite3_reset(st);
    return ids;
}

RowPtr HostStore::Load(int32_t classNo, const std::vector<Value>& key, const std::vector<int32_t>& fieldNos) {
    const SchemaClass& cls = Class(classNo);
    if (cls.IsContainer()) throw StoreError("class " + std::to_string(classNo) + " is a list, not a record class");
    if (key.size() != fieldNos.size()) throw StoreError("the key has " + std::to_string(key.size()) +
                                                        " values for " + std::to_string(fieldNos.size()) + " fields");
    // The common case, one value on the integer key, is a row-id lookup.
    if (key.size() == 1 && fieldNos[0] == cls.IntegerKey()) {
        Value v;
        try {
            // A key that cannot be an integer, e.g. "abc", finds nothing.
            v = Coerce(key[0], FieldType::Int64, cls.fields[static_cast<size_t>(fieldNos[0])].name);
        } catch (const StoreError&) {
            return nullptr;
        }
        // A NULL key value equals no rowid.
        if (!std::holds_alternative<int64_t>(v)) return nullptr;
        return LoadRow(cls, std::get<int64_t>(v));
    }
    std::vector<Value> values;
    StatementKey shape{StatementKey::Kind::Load, cls.number, {}, {}};
    if (!KeyValues(cls, key, fieldNos, values, shape.fields)) return nullptr;
    Reading();
    sqlite3_stmt* st = Cached(shape, [&] {
        EnsureIndex(cls, fieldNos);
        // When several rows match, the one with the lowest rowid is taken.
        return "SELECT rowid, " + ColumnList(cls) + " FROM " + Quote(cls.Table()) + KeyWhere(cls, values, fieldNos) +
               " ORDER BY rowid LIMIT 1";
    });
    BindKey(st, values);
    int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) {
        sqlite3_reset(st);
        return nullptr;
    }
    if (rc != SQLITE_ROW) Fail("cannot load a record of class " + std::to_string(classNo));
    // Every load makes a new row object, so two loads of one record give two rows whose changes
    // are saved separately.
    RowPtr row = NewRow();
    row->cls = &cls;
    row->rowid = sqlite3_column_int64(st, 0);
    row->stored = true;
    // Column 0 is the rowid, so the fields start at column 1.
    ReadRow(st, 1, *row);
    sqlite3_reset(st);
    Keep(*row, false);
    return row;
}

// The single-row read shared by LoadRow and EnsureLoaded.
sqlite3_stmt* HostStore::RowStatement(const SchemaClass& cls) {
    return ClassStatement(&ClassStatements::row, cls,
                  [&] { return "SELECT " + ColumnList(cls) + " FROM " + Quote(cls.Table()) + " WHERE rowid = ?1"; });
}

RowPtr HostStore::LoadRow(const SchemaClass& cls, int64_t rowid) {
    Reading();
    sqlite3_stmt* st = RowStatement(cls);
    sqlite3_bind_int64(st, 1, rowid);
    int rc = sqlite3_step(st);
    // A missing rowid gives null rather than an error, unlike EnsureLoaded.
    if (rc == SQLITE_DONE) {
        sqlite3_reset(st);
        return nullptr;
    }
    if (rc != SQLITE_ROW) Fail("cannot load a record of class " + std::to_string(cls.number));
    RowPtr row = NewRow();
    row->cls = &cls;
    row->rowid = rowid;
    row->stored = true;
    ReadRow(st, 0, *row);
    sqlite3_reset(st);
    Keep(*row, false);
    return row;
}

// The returned reference points into the row's fields and stays valid only until they are dropped
// or read again.
const Value& HostStore::Get(Row& row, int32_t field) {
    if (field < 0 || static_cast<size_t>(field) >= row.cls->fields.size())
        throw StoreError("class " + std::to_string(row.cls->number) + " has no field " + std::to_string(field));
    EnsureLoaded(row);
    return row.values[static_cast<size_t>(field)];
}

// Rereads a row whose fields Drop freed; a record deleted in the meantime is an error here.
void HostStore::EnsureLoaded(Row& row) {
    if (row.loaded) return;
    Reading();
    sqlite3_stmt* st = RowStatement(*row.cls);
    sqlite3_bind_int64(st, 1, row.rowid);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) {
        sqlite3_reset(st);
        throw StoreError("the record of class " + std::to_string(row.cls->number) + " no longer exists");
    }
    if (rc != SQLITE_ROW) Fail("cannot load a record of class " + std::to_string(row.cls->number));
    ReadRow(st, 0, row);
    sqlite3_reset(st);
    row.loaded = true;
    Keep(row, false);
}

// Frees a row's fields only when the table holds the same values: the row is loaded, saved and
// unchanged, with no items waiting. The rowid, class and links stay, so EnsureLoaded can read the
// fields back.
void HostStore::Drop(Row& row) {
    if (!row.loaded || !row.stored || row.IsDirty() || row.HasPendingItems()) return;
    row.values.reset();
    row.dirty.reset();
    row.loaded = false;
}

// Each row in the old ring drops its fields if it can, and the ring restarts as n empty slots; 0
// turns the ring off.
void HostStore::KeepRecentRows(size_t n) {
    keepRecent_ = n;
    for (auto& w : recentlyUsed_)
        if (auto r = w.lock()) Drop(*r);
    recentlyUsed_.assign(n, {});
}

// A row loaded or saved joins the ring of rows used last; the row it pushes
// out drops its fields unless it was used again since (or is changed).
void HostStore::Keep(Row& row, bool saved) {
    // With a ring of 4, use 9 lands in slot 1, where the row placed at use 5 sits. If that row is
    // still at use 5, 5 + 4 <= 9 drops it; if it was used again at use 8, it lives on in slot 0.
    row.usedAt = ++uses_;
    // Without a ring, a saved row drops its fields at once, while a loaded one keeps them.
    if (keepRecent_ == 0) {
        if (saved) Drop(row);
        return;
    }
    if (recentlyUsed_.size() != keepRecent_) recentlyUsed_.resize(keepRecent_);
    auto& slot = recentlyUsed_[uses_ % keepRecent_];
    if (auto old = slot.lock())
        if (old->usedAt + keepRecent_ <= uses_) Drop(*old);
    slot = row.weak_from_this();
}

void HostStore::Set(Row& row, int32_t field, Value value) {
    const SchemaField* f = row.cls->Field(field);
    if (!f) throw StoreError("class " + std::to_string(row.cls->number) + " has no field " + std::to_string(field));
    // Coercion comes before loading, so a value that does not fit throws without touching the
    // database.
    Value v = Coerce(value, f->type, f->name);
    EnsureLoaded(row);
    auto& slot = row.values[static_cast<size_t>(field)];
    // An equal value leaves the row unchanged and unmarked, so setting a field to what it already
    // holds writes nothing.
    if (slot == v) return;
    // A saved row's integer key is its rowid, which links refer to; before the first save the key
    // may still change.
    if (field == row.cls->IntegerKey() && row.stored)
        throw StoreError("the key field " + f->name + " of a saved record cannot change");
    slot = std::move(v);
    row.dirty[static_cast<size_t>(field)] = 1;
}

// An unsaved row is inserted with every field, and a saved one updates only its changed fields;
// its changed links are written in either case.
void HostStore::SaveOne(Row& row) {
    const SchemaClass& cls = *row.cls;
    sqlite3_stmt* st = nullptr;
    if (!row.stored) {
        if (!row.values) throw StoreError("the fields of the record of class " + std::to_string(cls.number) + " are lost");
        st = ClassStatement(&ClassStatements::insert, cls, [&] {
            std::string marks;
            for (size_t i = 0; i < cls.fields.size(); ++i) marks += i ? ", ?" : "?";
            return "INSERT INTO " + Quote(cls.Table()) + "(" + ColumnList(cls) + ") VALUES(" + marks + ")";
        });
        for (size_t i = 0; i < cls.fields.size(); ++i) Bind(st, static_cast<int>(i + 1), row.values[i]);
        if (sqlite3_step(st) != SQLITE_DONE) Fail("cannot save a record of class " + std::to_string(cls.number));
        sqlite3_reset(st);
        // For a class with an integer key this is the key value itself; otherwise SQLite picks the
        // rowid.
        row.rowid = sqlite3_last_insert_rowid(db_.get());
    } else if (row.dirty && std::find(row.dirty.get(), row.dirty.get() + cls.fields.size(), 1) != row.dirty.get() + cls.fields.size()) {
        // The UPDATE is cached by the set of changed fields: changes to fields 2 and 5 give one
        // statement setting those two columns from ?1 and ?2, with the rowid in ?3, prepared once
        // for that pair.
        std::vector<size_t> changed;
        StatementKey shape{StatementKey::Kind::Update, cls.number, {}, {}};
        for (size_t i = 0; i < cls.fields.size(); ++i) {
            if (!row.dirty[i]) continue;
            changed.push_back(i);
            shape.fields.push_back(static_cast<int32_t>(i));
        }
        st = Cached(shape, [&] {
            std::string sets;
            for (size_t k = 0; k < changed.size(); ++k) {
                if (k) sets += ", ";
                sets += Quote(cls.fields[changed[k]].name) + " = ?" + std::to_string(k + 1);
            }
            return "UPDATE " + Quote(cls.Table()) + " SET " + sets + " WHERE rowid = ?" + std::to_string(changed.size() + 1);
        });
        for (size_t k = 0; k < changed.size(); ++k) Bind(st, static_cast<int>(k + 1), row.values[changed[k]]);
        sqlite3_bind_int64(st, static_cast<int>(changed.size() + 1), row.rowid);
        if (sqlite3_step(st) != SQLITE_DONE) Fail("cannot save a record of class " + std::to_string(cls.number));
        sqlite3_reset(st);
        // When no row changed, the record was deleted behind this row.
        if (sqlite3_changes(db_.get()) == 0)
            throw StoreError("the record of class " + std::to_string(cls.number) + " no longer exists");
    }
    if (!row.HasDirtyLinks()) return;
    for (int32_t no : row.refs->dirtyLinks) {
        auto& [tcls, tid] = row.refs->links[no];
        // A target id of 0 is a cleared reference, whose link row is deleted; any other id
        // replaces the link for this owner and reference number.
        if (tid == 0) {
            st = Cached(StatementKey{StatementKey::Kind::Fixed, 0, {}, "links-delete"}, [] { return "DELETE FROM host_links WHERE owner_class = ?1 AND owner_id = ?2 AND ref_no = ?3"; });
        } else {
            st = Cached(StatementKey{StatementKey::Kind::Fixed, 0, {}, "links-write"}, [] { return "INSERT OR REPLACE INTO host_links VALUES(?1, ?2, ?3, ?4, ?5)"; });
            sqlite3_bind_int64(st, 4, tcls);
            sqlite3_bind_int64(st, 5, tid);
        }
        sqlite3_bind_int64(st, 1, cls.number);
        // The rowid is the one read above, so the links of a just-inserted row name its new id.
        sqlite3_bind_int64(st, 2, row.rowid);
        sqlite3_bind_int64(st, 3, no);
        if (sqlite3_step(st) != SQLITE_DONE) Fail("cannot save a reference");
        sqlite3_reset(st);
    }
}

// A test setting: the save whose running count equals n throws before writing, and n <= 0 clears
// the hook.
void HostStore::RefuseSave(int n) {
    if (n <= 0) return OnSave({});
    OnSave([n](int saveNo, const Row& row) {
        if (saveNo == n) throw StoreError("the host refused to save the record of class " + std::to_string(row.cls->number));
    });
}

// A savepoint statement ("SAVEPOINT", "RELEASE", "ROLLBACK TO") at a depth,
// prepared once.
void HostStore::Savepoint(const char* verb, int depth) {
    sqlite3_stmt* st = Cached(StatementKey{StatementKey::Kind::Savepoint, depth, {}, verb},
                              [&] { return std::string(verb) + " ro_save" + std::to_string(depth); });
    if (sqlite3_step(st) != SQLITE_DONE) Fail(std::string("cannot ") + verb + " a savepoint");
    sqlite3_reset(st);
}

// A savepoint around the statements of one save: released when the save
// went through, rolled back to and released when the scope ends without that
// (a failure), on every path.
class HostStore::SavepointScope {
public:
    // The depth counts even when the scope is inactive, so Release and the destructor undo exactly
    // this scope's step.
    SavepointScope(HostStore& store, bool active) : store_(store), depth_(store.savepointDepth_), active_(active) {
        if (active_) store_.Savepoint("SAVEPOINT", depth_);
        ++store_.savepointDepth_;
    }
    void Release() {
        --store_.savepointDepth_;
        // Marked released before RELEASE runs, so if RELEASE throws, the destructor neither lowers
        // the depth again nor rolls back.
        released_ = true;
        if (active_) store_.Savepoint("RELEASE", depth_);
    }
    ~SavepointScope() {
        if (released_) return;
        --store_.savepointDepth_;
        if (!active_) return;
        try {
            // ROLLBACK TO undoes the statements but leaves the savepoint open, so RELEASE follows
            // to remove it.
            store_.Savepoint("ROLLBACK TO", depth_);
            store_.Savepoint("RELEASE", depth_);
        } catch (const StoreError&) {
            // The transaction's own rollback undoes what is left.
        }
    }
    SavepointScope(const SavepointScope&) = delete;
    SavepointScope& operator=(const SavepointScope&) = delete;

private:
    HostStore& store_;
    int depth_;
    bool active_;
    bool released_ = false;
};

void HostStore::Save(Row& row) {
    // The test hook sees the save before anything is written.
    if (saveHook_) saveHook_(++saveCount_, row);
    // Outside a transaction begun by Begin, the writes then commit on their own instead of joining
    // the read transaction.
    EndReading();
    // The record and its pending items, depth first, each once.
    std::vector<Row*> rows;
    std::function<void(Row&)> collect = [&](Row& r) {
        // A row met twice, through a repeat or a cycle of items, is saved once.
        if (std::find(rows.begin(), rows.end(), &r) != rows.end()) return;
        rows.push_back(&r);
        if (!r.HasPendingItems()) return;
        EnsureLoaded(r);
        for (auto& p : r.refs->pendingItems) {
            // The item follows its owner's key as it is now.
            const SchemaClass& owner = *r.cls;
            const SchemaClass& itemCls = *p.item->cls;
            Set(*p.item, itemCls.FieldNo(p.ref->remoteField), r.values[static_cast<size_t>(owner.FieldNo(p.ref->localField))]);
            collect(*p.item);
        }
    };
    collect(row);
    struct Before {
        bool stored;
        int64_t rowid;
    };
    std::vector<Before> before;
    // The stored flags and rowids are kept because SaveOne changes them as it inserts. A failure
    // restores them, while the change marks, cleared only after success, stay for another try.
    for (Row* r : rows) before.push_back({r->stored, r->rowid});
    // One statement (a lone record without reference changes) is all or
    // nothing by itself; several are wrapped in a savepoint.
    try {
        SavepointScope savepoint(*this, rows.size() > 1 || row.HasDirtyLinks());
        for (Row* r : rows)
            if (!r->stored || r->IsDirty()) SaveOne(*r);
        savepoint.Release();
    } catch (...) {
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i]->stored = before[i].stored;
            rows[i]->rowid = before[i].rowid;
        }
        throw;
    }
    for (Row* r : rows) {
        if (inTransaction_) {
            // stored still holds its value from before this save, so only rows this save inserted
            // get the transaction's number.
            if (!r->stored) r->insertedIn = transactionNo_;
            if (auto self = r->weak_from_this().lock()) touched_.push_back(self);
        }
        r->stored = true;
        if (r->dirty) std::fill_n(r->dirty.get(), r->cls->fields.size(), uint8_t{0});
        if (r->refs) {
            r->refs->dirtyLinks.clear();
            r->refs->pendingItems.clear();
            // A refs block with no links left is freed.
            if (r->refs->links.empty()) r->refs.reset();
        }
    }
    // Keep runs after the marks are cleared, since Drop leaves changed rows alone.
    for (Row* r : rows) Keep(*r, true);
}

RowPtr HostStore::GetReference(Row& row, const SchemaReference& ref) {
    const SchemaClass& target = Class(ref.target);
    // A reference without a local field is a link in host_links, cached in the row once read; one
    // with a local field finds its target by that field's value.
    if (ref.localField.empty()) {
        auto& links = row.MakeRefs().links;
        auto it = links.find(ref.number);
        // An unsaved row has no link rows, so only a stored row reads the table.
        if (it == links.end() && row.stored) {
            sqlite3_stmt* st =
                Cached(StatementKey{StatementKey::Kind::Fixed, 0, {}, "links-read"}, [] {
                    return "SELECT target_class, target_id FROM host_links WHERE owner_class = ?1 AND owner_id = ?2 AND "
                           "ref_no = ?3";
                });
            sqlite3_bind_int64(st, 1, row.cls->number);
            sqlite3_bind_int64(st, 2, row.rowid);
            sqlite3_bind_int64(st, 3, ref.number);
            if (sqlite3_step(st) == SQLITE_ROW)
                it = links.emplace(ref.number, std::make_pair(sqlite3_column_int(st, 0), sqlite3_column_int64(st, 1))).first;
            sqlite3_reset(st);
        }
        // No link, or a link cleared to id 0, means no target.
        if (it == links.end() || it->second.second == 0) return nullptr;
        return LoadRow(Class(it->second.first), it->second.second);
    }
    EnsureLoaded(row);
    const Value v = row.values[static_cast<size_t>(row.cls->FieldNo(ref.localField))];
    if (std::holds_alternative<std::monostate>(v)) return nullptr;
    // Goes through Load, so a target keyed on its integer key is found by a rowid lookup.
    return Load(target.number, {v}, {target.FieldNo(ref.remoteField)});
}

void HostStore::SetReference(Row& row, const SchemaReference& ref, Row* target) {
    const SchemaClass& tcls = Class(ref.target);
    if (target && target->cls != &tcls)
        throw StoreError("reference " + std::to_string(ref.number) + " of class " + std::to_string(row.cls->number) +
                         " takes class " + std::to_string(tcls.number) + ", not " + std::to_string(target->cls->number));
    if (ref.localField.empty()) {
        int64_t id = 0;
        if (target) {
            // A link holds the target's rowid, which an unsaved target has only when its class has
            // an integer key (Create assigned it).
            if (!target->stored && target->cls->IntegerKey() < 0)
                throw StoreError("the referenced record of class " + std::to_string(tcls.number) + " is not saved");
            id = target->rowid;
        }
        // A null target writes id 0, which SaveOne turns into deleting the link.
        row.MakeRefs().links[ref.number] = {tcls.number, id};
        row.refs->dirtyLinks.insert(ref.number);
        return;
    }
    if (target) EnsureLoaded(*target);
    // The reference is the target's remote field copied into this row's local field; with no
    // target, the field is set to NULL.
    Value v = target ? target->values[static_cast<size_t>(tcls.FieldNo(ref.remoteField))] : Value{};
    Set(row, row.cls->FieldNo(ref.localField), std::move(v));
}

std::vector<RowPtr> HostStore::ContainerItems(Row& owner, const SchemaReference& ref) {
    const SchemaClass& list = Class(ref.target);
    const SchemaClass& item = Class(list.itemClass);
    std::vector<RowPtr> out;
    EnsureLoaded(owner);
    const Value v = owner.values[static_cast<size_t>(owner.cls->FieldNo(ref.localField))];
    // Saved items come from the table in rowid order, followed by the unsaved items added to this
    // owner for this list; an owner whose key is NULL has no saved items.
    if (!std::holds_alternative<std::monostate>(v))
        for (int64_t id : Select(item.number, {v}, {item.FieldNo(ref.remoteField)}))
            if (auto r = LoadRow(item, id)) out.push_back(std::move(r));
    if (owner.refs)
        for (auto& p : owner.refs->pendingItems)
            if (p.ref == &ref && !p.item->stored) out.push_back(p.item);
    return out;
}

void HostStore::AddItem(Row& owner, const SchemaReference& ref, const RowPtr& item) {
    const SchemaClass& list = Class(ref.target);
    if (!item) throw StoreError("no record to add to the list of class " + std::to_string(list.number));
    if (item->cls->number != list.itemClass)
        throw StoreError("a record of class " + std::to_string(item->cls->number) + " does not belong in a list of class " +
                         std::to_string(list.number));
    EnsureLoaded(owner);
    // The item takes the owner's key now, and again when the owner is saved, in case the key
    // changed in between.
    Set(*item, item->cls->FieldNo(ref.remoteField), owner.values[static_cast<size_t>(owner.cls->FieldNo(ref.localField))]);
    auto& pending = owner.MakeRefs().pendingItems;
    // Adding an item twice keeps one entry.
    for (auto& p : pending)
        if (p.item == item) return;
    pending.push_back({&ref, item});
}

std::string HostStore::GenCustNo() {
    const SchemaClass& cls = Class(classtable::AwCCustomer::kClass);
    int32_t f = cls.FieldNo("CUST_NO");
    if (f < 0) throw StoreError("class 1 has no field CUST_NO");
    const std::string col = Quote(cls.fields[static_cast<size_t>(f)].name);
    // Only values that start with a digit and are under 19 characters count, so the cast stays
    // within int64; CAST reads the leading digits, so "12A" counts as 12.
    sqlite3_stmt* st = Prepare("SELECT max(CAST(" + col + " AS INTEGER)) FROM " + Quote(cls.Table()) + " WHERE " + col +
                               " GLOB '[0-9]*' AND length(" + col + ") < 19");
    int64_t max = 0;
    if (sqlite3_step(st) == SQLITE_ROW) max = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    // Numbers issued but not yet saved are not issued again. If the table's highest is 120 and
    // nothing higher was issued, the call gives "121"; if that is still unsaved, the next call
    // gives "122". An empty table starts at "1".
    int64_t n = std::max(max + 1, nextCustNo_);
    nextCustNo_ = n + 1;
    return std::to_string(n);
}

std::string HostStore::GenTestReportNo(int64_t deviceId) {
    const SchemaClass& dev = Class(classtable::AwCDevice::kClass);
    const SchemaClass& rep = Class(classtable::AwCTestReport::kClass);
    int32_t devIdField = rep.FieldNo("DEV_ID"), noField = rep.FieldNo("REPORT_NO");
    if (dev.IntegerKey() < 0 || devIdField < 0 || noField < 0)
        throw StoreError("the host database cannot number test reports");
    // The device's counter starts after the reports it has when first asked
    // and counts on from the number issued last, so that a device's reports
    // are not counted again for every new one.
    auto known = reportNumbers_.find(deviceId);
    if (known == reportNumbers_.end() || known->second.next == 0) {
        // An unknown device gets an empty number.
        if (!LoadRow(dev, deviceId)) return {};
        const size_t stored = Select(rep.number, {Value(deviceId)}, {devIdField}).size();
        if (known == reportNumbers_.end()) known = reportNumbers_.emplace(deviceId, ReportNumbers{}).first;
        // A device with 3 reports starts counting at 4.
        known->second.next = stored + 1;
    }
    ReportNumbers& numbers = known->second;
    sqlite3_stmt* taken = Cached(StatementKey{StatementKey::Kind::Fixed, 0, {}, "report-no-taken"}, [&] {
        EnsureIndex(rep, {noField});
        return "SELECT 1 FROM " + Quote(rep.Table()) + " WHERE " + Quote(rep.fields[static_cast<size_t>(noField)].name) +
               " = ?1 LIMIT 1";
    });
    // Numbers already issued by this store, or already used by a report in the table, are skipped:
    // for device 7 starting at 4, a stored "7-4" makes the result "7-5", and next then points past
    // the number returned.
    for (size_t& n = numbers.next;; ++n) {
        // issued stays sorted, since each number is inserted at its lower bound.
        const auto at = std::lower_bound(numbers.issued.begin(), numbers.issued.end(), n);
        if (at != numbers.issued.end() && *at == n) continue;
        std::string candidate = std::to_string(deviceId) + "-" + std::to_string(n);
        // candidate lives until after the reset, as SQLITE_STATIC requires.
        sqlite3_bind_text(taken, 1, candidate.data(), static_cast<int>(candidate.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(taken);
        sqlite3_reset(taken);
        if (rc == SQLITE_ROW) continue;
        if (rc != SQLITE_DONE) Fail("cannot number a test report");
        numbers.issued.insert(at, n);
        ++n;
        return candidate;
    }
}

// Writes one compact JSON object per record, in rowid order, with the fields in schema order; a
// date or timestamp that decodes also gets a field whose name has _ISO appended.
void HostStore::Dump(int32_t classNo, std::ostream& out) {
    const SchemaClass& cls = Class(classNo);
    if (cls.IsContainer()) throw StoreError("class " + std::to_string(classNo) + " is a list, not a record class");
    // An empty key selects every row. Outside a write transaction, Select's read transaction keeps
    // the whole dump on one committed state.
    for (int64_t id : Select(classNo, {}, {})) {
        RowPtr r = LoadRow(cls, id);
        if (!r) continue;
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        for (const auto& f : cls.fields) {
            const Value& v = r->values[static_cast<size_t>(f.number)];
            if (auto* i = std::get_if<int64_t>(&v)) {
                if (f.type == FieldType::Bool) j[f.name] = *i != 0;
                else j[f.name] = *i;
            } else if (auto* d = std::get_if<double>(&v)) {
                j[f.name] = *d;
                // A day count is hard to read: a date's ISO text stands beside it.
                int year = 0, month = 0, day = 0;
                if ((f.type == FieldType::Date || f.type == FieldType::TimeStamp) && vcl::DecodeDate(*d, year, month, day))
                    j[f.name + "_ISO"] = plat::ToUtf8(vcl::FormatDateTime(u"yyyy-mm-dd hh:nn:ss", *d));
            } else if (auto* s = std::get_if<std::string>(&v)) j[f.name] = *s;
            else j[f.name] = nullptr;
        }
        // Invalid UTF-8 in a text field is replaced rather than making dump throw.
        out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    }
}

}  // namespace host
