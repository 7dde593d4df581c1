// Text streams over a byte stream: values are written as narrow (UTF-8)
// text without separators, quotes or line ends. Floating-point numbers are
// always written with "." as decimal separator, whatever the user's
// settings. The byte stream is not owned and must outlive the text stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vcl/stream.h"

namespace BTL {

class AStream {
public:
    // State flags, as bit numbers of State().
    static constexpr int kShortWrite = 2;   // a write transferred fewer bytes than asked
    static constexpr int kWriteRaised = 3;  // the byte stream raised during a write

    // Mode 2 rewinds the stream to position 0; any other mode keeps the position.
    AStream(vcl::TStream* stream, int32_t mode);
    virtual ~AStream() = default;
    AStream(const AStream&) = delete;
    AStream& operator=(const AStream&) = delete;

    vcl::TStream* Stream() const { return stream_; }
    uint32_t State() const { return state_; }
    bool HasState(int flag) const { return (state_ >> flag) & 1u; }

protected:
    void AddState(int flag) { state_ |= 1u << flag; }

    vcl::TStream* stream_;
    uint32_t state_ = 0;
};

class COutStream : public AStream {
public:
    COutStream(vcl::TStream* stream, int32_t mode) : AStream(stream, mode) {}

    // Writes the bytes; a short write adds kShortWrite, a raising stream
    // adds kWriteRaised and the exception goes on.
    void Write(const void* data, size_t length);

    COutStream& operator<<(int32_t value);
    COutStream& operator<<(int64_t value);
    COutStream& operator<<(double value);
    COutStream& operator<<(const char* text);  // null writes nothing
    COutStream& operator<<(std::string_view text);
    COutStream& operator<<(const char16_t* text);  // converted to UTF-8
    COutStream& operator<<(std::u16string_view text);
};

class CInStream : public AStream {
public:
    CInStream(vcl::TStream* stream, int32_t mode) : AStream(stream, mode) {}
};

// Makes a character the current decimal separator for its lifetime.
class CSetDecimalSeparator {
public:
    explicit CSetDecimalSeparator(char16_t separator);
    ~CSetDecimalSeparator();
    CSetDecimalSeparator(const CSetDecimalSeparator&) = delete;
    CSetDecimalSeparator& operator=(const CSetDecimalSeparator&) = delete;

private:
    char16_t saved_;
};

}  // namespace BTL

namespace AW {

// Writes at the stream's current position.
class CVclOutStream : public BTL::COutStream {
public:
    explicit CVclOutStream(vcl::TStream* stream) : BTL::COutStream(stream, 1) {}
};

// Reads from the start of the stream.
class CVclInStream : public BTL::CInStream {
public:
    explicit CVclInStream(vcl::TStream* stream) : BTL::CInStream(stream, 2) {}
};

}  // namespace AW
