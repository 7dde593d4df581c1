// Input streams over the host's byte streams.
#include <cstring>

#include "AW_StdStreams.h"
#include "LinkFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The fixture keeps the input stream alive for the test and gives access to the host buffer behind
// it, so a test can read its position or make it overstate reads.
struct StreamTest : LinkTest {
    // A host stream buffer holding `bytes`, and an input stream over it.
    AW::CStdInStream& Over(Bytes bytes) {
        // The host buffer is made first, and the stream reads through its link.
        int32_t link = L().NewStreamBuffer(std::move(bytes));
        stream_ = std::make_unique<AW::CStdInStream>(link);
        return *stream_;
    }
    host::StreamBufferState& Buffer() { return *L().StreamBuffer(stream_->GetStreambufLink()); }
    std::unique_ptr<AW::CStdInStream> stream_;
};

// The byte 0xFF must come back as 255, not as eof, and the 0 byte is data too. The loop stops only
// at eof, after which the eof flag is set.
TEST_F(StreamTest, SingleBytesUpToTheEndAndAByteFFIsData) {
    AW::CStdInStream& in = Over({0x41, 0xFF, 0x00});
    std::vector<int> got;
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) got.push_back(c);
    EXPECT_EQ(got, (std::vector<int>{0x41, 0xFF, 0x00}));
    EXPECT_TRUE(in.eof());
}

