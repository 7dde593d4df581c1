// The host's record objects: host class "_CRoDatabase" and the record,
// container, object-definition and cursor classes that serve the add-in's
// record-object proxies, over the host's record store (HostStore).
//
// Every host object has a link handle. Record objects that the host hands
// out (created, loaded, followed through a reference, taken from a container
// or a cursor, and object definitions) are made by the add-in at the host's
// request and belong to the host: it releases them through the add-in's
// "DelObject" when the database link they came from is released.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "HostStore.h"

namespace host {

class Host;

class RecordHost {
public:
    explicit RecordHost(Host& host);
    ~RecordHost();
    RecordHost(const RecordHost&) = delete;
    RecordHost& operator=(const RecordHost&) = delete;

    // The host database, opened on first use (HostOptions::database, or the
    // home's host.db).
    HostStore& Store();
    bool StoreOpen() const { return store_ != nullptr; }

    // "RefreshLookupDS" / "RefreshKWTable" calls in order: (method, number).
    const std::vector<std::pair<std::string, int32_t>>& Refreshes() const { return refreshes_; }
    // Host objects alive (database links, records, containers, cursors, ...).
    size_t LiveObjects() const { return live_; }
    // Record objects handed out through database links and not yet released.
    size_t HandedOut() const;

    // Used by the host functions.
    enum class Kind : uint8_t { Database, Record, Container, ObjectDef, Cursor };
    // What only lists (the records of a list as last counted), database
    // links and cursors need, apart from the slot; made when first needed.
    struct ListPart {
        std::vector<RowPtr> items;
    };
    struct DatabasePart {
        std::vector<int32_t> handedOut;
        std::unordered_map<int32_t, int32_t> defs;  // class -> definition link
    };
    struct CursorPart {
        std::vector<int64_t> ids;
        size_t pos = 0;
        size_t currentPos = SIZE_MAX;
        int32_t current = 0;
        bool open = false;
    };
    // A host object's slot in the handle table. An import hands out a
    // record object for every row it writes, so the slot is kept small: what
    // a list needs besides its owner's row is in the slot's numbers, and the
    // lists handed out for one record are chained from the record's slot.
    struct Obj {
        Kind kind = Kind::Record;
        bool live : 1 = false;
        bool hostOwned : 1 = false;  // released by the host with its database link
        bool haveItems : 1 = false;  // list: its part holds its records as last counted
        int16_t ref = -1;            // list: its reference, by index among its owner's class's references
        int32_t db = 0;              // the database link it was handed out through
        int32_t cls = -1;            // list, object definition, cursor: their class
        int32_t list = 0;            // record: the first of its lists handed out; list: the next of its owner's
        void* addIn = nullptr;
        RowPtr row;  // record; list: its owner
        std::unique_ptr<std::variant<ListPart, DatabasePart, CursorPart>> part;
        // A list's reference; null for other objects.
        const SchemaReference* Ref() const {
            return kind == Kind::Container && row && ref >= 0 ? &row->cls->refs[static_cast<size_t>(ref)] : nullptr;
        }
        template <class Part>
        Part& Get() {
            if (!part) part = std::make_unique<std::variant<ListPart, DatabasePart, CursorPart>>(Part{});
            return std::get<Part>(*part);
        }
        ListPart& List() { return Get<ListPart>(); }
        DatabasePart& Database() { return Get<DatabasePart>(); }
        CursorPart& Cursor() { return Get<CursorPart>(); }
    };
    static_assert(sizeof(Obj) <= 48, "a slot for every record object handed out");

    int32_t NewHandle(Kind kind, void* addIn);
    Obj& Get(int32_t link, const char* what);
    Obj* Find(int32_t link);
    void Erase(int32_t link);
    void ReleaseDatabase(int32_t link);
    // Asks the add-in for the record object of a class through the database
    // link's proxy (or the registered untyped class) and binds it.
    void* HandOutRecord(int32_t db, RowPtr row);
    void* HandOutContainer(int32_t db, RowPtr owner, const SchemaReference* ref);
    void* ObjectDef(int32_t db, int32_t cls);
    const std::u16string& ClassName(int32_t cls);
    const std::u16string& FieldName(int32_t cls, int32_t field);
    void RecordRefresh(std::string method, int32_t number) { refreshes_.emplace_back(std::move(method), number); }
    std::string& MemoBuffer() { return memo_; }
    int32_t LastHandOut() const { return lastHandOut_; }
    int32_t LastNewLink() const { return lastNewLink_.second; }
    Host& GetHost() { return host_; }

private:
    // The add-in functions that make and release record objects, looked up
    // once.
    struct AddInExports {
        bool resolved = false;
        int32_t (*newRoObject)(void*, int32_t) = nullptr;
        void (*delObject)(void*) = nullptr;
        void* (*newObjectDef)(int32_t) = nullptr;
        void (*delObjectDef)(void*) = nullptr;
    };
    const AddInExports& Exports();
    int32_t MakeAddInObject(int32_t db, int32_t cls, bool container);
    void Release(int32_t link);

    Host& host_;
    std::unique_ptr<HostStore> store_;
    // The handle table: handles are given out in rising order from
    // kFirstHandle and not used again; a slot is indexed by its handle. The
    // slots lie in chunks that stay in place as the table grows (a caller
    // holds its slot while the add-in makes more) and are given back whole.
    static constexpr int32_t kFirstHandle = 1000000;  // apart from the other host objects' handles
    static constexpr size_t kChunkBits = 13;
    static constexpr size_t kChunkSlots = size_t{1} << kChunkBits;
    Obj& Slot(size_t index) { return chunks_[index >> kChunkBits][index & (kChunkSlots - 1)]; }
    std::vector<std::unique_ptr<Obj[]>> chunks_;
    size_t slots_ = 0;
    size_t live_ = 0;
    std::pair<void*, int32_t> lastNewLink_{nullptr, 0};
    std::vector<std::pair<std::string, int32_t>> refreshes_;
    std::unordered_map<int32_t, std::pair<std::u16string, std::vector<std::u16string>>> texts_;
    std::string memo_;
    std::vector<int32_t> unboundDefs_;
    int32_t lastHandOut_ = 0;
    AddInExports exports_;
};

}  // namespace host
