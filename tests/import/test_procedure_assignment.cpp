// The procedure assignment of a host device: what the builder stores is
// read back unchanged, the reader's rules for odd texts, and a damaged
// header as a conversion error.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testerfile/QX_Quavistar480_RCD_OXL_ProcedureAssignment.h"
#include "text/utf.h"
#include "vcl/sysutils.h"

namespace QX = QX_Quavistar480_RCD_OXL;

namespace {

// Checks the procedure-assignment texts from both sides: BuildProcedureAssignment turns a name,
// number, code and key letter into the three texts value1, value2 and key, and
// ReadProcedureAssignment turns them back into a CStoredProcedure, or into no assignment at all.
// The texts hold pieces, each an H[length] header followed by that many characters.
// decodeAssignmentText either marks these pieces or joins them. A header that cannot be parsed
// raises vcl::EConvertError instead of giving a value. U8 converts UTF-16 to UTF-8 so that gtest
// can compare and print the texts.
std::string U8(const std::u16string& s) { return plat::ToUtf8(s); }

TEST(ProcedureAssignment, WhatIsStoredIsReadBack) {
    const std::u16string name39(39, u'n');
    // This name is longer than 40 code units and holds non-ASCII letters, so it checks the split
    // and the character conversion together.
    const std::u16string name45 = u"Prüfablauf mit einem recht langen Namen für »Geräte«";
    const struct {
        std::u16string name;
        int64_t number, code;
        std::u16string letter;
    } cases[] = {
        {u"Standard", 3, 18874368, u"F"},
        {name39, 12345, 35651584, u"V"},
        {std::u16string(40, u'x'), 1, 1, u"F"},  // the first name that is split
        {name45, 10001, 4611686018427387903, u"V"},
        {u"mit H[3]abc und ] darin", 7, 0, u"F"},  // header-like text in the payload
        {u"X", -1, -5, u"F"},                       // signs survive
        {u"Z", 9223372036854775807, -9223372036854775807 - 1, u"Q"},  // an unknown letter is kept
    };
    for (const auto& c : cases) {
        const QX::CProcedureAssignment a = QX::BuildProcedureAssignment(c.name, c.number, c.code, c.letter);
        // Names of 40 or more code units leave exactly 40 in value1, yet the loop still expects
        // the whole name back from the reader.
        if (c.name.size() >= 40) {
            EXPECT_EQ(a.value1.size(), 40u) << U8(c.name);
        }
        const std::optional<QX::CStoredProcedure> read = QX::ReadProcedureAssignment(a.value1, a.value2, a.key);
        ASSERT_TRUE(read.has_value()) << U8(c.name);
        EXPECT_EQ(U8(read->name), U8(c.name));
        EXPECT_EQ(read->number, c.number) << U8(c.name);
        EXPECT_EQ(read->code, c.code) << U8(c.name);
        EXPECT_EQ(U8(read->keyLetter), U8(c.letter)) << U8(c.name);
    }
    // The documented example.
    const QX::CProcedureAssignment a = QX::BuildProcedureAssignment(u"Standard", 3, 18874368, u"F");
    // Each header length counts the characters after it: 8 for "Standard", 1 for "3", and 9 for
    // the key, which is the letter plus eight digits.
    EXPECT_EQ(U8(a.value1), "H[8]Standard");
    EXPECT_EQ(U8(a.value2), "H[1]3");
    EXPECT_EQ(U8(a.key), "H[9]F18874368");
}

TEST(ProcedureAssignment, ReaderRulesForOddTexts) {
    const struct {
        const char* what;
        std::u16string value1, value2, key;
        std::optional<std::u16string> name;  // none: no assignment
        int64_t number;
        std::u16string letter;
        int64_t code;
    } cases[] = {
        {"empty fields", u"", u"", u"", std::nullopt, 0, u"", 0},
        {"no piece at all", u"Standard", u"3", u"F1", std::nullopt, 0, u"", 0},
        {"empty name", u"H[0]", u"H[1]3", u"H[2]F1", std::nullopt, 0, u"", 0},
        {"name piece alone, not a number", u"H[8]Standard", u"", u"H[2]F1", u"", 0, u"F", 1},
        {"name piece alone, a number", u"H[5] 42ab", u"", u"", u"", 42, u"", 0},
        {"text before the first piece", u"alt H[3]Neu", u"xyH[2]17", u"--H[3]V99", u"Neu", 17, u"V", 99},
        {"name holding the index mark", u"H[12]AB$INDEX$7CD", u"H[1]5", u"H[2]F3", u"AB", 7, u"F", 3},
        {"length beyond the end", u"H[3]AB", u"", u"H[9]F7", u"", 0, u"F", 7},
        {"blanks around a length", u"H[ 2 ]AB", u"H[1]4", u"H[ 3]V12", u"AB", 4, u"V", 12},
        {"key without a number", u"H[1]A", u"H[1]4", u"H[1]F", u"A", 4, u"F", 0},
        {"number that overflows", u"H[1]A", u"H[20]99999999999999999999", u"", u"A", 0, u"", 0},
    };
    // In "name holding the index mark", a literal $INDEX$ inside the name piece ends the name at
    // AB, and its 7 wins over value2's 5. "H[ 2 ]AB" shows that blanks around a length are
    // accepted.
    for (const auto& c : cases) {
        const auto read = QX::ReadProcedureAssignment(c.value1, c.value2, c.key);
        ASSERT_EQ(read.has_value(), c.name.has_value()) << c.what;
        if (!read) continue;
        EXPECT_EQ(U8(read->name), U8(*c.name)) << c.what;
        EXPECT_EQ(read->number, c.number) << c.what;
        EXPECT_EQ(U8(read->keyLetter), U8(c.letter)) << c.what;
        EXPECT_EQ(read->code, c.code) << c.what;
    }
}

TEST(ProcedureAssignment, DecodingMarksOrJoinsThePieces) {
    // Marking mode tags the first piece $NAME$ and every later one $INDEX$, the empty H[0] piece
    // included. Joining mode keeps only the piece texts.
    EXPECT_EQ(U8(QX::decodeAssignmentText(u"H[2]abH[1]cH[0]", false)), "$NAME$ab$INDEX$c$INDEX$");
    EXPECT_EQ(U8(QX::decodeAssignmentText(u"H[2]abH[1]cH[0]", true)), "abc");
    // A negative length takes nothing: the text after it is no piece.
    EXPECT_EQ(U8(QX::decodeAssignmentText(u"H[-3]abH[1]c", true)), "c");
}

TEST(ProcedureAssignment, DamagedHeaderIsAConversionError) {
    // An empty length, a letter, an unclosed bracket, a blank between digits, a hex prefix and an
    // overflowing length in a later piece all throw. An overflowing number in value2, by contrast,
    // only reads as 0.
    for (const std::u16string value1 : {u"H[]x", u"H[x]abc", u"H[3", u"H[1 2]ab", u"H[0x3]abc", u"H[1]aH[99999999999999999999]b"}) {
        EXPECT_THROW(QX::ReadProcedureAssignment(value1, u"H[1]3", u"H[2]F1"), vcl::EConvertError) << U8(value1);
    }
    // A damaged key too, when there is an assignment to read it for.
    EXPECT_THROW(QX::ReadProcedureAssignment(u"H[1]A", u"H[1]3", u"H[F1"), vcl::EConvertError);
}

}  // namespace
