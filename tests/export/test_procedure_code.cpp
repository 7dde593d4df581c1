// Test-procedure code: composing, the mask test, decoding and the bit string.
#include <gtest/gtest.h>

#include "testerfile/QX_Quavistar480_RCD_OXL_TestProcedureCode.h"

using namespace QX_Quavistar480_RCD_OXL;
using G = EProcedureGroup;

namespace {

int64_t Bits(std::initializer_list<int> bits) {
    int64_t code = 0;
    for (int b : bits) code |= int64_t{1} << b;
    return code;
}

}  // namespace

TEST(TestProcedureCode, ComposesTheChosenBits) {
    struct Case {
        const char* name;
        std::vector<std::pair<G, int>> choices;
        int64_t expected;
    };
    const Case cases[] = {
        {"nothing", {}, 0},
        {"0701 class I visual connection RISO-1",
         {{G::Norm, 0}, {G::SK, 0}, {G::VT, 0}, {G::AT, 0}, {G::RISO1, 0}},
         Bits({24, 21, 0, 1, 4})},
        {"PRCD AC without current gets 30 mA", {{G::PRCD, 0}}, Bits({35, 45})},
        {"PRCD AC current from the limits", {{G::PRCD, 0}, {G::PRCD_TrippingCurrent, kTrippingCurrentFromLimits}},
         Bits({35})},
        {"PRCD B with 300 mA", {{G::PRCD, 3}, {G::PRCD_TrippingCurrent, 3}}, Bits({37, 47})},
        {"tripping current alone", {{G::PRCD_TrippingCurrent, 0}}, Bits({44})},
        {"function test direct (item 1 is bit 50)", {{G::Funkt, 1}}, Bits({50})},
        {"applied part B (item 0 is bit 57)", {{G::Insulationtyp, 0}}, Bits({57})},
        {"0544-4 class III welding", {{G::Norm, 2}, {G::SK, 2}, {G::Ua, 0}, {G::IBer_VDE544, 1}},
         Bits({32, 23, 33, 56})},
        {"item beyond the group is ignored", {{G::RPE, 2}}, 0},
    };
    for (const Case& c : cases) {
        CProcedureChoices choices;
        for (auto [g, item] : c.choices) choices[g] = item;
        EXPECT_EQ(ComposeProcedure(choices), c.expected) << c.name;
    }
}

TEST(TestProcedureCode, EveryChoiceTogetherStaysBelowBit62) {
    // The last item of every group chosen at once sets the highest bits there are.
    CProcedureChoices all;
    for (int g = 0; g < kProcedureGroupCount; ++g) {
        const auto& items = ProcedureGroups()[g].ItemBits;
        for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i)
            if (items[i] >= 0) {
                all.Items[g] = i;
                break;
            }
    }
    const int64_t code = ComposeProcedure(all);
    EXPECT_GT(code, 0);
    EXPECT_LT(code, int64_t{1} << 62);
    EXPECT_NE(code, kNoProcedure);
}

TEST(TestProcedureCode, MaskTestComparesAllBits) {
    EXPECT_TRUE(HasBits(Bits({24, 21}), Bits({21})));
    EXPECT_TRUE(HasBits(Bits({24, 21}), Bits({24, 21})));
    EXPECT_FALSE(HasBits(Bits({24}), Bits({24, 21})));
    EXPECT_TRUE(HasBits(5, 0));
    EXPECT_TRUE(HasBits(kNoProcedure, int64_t{1} << 63));
    EXPECT_FALSE(HasBits(int64_t{1} << 62, int64_t{1} << 63));
}

TEST(TestProcedureCode, DecodesStoredCodes) {
    const CProcedureChoices none = DecodeProcedure(0);
    for (int item : none.Items) EXPECT_EQ(item, -1);

    // Two norms stored: the later item in item order (VDE 0751) wins.
    EXPECT_EQ(DecodeProcedure(Bits({24, 25}))[G::Norm], 1);
    // Item order differs from bit order: bit 50 is item 1, bit 18 item 2.
    EXPECT_EQ(DecodeProcedure(Bits({18, 50}))[G::Funkt], 2);
    EXPECT_EQ(DecodeProcedure(Bits({57}))[G::Insulationtyp], 0);
    EXPECT_EQ(DecodeProcedure(Bits({0}))[G::VT], 0);
    EXPECT_EQ(DecodeProcedure(Bits({0}))[G::AT], -1);
}

TEST(TestProcedureCode, DecodeThenComposeGivesTheCodeBack) {
    // Any code with at most one bit per group, as the composer builds it.
    for (int64_t code : {Bits({24, 21, 0, 1, 4}), Bits({25, 22, 26, 28, 5, 9, 13, 17}), Bits({35, 45}),
                         kDefaultCodeMedical, kDefaultCodeOther, Bits({61, 60, 59, 58, 57, 56})}) {
        EXPECT_EQ(ComposeProcedure(DecodeProcedure(code)), code) << code;
    }
}

TEST(TestProcedureCode, BitTableMatchesTheRendering) {
    // The bit string of the medical default has '1' at positions 37 and 41 only.
    const std::u16string s = CodeToBitString(kDefaultCodeMedical);
    ASSERT_EQ(s.size(), 62u);
    for (int p = 1; p <= 62; ++p) EXPECT_EQ(IsPositionSet(s, p), p == 37 || p == 41) << p;
    // The import's norm positions are the norm bits of the table.
    EXPECT_TRUE(IsPositionSet(CodeToBitString(Bits({kBitNormVde0751})), 37));
    EXPECT_TRUE(IsPositionSet(CodeToBitString(Bits({kBitNormVde0701})), 38));
    EXPECT_TRUE(IsPositionSet(CodeToBitString(Bits({kBitNormVde0544})), 30));
    EXPECT_EQ(ProcedureBits()[kBitNormVde0751].Caption, u"Prüfung nach VDE 0751");
    EXPECT_EQ(ProcedureBits()[kBitNormVde0751].Group, "fRG_Norm");
    EXPECT_EQ(ProcedureBits()[61].Caption, u" Funkt. CEE-Leitungsapter");
}
