/*
 * Maps each of the 62 bits of a test-procedure code to a selector group and an item of that group,
 * and converts between a code and one item choice per group. kBits gives every bit its group name,
 * its item number (-1 for a checkbox) and its label; kGroups lists, per group, whether it picks
 * one of several items or is a single checkbox, and which bit each item sets. Compile-time checks
 * keep the two tables consistent. ComposeProcedure adds up the bits of the chosen items, and
 * DecodeProcedure reads the items back group by group.
 */
#include "testerfile/QX_Quavistar480_RCD_OXL_TestProcedureCode.h"

namespace QX_Quavistar480_RCD_OXL {

namespace {

// Row i describes bit i. The item number of a choice group's row is its position in that group's
// list in kGroups, not its bit order; for example, bit 50 is item 1 of fRG_Funkt.
constexpr std::array<CProcedureBit, kCodeBitCount> kBits{{
    {0, "fCB_VT", -1, u" Sichtprüfung"},
    {1, "fCB_AT", -1, u" Anschlusstest"},
    {2, "fRG_RPE", 0, u" RPE 600mA"},
    {3, "fRG_RPE", 1, u" RPE 10A"},
    {4, "fCB_RISO1", -1, u" RISO-1 / RISO-IN Prim.-PE"},
    {5, "fRG_IPE", 0, u" IPE Differenzmessung"},
    {6, "fRG_IPE", 1, u" IPE Direktmessung"},
    {7, "fRG_IPE", 2, u" IPE Ersatzmessung"},
    {8, "fRG_IPE", 3, u" IPE Zangenmessung"},
    {9, "fRG_IBer", 0, u" IBer Differenzmessung"},
    {10, "fRG_IBer", 1, u" IBer Direktmessung"},
    {11, "fRG_IBer", 2, u" IBer Erzatzmessung"},
    {12, "fRG_IBer", 3, u" IBer Zangenmessung"},
    {13, "fRG_IAbl", 0, u" IAbl Differenzmessung"},
    {14, "fRG_IAbl", 1, u" IAbl Direktmessung"},
    {15, "fRG_IAbl", 2, u" IAbl Ersatzmessung"},
    {16, "fRG_IAbl", 3, u" IAbl Zangenmessung"},
    {17, "fRG_Funkt", 0, u" Funkt.  Differenzmessung"},
    {18, "fRG_Funkt", 2, u" Funkt. Zangenmessung"},
    {19, "fCB_KabelTest", -1, u" Kabelprüfung"},
    {20, "fCB_PELV", -1, u" Ua. Spannung Ausgang PELV / SELV"},
    {21, "fRG_SK", 0, u"SKI"},
    {22, "fRG_SK", 1, u"SKII"},
    {23, "fRG_SK", 2, u"SKIII"},
    {24, "fRG_Norm", 0, u"Prüfung nach VDE 0701 / 0702"},
    {25, "fRG_Norm", 1, u"Prüfung nach VDE 0751"},
    {26, "fRG_IPAb", 0, u" IPAbl Direktmessung"},
    {27, "fRG_IPAb", 1, u" IPAbl Ersatzmessung"},
    {28, "fRG_Insulationtyp", 1, u" BF"},
    {29, "fRG_Insulationtyp", 2, u" CF"},
    {30, "fCB_RISO2", -1, u" RISO-2 SEK.-PE"},
    {31, "fCB_RISO3", -1, u" RISO-3 Prim.-Sek"},
    {32, "fRG_Norm", 2, u"Prüfung nach VDE 0544-4"},
    {33, "fCB_Ua", -1, u" Ua.Schw. Spannung Schweißkreis"},
    {34, "fRG_PRCD", 1, u" PRCD - A"},
    {35, "fRG_PRCD", 0, u" PRCD - AC"},
    {36, "fRG_PRCD", 2, u" PRCD - F"},
    {37, "fRG_PRCD", 3, u" PRCD - B"},
    {38, "fRG_PRCD", 4, u" PRCD - B+"},
    {39, "fRG_PRCD", 5, u" PRCD - 2-polig"},
    {40, "fRG_PRCD", 6, u" PRCD - 3-polig"},
    {41, "fRG_PRCD", 7, u" PRCD - K"},
    {42, "fRG_PRCD", 8, u" PRCD - S"},
    {43, "fRG_PRCD", 9, u" PRCD - S+"},
    {44, "fRG_PRCD_TrippingCurrent", 0, u" PRCD - 10 mA"},
    {45, "fRG_PRCD_TrippingCurrent", 1, u" PRCD - 30 mA"},
    {46, "fRG_PRCD_TrippingCurrent", 2, u" PRCD - 100 mA"},
    {47, "fRG_PRCD_TrippingCurrent", 3, u" PRCD - 300 mA"},
    {48, "fCB_RISO_OUT", -1, u" RISO- OUT KaltgeräteSteckdose-PE"},
    {49, "fRG_IBer_VDE544", 0, u" IBer-Schw. Direktmessung"},
    {50, "fRG_Funkt", 1, u" Funkt.  Direktmessung"},
    {51, "fCB_RISO4", -1, u" RISO-4 LN-berührbare Teile ohne PE"},
    {52, "fRG_Funkt", 3, u" Funkt. Dreiphasenmessung"},
    {53, "fRG_IPE", 4, u" IPE Dreiphasenmessung"},
    {54, "fRG_IBer", 4, u" IBer Dreiphasenmessung"},
    {55, "fRG_IAbl", 4, u" IAbl Dreiphasenmessung"},
    {56, "fRG_IBer_VDE544", 1, u" IBer-Schw. Dreiphasenmessung"},
    {57, "fRG_Insulationtyp", 0, u" B"},
    {58, "fRG_IPE", 5, u" IPE CEE-Leitungsapter"},
    {59, "fRG_IBer", 5, u" IBer CEE-Leitungsapter"},
    {60, "fRG_IAbl", 5, u" IAbl CEE-Leitungsapter"},
    {61, "fRG_Funkt", 4, u" Funkt. CEE-Leitungsapter"},
}};

// Fails the build when a row sits at the wrong index, because kBits[bit] is used as a lookup by
// bit number.
static_assert([] {
    for (int i = 0; i < kCodeBitCount; ++i)
        if (kBits[i].Bit != i) return false;
    return true;
}());

// Each list is indexed by item number, so its order follows the Item column of kBits. For example,
// kPrcdBits starts with 35 because bit 35 is item 0.
constexpr int kNormBits[] = {24, 25, 32};
constexpr int kSkBits[] = {21, 22, 23};
constexpr int kVtBits[] = {0};
constexpr int kAtBits[] = {1};
constexpr int kRiso1Bits[] = {4};
constexpr int kRiso2Bits[] = {30};
constexpr int kRiso3Bits[] = {31};
constexpr int kRiso4Bits[] = {51};
constexpr int kRisoOutBits[] = {48};
constexpr int kKabelBits[] = {19};
constexpr int kPelvBits[] = {20};
constexpr int kUaBits[] = {33};
constexpr int kRpeBits[] = {2, 3};
constexpr int kIpabBits[] = {26, 27};
constexpr int kIablBits[] = {13, 14, 15, 16, 55, 60};
constexpr int kIpeBits[] = {5, 6, 7, 8, 53, 58};
constexpr int kIberBits[] = {9, 10, 11, 12, 54, 59};
constexpr int kFunktBits[] = {17, 50, 18, 52, 61};
constexpr int kPrcdBits[] = {35, 34, 36, 37, 38, 39, 40, 41, 42, 43};
// Item 4 has no bit. Choosing it sets nothing, yet it still counts as a chosen current, so
// ComposeProcedure adds no default current for it.
constexpr int kTrippingBits[] = {44, 45, 46, 47, -1};
constexpr int kIberVde544Bits[] = {49, 56};
constexpr int kInsulationBits[] = {57, 28, 29};

// ProcedureGroup and ComposeProcedure index this array by EProcedureGroup value, so the rows must
// keep that enum's order. Exclusive true means one item of several; false means a single checkbox
// with one bit.
constexpr std::array<CProcedureGroup, kProcedureGroupCount> kGroups{{
    {"fRG_Norm", true, kNormBits},
    {"fRG_SK", true, kSkBits},
    {"fCB_VT", false, kVtBits},
    {"fCB_AT", false, kAtBits},
    {"fCB_RISO1", false, kRiso1Bits},
    {"fCB_RISO2", false, kRiso2Bits},
    {"fCB_RISO3", false, kRiso3Bits},
    {"fCB_RISO4", false, kRiso4Bits},
    {"fCB_RISO_OUT", false, kRisoOutBits},
    {"fCB_KabelTest", false, kKabelBits},
    {"fCB_PELV", false, kPelvBits},
    {"fCB_Ua", false, kUaBits},
    {"fRG_RPE", true, kRpeBits},
    {"fRG_IPAb", true, kIpabBits},
    {"fRG_IAbl", true, kIablBits},
    {"fRG_IPE", true, kIpeBits},
    {"fRG_IBer", true, kIberBits},
    {"fRG_Funkt", true, kFunktBits},
    {"fRG_PRCD", true, kPrcdBits},
    {"fRG_PRCD_TrippingCurrent", true, kTrippingBits},
    {"fRG_IBer_VDE544", true, kIberVde544Bits},
    {"fRG_Insulationtyp", true, kInsulationBits},
}};

// The two tables agree: every bit belongs to exactly the group and item that
// the bit table names, and every bit of the code is in exactly one group.
constexpr bool TablesAgree() {
    int seen[kCodeBitCount] = {};
    for (const CProcedureGroup& g : kGroups) {
        for (std::size_t item = 0; item < g.ItemBits.size(); ++item) {
            const int bit = g.ItemBits[item];
            // Entries of -1 mark items without a bit; they are neither counted nor checked.
            if (bit < 0) continue;
            if (bit >= kCodeBitCount) return false;
            ++seen[bit];
            if (kBits[bit].Group != g.Control) return false;
            // For a choice group, the list position must equal the row's Item; for example,
            // kIpeBits[4] is 53 and row 53 has Item 4.
            if (g.Exclusive && kBits[bit].Item != static_cast<int>(item)) return false;
            if (!g.Exclusive && kBits[bit].Item != -1) return false;
        }
    }
    for (int s : seen)
        if (s != 1) return false;
    return true;
}
static_assert(TablesAgree());

// Bits reach at most 61 here, so the shift stays within int64_t.
constexpr int64_t BitValue(int bit) { return int64_t{1} << bit; }

}  // namespace

std::span<const CProcedureBit> ProcedureBits() noexcept { return kBits; }

std::span<const CProcedureGroup> ProcedureGroups() noexcept { return kGroups; }

// There is no range check, so group must be one of the kProcedureGroupCount enum values.
const CProcedureGroup& ProcedureGroup(EProcedureGroup group) noexcept {
    return kGroups[static_cast<std::size_t>(group)];
}

int64_t ComposeProcedure(const CProcedureChoices& choices) noexcept {
    // For example, Norm item 0 and PRCD item 0 with no tripping current give 2^24 + 2^35 plus the
    // default current bit.
    int64_t code = 0;
    for (int g = 0; g < kProcedureGroupCount; ++g) {
        const int item = choices.Items[g];
        const CProcedureGroup& group = kGroups[g];
        // A negative item, an item past the group's list or an item whose bit is -1 adds nothing.
        // Each group adds at most one bit, and no two groups share a bit.
        if (item >= 0 && static_cast<std::size_t>(item) < group.ItemBits.size() && group.ItemBits[item] >= 0)
            code += BitValue(group.ItemBits[item]);
        // A PRCD type without a tripping current tests at 30 mA.
        if (static_cast<EProcedureGroup>(g) == EProcedureGroup::PRCD_TrippingCurrent) {
            // This is read when the loop reaches the tripping-current group, wherever the PRCD
            // group sits in the array.
            const int prcd = choices[EProcedureGroup::PRCD];
            const bool prcdChosen =
                prcd >= 0 && static_cast<std::size_t>(prcd) < ProcedureGroup(EProcedureGroup::PRCD).ItemBits.size();
            // Item 4, the entry without a bit, counts as chosen here, so only a negative or
            // out-of-range item brings in the default.
            const bool currentChosen = item >= 0 && static_cast<std::size_t>(item) < group.ItemBits.size();
            if (prcdChosen && !currentChosen) code += BitValue(kBitPrcdDefaultTrippingCurrent);
        }
    }
    return code;
}

CProcedureChoices DecodeProcedure(int64_t code) noexcept {
    CProcedureChoices choices;
    for (int g = 0; g < kProcedureGroupCount; ++g) {
        const CProcedureGroup& group = kGroups[g];
        // If several bits of one group are set, the highest item number wins, since later matches
        // overwrite earlier ones. Groups with no set bit keep the default of CProcedureChoices,
        // and bits 62 and 63 belong to no group.
        for (std::size_t item = 0; item < group.ItemBits.size(); ++item) {
            const int bit = group.ItemBits[item];
            if (bit >= 0 && HasBits(code, BitValue(bit))) choices.Items[g] = static_cast<int>(item);
        }
    }
    return choices;
}

}  // namespace QX_Quavistar480_RCD_OXL
