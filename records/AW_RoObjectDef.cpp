/*
 * Builds the add-in's copy of a host class definition. The constructor links to the host and has
 * it fill a transfer record through "Init". Fill then checks every count against its array before
 * copying names, flags, keys, references and the second and third lists. Field definitions start
 * as zeroed slots that GetFieldDef has the host fill on first access. Lookup errors raise
 * vcl::Exception naming the class by its second name.
 */
#include "AW_RoObjectDef.h"

#include <algorithm>

#include "KW_HostBinding.h"
#include "UTL_TextStreams.h"
#include "vcl/exception.h"

namespace AW {
namespace {

// A null host string becomes an empty string instead of being read.
std::u16string Copy(const KW_WChar* s) { return s ? std::u16string(s) : std::u16string(); }

void CheckCount(int32_t count, int32_t max, const char* what) {
    // For example, a reference count of 9 against a maximum of 8 raises "... the reference count 9
    // is not within 0..8".
    if (count < 0 || count > max)
        throw vcl::Exception(std::string("The host's object definition is damaged: ") + what + " " +
                             std::to_string(count) + " is not within 0.." + std::to_string(max));
}

}  // namespace

// The host layout starts zeroed, so Name stays null until the host fills the slot; GetFieldDef
// depends on that.
CRoFieldDef::CRoFieldDef() : KW_RoFieldDef{} {
    A = 2;
    B = -1;
    J = -1;
}

// The default value is the one part of the host layout that this code releases.
CRoFieldDef::~CRoFieldDef() { KW_RoValueFree(&Default); }

CLinkClass& CRoObjectDef::LinkClass() {
    static CLinkClass c("_CRoObjectDef");
    return c;
}

CRoObjectDef::CRoObjectDef(int32_t link, int32_t mode) {
    // Unused reference and second-list slots read -1, which is also what GetRefFirst and
    // GetRefSecond answer for indices out of range.
    std::fill(std::begin(refFirst_), std::end(refFirst_), -1);
    std::fill(std::begin(refSecond_), std::end(refSecond_), -1);
    std::fill(std::begin(second_), std::end(second_), -1);
    link_ = LinkClass().Link(link, mode, this);
    KW_CRoObjectDefInit init{};
    init.Size = 8;
    // A constructor that throws never runs its destructor, so the catch releases Name6 and the
    // link itself before rethrowing.
    try {
        KW_HOST("_CRoObjectDef", "Init", void(int32_t, KW_CRoObjectDefInit*))(link_, &init);
        Fill(init);
    } catch (...) {
        KW_StrFree(init.Name6);
        LinkClass().Release(link_);
        throw;
    }
    // Name6 is released here on the normal path, after Fill has copied it.
    KW_StrFree(init.Name6);
}

void CRoObjectDef::Fill(KW_CRoObjectDefInit& init) {
    // Counts first: nothing is taken over from a damaged record.
    CheckCount(init.PKCount, KW_RO_MAX_KEY_FIELDS, "the primary-key field count");
    CheckCount(init.SKCount, KW_RO_MAX_KEY_FIELDS, "the secondary-key field count");
    CheckCount(init.RefCount, KW_RO_MAX_REFERENCES, "the reference count");
    // The second list is taken over only when B is set; otherwise its count
    // is not read at all.
    if (init.B) CheckCount(init.SecondCount, KW_RO_MAX_SECOND, "the second list's count");
    CheckCount(init.ThirdCount, KW_RO_MAX_THIRD, "the third list's count");
    CheckCount(init.FieldCount, 1 << 16, "the field count");

    a_ = init.A;
    b_ = init.B != 0;
    c_ = init.C;
    d_ = init.D;
    kind_ = init.Kind;
    e_ = init.E != 0;
    g_ = init.G != 0;
    names_[0] = Copy(init.Name1);
    names_[1] = Copy(init.Name2);
    names_[2] = Copy(init.Name3);
    names_[3] = Copy(init.Name4);
    names_[4] = Copy(init.Name5);
    names_[5] = init.Name6 ? std::u16string(init.Name6) : std::u16string();
    fieldCount_ = init.FieldCount;
    // One default-constructed slot per field, to be filled later by GetFieldDef; a count of 0
    // gives an empty array.
    fieldDefs_ = std::make_unique<CRoFieldDef[]>(static_cast<size_t>(fieldCount_));
    f_ = init.F;
    pk_.Set(init.PK, init.PKCount);
    sk_.Set(init.SK, init.SKCount);
    names_[6] = Copy(init.Name7);
    refCount_ = init.RefCount;
    for (int32_t i = 0; i < refCount_; ++i) {
        refFirst_[i] = init.RefFirst[i];
        refSecond_[i] = init.RefSecond[i];
    }
    // When B is 0 the second list stays empty, which matches the skipped count check.
    secondCount_ = b_ ? init.SecondCount : 0;
    for (int32_t i = 0; i < secondCount_; ++i) second_[i] = init.Second[i];
    thirdCount_ = init.ThirdCount;
    for (int32_t i = 0; i < thirdCount_; ++i) third_[i] = init.Third[i];
}

CRoObjectDef::~CRoObjectDef() { LinkClass().Release(link_); }

const std::u16string& CRoObjectDef::GetName(int32_t which) const {
    static const std::u16string none;
    // For example, which 2 gives names_[1], the name used in messages and by WriteName. A value of
    // 0 or 8 gives a static empty string, so the returned reference stays valid.
    return which >= 1 && which <= 7 ? names_[which - 1] : none;
}

int32_t CRoObjectDef::GetFieldNo(const std::u16string& name) {
    int32_t no = KW_HOST("_CRoObjectDef", "GetFieldNo", int32_t(int32_t, const KW_WChar*, int32_t))(
        link_, name.c_str(), static_cast<int32_t>(name.size()));
    // Any host answer outside the field range, such as -1, is taken as an unknown name.
    if (no < 0 || no >= fieldCount_)
        throw vcl::Exception(plat::ToUtf8(names_[1]) + "." + plat::ToUtf8(name) + ": the field was not found");
    return no;
}

CRoFieldDef* CRoObjectDef::GetFieldDef(int32_t fieldNo) {
    if (fieldNo < 0 || fieldNo >= fieldCount_)
        throw vcl::Exception("Field definition " + std::to_string(fieldNo) + " of " + plat::ToUtf8(names_[1]) +
                             " is out of range (" + std::to_string(fieldCount_) + " fields)");
    CRoFieldDef* element = &fieldDefs_[static_cast<size_t>(fieldNo)];
    // Fetched only once: after the host has written a name, later calls return the held slot.
    if (!element->Name)
        KW_HOST("_CRoObjectDef", "GetFieldDef", void(int32_t, int32_t, KW_RoFieldDef*))(link_, fieldNo, element);
    return element;
}

void CRoObjectDef::WriteName(BTL::COutStream& stream) const {
    stream << std::u16string_view(names_[1]);
    if (kind_ == kSetKind) stream << ".S";
    else if (kind_ == kListKind) stream << ".L";
}

}  // namespace AW
