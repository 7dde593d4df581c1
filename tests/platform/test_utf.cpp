// The UTF-8 <-> UTF-16 conversion that every text crossing between the
// add-in, the host and the tester file goes through: well-formed text of
// every length class, and the replacement of each kind of ill-formed input
// by U+FFFD (one per byte or unit that starts no valid sequence).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/utf.h"

namespace {

// The cases pin down how many U+FFFD each kind of ill-formed input yields, and the counts differ
// by kind: a cut sequence such as E2 82 gives one per byte (two), while an overlong or
// out-of-range sequence such as E0 80 AF or F4 90 80 80 collapses to a single one, and a five-byte
// lead gives one for each of its five bytes.
TEST(Utf, Utf8ToUtf16) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    // The NUL cases are built with an explicit length, since a plain literal would end at the NUL
    // and the embedded zero would never be tested.
    const Case cases[] = {
        {"empty", "", u""},
        {"ASCII with a NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"two bytes", "Prüfer", u"Prüfer"},
        {"three bytes", "5 \xE2\x82\xAC", u"5 \u20AC"},
        {"four bytes: a surrogate pair", "\xF0\x9F\x98\x80!", u"\U0001F600!"},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"overlong two bytes", "\xC0\x80x", u"\uFFFDx"},
        {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
        {"cut three-byte sequence", "\xE2\x82", u"\uFFFD\uFFFD"},
        {"cut at the end", "ab\xC3", u"ab\uFFFD"},
        {"lone continuation bytes", "\x80\xBF", u"\uFFFD\uFFFD"},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"lead byte before ASCII", "\xE2" "a", u"\uFFFDa"},
    };
    // The case name goes with each failure, so a wrong result points to its case without a
    // debugger.
    for (const Case& c : cases) EXPECT_EQ(plat::ToUtf16(c.utf8), c.utf16) << c.name;
}

TEST(Utf, Utf16ToUtf8) {
    struct Case {
        const char* name;
        std::u16string utf16;
        std::string utf8;
    };
    const Case cases[] = {
        {"empty", u"", ""},
        {"ASCII with a NUL", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        {"two and three bytes", u"Grüße \u20AC", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"},
        {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"lone high surrogate at the end", std::u16string(u"a") + char16_t(0xD800), "a\xEF\xBF\xBD"},
        {"lone low surrogate", std::u16string(1, char16_t(0xDC00)) + u"b", "\xEF\xBF\xBD" "b"},
        {"pair in the wrong order", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    // The buffer starts longer than any expected result, so a conversion that only overwrote a
    // prefix would leave a stale tail and fail the second check.
    std::string reused = "an earlier text, longer than any case";
    for (const Case& c : cases) {
        EXPECT_EQ(plat::ToUtf8(c.utf16), c.utf8) << c.name;
        plat::ToUtf8(c.utf16, reused);
        EXPECT_EQ(reused, c.utf8) << c.name << " (into a used buffer)";
    }
}

// The generator is seeded with 7, so every run converts the same 2000 texts and a failure can be
// repeated.
TEST(Utf, WellFormedTextSurvivesTheRoundTrip) {
    std::mt19937 random(7);
    for (int n = 0; n < 2000; ++n) {
        std::u16string text;
        // The count is of code points, from 0 to 39; a supplementary one adds two UTF-16 units, so
        // a text can have up to 78 units.
        for (int i = static_cast<int>(random() % 40); i > 0; --i) {
            // Any code point but a surrogate, weighted towards short ones.
            char32_t cp = random() % 4 == 0 ? random() % 0x110000 : random() % 0x800;
            // Surrogate code points cannot stand alone in well-formed text and would come back as
            // U+FFFD, so they are replaced by '?' to keep the round trip exact.
            if (cp >= 0xD800 && cp <= 0xDFFF) cp = u'?';
            // A code point above the BMP is split into a pair; for example 0x1F600 less 0x10000 is
            // 0xF600, whose top ten bits 0x3D give the high unit 0xD83D and whose low ten bits
            // 0x200 give the low unit 0xDE00.
            if (cp >= 0x10000) {
                text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
                text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                text += static_cast<char16_t>(cp);
            }
        }
        EXPECT_EQ(plat::ToUtf16(plat::ToUtf8(text)), text);
    }
}

}  // namespace
