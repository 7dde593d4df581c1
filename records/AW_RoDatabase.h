// The proxy of the host's database: transactions, record creation and
// loading by class number and key, number generators and cache refreshes.
// The add-in's units construct the typed database (a descendant) as a local
// object for one run; the host may also wrap one of its own database links
// ("CRoDatabase.NewObject") and asks the proxy for the record object of a
// class ("CRoDatabase.NewRoObject").
#pragma once

#include <cstdint>
#include <string>

#include "AW_RoKey.h"
#include "_AW_LinkSupport.h"
#include "kw_boundary.h"

namespace AW {

class ARoObject;

class CRoDatabase {
public:
    static constexpr int32_t kAddInDBDefNo = 11000;  // written by PLESO_RO
    static constexpr int32_t kVersion = 110;         // record-object interface version
    static constexpr const char* kTypeName = "AW::CRoDatabase";

    // Link support with host class "_CRoDatabase": with link 0 in mode 1 the
    // host makes a new database object, released again by the destructor.
    CRoDatabase(int32_t link = 0, int32_t mode = lmNew);
    // Virtual: the typed database is deleted through this class.
    virtual ~CRoDatabase();
    CRoDatabase(const CRoDatabase&) = delete;
    CRoDatabase& operator=(const CRoDatabase&) = delete;

    // The record object of a class number, made for the host; null here,
    // the typed database answers from its factory table.
    virtual ARoObject* NewRoObject(int32_t classNo);

    int32_t GetLink() const { return link_; }
    void ClearLinkForHost() { link_ = 0; }

    std::u16string GetPath();
    void StartTransaction();
    void Commit();
    // Also after the transaction ended: then it does nothing.
    void Rollback();
    // Skipped when the host does not offer it.
    void ClearCaches();
    std::u16string GenCustNo();
    // A new test-report number for the device whose id (DEV_ID) is given;
    // the empty string when the host gives none. (The host numbers reports
    // per device; the report's date plays no part.)
    std::u16string GenTestReportNo(int64_t deviceId);
    // A new, not yet saved record of the class, already holding its key; null
    // when the host made none (its last error tells why).
    ARoObject* CreateRecord(int32_t classNo);
    // The record whose fields fieldNos hold the key's values in order; null
    // when there is none, and null without asking the host when the key's
    // value count differs from the number of field numbers.
    ARoObject* LoadRecord(int32_t classNo, const CRoKey& key, const CRoFieldNos& fieldNos);
    void RefreshLookupDS(int32_t classNo);
    void RefreshKWTable(int32_t tableNo);

    static CLinkClass& LinkClass();

private:
    int32_t link_ = 0;
};

// Registers "CRoDatabase" named functions and the class (once).
void RegisterCRoDatabaseUnit();

}  // namespace AW

extern "C" void PLESO_RO(KW_CAddInInit* record);
