// The rules of the import writer that need no host: bit strings of procedure
// codes and what is read from them, procedure-assignment texts, status codes,
// "tv.ini" integers and the counting up of taken customer numbers.
#include <gtest/gtest.h>

#include <set>

#include "import/QX_Quavistar480_RCD_OXL_DataImporter.h"
#include "text/utf.h"
#include "vcl/exception.h"

namespace QX = QX_Quavistar480_RCD_OXL;

namespace {

// 62 characters with '1' at the given positions (1 = leftmost).
std::u16string Ones(std::initializer_list<int> positions) {
    // Position p is index p-1, so Ones({62}) sets the last character, which is the one
    // CodeToBitString uses for bit 0.
    std::u16string s(62, u'0');
    for (int p : positions) s[static_cast<size_t>(p - 1)] = u'1';
    return s;
}

}  // namespace

// Bit k lands at position 62-k, most significant first. 0x2200000 has bits 21 and 25 set, which
// gives positions 41 and 37. Bits 62 and 63 are dropped, so INT64_MIN renders as all zeros and -2
// as all ones except the last.
TEST(ImportRules, CodeToBitStringRendersTheLow62Bits) {
    const struct {
        int64_t code;
        std::u16string bits;
    } cases[] = {
        {0, Ones({})},
        {1, Ones({62})},
        {int64_t{1} << 61, Ones({1})},
        {0x2200000, Ones({37, 41})},
        {(int64_t{1} << 62) | 5, Ones({60, 62})},  // bit 62 is not rendered
        {-1, std::u16string(62, u'1')},            // negative: still 62 characters
        {INT64_MIN, Ones({})},
        {-2, [] { auto s = std::u16string(62, u'1'); s[61] = u'0'; return s; }()},
    };
    for (const auto& c : cases) EXPECT_EQ(QX::CodeToBitString(c.code), c.bits) << c.code;
}

// Both readers take the rendered string, not the code. Bit 21 alone gives protection class 1;
// adding bit 22 gives 2, and adding bit 23 gives 3. Bit 57 gives insulation type 1, bits 57 and 28
// give type 2, bits 28 and 29 give type 3, and no bit set gives -1 for both.
TEST(ImportRules, ProtectionClassAndInsulationTypeOfACode) {
    const struct {
        int64_t code;
        int protectionClass, insulationType;
    } cases[] = {
        {0, -1, -1},
        {int64_t{1} << 21, 1, -1},
        {(int64_t{1} << 21) | (int64_t{1} << 22), 2, -1},
        {(int64_t{1} << 23) | (int64_t{1} << 21), 3, -1},
        {int64_t{1} << 57, -1, 1},
        {(int64_t{1} << 57) | (int64_t{1} << 28), -1, 2},
        {(int64_t{1} << 28) | (int64_t{1} << 29), -1, 3},
    };
    for (const auto& c : cases) {
        const auto bits = QX::CodeToBitString(c.code);
        EXPECT_EQ(QX::ProtectionClassOfCode(bits), c.protectionClass) << c.code;
        EXPECT_EQ(QX::InsulationTypeOfCode(bits), c.insulationType) << c.code;
    }
}

