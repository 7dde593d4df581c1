/*
 * Lets the host run a copy of records between databases while the add-in can take over single
 * steps. The host calls the exported "CRoDbToDbDataCopier" functions with the copier's address and
 * the records' addresses. Each wrapper dispatches to the copier's virtual step. The default step
 * hands the work back to the host's "_CRoDbToDbDataCopier" function of the same name, with link
 * handles in place of objects. A descendant that overrides a step replaces that hand-back, and the
 * copier holds its link from construction to destruction.
 */
#include "AW_RoDbToDbDataCopier.h"

#include "AW_RegisteredClasses.h"
#include "AW_RoObject.h"
#include "KW_HostBinding.h"

namespace AW {
namespace {

constexpr const char* kHost = "_CRoDbToDbDataCopier";

// A record object crosses to the host as its link handle; a missing one as
// the handle 0, so that the host decides what a step without it means.
int32_t LinkOf(ARoObject* object) { return object ? object->GetLink() : 0; }

}  // namespace

CLinkClass& CRoDbToDbDataCopier::LinkClass() {
    // Shared by all copiers and built on the first call.
    static CLinkClass c(kHost);
    return c;
}

CRoDbToDbDataCopier::CRoDbToDbDataCopier(int32_t link, int32_t mode) { link_ = LinkClass().Link(link, mode, this); }

CRoDbToDbDataCopier::~CRoDbToDbDataCopier() { LinkClass().Release(link_); }

int32_t CRoDbToDbDataCopier::DoCopyRecord(ARoObject* record, bool flag) {
    // The host's answer is returned unchanged. A null record reaches the host as handle 0,
    // together with the flag and the copier's own link.
    auto* fn = KW_HOST(kHost, "DoCopyRecord", int32_t(int32_t, int32_t, bool));
    return fn(link_, LinkOf(record), flag);
}

// Unlike the other steps, this one answers a 64-bit value, both in the host function's signature
// and in the export wrapper below.
int64_t CRoDbToDbDataCopier::DoAfterCopyRecord(ARoObject* first, ARoObject* second) {
    auto* fn = KW_HOST(kHost, "DoAfterCopyRecord", int64_t(int32_t, int32_t, int32_t));
    return fn(link_, LinkOf(first), LinkOf(second));
}

int32_t CRoDbToDbDataCopier::DoCopyFields(ARoObject* first, ARoObject* second) {
    auto* fn = KW_HOST(kHost, "DoCopyFields", int32_t(int32_t, int32_t, int32_t));
    return fn(link_, LinkOf(first), LinkOf(second));
}

int32_t CRoDbToDbDataCopier::DoCopyReferences(ARoObject* first, ARoObject* second) {
    auto* fn = KW_HOST(kHost, "DoCopyReferences", int32_t(int32_t, int32_t, int32_t));
    return fn(link_, LinkOf(first), LinkOf(second));
}

int32_t CRoDbToDbDataCopier::DoCopyReference(ARoObject* first, ARoObject* second, int32_t number) {
    auto* fn = KW_HOST(kHost, "DoCopyReference", int32_t(int32_t, int32_t, int32_t, int32_t));
    return fn(link_, LinkOf(first), LinkOf(second), number);
}

int32_t CRoDbToDbDataCopier::BeforeCommit() { return KW_HOST(kHost, "BeforeCommit", int32_t(int32_t))(link_); }

namespace {

using C = CRoDbToDbDataCopier;
// The host hands in untyped addresses; these casts only restore the types of the exported
// signatures.
C* Self(void* p) { return static_cast<C*>(p); }
ARoObject* Obj(void* p) { return static_cast<ARoObject*>(p); }
// A step called without a copier does nothing and answers 0.
int32_t DoCopyRecord(void* c, void* r, bool flag) { return c ? Self(c)->DoCopyRecord(Obj(r), flag) : 0; }
// Record addresses are passed on unchecked; a null one becomes handle 0 only when the default step
// runs.
int64_t DoAfterCopyRecord(void* c, void* a, void* b) { return c ? Self(c)->DoAfterCopyRecord(Obj(a), Obj(b)) : 0; }
int32_t DoCopyFields(void* c, void* a, void* b) { return c ? Self(c)->DoCopyFields(Obj(a), Obj(b)) : 0; }
int32_t DoCopyReferences(void* c, void* a, void* b) { return c ? Self(c)->DoCopyReferences(Obj(a), Obj(b)) : 0; }
// The reference number goes to the host unchanged after the two record handles.
int32_t DoCopyReference(void* c, void* a, void* b, int32_t n) {
    return c ? Self(c)->DoCopyReference(Obj(a), Obj(b), n) : 0;
}
int32_t BeforeCommit(void* c) { return c ? Self(c)->BeforeCommit() : 0; }

}  // namespace

void RegisterCRoDbToDbDataCopierUnit() {
    static bool functions = false;
    if (!functions) {
        functions = true;
        const char* c = "CRoDbToDbDataCopier";
        // Registers the host-side construction and deletion under this class name, then the six
        // steps under the same name.
        GLinkExports<C>::RegisterNewDel(c);
        KW::RegisterExport(&DoCopyRecord, c, "DoCopyRecord");
        KW::RegisterExport(&DoAfterCopyRecord, c, "DoAfterCopyRecord");
        KW::RegisterExport(&DoCopyFields, c, "DoCopyFields");
        KW::RegisterExport(&DoCopyReferences, c, "DoCopyReferences");
        KW::RegisterExport(&DoCopyReference, c, "DoCopyReference");
        KW::RegisterExport(&BeforeCommit, c, "BeforeCommit");
    }
    // Kept apart from the function guard so the class is also registered only once.
    static bool cls = false;
    if (!cls) {
        cls = true;
        RegisterClass(C::kTypeName, &GLinkExports<C>::Factory);
    }
}

}  // namespace AW
