// Variant values: the C layout the host reads, conversion from platform
// variants, conversions between kinds with their boundaries, text output,
// deep copies and list item access.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "UTL_Assert.h"
#include "UTL_TextStreams.h"
#include "UTL_Variant.h"
#include "assert_box.h"
#include "vcl/sysutils.h"

namespace {

using UTL::CVariant;
using UTL::CVariants;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Renders a variant through its Write method into a byte stream, the same output path a caller
// uses. Every text expectation below goes through this helper.
std::string Text(const CVariant& v) {
    vcl::TMemoryStream bytes;
    AW::CVclOutStream out(&bytes);
    v.Write(out);
    return bytes.Text();
}

CVariant Int(int32_t x) { CVariant v; v.SetInt(x); return v; }
CVariant Int64(int64_t x) { CVariant v; v.SetInt64(x); return v; }
CVariant Dbl(double x) { CVariant v; v.SetDouble(x); return v; }
CVariant Date(double x) { CVariant v; v.SetDateTime(x); return v; }
CVariant Bool(bool x) { CVariant v; v.SetBool(x); return v; }
CVariant AStr(const char* s) { CVariant v; v.SetAString(s); return v; }
CVariant WStr(const char16_t* s) { CVariant v; v.SetWString(s); return v; }
// Copies each item into a CVariants and stores that list in a fresh variant through SetVariants.
CVariant List(std::initializer_list<CVariant> items) {
    CVariants list;
    for (const CVariant& i : items) list.Add(i);
    CVariant v;
    v.SetVariants(list);
    return v;
}

// CVariant has the same size as KW_Variant, so an array of CVariant can be read through Raw as the
// host's array. A default-built element reads as KW_VARIANT_NULL. A wide text stores its length in
// characters beside the pointer.
TEST(VariantLayout, ArraysReadAsTheHostsCLayout) {
    static_assert(sizeof(CVariant) == sizeof(KW_Variant));
    CVariant values[4];
    values[0].SetInt64(7);
    values[1].SetWString(u"AB");
    values[2].SetAString("xyz");
    const KW_Variant* raw = values[0].Raw();
    EXPECT_EQ(raw[0].Kind, KW_VARIANT_INT64);
    EXPECT_EQ(raw[0].Value.Int64, 7);
    EXPECT_EQ(raw[1].Kind, KW_VARIANT_WSTRING);
    EXPECT_EQ(raw[1].Value.WString.Length, 2);
    EXPECT_EQ(std::u16string(raw[1].Value.WString.Text), u"AB");
    EXPECT_EQ(raw[2].Kind, KW_VARIANT_ASTRING);
    EXPECT_STREQ(raw[2].Value.AString.Text, "xyz");
    EXPECT_EQ(raw[3].Kind, KW_VARIANT_NULL);
}

TEST(VariantLayout, KindNumbersAndImplementations) {
    // Every kind number from 0 below KW_VARIANT_KIND_COUNT has an implementation reporting that
    // same number. Numbers outside the range give nullptr. The values 1 to 8 below fix the
    // numbering the host relies on.
    for (int32_t kind = 0; kind < KW_VARIANT_KIND_COUNT; ++kind) {
        ASSERT_NE(UTL::GetVariantImp(kind), nullptr) << kind;
        EXPECT_EQ(UTL::GetVariantImp(kind)->Kind(), kind);
    }
    for (int32_t bad : {-1, 9, 16, INT32_MIN, INT32_MAX}) EXPECT_EQ(UTL::GetVariantImp(bad), nullptr) << bad;
    EXPECT_EQ(CVariant().Kind(), UTL::vkNull);
    EXPECT_EQ(Bool(true).Kind(), 1);
    EXPECT_EQ(Int(1).Kind(), 2);
    EXPECT_EQ(Int64(1).Kind(), 3);
    EXPECT_EQ(Dbl(1).Kind(), 4);
    EXPECT_EQ(Date(1).Kind(), 5);
    EXPECT_EQ(AStr("a").Kind(), 6);
    EXPECT_EQ(WStr(u"a").Kind(), 7);
    EXPECT_EQ(List({}).Kind(), 8);
}

// Platform values map by type code. Single precision becomes Int with the fraction cut off, so
// 2.5f gives 2. Currency 12345 becomes the double 1.2345. All three text types become WString. The
// decimal -123.45 becomes Int64 -123. Arrays become nested lists whatever their lower bound, and
// lists are written in double brackets.
TEST(VariantFromPlatform, KindsByTypeCode) {
    vcl::TDecimal minus12345 = {0, 12345, 2, true};
    struct Case {
        vcl::Variant source;
        int32_t kind;
        std::string text;
    } cases[] = {
        {vcl::Variant(), UTL::vkNull, "NULL"},
        {vcl::Variant::Null(), UTL::vkNull, "NULL"},
        {vcl::Variant(int16_t{-3}), UTL::vkInt, "-3"},
        {vcl::Variant(INT32_MIN), UTL::vkInt, "-2147483648"},
        {vcl::Variant(2.5f), UTL::vkInt, "2"},  // single precision becomes Int
        {vcl::Variant(0.5), UTL::vkDouble, "0.5"},
        {vcl::Variant::Currency(12345), UTL::vkDouble, "1.2345"},
        {vcl::Variant::Date(45322), UTL::vkDateTime, "31.01.2024"},
        {vcl::Variant::OleStr(u"ole"), UTL::vkWString, "\"ole\""},
        {vcl::Variant::AnsiString("ansi"), UTL::vkWString, "\"ansi\""},
        {vcl::Variant(u"wide"), UTL::vkWString, "\"wide\""},
        {vcl::Variant(true), UTL::vkBool, "1"},
        {vcl::Variant::Decimal(minus12345), UTL::vkInt64, "-123"},
        {vcl::Variant(INT64_MIN), UTL::vkInt64, "-9223372036854775808"},
        {vcl::Variant::Array(0, {vcl::Variant(1), vcl::Variant(2)}), UTL::vkVariants, "[[1,2]]"},
        {vcl::Variant::Array(0, {vcl::Variant(1), vcl::Variant::Array(5, {vcl::Variant(u"x")})}), UTL::vkVariants,
         "[[1,[[\"x\"]]]]"},
        {vcl::Variant::Array(0, {}), UTL::vkVariants, "[[]]"},
    };
    for (const Case& c : cases) {
        CVariant v(c.source);
        EXPECT_EQ(v.Kind(), c.kind) << c.text;
        EXPECT_EQ(Text(v), c.text);
    }
}

// 8-bit, unsigned, dispatch and by-reference sources have no mapping. They raise EVariantError
// with this fixed message.
TEST(VariantFromPlatform, UnsupportedTypesRaise) {
    for (vcl::Variant source : {vcl::Variant(int8_t{1}), vcl::Variant(uint8_t{1}), vcl::Variant(uint16_t{1}),
                                vcl::Variant(uint32_t{1}), vcl::Variant(uint64_t{1}),
                                vcl::Variant::OfType(vcl::varDispatch), vcl::Variant::OfType(vcl::varInteger | vcl::varByRef)}) {
        try {
            CVariant v(source);
            ADD_FAILURE() << "accepted type " << source.VarType();
        } catch (const vcl::EVariantError& e) {
            EXPECT_STREQ(e.what(), "Unsupported Variant Type.");
        }
    }
    // A list with one unsupported element fails as a whole.
    EXPECT_THROW(CVariant(vcl::Variant::Array(0, {vcl::Variant(1), vcl::Variant(uint8_t{1})})), vcl::EVariantError);
}

// A list converts to a scalar only when it holds exactly one item. The two-item list fails and
// leaves i at -1, while the one-item list gives its item's value.
TEST(VariantFromPlatform, ListConversions) {
    CVariant pair(vcl::Variant::Array(1, {vcl::Variant(1), vcl::Variant(2)}, vcl::varInteger));
    int32_t i = -1;
    EXPECT_FALSE(pair.GetAsInt(i));
    EXPECT_EQ(i, -1);
    EXPECT_EQ(pair.GetCount(), 2);
    CVariant single(vcl::Variant::Array(0, {vcl::Variant(7)}));
    EXPECT_TRUE(single.GetAsInt(i));
    EXPECT_EQ(i, 7);
    double dt = -1;
    EXPECT_FALSE(single.GetAsDateTime(dt));  // lists never give a date
}

// One row per value: what every conversion answers (nullopt: it fails).
struct Row {
    const char* name;
    CVariant value;
    std::optional<bool> b;
    std::optional<int32_t> i;
    std::optional<int64_t> i64;
    std::optional<double> d;
    std::optional<double> dt;
    std::optional<std::u16string> text;
};

// Outputs start at 12345 or "unchanged" so a failing conversion can be shown to leave them alone.
// The bool output is compared only on success. An expected empty text must come back as a null
// CSimpleString, not an empty one.
void CheckRow(const Row& r) {
    SCOPED_TRACE(r.name);
    bool b = false;
    int32_t i = 12345;
    int64_t i64 = 12345;
    double d = 12345, dt = 12345;
    std::u16string w = u"unchanged";
    std::string a = "unchanged";
    UTL::CSimpleString c;
    c = "unchanged";
    EXPECT_EQ(r.value.GetAsBool(b), r.b.has_value());
    if (r.b) {
        EXPECT_EQ(b, *r.b);
    }
    EXPECT_EQ(r.value.GetAsInt(i), r.i.has_value());
    EXPECT_EQ(i, r.i.value_or(12345));
    EXPECT_EQ(r.value.GetAsInt64(i64), r.i64.has_value());
    EXPECT_EQ(i64, r.i64.value_or(12345));
    EXPECT_EQ(r.value.GetAsDouble(d), r.d.has_value());
    EXPECT_EQ(d, r.d.value_or(12345));
    EXPECT_EQ(r.value.GetAsDateTime(dt), r.dt.has_value());
    EXPECT_EQ(dt, r.dt.value_or(12345));
    EXPECT_EQ(r.value.GetAsWString(w), r.text.has_value());
    EXPECT_EQ(w, r.text.value_or(u"unchanged"));
    EXPECT_EQ(r.value.GetAsAString(a), r.text.has_value());
    EXPECT_EQ(a, plat::ToUtf8(r.text.value_or(u"unchanged")));
    EXPECT_EQ(r.value.GetAsCString(c), r.text.has_value());
    EXPECT_EQ(c.View(), plat::ToUtf8(r.text.value_or(u"unchanged")));
    if (r.text && r.text->empty()) {
        EXPECT_TRUE(c.IsNull());
    }
}

TEST(VariantConversions, NumbersAndBoundaries) {
    vcl::CFormatSettingsScope scope;  // German: decimal comma
    const double two31 = 2147483648.0;
    const double two63 = 9223372036854775808.0;
    const Row rows[] = {
        {"Null", CVariant(), false, 0, 0, 0.0, 0.0, u""},
        {"true", Bool(true), true, 1, 1, 1.0, std::nullopt, u"1"},
        {"false", Bool(false), false, 0, 0, 0.0, std::nullopt, u"0"},
        {"Int 0", Int(0), false, 0, 0, 0.0, 0.0, u"0"},
        {"INT32_MIN", Int(INT32_MIN), true, INT32_MIN, INT32_MIN, -two31, -two31, u"-2147483648"},
        {"INT32_MAX", Int(INT32_MAX), true, INT32_MAX, INT32_MAX, two31 - 1, two31 - 1, u"2147483647"},
        {"Int64 INT32_MAX", Int64(INT32_MAX), true, INT32_MAX, INT32_MAX, two31 - 1, two31 - 1, u"2147483647"},
        {"Int64 2^31", Int64(int64_t{1} << 31), true, std::nullopt, int64_t{1} << 31, two31, two31, u"2147483648"},
        {"Int64 INT32_MIN-1", Int64(int64_t{INT32_MIN} - 1), true, std::nullopt, int64_t{INT32_MIN} - 1,
         -two31 - 1, -two31 - 1, u"-2147483649"},
        {"INT64_MAX", Int64(INT64_MAX), true, std::nullopt, INT64_MAX, two63, two63, u"9223372036854775807"},
        {"INT64_MIN", Int64(INT64_MIN), true, std::nullopt, INT64_MIN, -two63, -two63, u"-9223372036854775808"},
        {"Double -2.7", Dbl(-2.7), true, -2, -2, -2.7, -2.7, u"-2,7"},
        {"Double 0.5", Dbl(0.5), true, 0, 0, 0.5, 0.5, u"0,5"},
        {"Double 3e9", Dbl(3e9), true, std::nullopt, 3000000000, 3e9, 3e9, u"3000000000"},
        {"Double INT32_MAX+0.9", Dbl(two31 - 0.1), true, INT32_MAX, INT32_MAX, two31 - 0.1, two31 - 0.1,
         u"2147483647,9"},
        {"Double 2^31", Dbl(two31), true, std::nullopt, int64_t{1} << 31, two31, two31, u"2147483648"},
        {"Double -2^63", Dbl(-two63), true, std::nullopt, INT64_MIN, -two63, -two63, u"-9,22337203685478E18"},
        {"Double 2^63", Dbl(two63), true, std::nullopt, std::nullopt, two63, two63, u"9,22337203685478E18"},
        {"Double +inf", Dbl(kInf), true, std::nullopt, std::nullopt, kInf, kInf, u"INF"},
        {"Double -inf", Dbl(-kInf), true, std::nullopt, std::nullopt, -kInf, -kInf, u"-INF"},
        {"DateTime", Date(45322.5), true, 45322, 45322, 45322.5, 45322.5, u"31.01.2024 12:00:00"},
        {"DateTime 0", Date(0), false, 0, 0, 0.0, 0.0, u"30.12.1899"},
    };
    for (const Row& r : rows) CheckRow(r);

    // NaN converts to no integer; its text is NAN.
    CVariant nan = Dbl(kNaN);
    int32_t i = 5;
    int64_t i64 = 5;
    double d = 0;
    std::u16string w;
    EXPECT_FALSE(nan.GetAsInt(i));
    EXPECT_FALSE(nan.GetAsInt64(i64));
    EXPECT_TRUE(nan.GetAsDouble(d));
    EXPECT_TRUE(std::isnan(d));
    EXPECT_TRUE(nan.GetAsWString(w));
    EXPECT_EQ(w, u"NAN");
}

// Integer conversion of text is lenient, so " 42abc" gives 42 and "31.01.2024" gives 31. Double
// conversion needs the whole text and accepts either separator. Bool comes only from exactly "1"
// or "0". The date conversion always succeeds: date texts and numbers inside the date range
// convert, and anything else gives 0.
TEST(VariantConversions, TextsOfBothKinds) {
    struct TextRow {
        const char16_t* text;
        std::optional<bool> b;
        std::optional<int32_t> i;
        std::optional<int64_t> i64;
        std::optional<double> d;
        double dt;
    } rows[] = {
        {u" 42abc", std::nullopt, 42, 42, std::nullopt, 0},
        {u"abc", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0},
        {u"", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0},
        {u"   ", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0},
        {u"1", true, 1, 1, 1.0, 1},
        {u"0", false, 0, 0, 0.0, 0},
        {u"10", std::nullopt, 10, 10, 10.0, 10},
        {u" 1", std::nullopt, 1, 1, 1.0, 1},
        {u"1,5", std::nullopt, 1, 1, 1.5, 1.5},
        {u"1.5", std::nullopt, 1, 1, 1.5, 1.5},
        {u"-2147483648", std::nullopt, INT32_MIN, INT32_MIN, -2147483648.0, 0},  // outside the date range
        {u"2147483648", std::nullopt, std::nullopt, 2147483648, 2147483648.0, 0},
        {u"9223372036854775807", std::nullopt, std::nullopt, INT64_MAX, 9223372036854775807.0, 0},
        {u"9223372036854775808", std::nullopt, std::nullopt, std::nullopt, 9223372036854775808.0, 0},
        {u"31.01.2024", std::nullopt, 31, 31, std::nullopt, 45322},
        {u"31.01.2024 12:00", std::nullopt, 31, 31, std::nullopt, 45322.5},
    };
    for (char16_t separator : {u',', u'.'}) {
        vcl::CFormatSettingsScope scope;
        vcl::FormatSettings().DecimalSeparator = separator;
        for (const TextRow& t : rows) {
            const std::string narrow = plat::ToUtf8(t.text);
            // Each row runs once as a narrow and once as a wide text, under both separator
            // settings, so both kinds must convert identically.
            CheckRow({("AString " + narrow).c_str(), AStr(narrow.c_str()), t.b, t.i, t.i64, t.d, t.dt, t.text});
            CheckRow({("WString " + narrow).c_str(), WStr(t.text), t.b, t.i, t.i64, t.d, t.dt, t.text});
        }
    }
    // Narrow and wide texts convert into each other.
    std::u16string w;
    EXPECT_TRUE(AStr("\xC3\x84rger").GetAsWString(w));
    EXPECT_EQ(w, u"\u00c4rger");
    std::string a;
    EXPECT_TRUE(WStr(u"\u00c4rger").GetAsAString(a));
    EXPECT_EQ(a, "\xC3\x84rger");
}

// A one-item list converts as its item, except that no list ever gives a date. Empty and
// multi-item lists fail every conversion, including text. The INT64_MAX item rounds to the double
// 2^63.
TEST(VariantConversions, Lists) {
    const Row rows[] = {
        {"[7]", List({Int(7)}), true, 7, 7, 7.0, std::nullopt, u"7"},
        {"[\"1\"]", List({WStr(u"1")}), true, 1, 1, 1.0, std::nullopt, u"1"},
        {"[1,2]", List({Int(1), Int(2)}), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {"[]", List({}), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"[INT64_MAX]", List({Int64(INT64_MAX)}), true, std::nullopt, INT64_MAX, 9223372036854775808.0,
         std::nullopt, u"9223372036854775807"},
    };
    for (const Row& r : rows) CheckRow(r);
}

// Doubles are always written with a point and an E exponent, whatever the setting. Dates are
// written as day.month.year, with the time when the day has a fraction. Texts go in double quotes,
// and lists as [[...]] with comma-separated items and NULL for null items.
TEST(VariantText, WrittenForms) {
    vcl::CFormatSettingsScope scope;
    vcl::FormatSettings().DecimalSeparator = u',';
    struct Case {
        CVariant value;
        std::string text;
    } cases[] = {
        {CVariant(), "NULL"},
        {Bool(true), "1"},
        {Bool(false), "0"},
        {Int(-5), "-5"},
        {Int64(10000000000), "10000000000"},
        {Dbl(0.5), "0.5"},  // always a point
        {Dbl(-1.25e-9), "-1.25E-9"},
        {Date(45322.5), "31.01.2024 12:00:00"},
        {AStr("a\"b"), "\"a\"b\""},  // embedded quotes are not escaped
        {WStr(u"\u00c4"), "\"\xC3\x84\""},
        {WStr(u""), "\"\""},
        {AStr(""), "\"\""},
        {List({Int(1), Int(2)}), "[[1,2]]"},
        {List({Int(7), WStr(u"AB"), CVariant()}), "[[7,\"AB\",NULL]]"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.value), c.text);
    EXPECT_EQ(vcl::FormatSettings().DecimalSeparator, u',');
}

// Copies are deep. A copied text gets its own buffer, so changing the copy's kind frees only that
// buffer. SetItem on a copied list leaves the original's items alone. Self-assignment keeps the
// content, and a move leaves the source Null.
TEST(VariantCopies, AreIndependent) {
    CVariant first = WStr(u"text");
    {
        CVariant copy(first);
        EXPECT_NE(copy.Raw()->Value.WString.Text, first.Raw()->Value.WString.Text);
        copy.SetInt(3);  // releases the copy's text
    }
    std::u16string w;
    EXPECT_TRUE(first.GetAsWString(w));
    EXPECT_EQ(w, u"text");

    CVariant narrow = AStr("abc");
    CVariant narrowCopy;
    narrowCopy = narrow;
    narrow.SetNull();
    EXPECT_EQ(Text(narrowCopy), "\"abc\"");

    CVariant list = List({Int(1), WStr(u"x")});
    CVariant listCopy = list;
    listCopy.SetItem(1, Int(9));
    EXPECT_EQ(Text(list), "[[1,\"x\"]]");
    EXPECT_EQ(Text(listCopy), "[[1,9]]");

    CVariant& self = list;
    list = self;
    EXPECT_EQ(Text(list), "[[1,\"x\"]]");

    CVariant moved(std::move(listCopy));
    EXPECT_EQ(Text(moved), "[[1,9]]");
    EXPECT_EQ(listCopy.Kind(), UTL::vkNull);
}

// An empty wide text is stored as WString with a null pointer and length 0, and reads back as "".
// SetWString with a count copies that many characters and adds a terminator. A null pointer with a
// count gives a Null variant.
TEST(VariantSetters, EmptyAndNullWideTexts) {
    CVariant v;
    v.SetWString(u"");
    EXPECT_EQ(v.Kind(), UTL::vkWString);
    EXPECT_EQ(v.Raw()->Value.WString.Text, nullptr);
    EXPECT_EQ(v.Raw()->Value.WString.Length, 0);
    std::u16string w = u"x";
    EXPECT_TRUE(v.GetAsWString(w));
    EXPECT_EQ(w, u"");

    const char16_t text[] = u"abcdef";
    v.SetWString(text, 3);
    EXPECT_EQ(Text(v), "\"abc\"");
    EXPECT_EQ(v.Raw()->Value.WString.Text[3], 0);  // terminated
    v.SetWString(nullptr, 3);
    EXPECT_EQ(v.Kind(), UTL::vkNull);

    v.SetInt64(INT64_MIN);
    EXPECT_EQ(v.Kind(), UTL::vkInt64);
    EXPECT_EQ(v.Raw()->Value.Int64, INT64_MIN);
}

// A non-list reports a count of 0. GetItem and SetItem on it raise EVariantError naming the call.
TEST(VariantItems, OnlyListsHaveItems) {
    CVariant v = Int(3);
    EXPECT_EQ(v.GetCount(), 0);
    try {
        v.GetItem(0);
        ADD_FAILURE();
    } catch (const vcl::EVariantError& e) {
        EXPECT_STREQ(e.what(), "Invalid AVariantImp::GetItem call");
    }
    try {
        v.SetItem(0, Int(1));
        ADD_FAILURE();
    } catch (const vcl::EVariantError& e) {
        EXPECT_STREQ(e.what(), "Invalid AVariantImp::SetItem call");
    }
}

// With the box answering yes, an out-of-range index raises XAssert. With no, GetItem returns a
// Null variant and SetItem changes nothing. Each call reports once, so there are two reports per
// index.
TEST(VariantItems, OutOfRangeIsReportedAndTouchesNothing) {
    CVariant list = List({Int(1), Int(2)});
    EXPECT_EQ(Text(list.GetItem(1)), "2");
    for (int32_t index : {2, -1, INT32_MAX}) {
        {
            AssertBox box(plat::IDYES);
            EXPECT_THROW(list.GetItem(index), UTL::XAssert);
            EXPECT_THROW(list.SetItem(index, Int(5)), UTL::XAssert);
        }
        AssertBox box(plat::IDNO);
        CVariant& item = list.GetItem(index);
        EXPECT_EQ(item.Kind(), UTL::vkNull);
        list.SetItem(index, Int(5));
        EXPECT_EQ(Text(list), "[[1,2]]");
        EXPECT_EQ(box.texts.size(), 2u);
    }

    CVariants items;
    items.Add(Int(4));
    EXPECT_EQ(Text(items.GetItem(0)), "4");
    // A bare CVariants list reports the same way and hands back a Null variant past its end.
    AssertBox box(plat::IDNO);
    EXPECT_EQ(items.GetItem(1).Kind(), UTL::vkNull);
    EXPECT_EQ(box.texts.size(), 1u);
}

// The conversion goes by platform type code. Empty and null give 0, and floats and currency are
// truncated, so -2.5 gives -2. True gives -1. 8-bit and 32-bit unsigned values are accepted here
// even though CVariant rejects them. Text is read leniently. Dates, 8-bit signed, 16-bit unsigned,
// arrays, by-reference values and results outside 64 bits fail.
TEST(VariantToInt64, ByPlatformTypeCode) {
    vcl::TDecimal minus12345 = {0, 12345, 2, true};
    vcl::TDecimal big = {1, 0, 0, false};
    struct Case {
        const char* name;
        vcl::Variant source;
        std::optional<int64_t> value;
    } cases[] = {
        {"empty", vcl::Variant(), 0},
        {"null", vcl::Variant::Null(), 0},
        {"smallint", vcl::Variant(int16_t{-7}), -7},
        {"integer", vcl::Variant(INT32_MIN), INT32_MIN},
        {"single 2.5", vcl::Variant(2.5f), 2},
        {"double 3e9", vcl::Variant(3e9), 3000000000},
        {"double 1e19", vcl::Variant(1e19), std::nullopt},
        {"double NaN", vcl::Variant(kNaN), std::nullopt},
        {"currency -2.5", vcl::Variant::Currency(-25000), -2},
        {"boolean", vcl::Variant(true), -1},
        {"byte", vcl::Variant(uint8_t{255}), 255},
        {"longword", vcl::Variant(uint32_t{4294967295u}), 4294967295},
        {"decimal -123.45", vcl::Variant::Decimal(minus12345), -123},
        {"decimal 2^64", vcl::Variant::Decimal(big), std::nullopt},
        {"int64", vcl::Variant(INT64_MIN), INT64_MIN},
        {"uint64 5", vcl::Variant(uint64_t{5}), 5},
        {"uint64 max", vcl::Variant(std::numeric_limits<uint64_t>::max()), std::nullopt},
        {"olestr", vcl::Variant::OleStr(u" 42x"), 42},
        {"string", vcl::Variant::AnsiString("-9223372036854775808"), INT64_MIN},
        {"ustring overflow", vcl::Variant(u"99999999999999999999"), std::nullopt},
        {"ustring text", vcl::Variant(u"abc"), std::nullopt},
        {"date", vcl::Variant::Date(45322), std::nullopt},
        {"shortint", vcl::Variant(int8_t{1}), std::nullopt},
        {"word", vcl::Variant(uint16_t{1}), std::nullopt},
        {"array", vcl::Variant::Array(0, {vcl::Variant(1)}), std::nullopt},
        {"by reference", vcl::Variant::OfType(vcl::varInteger | vcl::varByRef), std::nullopt},
    };
    for (const Case& c : cases) {
        // out starts at 77 so a failed conversion can be shown to leave it untouched.
        int64_t out = 77;
        EXPECT_EQ(UTL::TryVariantToInt64(c.source, out), c.value.has_value()) << c.name;
        EXPECT_EQ(out, c.value.value_or(77)) << c.name;
        if (c.value) {
            // Where the Try form fails, VariantToInt64 raises EConvertError with one fixed
            // message, whatever the cause.
            EXPECT_EQ(UTL::VariantToInt64(c.source), *c.value) << c.name;
        } else {
            try {
                UTL::VariantToInt64(c.source);
                ADD_FAILURE() << c.name;
            } catch (const vcl::EConvertError& e) {
                EXPECT_STREQ(e.what(), "Variant-To-Int64-Convert-Error, invalid type.") << c.name;
            }
        }
    }
}

}  // namespace
