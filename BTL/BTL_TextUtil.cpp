/*
 * Small text helpers, most of them single passes that build a new string and leave the input
 * untouched.
 */
#include "BTL_TextUtil.h"

#include "vcl/sysutils.h"
#include "text/utf.h"

namespace BTL {
std::u16string Trim(std::u16string_view text) { return std::u16string(vcl::TrimBlanks(text)); }

std::u16string LowerCase(std::u16string_view text) {
    std::u16string out(text);
    // Folds each UTF-16 unit on its own, so the result has the same length as the input.
    for (auto& c : out) c = plat::FoldCase(c);
    return out;
}

bool SameText(std::u16string_view a, std::u16string_view b) { return LowerCase(a) == LowerCase(b); }

std::u16string FloatToText(double value) { return vcl::FloatToStr(value); }

std::u16string IntToText(int64_t value) { return plat::ToUtf16(std::to_string(value)); }

std::u16string FormatText(std::u16string_view format, std::initializer_list<FormatArg> args) {
    std::u16string out;
    auto next = args.begin();
    // A "%" at the end, or before any letter other than s, d or %, is copied as it stands.
    // Example: "%s is %d%%" with ("a", 5) gives "a is 5%"; arguments beyond the placeholders are
    // ignored.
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
    // Both positions are found in the template before anything is copied. Example: "%1 of %2 %1"
    // with "3" and "5" gives "3 of 5 %1".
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

// Example: "A&B" becomes "A&&B".
std::u16string DoubleAmpersands(std::u16string_view text) {
    std::u16string out;
    for (char16_t c : text) {
        out += c;
        if (c == u'&') out += u'&';
    }
    return out;
}

}  // namespace BTL
