// Input streams over the host's byte streams. A host stream buffer
// ("AStdStreambuf") answers read and seek requests; AStdStreambuf and
// CStdInStreambuf make it a standard stream buffer, CStdInStream a standard
// input stream, and CStdTransferInStream the host-linked input stream the
// host creates, attaches to one of its stream buffers and reads through.
#pragma once

#include <cstdint>
#include <istream>
#include <streambuf>

#include "_AW_LinkSupport.h"

namespace AW {

// A standard stream buffer whose positioning is done by the host.
class AStdStreambuf : public std::basic_streambuf<char> {
public:
    explicit AStdStreambuf(int32_t streambufLink = 0) : streambufLink_(streambufLink) {}

    int32_t GetStreambufLink() const { return streambufLink_; }
    void SetStreambufLink(int32_t link) { streambufLink_ = link; }

protected:
    // 64-bit positions both ways; -1 from the host is a failure. A byte
    // read ahead into the get area is accounted for and dropped.
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode mode) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode mode) override;

    int32_t streambufLink_;
};

// Adds reading: one byte at a time through a one-byte get area, or in blocks
// straight from the host.
class CStdInStreambuf : public AStdStreambuf {
public:
    explicit CStdInStreambuf(int32_t streambufLink = 0) : AStdStreambuf(streambufLink) { setg(buf_, buf_, buf_); }

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char* destination, std::streamsize count) override;

    // Asks the host for up to `count` bytes; never answers more than asked
    // nor less than 0.
    int32_t HostRead(char* destination, int32_t count);

private:
    char buf_[1];
};

class CStdInStream : public CStdInStreambuf, public std::basic_istream<char> {
public:
    explicit CStdInStream(int32_t streambufLink = 0)
        : CStdInStreambuf(streambufLink), std::basic_istream<char>(static_cast<CStdInStreambuf*>(this)) {}
};

// The host-linked input stream. Its own link (the host object standing for
// the stream) differs from the stream buffer's link (the host's data).
class CStdTransferInStream : public CStdInStream {
public:
    CStdTransferInStream(int32_t link = 0, int32_t mode = lmNew);
    // A link the object obtained itself through "NewLink" goes back to the
    // host; a link it took over stays the host's.
    ~CStdTransferInStream() override;

    static constexpr const char* kTypeName = "AW::CStdTransferInStream";

    int32_t GetLink() const { return link_; }
    void ClearLinkForHost() { link_ = 0; }

    static CLinkClass& LinkClass();

private:
    int32_t link_;
    bool ownLink_ = false;
};

void RegisterCStdTransferInStreamUnit();

}  // namespace AW
