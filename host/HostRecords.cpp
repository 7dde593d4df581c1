// The handle table of the host's record objects (RecordHost): link handles,
// the record objects handed out through database links and their release,
// object definitions, and class and field names.
#include "HostRecords.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "Host.h"
#include "HostFunctions.h"
#include "HostGuard.h"
#include "HostHome.h"
#include "kw_records.h"
#include "kw_variant.h"
#include "text/utf.h"
#include "vcl/exception.h"
#include "vcl/sysutils.h"

namespace host {

// ---------------------------------------------------------------------------
// RecordHost

RecordHost::RecordHost(Host& host) : host_(host) {}

// Every live database link is released with what was handed out through it, then the object
// definitions made with no live database link.
RecordHost::~RecordHost() {
    // Record objects still handed out go back to the add-in.
    std::vector<int32_t> dbs;
    for (size_t i = 0; i < slots_; ++i)
        if (Slot(i).live && Slot(i).kind == Kind::Database) dbs.push_back(kFirstHandle + static_cast<int32_t>(i));
    for (int32_t db : dbs) ReleaseDatabase(db);
    for (int32_t d : unboundDefs_) Release(d);
}

// Opened on first call only: with no database path in the options the home is set up and its host
// database used; the options' schema is taken when given, else the shared default.
HostStore& RecordHost::Store() {
    if (!store_) {
        const HostOptions& o = host_.Options();
        std::string path = o.database;
        if (path.empty()) {
            InitHome(o.home);
            path = HostDatabasePath(o.home).string();
        }
        store_ = std::make_unique<HostStore>(o.schema ? o.schema : Schema::Default(), path);
    }
    return *store_;
}

// Scans every slot ever given out, erased ones included, counting those still live and owned by
// the host.
size_t RecordHost::HandedOut() const {
    size_t n = 0;
    for (size_t i = 0; i < slots_; ++i) {
        const Obj& o = chunks_[i >> kChunkBits][i & (kChunkSlots - 1)];
        if (o.live && o.hostOwned) ++n;
    }
    return n;
}

// A handle is its slot index plus kFirstHandle: index 8195 gets handle 1008195 and lies in chunk 1
// (8195 >> 13) at position 3 (8195 & 8191).
int32_t RecordHost::NewHandle(Kind kind, void* addIn) {
    if (slots_ >= size_t{INT32_MAX} - kFirstHandle) throw StoreError("the host has no handles left");
    const int32_t h = kFirstHandle + static_cast<int32_t>(slots_);
    // A chunk of 8192 slots is added whenever the count reaches a multiple of 8192, the first slot
    // included.
    if ((slots_ & (kChunkSlots - 1)) == 0) chunks_.push_back(std::make_unique<Obj[]>(kChunkSlots));
    Obj& o = Slot(slots_++);
    o.kind = kind;
    o.live = true;
    o.addIn = addIn;
    ++live_;
    lastNewLink_ = {addIn, h};
    return h;
}

RecordHost::Obj* RecordHost::Find(int32_t link) {
    // Handles below kFirstHandle, past the last slot, or of erased slots give null; handles are
    // never reused, so a stale link stays unknown.
    if (link < kFirstHandle || static_cast<size_t>(link - kFirstHandle) >= slots_) return nullptr;
    Obj& o = Slot(static_cast<size_t>(link - kFirstHandle));
    return o.live ? &o : nullptr;
}

void RecordHost::Erase(int32_t link) {
    if (Obj* o = Find(link)) {
        *o = Obj{};
        --live_;
    }
}

RecordHost::Obj& RecordHost::Get(int32_t link, const char* what) {
    Obj* o = Find(link);
    if (!o) throw StoreError(std::string("unknown ") + what + " link " + std::to_string(link));
    return *o;
}

const RecordHost::AddInExports& RecordHost::Exports() {
    // Looked up only once the host's record offers AddInFunctions; until then every pointer stays
    // null and the lookup runs again on the next call.
    if (!exports_.resolved && host_.Record().AddInFunctions) {
        exports_.newRoObject = host_.Export<int32_t(void*, int32_t)>("CRoDatabase", "NewRoObject");
        exports_.delObject = host_.Export<void(void*)>("ARoObject", "DelObject");
        exports_.newObjectDef = host_.Export<void*(int32_t)>("CRoObjectDef", "NewObject");
        exports_.delObjectDef = host_.Export<void(void*)>("CRoObjectDef", "DelObject");
        exports_.resolved = true;
    }
    return exports_;
}

void RecordHost::Release(int32_t link) {
    Obj* o = Find(link);
    if (!o) return;
    // Kind and add-in pointer are copied before Erase resets the slot; definitions go to the
    // definition deleter, other objects to DelObject, and a missing export deletes nothing.
    Kind kind = o->kind;
    void* addIn = o->addIn;
    Erase(link);
    if (!addIn) return;
    if (auto* del = kind == Kind::ObjectDef ? Exports().delObjectDef : Exports().delObject) del(addIn);
}

void RecordHost::ReleaseDatabase(int32_t link) {
    Obj* d = Find(link);
    if (!d || d->kind != Kind::Database) return;
    // The list is moved out and cleared before the releases; the database's own add-in object is
    // not deleted here, only its slot erased.
    std::vector<int32_t> handed = std::move(d->Database().handedOut);
    d->Database().handedOut.clear();
    for (int32_t h : handed) Release(h);
    Erase(link);
}

int32_t RecordHost::MakeAddInObject(int32_t db, int32_t cls, bool container) {
    int32_t h = 0;
    Obj* d = Find(db);
    // The database link's proxy is asked first; no proxy, or a zero handle, falls back to the
    // registered untyped class.
    if (d && d->addIn)
        if (auto* make = Exports().newRoObject) h = make(d->addIn, cls);
    if (!h) {
        // No typed class for the number: an untyped record or container.
        const char* untyped = container ? "AW::CRoContainer" : "AW::CRoRecord";
        for (const auto& c : host_.Classes())
            if (c.typeName == untyped && c.factory) {
                // Cleared so a stale pair cannot match: the factory's object counts only if
                // NewHandle ran for it last.
                lastNewLink_ = {nullptr, 0};
                void* obj = c.factory(0);
                if (obj && lastNewLink_.first == obj) h = lastNewLink_.second;
                break;
            }
    }
    Obj* o = h ? Find(h) : nullptr;
    // Whatever path made it, the handle must name a live slot of the wanted kind, or the call
    // throws.
    if (!o || o->kind != (container ? Kind::Container : Kind::Record))
        throw StoreError("the add-in made no record object for class " + std::to_string(cls));
    o->db = db;
    o->hostOwned = true;
    lastHandOut_ = h;
    // Listed on the database link so ReleaseDatabase gives it back; with no live link it stays
    // host-owned but on no list.
    if ((d = Find(db))) d->Database().handedOut.push_back(h);
    return h;
}

void* RecordHost::HandOutRecord(int32_t db, RowPtr row) {
    int32_t h = MakeAddInObject(db, row->cls->number, false);
    Obj& o = *Find(h);
    o.row = std::move(row);
    return o.addIn;
}

void* RecordHost::HandOutContainer(int32_t db, RowPtr owner, const SchemaReference* ref) {
    int32_t h = MakeAddInObject(db, ref->target, true);
    Obj& o = *Find(h);
    const auto& refs = owner->cls->refs;
    // The reference is located by pointer difference within the owner's class's references: the
    // third one gives index 2, which must fit the slot's int16_t.
    const auto index = ref - refs.data();
    if (index < 0 || static_cast<size_t>(index) >= refs.size() || index > INT16_MAX)
        throw StoreError("the list's reference is not one of its owner's class");
    o.row = std::move(owner);
    o.ref = static_cast<int16_t>(index);
    o.cls = ref->target;
    return o.addIn;
}

void* RecordHost::ObjectDef(int32_t db, int32_t cls) {
    Obj* d = Find(db);
    if (d) {
        // One definition is kept per database and class; a cached link that is no longer live is
        // replaced by a new one.
        auto it = d->Database().defs.find(cls);
        if (it != d->Database().defs.end())
            if (Obj* def = Find(it->second)) return def->addIn;
    }
    auto* make = Exports().newObjectDef;
    if (!make) throw StoreError("the add-in offers no object definitions");
    int32_t h = NewHandle(Kind::ObjectDef, nullptr);
    // The class is set before the add-in's constructor runs, since that constructor calls back
    // with the new handle.
    Find(h)->cls = cls;
    void* obj = make(h);  // the add-in's constructor asks "Init"
    Obj& def = *Find(h);
    def.addIn = obj;
    def.hostOwned = true;
    def.db = db;
    if ((d = Find(db))) {
        d->Database().defs[cls] = h;
        d->Database().handedOut.push_back(h);
    } else {
        unboundDefs_.push_back(h);
    }
    return obj;
}

const std::u16string& RecordHost::ClassName(int32_t cls) {
    // Names are converted to UTF-16 once per class; returned references stay valid because
    // unordered_map insertions never move elements.
    auto it = texts_.find(cls);
    if (it == texts_.end()) {
        const SchemaClass* c = Store().GetSchema().Find(cls);
        if (!c) throw StoreError("the host database has no class " + std::to_string(cls));
        std::vector<std::u16string> names;
        for (const auto& f : c->fields) names.push_back(plat::ToUtf16(f.name));
        it = texts_.emplace(cls, std::make_pair(plat::ToUtf16(c->name), std::move(names))).first;
    }
    return it->second.first;
}

const std::u16string& RecordHost::FieldName(int32_t cls, int32_t field) {
    // Fills the cache, throwing for an unknown class; for a class of three fields, numbers 0 to 2
    // are accepted and 3 throws.
    ClassName(cls);
    auto& names = texts_.at(cls).second;
    if (field < 0 || static_cast<size_t>(field) >= names.size())
        throw StoreError("class " + std::to_string(cls) + " has no field " + std::to_string(field));
    return names[static_cast<size_t>(field)];
}

}  // namespace host
