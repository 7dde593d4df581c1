#include "HostCopier.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "Host.h"
#include "HostGuard.h"
#include "HostRecords.h"
#include "HostStore.h"
#include "text/utf.h"
#include "vcl/exception.h"

namespace host {
namespace {

// One copy in progress, under the handle that the add-in's copier holds.
struct Copy {
    HostStore* target = nullptr;
    int32_t db = 0;            // host database object the records are handed out through
    void* copier = nullptr;    // the add-in's copier
    // (class, source row id) -> its copy, for the references.
    std::map<std::pair<int32_t, int64_t>, RowPtr> copies;
    // Handle of a copy's record object -> its row in the target.
    std::unordered_map<int32_t, RowPtr> targets;
};

std::unordered_map<int32_t, Copy>& Copies() {
    static std::unordered_map<int32_t, Copy> copies;
    return copies;
}

int32_t& NextHandle() {
    static int32_t next = 2000000;  // apart from the other host objects' handles
    return next;
}

Host& H() { return *Host::Current(); }
RecordHost& R() { return H().Records(); }

void Trace(const char* step, const std::string& args) {
    if (H().Options().logRecordCalls) H().Log(std::string("_CRoDbToDbDataCopier.") + step + " " + args);
}

// A failure inside a step goes back through the add-in's default step to
// the copy run.
template <class F>
auto Guard(F&& body) -> decltype(body()) {
    return GuardHostCall(H(), std::forward<F>(body));
}

Copy& CopyOf(int32_t link) {
    auto it = Copies().find(link);
    if (it == Copies().end()) throw StoreError("no copy runs under the copier link " + std::to_string(link));
    return it->second;
}

RecordHost::Obj& RecordObject(int32_t link) {
    RecordHost::Obj* o = R().Find(link);
    if (!o || o->kind != RecordHost::Kind::Record || !o->row)
        throw StoreError("link " + std::to_string(link) + " is bound to no record");
    return *o;
}

RowPtr TargetRow(Copy& copy, int32_t link) {
    auto it = copy.targets.find(link);
    if (it == copy.targets.end()) throw StoreError("link " + std::to_string(link) + " is no copied record");
    return it->second;
}

template <class Sig>
Sig* Step(const char* name) {
    auto* fn = H().Export<Sig>("CRoDbToDbDataCopier", name);
    if (!fn) throw StoreError(std::string("the add-in has no copier step ") + name);
    return fn;
}

using RecordStep = int32_t(void*, void*, bool);
using AfterStep = int64_t(void*, void*, void*);
using PairStep = int32_t(void*, void*, void*);
using ReferenceStep = int32_t(void*, void*, void*, int32_t);
using CommitStep = int32_t(void*);

// --- "_CRoDbToDbDataCopier": the host's own side of each step ---

// Makes the copy of one record: its fields, then (when asked) its references
// through the add-in's steps, saves it and reports it done.
int32_t HostDoCopyRecord(int32_t link, int32_t record, bool withReferences) {
    Trace("DoCopyRecord", std::to_string(record));
    return Guard([&]() -> int32_t {
        Copy& copy = CopyOf(link);
        RecordHost::Obj& source = RecordObject(record);
        RowPtr sourceRow = source.row;
        void* sourceObj = source.addIn;
        RowPtr made = copy.target->Create(sourceRow->cls->number);
        void* madeObj = R().HandOutRecord(copy.db, made);
        copy.targets[R().LastHandOut()] = made;
        Step<PairStep>("DoCopyFields")(copy.copier, sourceObj, madeObj);
        if (withReferences) Step<PairStep>("DoCopyReferences")(copy.copier, sourceObj, madeObj);
        copy.target->Save(*made);
        copy.copies[{sourceRow->cls->number, sourceRow->rowid}] = made;
        Step<AfterStep>("DoAfterCopyRecord")(copy.copier, sourceObj, madeObj);
        return 1;
    });
}

// Answers the row id of the saved copy.
int64_t HostDoAfterCopyRecord(int32_t link, int32_t first, int32_t second) {
    Trace("DoAfterCopyRecord", std::to_string(first) + " " + std::to_string(second));
    return Guard([&]() -> int64_t {
        Copy& copy = CopyOf(link);
        return second ? TargetRow(copy, second)->rowid : 0;
    });
}

// Every field value, keys included; answers the number of fields.
int32_t HostDoCopyFields(int32_t link, int32_t first, int32_t second) {
    Trace("DoCopyFields", std::to_string(first) + " " + std::to_string(second));
    return Guard([&]() -> int32_t {
        Copy& copy = CopyOf(link);
        const Row& from = *RecordObject(first).row;
        RowPtr to = TargetRow(copy, second);
        if (from.cls->number != to->cls->number) throw StoreError("the copy is of another class");
        const int32_t count = static_cast<int32_t>(from.cls->fields.size());
        for (int32_t f = 0; f < count; ++f) copy.target->Set(*to, f, from.values[static_cast<size_t>(f)]);
        return count;
    });
}

// The references kept in the link table, one step each; references by a
// key field came with the fields. Answers how many were carried over.
int32_t HostDoCopyReferences(int32_t link, int32_t first, int32_t second) {
    Trace("DoCopyReferences", std::to_string(first) + " " + std::to_string(second));
    return Guard([&]() -> int32_t {
        Copy& copy = CopyOf(link);
        RecordHost::Obj& from = RecordObject(first);
        void* toObj = R().Find(second) ? R().Find(second)->addIn : nullptr;
        TargetRow(copy, second);  // the second object must be a copy of this run
        int32_t carried = 0;
        for (const SchemaReference& ref : from.row->cls->refs)
            if (!ref.container && ref.localField.empty())
                carried += Step<ReferenceStep>("DoCopyReference")(copy.copier, from.addIn, toObj, ref.number);
        return carried;
    });
}

// 1 when the referenced record was copied in this run and the copy now
// refers to its copy; 0 when it has no such reference or the referenced
// record was not copied.
int32_t HostDoCopyReference(int32_t link, int32_t first, int32_t second, int32_t number) {
    Trace("DoCopyReference", std::to_string(first) + " " + std::to_string(second) + " " + std::to_string(number));
    return Guard([&]() -> int32_t {
        Copy& copy = CopyOf(link);
        RowPtr from = RecordObject(first).row;
        RowPtr to = TargetRow(copy, second);
        const SchemaReference* ref = from->cls->Reference(number);
        if (!ref || ref->container || !ref->localField.empty()) return 0;
        RowPtr referenced = R().Store().GetReference(*from, *ref);
        if (!referenced) return 0;
        auto it = copy.copies.find({referenced->cls->number, referenced->rowid});
        if (it == copy.copies.end()) return 0;
        copy.target->SetReference(*to, *ref, it->second.get());
        return 1;
    });
}

// Answers the number of records copied.
int32_t HostBeforeCommit(int32_t link) {
    Trace("BeforeCommit", "");
    return Guard([&]() -> int32_t { return static_cast<int32_t>(CopyOf(link).copies.size()); });
}

}  // namespace

std::vector<int64_t> CopyRecords(Host& host, HostStore& target, const std::vector<CopyRequest>& requests,
                                 bool withReferences) {
    RecordHost& records = host.Records();
    HostStore& source = records.Store();
    auto* newObject = host.Export<void*(int32_t)>("CRoDbToDbDataCopier", "NewObject");
    auto* delObject = host.Export<void(void*)>("CRoDbToDbDataCopier", "DelObject");
    if (!newObject || !delObject) throw StoreError("the add-in has no record copier");

    const int32_t handle = NextHandle()++;
    Copy& copy = Copies()[handle];
    copy.target = &target;
    copy.db = records.NewHandle(RecordHost::Kind::Database, nullptr);
    const int32_t db = copy.db;
    auto finish = [&] {
        delObject(Copies()[handle].copier);  // the host's copy goes with it: no DelLink
        Copies().erase(handle);
        records.ReleaseDatabase(db);
    };
    copy.copier = newObject(handle);
    if (!copy.copier) {
        Copies().erase(handle);
        records.ReleaseDatabase(db);
        throw StoreError("the add-in made no record copier");
    }

    std::vector<int64_t> made;
    try {
        target.Begin();
        for (const CopyRequest& request : requests) {
            const SchemaClass* cls = source.GetSchema().Find(request.classNo);
            if (!cls) throw StoreError("unknown class " + std::to_string(request.classNo));
            for (int64_t rowid : request.rowids) {
                RowPtr row = source.LoadRow(*cls, rowid);
                if (!row) throw StoreError(cls->name + " has no record " + std::to_string(rowid));
                void* obj = records.HandOutRecord(db, row);
                if (Step<RecordStep>("DoCopyRecord")(copy.copier, obj, withReferences) == 0)
                    throw StoreError("the add-in refused to copy " + cls->name + " " + std::to_string(rowid));
                auto it = copy.copies.find({cls->number, rowid});
                if (it == copy.copies.end()) throw StoreError(cls->name + " " + std::to_string(rowid) + " was not copied");
                made.push_back(it->second->rowid);
            }
        }
        Step<CommitStep>("BeforeCommit")(copy.copier);
        target.Commit();
    } catch (const std::exception& e) {
        if (target.InTransaction()) target.Rollback();
        host.SetLastError(1, plat::ToUtf16(e.what()));
        finish();
        throw StoreError(std::string("the copy was not made: ") + e.what());
    }
    finish();
    return made;
}

void InstallCopier(Host& h) {
    const char* c = "_CRoDbToDbDataCopier";
    h.Add(c, "DoCopyRecord", &HostDoCopyRecord);
    h.Add(c, "DoAfterCopyRecord", &HostDoAfterCopyRecord);
    h.Add(c, "DoCopyFields", &HostDoCopyFields);
    h.Add(c, "DoCopyReferences", &HostDoCopyReferences);
    h.Add(c, "DoCopyReference", &HostDoCopyReference);
    h.Add(c, "BeforeCommit", &HostBeforeCommit);
}

}  // namespace host
