#include "BTL_TextUtil.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "vcl/sysutils.h"
#include "text/utf.h"

namespace BTL {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

template <class T>
std::optional<T> ParseInteger(std::u16string_view text) {
    std::u16string t = Trim(text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
    int base = 10;
    if (i < t.size() && t[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size()) return std::nullopt;
    // Accumulate as a negative number so that the minimum fits.
    using U = std::make_unsigned_t<T>;
    U limit = negative ? U(std::numeric_limits<T>::max()) + 1 : U(std::numeric_limits<T>::max());
    U n = 0;
    for (; i < t.size(); ++i) {
        char16_t c = t[i];
        unsigned digit;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        else return std::nullopt;
        if (n > (limit - digit) / base) return std::nullopt;
        n = n * base + digit;
    }
    if (negative) return static_cast<T>(U(0) - n);
    return static_cast<T>(n);
}

}  // namespace

std::u16string Trim(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return std::u16string(text);
}

std::u16string LowerCase(std::u16string_view text) {
    std::u16string out(text);
    for (auto& c : out) c = plat::FoldCase(c);
    return out;
}

bool SameText(std::u16string_view a, std::u16string_view b) { return LowerCase(a) == LowerCase(b); }

std::optional<int32_t> TryTextToInt(std::u16string_view text) { return ParseInteger<int32_t>(text); }
std::optional<int64_t> TryTextToInt64(std::u16string_view text) { return ParseInteger<int64_t>(text); }
int32_t TextToIntDef(std::u16string_view text, int32_t d) { return TryTextToInt(text).value_or(d); }
int64_t TextToInt64Def(std::u16string_view text, int64_t d) { return TryTextToInt64(text).value_or(d); }

std::optional<int32_t> TryHexToInt(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    if (i + 2 < text.size() + 0 && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) i += 2;
    uint32_t n = 0;
    size_t digits = 0;
    for (; i < text.size(); ++i, ++digits) {
        char16_t c = text[i];
        unsigned d;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
        else break;
        n = n * 16 + d;
    }
    if (digits == 0) return std::nullopt;
    return static_cast<int32_t>(negative ? 0u - n : n);
}

std::optional<double> TryTextToFloat(std::u16string_view text) {
    std::u16string t(text);
    size_t sep = t.find(u'.');
    if (sep == std::u16string::npos) sep = t.find(u',');
    if (sep != std::u16string::npos) t[sep] = u'.';
    t = Trim(t);
    if (t.empty()) return std::nullopt;
    std::string narrow;
    for (char16_t c : t) {
        bool ok = (c >= u'0' && c <= u'9') || c == u'.' || c == u'+' || c == u'-' || c == u'e' || c == u'E';
        if (!ok) return std::nullopt;
        narrow += static_cast<char>(c);
    }
    const char* begin = narrow.data();
    if (*begin == '+') ++begin;
    double value = 0;
    auto [end, ec] = std::from_chars(begin, narrow.data() + narrow.size(), value);
    if (ec != std::errc() || end != narrow.data() + narrow.size()) return std::nullopt;
    return value;
}

double TextToFloatDef(std::u16string_view text, double d) { return TryTextToFloat(text).value_or(d); }

std::u16string FloatToText(double value) { return vcl::FloatToStr(value); }

std::u16string IntToText(int64_t value) { return plat::ToUtf16(std::to_string(value)); }

std::u16string UnescapeControlChars(std::u16string_view text) {
    auto replaceAll = [](std::u16string s, std::u16string_view from, std::u16string_view to) {
        size_t pos = 0;
        while ((pos = s.find(from, pos)) != std::u16string::npos) {
            s.replace(pos, from.size(), to);
            pos += to.size();
        }
        return s;
    };
    std::u16string s(text);
    s = replaceAll(s, u"\\n", u"\n");
    s = replaceAll(s, u"\\r", u"\r");
    s = replaceAll(s, u"\\t", u"\t");
    s = replaceAll(s, u"\\\\", u"\\");
    return s;
}

std::u16string FormatNumber(std::u16string_view pattern, int64_t n) {
    size_t width = 0;
    for (char16_t c : pattern) width += c == u'0';
    uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    std::u16string digits = plat::ToUtf16(std::to_string(magnitude));
    if (digits.size() < width) digits.insert(0, width - digits.size(), u'0');
    return n < 0 ? u"-" + digits : digits;
}

std::u16string FormatText(std::u16string_view format, std::initializer_list<FormatArg> args) {
    std::u16string out;
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        char16_t c = format[i];
        if (c == u'%' && i + 1 < format.size()) {
            char16_t k = format[i + 1];
            if (k == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (k == u's' || k == u'd') {
                if (next != args.end()) out += (next++)->text;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::u16string ReplacePercentPlaceholders(std::u16string_view templ, std::u16string_view first,
                                          std::u16string_view second) {
    size_t p1 = templ.find(u"%1"), p2 = templ.find(u"%2");
    std::u16string out;
    for (size_t i = 0; i < templ.size();) {
        if (i == p1) {
            out += first;
            i += 2;
        } else if (i == p2) {
            out += second;
            i += 2;
        } else {
            out += templ[i++];
        }
    }
    return out;
}

std::u16string DoubleAmpersands(std::u16string_view text) {
    std::u16string out;
    for (char16_t c : text) {
        out += c;
        if (c == u'&') out += u'&';
    }
    return out;
}

}  // namespace BTL
