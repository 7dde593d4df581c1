#include "BTL_RTF2Plain.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace BTL {

namespace {

// Upper half of code page 1252 where it differs from Latin-1 (0x80..0x9F);
// the five unassigned bytes keep their value.
constexpr std::array<char16_t, 32> kCp1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t FromCp1252(unsigned byte) {
    return (byte >= 0x80 && byte <= 0x9F) ? kCp1252High[byte - 0x80] : static_cast<char16_t>(byte);
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Groups whose text is not part of the document when they begin with one of
// these control words (besides every group that begins with "\*").
bool IsDestination(std::u16string_view word) {
    static constexpr std::array<std::u16string_view, 44> kDestinations{
        u"author",    u"buptim",     u"colortbl",   u"comment",   u"company",  u"creatim",
        u"datastore", u"doccomm",    u"fldinst",    u"filetbl",   u"fonttbl",  u"footer",
        u"footerf",   u"footerl",    u"footerr",    u"footnote",  u"generator", u"header",
        u"headerf",   u"headerl",    u"headerr",    u"info",      u"keywords", u"latentstyles",
        u"listoverridetable", u"listtable", u"listtext", u"object", u"objdata", u"operator",
        u"pict",      u"pntext",     u"printim",    u"private",   u"revtbl",   u"revtim",
        u"rsidtbl",   u"stylesheet", u"subject",    u"themedata", u"title",    u"txe",
        u"userprops", u"xmlnstbl",
    };
    return std::find(kDestinations.begin(), kDestinations.end(), word) != kDestinations.end();
}

struct Group {
    bool Skip;    // text of this group is not part of the document
    long long Uc; // replacement characters that follow a "\uN"
    bool Fresh;   // nothing read in the group yet (a destination word may follow)
};

}  // namespace

bool CRTF2Plain::IsRTF() const { return mSource.size() > 5 && mSource.compare(0, 5, u"{\\rtf") == 0; }

std::u16string CRTF2Plain::GetPlainText() {
    if (IsRTF()) {
        mPlain = ParseRTF();
        return mPlain;
    }
    if (mLineBreak != u"\n") return mSource;
    std::u16string text;
    text.reserve(mSource.size());
    for (std::size_t i = 0; i < mSource.size(); ++i) {
        if (mSource[i] == u'\r' && i + 1 < mSource.size() && mSource[i + 1] == u'\n') continue;
        text += mSource[i];
    }
    return text;
}

bool CRTF2Plain::ReadEscape(std::size_t& pos, bool emit) {
    const std::size_t n = mSource.size();
    if (pos + 1 >= n) return false;
    const char16_t next = mSource[pos + 1];
    if (next == u'\\' || next == u'{' || next == u'}') {
        if (emit) mPlain += next;
        pos += 2;
        return true;
    }
    if (next != u'\'') return false;
    // "\'hh": two hexadecimal digits. A cut-off or malformed escape is dropped
    // together with the digits it has.
    std::size_t p = pos + 2;
    unsigned value = 0;
    int digits = 0;
    while (digits < 2 && p < n && HexValue(mSource[p]) >= 0) {
        value = value * 16 + static_cast<unsigned>(HexValue(mSource[p]));
        ++digits;
        ++p;
    }
    if (digits == 2 && emit) mPlain += FromCp1252(value);
    pos = p;
    return true;
}

CRTF2Plain::ControlWord CRTF2Plain::ReadControlWord(std::size_t& pos) {
    const std::size_t n = mSource.size();
    ControlWord word;
    std::size_t p = pos + 1;  // past the backslash
    while (p < n && IsLetter(mSource[p]) && word.Name.size() < 32) word.Name += mSource[p++];
    const bool negative = p + 1 < n && mSource[p] == u'-' && IsDigit(mSource[p + 1]);
    if (negative) ++p;
    if (p < n && IsDigit(mSource[p])) {
        long long value = 0;
        int digits = 0;
        while (p < n && IsDigit(mSource[p])) {
            if (digits < 10) value = value * 10 + (mSource[p] - u'0');
            ++digits;
            ++p;
        }
        word.Param = negative ? -value : value;
    }
    if (p < n && mSource[p] == u' ') ++p;
    pos = p;
    return word;
}

std::u16string CRTF2Plain::ParseRTF() {
    mPlain.clear();
    const std::size_t n = mSource.size();
    std::vector<Group> groups;
    bool started = false;
    long long pendingSkip = 0;  // replacement characters still to drop after "\uN"
    std::size_t p = 0;

    while (p < n) {
        const char16_t c = mSource[p];
        if (groups.empty()) {
            if (started) break;  // the document group has closed
            if (c == u'{') {
                groups.push_back({false, 1, true});
                started = true;
            }
            ++p;
            continue;
        }
        if (c == u'{') {
            const Group parent = groups.back();
            groups.push_back({parent.Skip, parent.Uc, true});
            pendingSkip = 0;
            ++p;
            continue;
        }
        if (c == u'}') {
            groups.pop_back();
            pendingSkip = 0;
            ++p;
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            ++p;
            continue;
        }
        Group& group = groups.back();
        if (c != u'\\') {
            group.Fresh = false;
            if (pendingSkip > 0)
                --pendingSkip;
            else if (!group.Skip)
                mPlain += c;
            ++p;
            continue;
        }

        // A backslash.
        if (p + 1 >= n) {  // the last character of the source
            if (!group.Skip) mPlain += c;
            ++p;
            continue;
        }
        const bool replacement = pendingSkip > 0;
        if (ReadEscape(p, !group.Skip && !replacement)) {
            group.Fresh = false;
            if (replacement) --pendingSkip;
            continue;
        }
        const char16_t next = mSource[p + 1];
        if (!IsLetter(next)) {
            // A control symbol: "\*" marks a destination to skip; the others
            // ("\~", "\-", "\_", "\:", a backslash before a line end ...) carry
            // no text that is kept.
            if (next == u'*') group.Skip = true;
            group.Fresh = false;
            pendingSkip = 0;
            p += 2;
            continue;
        }
        const ControlWord word = ReadControlWord(p);
        const bool first = group.Fresh;
        group.Fresh = false;
        pendingSkip = 0;
        if (first && IsDestination(word.Name)) {
            group.Skip = true;
        } else if (word.Name == u"par") {
            if (!group.Skip) mPlain += mLineBreak;
        } else if (word.Name == u"u" && word.Param) {
            long long code = *word.Param;
            if (code < 0) code += 65536;
            if (!group.Skip && code >= 0 && code <= 0xFFFF) mPlain += static_cast<char16_t>(code);
            pendingSkip = group.Uc;
        } else if (word.Name == u"uc" && word.Param) {
            group.Uc = std::max<long long>(0, *word.Param);
        } else if (word.Name == u"bin" && word.Param && *word.Param > 0) {
            // Binary data: its bytes are no text.
            p += static_cast<std::size_t>(std::min<long long>(*word.Param, static_cast<long long>(n - p)));
        }
    }

    if (mPlain == mLineBreak) mPlain.clear();
    return mPlain;
}

std::u16string ConvertRTF2Plain(const std::u16string& text, const std::u16string& lineBreak) {
    CRTF2Plain converter(text, lineBreak);
    return converter.GetPlainText();
}

}  // namespace BTL
