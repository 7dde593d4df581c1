// Text output over byte streams: plain concatenation, the point as decimal
// separator, positions by mode, and the failure flags.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "UTL_TextStreams.h"
#include "vcl/stream.h"
#include "vcl/sysutils.h"

namespace {

// A stream that takes at most `room` bytes per write, or raises.
class NarrowStream : public vcl::TMemoryStream {
public:
    // room caps the bytes each write hands to the memory stream, so a small value produces short
    // writes. raise makes every write throw before anything is stored.
    int32_t room = std::numeric_limits<int32_t>::max();
    bool raise = false;
    int32_t Write(const void* buffer, int32_t count) override {
        if (raise) throw std::runtime_error("device gone");
        return vcl::TMemoryStream::Write(buffer, std::min(count, room));
    }
};

// Numbers are written in decimal with nothing between values. Null pointers of either width write
// nothing, and wide text goes out as UTF-8. A State of 0 means no failure flag was set.
TEST(COutStream, WritesValuesWithoutSeparators) {
    vcl::TMemoryStream bytes;
    AW::CVclOutStream out(&bytes);
    out << 3 << -4 << "x";
    EXPECT_EQ(bytes.Text(), "3-4x");
    out << int64_t{10000000000} << int64_t{INT64_MIN} << INT32_MIN;
    EXPECT_EQ(bytes.Text(), "3-4x10000000000-9223372036854775808-2147483648");
    bytes.Clear();
    out << u"\u00c4rger" << std::u16string_view(u"!") << static_cast<const char*>(nullptr)
        << static_cast<const char16_t*>(nullptr);
    EXPECT_EQ(bytes.Text(), "\xC3\x84rger!");
    EXPECT_EQ(out.State(), 0u);
}

// Doubles are always written with a point and an upper-case E exponent, and NaN is written as
// "NAN", even under a comma setting. The global separator is still ',' afterwards.
TEST(COutStream, DoublesAlwaysWithAPoint) {
    vcl::CFormatSettingsScope scope;
    vcl::FormatSettings().DecimalSeparator = u',';
    vcl::TMemoryStream bytes;
    AW::CVclOutStream out(&bytes);
    out << 1.5 << ";" << 0.5 << ";" << -2.25e-7 << ";" << 1e20 << ";"
        << std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(bytes.Text(), "1.5;0.5;-2.25E-7;1E20;NAN");
    EXPECT_EQ(vcl::FormatSettings().DecimalSeparator, u',');
}

// The guard sets the separator for its lifetime. Stack unwinding destroys it, which restores the
// earlier separator.
TEST(CSetDecimalSeparator, RestoresAlsoWhenAnExceptionPasses) {
    vcl::CFormatSettingsScope scope;
    vcl::FormatSettings().DecimalSeparator = u',';
    try {
        BTL::CSetDecimalSeparator guard(u'.');
        EXPECT_EQ(vcl::FormatSettings().DecimalSeparator, u'.');
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(vcl::FormatSettings().DecimalSeparator, u',');
}

// An input stream rewinds its byte stream to 0 when it is built. An output stream keeps the
// current position, so writing at 6 appends.
TEST(AStream, ModeDecidesTheStartPosition) {
    vcl::TMemoryStream bytes;
    const char data[] = "abcdef";
    bytes.Write(data, 6);
    ASSERT_EQ(bytes.GetPosition(), 6);
    {
        AW::CVclInStream in(&bytes);
        EXPECT_EQ(bytes.GetPosition(), 0);
    }
    bytes.SetPosition(6);
    AW::CVclOutStream out(&bytes);
    EXPECT_EQ(bytes.GetPosition(), 6);
    out << "g";
    EXPECT_EQ(bytes.Text(), "abcdefg");
}

// A short write sets kShortWrite without throwing. A throwing write sets kWriteRaised and lets the
// exception pass on.
TEST(COutStream, ShortAndRaisingWritesLeaveFlags) {
    NarrowStream bytes;
    bytes.room = 2;
    AW::CVclOutStream out(&bytes);
    EXPECT_NO_THROW(out << "hello");
    EXPECT_TRUE(out.HasState(BTL::AStream::kShortWrite));
    EXPECT_FALSE(out.HasState(BTL::AStream::kWriteRaised));
    EXPECT_EQ(bytes.Text(), "he");

    NarrowStream failing;
    failing.raise = true;
    AW::CVclOutStream out2(&failing);
    EXPECT_THROW(out2 << "x", std::runtime_error);
    EXPECT_TRUE(out2.HasState(BTL::AStream::kWriteRaised));
    EXPECT_FALSE(out2.HasState(BTL::AStream::kShortWrite));
    // An empty text issues no write, so the raising stream is never reached.
    out2 << "";  // nothing to write: nothing raised
}

}  // namespace
