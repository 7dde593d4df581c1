// The tester records' defaults and the three match rules.
#include <gtest/gtest.h>

#include "testerfile/QX_Quavistar480_RCD_OXL_TesterRecords.h"

namespace QX = QX_Quavistar480_RCD_OXL;

// A default-built CDevice must start with Geraete_Fragen "0", Geraete_Sichtpruefung 1 and an empty
// embedded customer. The CResult half sets a number, a text and the visual-check map first, so
// resetToDefaults is shown to clear all three kinds of member.
TEST(TesterRecords, NewRecordsHaveTheirDefaults) {
    const QX::CDevice d;
    EXPECT_EQ(d.Geraete_Fragen, u"0");
    EXPECT_EQ(d.Geraete_Sichtpruefung, 1);
    EXPECT_EQ(d.customer.Kunden_Index, 0);
    EXPECT_TRUE(d.customer.Kunden_Name.empty());
    EXPECT_EQ(d.Geraete_Index, 0);
    EXPECT_FALSE(d.AusserBetrieb);

    QX::CResult r;
    r.Ergebnisse_RCD_reserve1 = 5;
    r.Ergebnisse_Pruefername = std::u16string(u"x");
    r.mVisualChecks[1] = QX::CVisualTest{};
    r.resetToDefaults();
    EXPECT_EQ(r.Ergebnisse_RCD_reserve1, 0.0);
    EXPECT_TRUE(r.Ergebnisse_Pruefername.empty());
    EXPECT_TRUE(r.mVisualChecks.empty());
}

namespace {
// The number defaults to empty so that the name-only cases below can leave it out.
QX::CCustomer Customer(int64_t index, std::u16string name, std::u16string number = u"") {
    QX::CCustomer c;
    c.Kunden_Index = index;
    c.Kunden_Name = std::move(name);
    c.Kunden_Nummer = std::move(number);
    return c;
}
// Only the ID and the customer are set, the two things the rule cases below vary.
QX::CDevice Device(std::u16string ident, QX::CCustomer customer) {
    QX::CDevice d;
    d.Geraete_ID = std::move(ident);
    d.customer = std::move(customer);
    return d;
}
}  // namespace

// Names are compared after trimming and case-sensitively, and numbers are ignored unless the name
// is "0". An empty read name matches a device whose customer is default-built, while a real name
// does not.
TEST(TesterRecords, CustomerRule) {
    struct Case {
        QX::CCustomer read;
        QX::CCustomer ofDevice;
        bool match;
    } cases[] = {
        {Customer(1, u"Alpha", u"1"), Customer(7, u"Alpha", u"2"), true},     // names decide, numbers do not
        {Customer(1, u"Alpha"), Customer(1, u"alpha"), false},                 // case-sensitive
        {Customer(1, u"Alpha"), Customer(1, u" Alpha "), true},                // trimmed
        {Customer(1, u"0", u"5"), Customer(2, u"0", u"5"), true},              // "0": numbers too
        {Customer(1, u"0", u"5"), Customer(2, u"0", u"6"), false},
        {Customer(1, u"0", u"5"), Customer(2, u" 0", u"6"), false},            // " 0" is not "0" but trims to it
        {Customer(1, u"", u""), QX::CCustomer{}, true},                             // device without customer
        {Customer(1, u"Alpha"), QX::CCustomer{}, false},
    };
    // Each UTF-16 unit is narrowed to one char, which reads correctly for ASCII names like these.
    for (const auto& c : cases)
        EXPECT_EQ(QX::isCustomerOfDevice(c.read, Device(u"x", c.ofDevice)), c.match)
            << std::string(c.read.Kunden_Name.begin(), c.read.Kunden_Name.end());
}

// A device counts as the same only if the trimmed IDs match case-sensitively, the customer indexes
// agree and both customers carry the same non-empty name: "A1" and " A1 " match, but "a1" or an
// empty name never does.
TEST(TesterRecords, DuplicateRule) {
    struct Case {
        QX::CDevice accepted;
        QX::CDevice fresh;
        bool same;
    } cases[] = {
        {Device(u"A1", Customer(1, u"K")), Device(u" A1 ", Customer(1, u"K")), true},
        {Device(u"A1", Customer(1, u"K")), Device(u"A1", Customer(2, u"K")), false},  // other customer index
        {Device(u"A1", Customer(1, u"")), Device(u"A1", Customer(1, u"")), false},    // empty names never
        {Device(u"A1", Customer(1, u"K")), Device(u"A1", Customer(1, u"")), false},
        {Device(u"A1", Customer(1, u"K")), Device(u"a1", Customer(1, u"K")), false},
    };
    for (const auto& c : cases) EXPECT_EQ(QX::isSameDevice(c.accepted, c.fresh), c.same);

    // isDeviceOfResult compares Geraete_Index with Ergebnisse_Geraete_Index: 9 against 9 matches,
    // 9 against 8 does not.
    QX::CDevice d;
    d.Geraete_Index = 9;
    QX::CResult r;
    r.Ergebnisse_Geraete_Index = 9;
    EXPECT_TRUE(QX::isDeviceOfResult(d, r));
    r.Ergebnisse_Geraete_Index = 8;
    EXPECT_FALSE(QX::isDeviceOfResult(d, r));
}
