#include "testerfile/QX_Quavistar480_RCD_OXL_ProcedureAssignment.h"

#include <algorithm>
#include <limits>

#include "TVRX_Classes.h"
#include "text/utf.h"
#include "vcl/sysutils.h"

namespace QX_Quavistar480_RCD_OXL {

namespace {

constexpr std::u16string_view kHeaderStart = u"H[";
constexpr std::u16string_view kNameMark = u"$NAME$";
constexpr std::u16string_view kIndexMark = u"$INDEX$";

// A name this long or longer is split between the two value fields.
constexpr size_t kSplitNameLength = 40;
// How much of a split name the first field keeps.
constexpr size_t kFirstPartLength = 35;

std::u16string Decimal(int64_t value) { return plat::ToUtf16(std::to_string(value)); }

std::u16string Piece(const std::u16string& payload) {
    return u"H[" + Decimal(static_cast<int64_t>(payload.size())) + u"]" + payload;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The decimal integer at the front of the text (an optional sign, then
// digits); `used` is how many characters it took, 0 when there is none or it
// does not fit in 64 bits.
int64_t LeadingDecimal(std::u16string_view text, size_t& used) {
    used = 0;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    if (i == text.size() || !IsDigit(text[i])) return 0;
    // Accumulated as a negative number, so that the smallest value fits.
    int64_t value = 0;
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        const int digit = text[i] - u'0';
        if (value < (kMin + digit) / 10) return 0;
        value = value * 10 - digit;
    }
    if (!negative && value == kMin) return 0;
    used = i;
    return negative ? value : -value;
}

// The length of a piece header: blanks around it allowed, nothing else.
int64_t HeaderLength(std::u16string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    const std::u16string_view digits = text.substr(b, e - b);
    size_t used = 0;
    const int64_t n = LeadingDecimal(digits, used);
    if (used == 0 || used != digits.size())
        throw vcl::EConvertError(u"'" + std::u16string(text) + u"' is not a valid integer value");
    return n;
}

// The leading number after optional blanks; 0 when there is none.
int64_t LeadingNumber(std::u16string_view text) {
    size_t b = 0;
    while (b < text.size() && IsBlank(text[b])) ++b;
    size_t used = 0;
    return LeadingDecimal(text.substr(b), used);
}

}  // namespace

CProcedureAssignment BuildProcedureAssignment(const std::u16string& name, int64_t number, int64_t code,
                                              const std::u16string& keyLetter) {
    CProcedureAssignment a;
    if (name.size() < kSplitNameLength) {
        a.value1 = Piece(name);
        a.value2 = Piece(Decimal(number));
    } else {
        a.value1 = u"H[" + Decimal(static_cast<int64_t>(name.size())) + u"]" + name.substr(0, kFirstPartLength);
        a.value2 = name.substr(kFirstPartLength) + Piece(Decimal(number));
    }
    a.key = Piece(keyLetter + Decimal(code));
    return a;
}

std::u16string decodeAssignmentText(std::u16string text, bool plain) {
    std::u16string result;
    std::u16string_view rest = text;
    bool first = true;
    for (;;) {
        const size_t start = rest.find(kHeaderStart);
        if (start == std::u16string_view::npos) return result;
        rest.remove_prefix(start + kHeaderStart.size());
        const size_t close = rest.find(u']');
        if (close == std::u16string_view::npos)
            throw vcl::EConvertError(u"'" + std::u16string(rest) + u"' is not a valid integer value");
        const int64_t n = HeaderLength(rest.substr(0, close));
        rest.remove_prefix(close + 1);
        if (!plain) result += first ? kNameMark : kIndexMark;
        first = false;
        // A negative length takes nothing; a length beyond the end takes the rest.
        const size_t take = n <= 0 ? 0 : std::min<uint64_t>(static_cast<uint64_t>(n), rest.size());
        result += rest.substr(0, take);
        rest.remove_prefix(take);
    }
}

std::optional<CStoredProcedure> ReadProcedureAssignment(const std::u16string& value1, const std::u16string& value2,
                                                        const std::u16string& key) {
    const std::u16string decoded = decodeAssignmentText(value1 + value2, false);
    if (decoded.empty() || decoded.find(std::u16string(kNameMark) + std::u16string(kIndexMark)) != std::u16string::npos)
        return std::nullopt;
    // The decoded text begins with the name mark: it marks the first piece.
    const std::u16string_view body = std::u16string_view(decoded).substr(kNameMark.size());
    CStoredProcedure stored;
    const size_t index = body.find(kIndexMark);
    if (index == std::u16string_view::npos) {
        stored.number = LeadingNumber(body);
    } else {
        stored.name = std::u16string(body.substr(0, index));
        stored.number = LeadingNumber(body.substr(index + kIndexMark.size()));
    }
    const std::u16string letterAndCode = decodeAssignmentText(key, true);
    if (!letterAndCode.empty()) {
        stored.keyLetter = letterAndCode.substr(0, 1);
        stored.code = LeadingNumber(std::u16string_view(letterAndCode).substr(1));
    }
    return stored;
}

void WriteProcedureAssignment(TVRX::AwCDevice& device, const CProcedureAssignment& texts) {
    device.SetEDBL_S_VALUE_1(texts.value1);
    device.SetEDBL_S_VALUE_2(texts.value2);
    device.SetEDBL_S_KEY(texts.key);
}

bool UpdateProcedureAssignment(TVRX::AwCDevice& device, const CProcedureAssignment& texts) {
    if (device.GetEDBL_S_VALUE_1() == texts.value1 && device.GetEDBL_S_VALUE_2() == texts.value2 &&
        device.GetEDBL_S_KEY() == texts.key)
        return false;
    WriteProcedureAssignment(device, texts);
    return true;
}

}  // namespace QX_Quavistar480_RCD_OXL
