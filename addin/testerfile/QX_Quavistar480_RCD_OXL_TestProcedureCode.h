// The test-procedure code: a signed 64-bit integer in which each of the bits
// 0 to 61 stands for one norm, protection class, test or measuring method.
// Bits 62 and 63 are never set by the add-in, so a composed code is never
// negative; -1 is the answer of a cancelled composition, never a procedure.
//
// The choices fall into the composer's groups: exclusive groups (at most one
// item chosen) and independent tests (each on or off). The tables below give
// every bit its group, item and caption, and every group its items in the
// composer's order. The 62-character rendering lives with the import
// (QX_Quavistar480_RCD_OXL_CodeBits.h) and is shared by both directions.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "testerfile/QX_Quavistar480_RCD_OXL_CodeBits.h"

namespace QX_Quavistar480_RCD_OXL {

// The answer of a cancelled composition.
inline constexpr int64_t kNoProcedure = -1;

// Codes of a device that has no stored procedure: VDE 0751 with protection
// class I for a medical device type, VDE 0701/0702 with class I otherwise.
inline constexpr int64_t kDefaultCodeMedical = 0x2200000;  // bits 25 and 21
inline constexpr int64_t kDefaultCodeOther = 0x1200000;    // bits 24 and 21

// The bits that the import reads back out of a code.
inline constexpr int kBitNormVde0701 = 24;
inline constexpr int kBitNormVde0751 = 25;
inline constexpr int kBitNormVde0544 = 32;
inline constexpr int kBitProtectionClass1 = 21;

// One meaningful bit: the composer control that holds it, its item within an
// exclusive group (-1 for an independent test) and the control's caption.
struct CProcedureBit {
    int Bit;
    std::string_view Group;
    int Item;
    std::u16string_view Caption;
};

// The 62 bits, by bit number (entry i is bit i).
std::span<const CProcedureBit> ProcedureBits() noexcept;

// The composer's groups, in the order in which it composes a code.
enum class EProcedureGroup : int {
    Norm, SK,
    VT, AT, RISO1, RISO2, RISO3, RISO4, RISO_OUT, KabelTest, PELV, Ua,
    RPE, IPAb, IAbl, IPE, IBer, Funkt, PRCD, PRCD_TrippingCurrent, IBer_VDE544, Insulationtyp,
};
inline constexpr int kProcedureGroupCount = 22;

// A group of the composer: its control name, whether at most one item is
// chosen, and its items in order as bit numbers. An item without a bit is -1
// (the tripping-current choice " Aus Grenzwerten").
struct CProcedureGroup {
    std::string_view Control;
    bool Exclusive;
    std::span<const int> ItemBits;
};

std::span<const CProcedureGroup> ProcedureGroups() noexcept;
const CProcedureGroup& ProcedureGroup(EProcedureGroup group) noexcept;

// The item of the tripping-current group that takes the current from the
// limits: a choice that adds no bit.
inline constexpr int kTrippingCurrentFromLimits = 4;
// The tripping current that a PRCD type without a chosen current gets (30 mA).
inline constexpr int kBitPrcdDefaultTrippingCurrent = 45;

// The choice made in each group: the item index, or -1 for none. An
// independent test is chosen with item 0.
struct CProcedureChoices {
    std::array<int, kProcedureGroupCount> Items;
    CProcedureChoices() { Items.fill(-1); }
    int& operator[](EProcedureGroup g) { return Items[static_cast<int>(g)]; }
    int operator[](EProcedureGroup g) const { return Items[static_cast<int>(g)]; }
};

// Whether the code carries every bit of the mask (compared on all 64 bits).
constexpr bool HasBits(int64_t code, int64_t mask) noexcept { return (code & mask) == mask; }

// The code of a set of choices: the sum of 2^bit of every chosen item, in the
// composer's group order. A PRCD type without a chosen tripping current gets
// the 30 mA bit; " Aus Grenzwerten" counts as a choice and adds no bit. An
// item index outside its group is ignored.
int64_t ComposeProcedure(const CProcedureChoices& choices) noexcept;

// The choices that a stored code shows: within an exclusive group the items
// are tested in item order and each hit selects its item, so of two bits of
// one group the later item wins. Bits 62 and 63 are ignored.
CProcedureChoices DecodeProcedure(int64_t code) noexcept;

}  // namespace QX_Quavistar480_RCD_OXL
