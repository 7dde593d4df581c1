#include "text/utf.h"

#include <algorithm>

namespace plat {

namespace {

// The code point of the UTF-16 text at i (a surrogate pair as one, a lone
// surrogate as U+FFFD) and the units it takes.
inline char32_t CodePointAt(std::u16string_view s, size_t i, size_t& units) {
    char32_t cp = s[i];
    units = 1;
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
        units = 2;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
        cp = 0xFFFD;
    }
    return cp;
}

}  // namespace

// Both conversions write into a string sized once (UTF-16 never takes more
// units than the UTF-8 bytes it comes from; the UTF-8 length is counted
// first), not byte by byte: texts cross between the add-in and the host in
// every field that is set or read.
std::u16string ToUtf16(std::string_view s) {
    std::u16string out(s.size(), u'\0');
    char16_t* o = out.data();
    size_t i = 0;
    const size_t n = s.size();
    auto cont = [&](size_t k) { return k < n && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            *o++ = c;
            ++i;
            continue;
        }
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if ((c & 0xE0) == 0xC0 && cont(i + 1)) {
            cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            len = 2;
            if (cp < 0x80) cp = 0xFFFD;
        } else if ((c & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
            cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            len = 3;
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        } else if ((c & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
                 (s[i + 3] & 0x3F);
            len = 4;
            if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            *o++ = static_cast<char16_t>(cp);
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

std::string ToUtf8(std::u16string_view s) {
    std::string out;
    ToUtf8(s, out);
    return out;
}

void ToUtf8(std::u16string_view s, std::string& out) {
    size_t bytes = 0;
    for (size_t i = 0, units = 1; i < s.size(); i += units) {
        if (s[i] < 0x80) {
            units = 1;
            ++bytes;
            continue;
        }
        const char32_t cp = CodePointAt(s, i, units);
        bytes += cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    }
    out.resize(bytes);
    char* o = out.data();
    for (size_t i = 0, units = 1; i < s.size(); i += units) {
        if (s[i] < 0x80) {
            units = 1;
            *o++ = static_cast<char>(s[i]);
            continue;
        }
        const char32_t cp = CodePointAt(s, i, units);
        if (cp < 0x800) {
            *o++ = static_cast<char>(0xC0 | (cp >> 6));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (cp >> 12));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (cp >> 18));
            *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
}

bool IsUtf8(std::string_view text) {
    // Plain ASCII, the common case of names and tester texts, needs no round trip.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return true;
    return ToUtf8(ToUtf16(text)) == text;
}

}  // namespace plat
