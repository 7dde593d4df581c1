// The host's record store on SQLite: one table per record class of the
// schema, rows held in memory as records with change tracking, loads by key
// through indexes, containers and references, transactions, number
// generators and a fault-injection seam.
//
// Every statement binds its values as parameters; table and column names
// come only from the schema.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "HostSchema.h"
#include "HostRowMemory.h"
#include "HostSqlite.h"

namespace host {

// A stored value: NULL, integer (also booleans), real (also dates as day
// counts) or UTF-8 text.
using Value = std::variant<std::monostate, int64_t, double, std::string>;

// A failure of the store; its text goes to the host's last error.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Row;
using RowPtr = std::shared_ptr<Row>;

// One record in memory. `stored` rows have a row in their table (`rowid`);
// `dirty` marks fields changed since the last load or save. The fields of a
// stored row that is not changed may be dropped (`loaded` false): the store
// reads them from the table again when they are used.
struct Row : std::enable_shared_from_this<Row> {
    const SchemaClass* cls = nullptr;
    int64_t rowid = 0;
    bool stored = false;
    bool loaded = true;
    uint32_t insertedIn = 0;  // the number of the transaction that inserted it (0: none)
    uint64_t usedAt = 0;      // the store's count of loads and saves at its last one
    std::unique_ptr<Value[]> values;    // one per field of the class, when loaded
    std::unique_ptr<uint8_t[]> dirty;  // likewise
    // Items added to one of this record's containers and not saved since,
    // saved together with the record; object references kept in the host's
    // link table (no key field): reference number -> (class, rowid; 0 for
    // none), written on save. Made when a row has any.
    struct Pending {
        const SchemaReference* ref;
        RowPtr item;
    };
    struct Refs {
        std::vector<Pending> pendingItems;
        std::unordered_map<int32_t, std::pair<int32_t, int64_t>> links;
        std::set<int32_t> dirtyLinks;
    };
    std::unique_ptr<Refs> refs;

    Refs& MakeRefs() {
        if (!refs) refs = std::make_unique<Refs>();
        return *refs;
    }
    bool HasPendingItems() const { return refs && !refs->pendingItems.empty(); }
    bool HasDirtyLinks() const { return refs && !refs->dirtyLinks.empty(); }
    bool IsDirty() const;
};

class HostStore {
public:
    // Opens (creating when missing) the database at `path` (":memory:" for a
    // private in-memory one) and creates the schema's tables and indexes.
    HostStore(std::shared_ptr<const Schema> schema, const std::string& path);
    ~HostStore();
    HostStore(const HostStore&) = delete;
    HostStore& operator=(const HostStore&) = delete;

    const Schema& GetSchema() const { return *schema_; }
    const std::string& Path() const { return path_; }
    // The connection, for statements of the caller's own (the store's
    // shared read transaction ends first, so that they are not kept in it).
    sqlite3* Handle() {
        EndReading();
        return db_.get();
    }

    // Transactions. Start inside an open one and Commit without one are
    // errors; Rollback without one does nothing.
    //
    // Outside a transaction the store's reads share one read transaction,
    // so that a run of loads (an export reads every device) does not take
    // and give back the database's read lock for every statement. It ends
    // before anything is written, when a transaction starts, and with the
    // store; until then the store reads the state that its first read saw.
    void Begin();
    void Commit();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }
    // The store's transaction events: how many there were, and the last one.
    // A failed commit leaves the last event at Begun.
    enum class TransactionEvent { None, Begun, Committed, RolledBack };
    uint64_t TransactionEvents() const { return transactionEvents_; }
    TransactionEvent LastTransactionEvent() const { return lastTransactionEvent_; }

    // A new, not yet stored record; a class with an integer primary key gets
    // its key at once. Throws for an unknown class or a list class.
    RowPtr Create(int32_t classNo);
    // The first stored record (in row order) whose fields `fieldNos` equal
    // `key` value by value; null when none. Sizes must match.
    RowPtr Load(int32_t classNo, const std::vector<Value>& key, const std::vector<int32_t>& fieldNos);
    RowPtr LoadRow(const SchemaClass& cls, int64_t rowid);
    // Row ids of the class's records matching the key (all for an empty
    // key), ordered by `orderFields` then row id.
    std::vector<int64_t> Select(int32_t classNo, const std::vector<Value>& key, const std::vector<int32_t>& fieldNos,
                                const std::vector<int32_t>& orderFields = {});

