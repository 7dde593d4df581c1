/*
 * Wraps one host database object behind a link handle: the constructor links it, or has the host
 * create it, through the "_CRoDatabase" link class, and the destructor releases it. Every method
 * passes that handle first to the host function of the same name. Text results come back through a
 * CHostText that the host fills and that is released when the method returns.
 * RegisterCRoDatabaseUnit makes the class and three named functions known to the host, and
 * PLESO_RO writes the add-in's database definition number into the host's init record.
 */
#include "AW_RoDatabase.h"

#include "AW_RegisteredClasses.h"
#include "AW_RoHostText.h"
#include "AW_RoObject.h"
#include "KW_FunctionExportMap.h"
#include "KW_HostBinding.h"
#include "kw_variant.h"

namespace AW {
namespace {
constexpr const char* kHost = "_CRoDatabase";
}

CLinkClass& CRoDatabase::LinkClass() {
    // A function-local static, built on the first call and shared by every database object.
    static CLinkClass c(kHost);
    return c;
}

CRoDatabase::CRoDatabase(int32_t link, int32_t mode) { link_ = LinkClass().Link(link, mode, this); }

CRoDatabase::~CRoDatabase() { LinkClass().Release(link_); }

ARoObject* CRoDatabase::NewRoObject(int32_t) { return nullptr; }

std::u16string CRoDatabase::GetPath() {
    CHostText t;
    KW_HOST(kHost, "GetPath", void(KW_HostString*, int32_t))(t.Out(), link_);
    // Take copies the host text before t's destructor releases it; a null text from the host gives
    // an empty string.
    return t.Take();
}

void CRoDatabase::StartTransaction() { KW_HOST(kHost, "StartTransaction", int32_t(int32_t))(link_); }

void CRoDatabase::Commit() { KW_HOST(kHost, "Commit", int32_t(int32_t))(link_); }

void CRoDatabase::Rollback() { KW_HOST(kHost, "Rollback", int32_t(int32_t))(link_); }

void CRoDatabase::ClearCaches() {
    if (auto* fn = KW_HOST_OPT(kHost, "ClearCaches", void(int32_t))) fn(link_);
}

std::u16string CRoDatabase::GenCustNo() {
    CHostText t;
    KW_HOST(kHost, "GenCustNo", void(KW_HostString*, int32_t))(t.Out(), link_);
    return t.Take();
}

std::u16string CRoDatabase::GenTestReportNo(int64_t deviceId) {
    CHostText t;
    KW_HOST(kHost, "GenTestReportNo", void(KW_HostString*, int32_t, int64_t))(t.Out(), link_, deviceId);
    return t.Take();
}

ARoObject* CRoDatabase::CreateRecord(int32_t classNo) {
    return static_cast<ARoObject*>(KW_HOST(kHost, "CreateRecord", void*(int32_t, int32_t))(link_, classNo));
}

ARoObject* CRoDatabase::LoadRecord(int32_t classNo, const CRoKey& key, const CRoFieldNos& fieldNos) {
    auto* fn = KW_HOST(kHost, "LoadRecord", void*(int32_t, int32_t, int32_t, const KW_Variant*, const int32_t*));
    // The counts must match pairwise, because the host receives one shared count for both arrays.
    // For example, a two-value key with field numbers {3,5,7} gives null, while equal counts pass
    // both arrays by address.
    if (fieldNos.GetCount() != key.GetCount()) return nullptr;
    return static_cast<ARoObject*>(fn(link_, classNo, key.GetCount(), key.Values(), fieldNos.Items()));
}

void CRoDatabase::RefreshLookupDS(int32_t classNo) {
    KW_HOST(kHost, "RefreshLookupDS", void(int32_t, int32_t))(link_, classNo);
}

void CRoDatabase::RefreshKWTable(int32_t tableNo) {
    KW_HOST(kHost, "RefreshKWTable", void(int32_t, int32_t))(link_, tableNo);
}

namespace {

// Both ignore their argument and answer the class constants 110 and 11000.
int32_t GetVersion(int32_t) { return CRoDatabase::kVersion; }
int32_t GetAddInDBDefNo(int32_t) { return CRoDatabase::kAddInDBDefNo; }
int32_t NewRoObject(void* db, int32_t classNo) {
    // A null database and a class with no record object both answer handle 0. Otherwise the host
    // gets the record's link, not its address.
    if (!db) return 0;
    ARoObject* made = static_cast<CRoDatabase*>(db)->NewRoObject(classNo);
    return made ? made->GetLink() : 0;
}

}  // namespace

void RegisterCRoDatabaseUnit() {
    // Two separate guards, so repeated calls register neither the named functions nor the class a
    // second time.
    static bool functions = false;
    if (!functions) {
        functions = true;
        const char* c = "CRoDatabase";
        GLinkExports<CRoDatabase>::RegisterNewDel(c);
        KW::RegisterExport(&GetVersion, c, "GetVersion");
        KW::RegisterExport(&GetAddInDBDefNo, c, "GetAddInDBDefNo");
        KW::RegisterExport(&NewRoObject, c, "NewRoObject");
    }
    static bool cls = false;
    if (!cls) {
        cls = true;
        RegisterClass(CRoDatabase::kTypeName, &GLinkExports<CRoDatabase>::Factory);
    }
}

}  // namespace AW

// Exported under its C name with default visibility so the host can find it. A null record is
// ignored.
extern "C" __attribute__((visibility("default"))) void PLESO_RO(KW_CAddInInit* record) {
    if (record) record->AddInDBDefNo = AW::CRoDatabase::kAddInDBDefNo;
}
