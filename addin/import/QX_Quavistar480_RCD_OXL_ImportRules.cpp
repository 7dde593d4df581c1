// The pure rules of the import writer: what is read from a procedure code, the procedure-assignment texts of a host device,
// the status codes of a report's verdict, the integers of "tv.ini" and the
// counting up of a taken customer number.
#include <cstdint>
#include <exception>
#include <string>

#include "import/QX_Quavistar480_RCD_OXL_DataImporter.h"

namespace QX_Quavistar480_RCD_OXL {

namespace {
// Whether the bit of the code is set in its rendering (position 62 - bit).
bool BitSet(const std::u16string& bits, int bit) {
    // The rendering holds the highest bit first, so bit 61 is at index 0 and bit 0 at index 61;
    // bit 23, for example, is read at index 38. Bits above 61, negative bits and positions past a
    // short string count as unset.
    const size_t index = static_cast<size_t>(61 - bit);
    return index < bits.size() && bits[index] == u'1';
}

std::u16string Decimal(int64_t value) {
    const std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}
}  // namespace

// The highest of bits 23, 22 and 21 decides the class: with bits 21 and 23 both set the result is
// 3. With none set the result is -1.
int ProtectionClassOfCode(const std::u16string& bits) {
    if (BitSet(bits, 23)) return 3;
    if (BitSet(bits, 22)) return 2;
    if (BitSet(bits, 21)) return 1;
    return -1;
}

// Bits are tested in the order 29, 28, 57, so bit 29 wins over the others; -1 when none is set.
int InsulationTypeOfCode(const std::u16string& bits) {
    if (BitSet(bits, 29)) return 3;
    if (BitSet(bits, 28)) return 2;
    if (BitSet(bits, 57)) return 1;
    return -1;
}

CProcedureAssignment MakeProcedureAssignment(const CDevice& device) {
    // The last argument is "V" for a procedure index of 10000 or more and "F" below it.
    return BuildProcedureAssignment(device.Geraete_Pruefablauf_Name, device.Geraete_Pruefablauf_Index,
                                    device.Geraete_Pruefablauf, device.Geraete_Pruefablauf_Index >= 10000 ? u"V" : u"F");
}

// Final results 0 and 2 give device status 3; every other result gives 4.
int64_t DeviceStatusOfResult(int64_t finalResult) { return finalResult == 0 || finalResult == 2 ? 3 : 4; }

// Final result 1 gives 5 and 3 gives 4; every other value, including 0 and 2, gives 3.
int32_t DueStatusOfResult(int64_t finalResult) {
    switch (finalResult) {
        case 1: return 5;
        case 3: return 4;
        default: return 3;
    }
}

// A strict parse that yields 0 for blank text, a lone sign, any non-digit, or a value outside
// int32. The limit INT32_MAX + 1 lets "-2147483648" through while stopping growth long before
// int64 could overflow. "2147483648", however, returns 0.
int32_t IniIntegerValue(const std::u16string& text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == u' ' || text[b] == u'\t')) ++b;
    while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t')) --e;
    if (b == e) return 0;
    bool negative = false;
    if (text[b] == u'+' || text[b] == u'-') {
        negative = text[b] == u'-';
        ++b;
    }
    if (b == e) return 0;
    int64_t value = 0;
    for (size_t i = b; i < e; ++i) {
        if (text[i] < u'0' || text[i] > u'9') return 0;
        value = value * 10 + (text[i] - u'0');
        if (value > INT32_MAX + int64_t{1}) return 0;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return 0;
    return static_cast<int32_t>(value);
}

// Non-ASCII characters become '?', so they always fail the digit test. Empty text, a lone sign and
// values beyond int64 (out_of_range from stoll) all end in the same exception.
int64_t CustomerNumberValue(const std::u16string& text) {
    std::string narrow;
    for (char16_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
    size_t i = 0;
    if (i < narrow.size() && (narrow[i] == '-' || narrow[i] == '+')) ++i;
    bool digits = i < narrow.size();
    for (size_t k = i; k < narrow.size(); ++k)
        if (narrow[k] < '0' || narrow[k] > '9') digits = false;
    int64_t value = 0;
    if (digits) {
        try {
            size_t used = 0;
            value = std::stoll(narrow, &used);
            digits = used == narrow.size();
        } catch (const std::exception&) {
            digits = false;
        }
    }
    if (!digits) throw vcl::Exception(u"'" + text + u"' is not a valid integer value");
    return value;
}

// Counts up until taken reports the number free, so taken must eventually answer false. Leading
// zeros are lost, for example "0099" taken becomes "100". The INT64_MAX check keeps value + 1 from
// overflowing.
std::u16string NextFreeCustomerNumber(std::u16string proposal,
                                      const std::function<bool(const std::u16string&)>& taken) {
    while (taken(proposal)) {
        const int64_t value = CustomerNumberValue(proposal);
        if (value == INT64_MAX) throw vcl::Exception(u"'" + proposal + u"' is not a valid integer value");
        proposal = Decimal(value + 1);
    }
    return proposal;
}

}  // namespace QX_Quavistar480_RCD_OXL