    // How many stored records the class has.
    size_t Count(int32_t classNo);

    // Writes the record (insert or the changed fields) and its pending
    // items, all or nothing. Throws StoreError when refused.
    void Save(Row& row);

    // Field values, converted to the field's type on the way in. Reading a
    // field number out of range throws. Fields dropped after a save are read
    // again from the table: they show what was saved last, by this record
    // object or another one of the same row.
    const Value& Get(Row& row, int32_t field);
    void Set(Row& row, int32_t field, Value value);

    // References and containers.
    RowPtr GetReference(Row& row, const SchemaReference& ref);
    void SetReference(Row& row, const SchemaReference& ref, Row* target);
    // Stored items of a container reference, then its owner's unsaved ones.
    std::vector<RowPtr> ContainerItems(Row& owner, const SchemaReference& ref);
    void AddItem(Row& owner, const SchemaReference& ref, const RowPtr& item);

    // Number generators.
    std::string GenCustNo();
    std::string GenTestReportNo(int64_t deviceId);  // empty for an unknown device

    // Fault injection: refuse the n-th save (or create) from now on, counted
    // from 1; 0 switches it off.
    void RefuseSave(int n);
    // Called before every save with its number, counted from 1 from now on;
    // a hook that throws StoreError refuses the save. Empty: none.
    using SaveHook = std::function<void(int saveNo, const Row& row)>;
    void OnSave(SaveHook hook) { saveHook_ = std::move(hook); saveCount_ = 0; }
    // Called after every commit that succeeded. Empty: none.
    using CommitHook = std::function<void()>;
    void OnCommitted(CommitHook hook) { commitHook_ = std::move(hook); }
    void RefuseCreate(int n) { refuseCreateAt_ = n; createCount_ = 0; }

    // The fields of loaded or saved rows are dropped once this many rows were
    // loaded or saved after them (0: a saved row at once), unless they were
    // changed since. Used again, they are read again.
    void KeepRecentRows(size_t n);

    // Writes the class's stored records as JSON lines, one object a record
    // with the field names as keys.
    void Dump(int32_t classNo, std::ostream& out);

    // Text of a value for display (dates as day counts, shortest exact form).
    static std::string Text(const Value& v);

    // A store's close copies the pages of the database's write-ahead log back
    // into the database file (SQLite's checkpoint). Where that write fails
    // (the file-size limit, a full disk) nothing is lost: the log keeps the
    // pages, every later connection reads them from it, and a later close
    // copies them back. The databases of this process for which it failed,
    // each with why (the file-size limit does not end the process here).
    struct LogNotTakenBack {
        std::string database;
        std::string why;
    };
    static std::vector<LogNotTakenBack> LogsNotTakenBack();

private:
    struct Stmt;
    sqlite3_stmt* Prepare(const std::string& sql);
    void Exec(const char* sql);
    void Reading();
    void EndReading();
    void CreateTables();
    // The index a lookup on these fields uses: made at once in a transaction,
    // else kept for the next transaction. IndexOn names it and its statement
    // (false when the integer key serves); CreateIndex makes it.
    void EnsureIndex(const SchemaClass& cls, const std::vector<int32_t>& fields);
    bool IndexOn(const SchemaClass& cls, const std::vector<int32_t>& fields, std::string& name, std::string& sql) const;
    void CreateIndex(const std::string& name, const std::string& sql);
    // Statements are kept by their shape: the statement's kind, its class
    // and its fields (a key field with a mark whether its value is null, the
    // fields of an order after a separator), or the name of a fixed
    // statement, or a statement's SQL text; a cached statement is found
    // without building its SQL text.
    struct StatementKey {
        enum class Kind : char { Select, Load, Update, Fixed, Savepoint, Sql };
        Kind kind;
        int32_t number = 0;  // the class, or a savepoint's depth
        std::vector<int32_t> fields;
        std::string text;  // a fixed statement's name, a savepoint's verb, or SQL
        bool operator==(const StatementKey&) const = default;
    };
    struct StatementKeyHash {
        size_t operator()(const StatementKey& key) const;
    };
    template <class MakeSql>
    sqlite3_stmt* Cached(const StatementKey& key, MakeSql&& makeSql);
    // The statements that every record of a class uses (its insert, its load
    // by row id, its highest row id) are kept by class number, found without
    // building a key.
    struct ClassStatements {
        SqliteStatement insert;
        SqliteStatement row;
        SqliteStatement maxKey;
        SqliteStatement count;
    };
    template <class MakeSql>
    sqlite3_stmt* ClassStatement(SqliteStatement ClassStatements::*which, const SchemaClass& cls, MakeSql&& makeSql);
    SqliteStatement PrepareNew(const std::string& sql);
    void ForgetStatements();
    void Close();
    static bool KeyValues(const SchemaClass& cls, const std::vector<Value>& key, const std::vector<int32_t>& fieldNos,
                          std::vector<Value>& values, std::vector<int32_t>& shape);
    static std::string KeyWhere(const SchemaClass& cls, const std::vector<Value>& values,
                                const std::vector<int32_t>& fieldNos);
    void BindKey(sqlite3_stmt* st, const std::vector<Value>& values);
    void Savepoint(const char* verb, int depth);
    class SavepointScope;
    const SchemaClass& Class(int32_t classNo) const;
    void SaveOne(Row& row);
    void ReadRow(sqlite3_stmt* st, int firstCol, Row& row);
    void EnsureLoaded(Row& row);
    sqlite3_stmt* RowStatement(const SchemaClass& cls);
    void Drop(Row& row);
    void Keep(Row& row, bool saved);
    void Bind(sqlite3_stmt* st, int index, const Value& v);
    int64_t NextKey(const SchemaClass& cls);
    [[noreturn]] void Fail(const std::string& what);
    void Track(const RowPtr& row);

