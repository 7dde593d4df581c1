// The add-in's copy of the host's definition of one record class: names,
// kind, fields, primary and secondary key, references. The host makes it
// ("CRoObjectDef.NewObject") and fills it through a transfer record; field
// definitions are filled by the host on first access.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "AW_RoKey.h"
#include "TVRX_EClass.h"
#include "UTL_SimpleVector.h"
#include "_AW_LinkSupport.h"
#include "kw_records.h"

namespace BTL {
class COutStream;
}

namespace AW {

// One field definition; its layout is the host's (kw_records.h).
struct CRoFieldDef : KW_RoFieldDef {
    CRoFieldDef();
    ~CRoFieldDef();
    CRoFieldDef(const CRoFieldDef&) = delete;
    CRoFieldDef& operator=(const CRoFieldDef&) = delete;
};

// Definitions the host may describe; the add-in builds none of them.
struct CRoIndexDef {
    uint8_t head[0x20] = {};
    CIntVector fields;
};
struct CRoReferenceDef {
    std::u16string name;
};
struct CRoFieldDefs {
    int32_t reserved = 0;
    CRoFieldNos fieldNos;
};
// A sequence of class numbers.
using CRoPrioritySequence = UTL::GSimpleVector<TVRX::EClass>;

class CRoObjectDef {
public:
    static constexpr int32_t kSetKind = 2;
    static constexpr int32_t kListKind = 3;

    // Link support with host class "_CRoObjectDef"; then the host fills the
    // transfer record ("Init"). A transfer record whose counts exceed their
    // arrays is refused with vcl::Exception (the link is released first).
    CRoObjectDef(int32_t link = 0, int32_t mode = lmNew);
    ~CRoObjectDef();
    CRoObjectDef(const CRoObjectDef&) = delete;
    CRoObjectDef& operator=(const CRoObjectDef&) = delete;

    int32_t GetLink() const { return link_; }
    void ClearLinkForHost() { link_ = 0; }

    // The host's number of a field; an unknown name raises vcl::Exception
    // (its text holds "the field was not found").
    int32_t GetFieldNo(const std::u16string& name);
    // The definition of field `fieldNo`, asked from the host while its name is
    // null. A number outside 0 .. field count - 1 raises vcl::Exception.
    CRoFieldDef* GetFieldDef(int32_t fieldNo);
    // Name 2, then ".S" for a set or ".L" for a list.
    void WriteName(BTL::COutStream& stream) const;

    int32_t GetKind() const { return kind_; }
    const std::u16string& GetName(int32_t which) const;  // names 1 to 7
    int32_t GetFieldCount() const { return fieldCount_; }
    const CRoFieldNos& GetPKFieldNos() const { return pk_; }
    const CRoFieldNos& GetSKFieldNos() const { return sk_; }
    int32_t GetRefCount() const { return refCount_; }
    int32_t GetRefFirst(int32_t i) const { return i >= 0 && i < kMaxRefs ? refFirst_[i] : -1; }
    int32_t GetRefSecond(int32_t i) const { return i >= 0 && i < kMaxRefs ? refSecond_[i] : -1; }
    int32_t GetSecondCount() const { return secondCount_; }
    int32_t GetThirdCount() const { return thirdCount_; }
    int32_t GetA() const { return a_; }

    static CLinkClass& LinkClass();

private:
    static constexpr int32_t kMaxRefs = KW_RO_MAX_REFERENCES;
    void Fill(KW_CRoObjectDefInit& init);

    int32_t link_ = 0;
    int32_t a_ = 0;
    bool b_ = false;
    int32_t c_ = 0, d_ = 0;
    int32_t kind_ = 0;
    bool e_ = false, g_ = false;
    std::u16string names_[7];
    int32_t fieldCount_ = 0;
    std::unique_ptr<CRoFieldDef[]> fieldDefs_;
    int32_t f_ = 0;
    std::unique_ptr<CRoIndexDef[]> indexDefs_;
    CRoFieldNos pk_, sk_;
    std::unique_ptr<CRoFieldDefs> lazyFields_[2];
    int32_t refCount_ = 0;
    std::unique_ptr<CRoReferenceDef> refDefs_[kMaxRefs];
    std::unique_ptr<UTL::GSimpleVector<const CRoReferenceDef*>> refDefList_;
    int32_t refFirst_[kMaxRefs];
    std::unique_ptr<CRoFieldNos> refFieldNos_[kMaxRefs];
    int32_t refSecond_[kMaxRefs];
    std::unique_ptr<CRoFieldDefs> refFields_[kMaxRefs];
    int32_t secondCount_ = 0;
    int32_t second_[KW_RO_MAX_SECOND];
    int32_t thirdCount_ = 0;
    int32_t third_[KW_RO_MAX_THIRD] = {};
};

}  // namespace AW
