/*
 * Makes the host's byte streams usable as a standard input stream. Reads and seeks go to the
 * host's "AStdStreambuf" functions for the buffer link. A one-byte get area serves
 * single-character reads and peeks, while block reads go straight to the host.
 * CStdTransferInStream adds its own host link through CLinkClass and releases it only when it
 * obtained that link itself. The unit registers the stream's NewObject, DelObject and
 * SetStreambufLink exports and its factory; the buffer link starts at 0 and is set by the host
 * through SetStreambufLink.
 */
#include "AW_StdStreams.h"

#include <cstring>
#include <limits>

#include "AW_RegisteredClasses.h"
#include "KW_FunctionExportMap.h"
#include "KW_HostBinding.h"

namespace AW {

// Example: after a peek leaves one byte waiting, a seek of +10 from cur asks the host for +9,
// because the host is already one byte past what the reader has consumed.
AStdStreambuf::pos_type AStdStreambuf::seekoff(off_type offset, std::ios_base::seekdir direction,
                                               std::ios_base::openmode mode) {
    // The host stands behind any byte still waiting in the get area: a
    // position relative to the current one starts that much earlier.
    if (direction == std::ios_base::cur) offset -= static_cast<off_type>(egptr() - gptr());
    // KW_HOST binds the host's seekoff once for this call site and throws XMissingHostFunction if
    // the host lacks it; direction and mode travel as their numeric values.
    int64_t answer = KW_HOST("AStdStreambuf", "seekoff", int64_t(int32_t, int64_t, int32_t, int32_t))(
        streambufLink_, static_cast<int64_t>(offset), static_cast<int32_t>(direction), static_cast<int32_t>(mode));
    // After a successful seek the byte read ahead belongs to the old place.
    if (answer != -1) setg(eback(), egptr(), egptr());
    return pos_type(static_cast<off_type>(answer));
}

// An absolute position needs no correction for the waiting byte; only the get area is emptied on
// success.
AStdStreambuf::pos_type AStdStreambuf::seekpos(pos_type position, std::ios_base::openmode mode) {
    int64_t answer = KW_HOST("AStdStreambuf", "seekpos", int64_t(int32_t, int64_t, int32_t))(
        streambufLink_, static_cast<int64_t>(static_cast<off_type>(position)), static_cast<int32_t>(mode));
    if (answer != -1) setg(eback(), egptr(), egptr());
    return pos_type(static_cast<off_type>(answer));
}

// A zero or negative count answers 0 without a host call, which callers treat like the end of
// data.
int32_t CStdInStreambuf::HostRead(char* destination, int32_t count) {
    if (count <= 0) return 0;
    int32_t got =
        KW_HOST("AStdStreambuf", "read", int32_t(int32_t, void*, int32_t))(streambufLink_, destination, count);
    if (got < 0) return 0;
    return got > count ? count : got;
}

// The one-byte area is refilled only when it is empty; a host answer of 0 leaves it empty, so the
// next call asks the host again.
CStdInStreambuf::int_type CStdInStreambuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    int32_t got = HostRead(buf_, 1);
    setg(buf_, buf_, buf_ + got);
    if (got == 0) return traits_type::eof();
    return traits_type::to_int_type(buf_[0]);  // 0..255: a byte 0xFF is data
}

// Drains the read-ahead byte first, then asks the host in chunks of at most INT32_MAX bytes, since
// HostRead takes an int32_t count; a zero answer ends the loop with a short count. Example: count
// 5 with one byte waiting copies 1 byte, then asks the host for 4.
std::streamsize CStdInStreambuf::xsgetn(char* destination, std::streamsize count) {
    if (count <= 0) return 0;
    std::streamsize done = 0;
    // A byte already read ahead (a peek) comes first.
    std::streamsize waiting = egptr() - gptr();
    if (waiting > 0) {
        std::streamsize n = waiting < count ? waiting : count;
        std::memcpy(destination, gptr(), static_cast<size_t>(n));
        gbump(static_cast<int>(n));
        done = n;
    }
    while (done < count) {
        std::streamsize want = count - done;
        int32_t chunk = want > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                     : static_cast<int32_t>(want);
        int32_t got = HostRead(destination + done, chunk);
        if (got == 0) break;
        done += got;
    }
    return done;
}

CLinkClass& CStdTransferInStream::LinkClass() {
    static CLinkClass cls("CStdTransferInStream");
    return cls;
}

// ownLink_ is true only when the handle was 0 and Link got a new host object, that is in mode
// lmNew with a working NewLink; a taken-over handle is never released here.
CStdTransferInStream::CStdTransferInStream(int32_t link, int32_t mode) : CStdInStream(0), link_(0) {
    link_ = LinkClass().Link(link, mode, this);
    ownLink_ = link == 0 && link_ != 0;
}

// DelObject clears link_ before deleting, and Release ignores a zero link, so an object ended by
// the host makes no DelLink call even when ownLink_ is set.
CStdTransferInStream::~CStdTransferInStream() {
    if (ownLink_) LinkClass().Release(link_);
}

namespace {

void* NewObject(int32_t link) { return GLinkExports<CStdTransferInStream>::NewObject(link); }
void DelObject(void* object) { GLinkExports<CStdTransferInStream>::DelObject(object); }
// Answers the link it was given, also for a null object, where nothing is set.
int32_t SetStreambufLink(void* object, int32_t link) {
    if (object) static_cast<CStdTransferInStream*>(object)->SetStreambufLink(link);
    return link;
}

}  // namespace

// The three exports are keyed under the plain class name, while the factory is registered under
// the namespace-qualified kTypeName.
void RegisterCStdTransferInStreamUnit() {
    const char* c = "CStdTransferInStream";
    KW::RegisterExport(&DelObject, c, "DelObject");
    KW::RegisterExport(&NewObject, c, "NewObject");
    KW::RegisterExport(&SetStreambufLink, c, "SetStreambufLink");
    RegisterClass(CStdTransferInStream::kTypeName, &GLinkExports<CStdTransferInStream>::Factory);
}

}  // namespace AW