// The key is "H[n]" plus a letter and the code, where n counts the letter, every digit and any
// sign: 123 gives "H[4]F123". The letter turns from F to V once the index reaches 10000. value1
// and value2 carry the name and the index in the same "H[n]" form, and an empty name gives "H[0]".
TEST(ImportRules, ProcedureAssignmentTexts) {
    const std::u16string name39(39, u'n');
    const std::u16string name40 = std::u16string(35, u'a') + u"bcdef";
    const struct {
        int64_t code, index;
        std::u16string name;
        const char16_t *key, *value1;
        std::u16string value2;
    } cases[] = {
        {123, 2, u"Test", u"H[4]F123", u"H[4]Test", u"H[1]2"},
        {7, 9999, u"", u"H[2]F7", u"H[0]", u"H[4]9999"},
        {7, 10000, u"X", u"H[2]V7", u"H[1]X", u"H[5]10000"},
        {-5, -1, u"X", u"H[3]F-5", u"H[1]X", u"H[2]-1"},  // the minus sign counts
    };
    for (const auto& c : cases) {
        QX::CDevice d;
        d.Geraete_Pruefablauf = c.code;
        d.Geraete_Pruefablauf_Index = c.index;
        d.Geraete_Pruefablauf_Name = c.name;
        const auto a = QX::MakeProcedureAssignment(d);
        EXPECT_EQ(a.key, c.key) << c.code;
        EXPECT_EQ(a.value1, c.value1) << c.code;
        EXPECT_EQ(a.value2, c.value2) << c.code;
    }
    // A 39-character name stays whole in value1. With 40 characters, value1 keeps "H[40]" plus 35
    // letters, and the remaining "bcdef" goes in front of value2.
    QX::CDevice d;
    d.Geraete_Pruefablauf_Index = 4;
    d.Geraete_Pruefablauf_Name = name39;
    EXPECT_EQ(QX::MakeProcedureAssignment(d).value1, u"H[39]" + name39);
    EXPECT_EQ(QX::MakeProcedureAssignment(d).value2, u"H[1]4");
    d.Geraete_Pruefablauf_Name = name40;
    EXPECT_EQ(QX::MakeProcedureAssignment(d).value1, u"H[40]" + std::u16string(35, u'a'));
    EXPECT_EQ(QX::MakeProcedureAssignment(d).value2, u"bcdefH[1]4");
}

// Final results 0 to 3 each map to their own pair, while any other value, such as 7 or -1, falls
// back to device status 4 and due status 3.
TEST(ImportRules, StatusCodesOfAVerdict) {
    const struct {
        int64_t finalResult, device;
        int32_t due;
    } cases[] = {{0, 3, 3}, {1, 4, 5}, {2, 3, 3}, {3, 4, 4}, {7, 4, 3}, {-1, 4, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(QX::DeviceStatusOfResult(c.finalResult), c.device) << c.finalResult;
        EXPECT_EQ(QX::DueStatusOfResult(c.finalResult), c.due) << c.finalResult;
    }
}

// Blanks around the digits and one leading sign are accepted. Inner blanks, trailing letters, a
// lone sign or a value beyond 32 bits all give 0 instead of an error.
TEST(ImportRules, IniIntegers) {
    const struct {
        const char16_t* text;
        int32_t value;
    } cases[] = {{u"12", 12},  {u" 6 ", 6},  {u"-3", -3},      {u"+4", 4},          {u"", 0},
                 {u"abc", 0}, {u"12abc", 0}, {u"1 2", 0}, {u"99999999999", 0}, {u"-", 0}};
    for (const auto& c : cases) EXPECT_EQ(QX::IniIntegerValue(c.text), c.value) << plat::ToUtf8(c.text);
}

// A free proposal is returned exactly as written. A taken one is parsed and counted up past every
// taken number, so "0099" with 0099 and 100 taken gives "101". A taken proposal that is not an
// integer, or the largest int64, which cannot be counted up, throws vcl::Exception with the
// message checked below.
TEST(ImportRules, TakenCustomerNumbersAreCountedUp) {
    const struct {
        const char16_t* proposal;
        std::set<std::u16string> taken;
        const char16_t* number;  // null: the proposal is no number
    } cases[] = {
        {u"0099", {}, u"0099"},                 // a free proposal keeps its zeros
        {u"0099", {u"0099", u"100"}, u"101"},   // counted up without leading zeros
        {u"41", {u"41"}, u"42"},
        {u"K-1", {}, u"K-1"},                   // free: never converted
        {u"K-1", {u"K-1"}, nullptr},
        {u"9223372036854775807", {u"9223372036854775807"}, nullptr},
    };
    for (const auto& c : cases) {
        const auto taken = [&](const std::u16string& n) { return c.taken.count(n) != 0; };
        if (c.number) {
            EXPECT_EQ(QX::NextFreeCustomerNumber(c.proposal, taken), c.number) << plat::ToUtf8(c.proposal);
        } else {
            try {
                QX::NextFreeCustomerNumber(c.proposal, taken);
                ADD_FAILURE() << "no failure for " << plat::ToUtf8(c.proposal);
            } catch (const vcl::Exception& e) {
                EXPECT_EQ(e.Message(), u"'" + std::u16string(c.proposal) + u"' is not a valid integer value");
            }
        }
    }
}
