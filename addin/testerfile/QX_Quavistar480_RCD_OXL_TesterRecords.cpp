/*
 * Resets result records and applies the reader's three match rules: linking customers to devices,
 * spotting duplicate devices and linking results to devices. Names and identification numbers are
 * compared only after blanks are trimmed at both ends.
 */
#include "testerfile/QX_Quavistar480_RCD_OXL_TesterRecords.h"

#include "UTL_STR_UtilitiesW.h"

namespace QX_Quavistar480_RCD_OXL {

void CResult::resetToDefaults() {
// Each column list expands once per member, so a column added to a list is reset here with no
// further edit.
#define QX_ZERO(name, index) name = 0;
#define QX_EMPTY(name, index) name.clear();
    QX_ERGEBNISSE_INT64_COLUMNS(QX_ZERO)
    QX_ERGEBNISSE_INT32_COLUMNS(QX_ZERO)
    QX_ERGEBNISSE_DOUBLE_COLUMNS(QX_ZERO)
    QX_ERGEBNISSE_TEXT_COLUMNS(QX_EMPTY)
#undef QX_ZERO
#undef QX_EMPTY
    Ergebnisse_Datum = 0;
    Ergebnisse_RCD_count = 0;
    mDeviceIdent.clear();
    mTestInterval = 0;
    mLineLength = 0;
    mNextTestDate = 0;
    mMatched = false;
    mOtherColumns = 0;
    mVisualChecks.clear();
}

// Blanks are the space and the control characters, as the tester's own
// software trims them.
std::u16string TrimBlanks(const std::u16string& text) { return std::u16string(UTL::TrimControls(text)); }

bool isCustomerOfDevice(const CCustomer& c, const CDevice& d) {
    const bool namesEqual = TrimBlanks(c.Kunden_Name) == TrimBlanks(d.customer.Kunden_Name);
    // Trimmed names alone decide unless either name is "0"; then the numbers must match too, so
    // two customers named "0" with numbers "12" and "13" are different.
    if (c.Kunden_Name != u"0" && d.customer.Kunden_Name != u"0") return namesEqual;
    return namesEqual && c.Kunden_Nummer == d.customer.Kunden_Nummer;
}

bool isSameDevice(const CDevice& x, const CDevice& y) {
    // An empty customer name on either device rules out a duplicate, even when the identification
    // numbers agree.
    if (x.customer.Kunden_Name.empty() || y.customer.Kunden_Name.empty()) return false;
    return TrimBlanks(x.Geraete_ID) == TrimBlanks(y.Geraete_ID) &&
           x.customer.Kunden_Index == y.customer.Kunden_Index;
}

bool isDeviceOfResult(const CDevice& d, const CResult& r) {
    return d.Geraete_Index == r.Ergebnisse_Geraete_Index;
}

}  // namespace QX_Quavistar480_RCD_OXL
