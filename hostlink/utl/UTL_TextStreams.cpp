/*
 * Writes text and bytes to a non-owned vcl::TStream and records write problems as state bits
 * instead of stopping. Every value operator ends in Write, numbers and UTF-16 text being turned
 * into UTF-8 first. Doubles are formatted with "." by swapping the global decimal separator for
 * the duration of the call through CSetDecimalSeparator.
 */
#include "UTL_TextStreams.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "text/utf.h"
#include "vcl/sysutils.h"

namespace BTL {

AStream::AStream(vcl::TStream* stream, int32_t mode) : stream_(stream) {
    // Rewinding needs a stream; a null stream is kept and later writes report kShortWrite.
    if (mode == 2 && stream_) stream_->SetPosition(0);
}

void COutStream::Write(const void* data, size_t length) {
    if (length == 0) return;
    if (!stream_) {
        AddState(kShortWrite);
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
        // The byte stream takes an int32_t count, so longer data goes out in chunks of at most the
        // int32_t maximum.
        const int32_t chunk = static_cast<int32_t>(
            std::min<size_t>(length, static_cast<size_t>(std::numeric_limits<int32_t>::max())));
        int32_t written = 0;
        try {
            written = stream_->Write(bytes, chunk);
        } catch (...) {
            AddState(kWriteRaised);
            throw;
        }
        // The first short chunk stops the write; later bytes are not sent.
        if (written != chunk) {
            AddState(kShortWrite);
            return;
        }
        bytes += chunk;
        length -= static_cast<size_t>(chunk);
    }
}

COutStream& COutStream::operator<<(int32_t value) { return *this << std::string_view(std::to_string(value)); }

COutStream& COutStream::operator<<(int64_t value) { return *this << std::string_view(std::to_string(value)); }

COutStream& COutStream::operator<<(double value) {
    // The separator is restored when point goes out of scope, also when formatting raises.
    CSetDecimalSeparator point(u'.');
    std::string text = plat::ToUtf8(vcl::FloatToStr(value));
    return *this << std::string_view(text);
}

COutStream& COutStream::operator<<(const char* text) {
    if (text) *this << std::string_view(text);
    return *this;
}

COutStream& COutStream::operator<<(std::string_view text) {
    Write(text.data(), text.size());
    return *this;
}

COutStream& COutStream::operator<<(const char16_t* text) {
    if (text) *this << std::u16string_view(text);
    return *this;
}

COutStream& COutStream::operator<<(std::u16string_view text) {
    std::string narrow = plat::ToUtf8(text);
    return *this << std::string_view(narrow);
}

CSetDecimalSeparator::CSetDecimalSeparator(char16_t separator)
    : saved_(vcl::FormatSettings().DecimalSeparator) {
    vcl::FormatSettings().DecimalSeparator = separator;
}

CSetDecimalSeparator::~CSetDecimalSeparator() { vcl::FormatSettings().DecimalSeparator = saved_; }

}  // namespace BTL