// A position of -1 marks a step whose end position is not checked.
TEST_F(StreamTest, ReadPeekAndSeekTable) {
    // Each step runs on a fresh stream over "0123456789"; the expected text is
    // what the step reads, the expected position where the stream stands.
    struct Step {
        const char* name;
        std::function<std::string(std::istream&)> run;
        std::string text;
        int64_t position;
    } steps[] = {
        {"block of 10 with 4 left", [](std::istream& in) {
             in.seekg(6);
             char buf[10] = {};
             // Only 4 bytes are left after position 6, so the read stops short: gcount is 4 and
             // the stream is in the fail state.
             in.read(buf, 10);
             return std::string(buf, static_cast<size_t>(in.gcount()));
         }, "6789", -1},
        {"peek then block", [](std::istream& in) {
             // peek takes nothing, so the read that follows starts at '0' again. This gives "0012"
             // and leaves the stream at 3.
             std::string s(1, static_cast<char>(in.peek()));
             char buf[3] = {};
             in.read(buf, 3);
             return s + std::string(buf, static_cast<size_t>(in.gcount()));
         }, "0012", 3},
        {"get, peek, block", [](std::istream& in) {
             std::string s(1, static_cast<char>(in.get()));
             in.peek();
             char buf[4] = {};
             in.read(buf, 4);
             return s + std::string(buf, static_cast<size_t>(in.gcount()));
         }, "01234", 5},
        {"tell after peek", [](std::istream& in) {
             in.get();
             in.peek();
             // After get and peek the position is still 1, not 2, because the peeked byte has not
             // been taken.
             return std::to_string(static_cast<long long>(in.tellg()));
         }, "1", 1},
        {"relative seek after peek", [](std::istream& in) {
             in.get();
             in.peek();
             // The relative seek counts from position 1, the true read position, so it lands on
             // '3' and reading it leaves the stream at 4.
             in.seekg(2, std::ios_base::cur);
             return std::string(1, static_cast<char>(in.get()));
         }, "3", 4},
        {"seek from the end", [](std::istream& in) {
             in.seekg(-2, std::ios_base::end);
             std::string s;
             // getline reads "89" and meets the end, setting eof, which clear() resets before
             // tellg reports 10.
             std::getline(in, s);
             return s;
         }, "89", 10},
        {"absolute seek drops the peeked byte", [](std::istream& in) {
             in.peek();
             // The seek must drop the peeked '0', so the next get reads '7' and the stream stands
             // at 8.
             in.seekg(7);
             return std::string(1, static_cast<char>(in.get()));
         }, "7", 8},
    };
    for (const auto& step : steps) {
        AW::CStdInStream& in = Over({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
        EXPECT_EQ(step.run(in), step.text) << step.name;
        if (step.position >= 0) {
            // Steps that hit the end leave eof or fail set, and tellg answers -1 on a failed
            // stream, so the flags are cleared first.
            in.clear();
            EXPECT_EQ(static_cast<long long>(in.tellg()), step.position) << step.name;
        }
    }
}

TEST_F(StreamTest, SeeksAreSixtyFourBitAndFailuresSetTheFailState) {
    AW::CStdInStream& in = Over({'a', 'b'});
    // 5 << 32 | 7 is 21474836487, and it must reach the host's seekpos unchanged.
    int64_t far = int64_t{5} << 32 | 7;  // beyond 32 bits
    in.seekg(far);
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(Buffer().position, far);
    EXPECT_EQ(H().CountCalls("AStdStreambuf.seekpos " + std::to_string(stream_->GetStreambufLink()) + " " +
                             std::to_string(far)),
              1u);
    // Moving back by far from far reaches 0 through the relative path, so the next byte is 'a'.
    in.seekg(-far, std::ios_base::cur);  // back to 0, relative
    EXPECT_EQ(in.get(), 'a');
    in.seekg(-5, std::ios_base::beg);  // the host answers -1
    // A failing answer from the host's seekpos becomes the stream's fail state.
    EXPECT_TRUE(in.fail());
}

// The host claims 1000 more bytes per read than it gives. The stream must still put only 2 bytes
// into buf, so the third byte stays '#'.
TEST_F(StreamTest, AHostClaimingMoreBytesThanAskedNeverOverrunsTheBuffer) {
    AW::CStdInStream& in = Over({'x', 'y', 'z', 'w'});
    Buffer().overstateReads = 1000;
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    in.read(buf, 2);
    EXPECT_EQ(in.gcount(), 2);
    EXPECT_EQ(std::string(buf, 3), "xy#");
    EXPECT_EQ(in.get(), 'z');  // single bytes: the get area holds one byte
    EXPECT_EQ(in.get(), 'w');
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
}

// A host-made transfer stream takes the host's handle and starts with no buffer. SetStreambufLink
// attaches a buffer and returns its link, and DelObject ends the stream. None of these may log
// NewLink or DelLink.
TEST_F(StreamTest, TheHostsTransferStreamIsMadeAttachedReadAndEnded) {
    auto* newObject = H().Export<void*(int32_t)>("CStdTransferInStream", "NewObject");
    auto* attach = H().Export<int32_t(void*, int32_t)>("CStdTransferInStream", "SetStreambufLink");
    auto* delObject = H().Export<void(void*)>("CStdTransferInStream", "DelObject");
    ASSERT_TRUE(newObject && attach && delObject);
    int32_t data = L().NewStreamBuffer({'h', 'i'});
    void* object = newObject(4242);
    auto* stream = static_cast<AW::CStdTransferInStream*>(object);
    EXPECT_EQ(stream->GetLink(), 4242);
    EXPECT_EQ(stream->GetStreambufLink(), 0);
    EXPECT_EQ(attach(object, data), data);
    std::string s;
    *stream >> s;
    EXPECT_EQ(s, "hi");
    delObject(object);
    EXPECT_TRUE(LinkCalls().empty());

    // Made by the add-in with a link of its own, it gives that link back.
    int32_t own = 0;
    {
        // Made with handle 0 and mode 1, it asks for a link under its own class and releases it
        // under that class.
        AW::CStdTransferInStream mine(0, 1);
        own = mine.GetLink();
    }
    EXPECT_EQ(LinkCalls(), (std::vector<std::string>{"NewLink CStdTransferInStream -> " + std::to_string(own),
                                                     "DelLink CStdTransferInStream " + std::to_string(own)}));
    // NewObject with handle 0 is reported in one box, as for menu items, and DelObject still takes
    // the object that call returned.
    AnswerBoxes(plat::IDNO);
    delObject(newObject(0));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("_AW_LinkSupport\nLine 98"), std::string::npos);
}

}  // namespace