    RowPtr NewRow();

    // First, so that it goes last: the rows' blocks may outlive the rest.
    struct RowMemoryHold {
        RowMemory* memory = RowMemory::Make();
        RowMemoryHold() = default;
        RowMemoryHold(const RowMemoryHold&) = delete;
        RowMemoryHold& operator=(const RowMemoryHold&) = delete;
        ~RowMemoryHold() { memory->Release(); }
    } rowMemory_;
    std::shared_ptr<const Schema> schema_;
    std::string path_;
    SqliteConnection db_;
    std::unordered_map<StatementKey, SqliteStatement, StatementKeyHash> statements_;
    std::unordered_map<int32_t, ClassStatements> classStatements_;
    std::unordered_set<std::string> indexes_;
    std::unordered_map<std::string, std::string> pendingIndexes_;  // name -> statement, for the next transaction
    std::unordered_map<int32_t, int64_t> nextKey_;
    bool inTransaction_ = false;
    bool reading_ = false;  // the shared read transaction is open
    uint32_t transactionNo_ = 0;  // the number of the transaction open or last opened
    std::deque<std::weak_ptr<Row>> touched_;  // rows written in the transaction
    // Test-report numbers by device id: the next number to try (0: count the
    // device's reports first; so after a rollback) and, in rising order,
    // every number issued in the store's life.
    struct ReportNumbers {
        size_t next = 0;
        std::vector<size_t> issued;
    };
    std::unordered_map<int64_t, ReportNumbers> reportNumbers_;
    int64_t nextCustNo_ = 0;
    SaveHook saveHook_;
    CommitHook commitHook_;
    int saveCount_ = 0;
    int refuseCreateAt_ = 0, createCount_ = 0;
    int savepointDepth_ = 0;
    // The rows loaded or saved last, whose fields are kept a while (a ring).
    std::vector<std::weak_ptr<Row>> recentlyUsed_;
    size_t keepRecent_ = 256;
    uint64_t uses_ = 0;
    uint64_t transactionEvents_ = 0;
    TransactionEvent lastTransactionEvent_ = TransactionEvent::None;
    void Note(TransactionEvent e) {
        ++transactionEvents_;
        lastTransactionEvent_ = e;
    }
};

// Converts a value to the storage form of a field type; throws StoreError
// when it does not fit (text that is no number for a number field).
Value Coerce(const Value& v, FieldType type, const std::string& fieldName);

}  // namespace host
