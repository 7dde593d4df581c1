/*
 * Wraps a host-side cursor named by a link number. Each method looks up a host function under
 * "_CRoCursor" and calls it with link_. One constructor attaches to an existing link; the other
 * makes a new link and initialises it on the database's link. The destructor releases the link.
 */
#include "AW_RoCursor.h"

#include "AW_RegisteredClasses.h"
#include "AW_RoDatabase.h"
#include "AW_RoObject.h"
#include "KW_HostBinding.h"
#include "kw_variant.h"

namespace AW {
namespace {
constexpr const char* kHost = "_CRoCursor";
}

CLinkClass& CRoCursor::LinkClass() {
    static CLinkClass c(kHost);
    return c;
}

CRoCursor::CRoCursor(int32_t link, int32_t mode) { link_ = LinkClass().Link(link, mode, this); }

CRoCursor::CRoCursor(CRoDatabase& db, int32_t classNo) {
    link_ = LinkClass().Link(0, lmNew, this);
    // No destructor runs when a constructor throws, so the new link is released here before the
    // exception goes on.
    try {
        KW_HOST(kHost, "Init", void(int32_t, int32_t, int32_t))(link_, db.GetLink(), classNo);
    } catch (...) {
        LinkClass().Release(link_);
        throw;
    }
}

CRoCursor::~CRoCursor() { LinkClass().Release(link_); }

bool CRoCursor::Open1(int32_t number, bool flag) {
    return KW_HOST(kHost, "Open1", bool(int32_t, int32_t, bool))(link_, number, flag);
}

bool CRoCursor::Open4(const CRoKey& key, const CRoFieldNos& keyFieldNos, const CRoFieldNos& fieldNos2) {
    auto* fn = KW_HOST(kHost, "Open4",
                       bool(int32_t, int32_t, const KW_Variant*, const int32_t*, int32_t, const int32_t*));
    // The host reads one field number per key value: a shorter list would
    // make it read past the list's end. Further numbers are not passed.
    if (keyFieldNos.GetCount() < key.GetCount()) return false;
    return fn(link_, key.GetCount(), key.Values(), keyFieldNos.Items(), fieldNos2.GetCount(), fieldNos2.Items());
}

void CRoCursor::Close() { KW_HOST(kHost, "Close", void(int32_t))(link_); }

void CRoCursor::Next() { KW_HOST(kHost, "Next", void(int32_t))(link_); }

bool CRoCursor::isEof() { return KW_HOST(kHost, "isEof", bool(int32_t))(link_); }

ARoObject* CRoCursor::getCurRecord() {
    // The host's pointer is taken as an ARoObject as it stands.
    return static_cast<ARoObject*>(KW_HOST(kHost, "getCurRecord", void*(int32_t))(link_));
}

void RegisterCRoCursorUnit() {
    // The static flags make repeat calls register the functions and the factory only once.
    static bool functions = false;
    if (!functions) {
        functions = true;
        GLinkExports<CRoCursor>::RegisterNewDel("CRoCursor");
    }
    static bool cls = false;
    if (!cls) {
        cls = true;
        RegisterClass(CRoCursor::kTypeName, &GLinkExports<CRoCursor>::Factory);
    }
}

}  // namespace AW
