// The items that the function-test conversion writes into a host test report,
// read back from the stand-in host's record store: per handler, which items
// in which order, with which descriptions, function names, units, limits,
// value types and verdicts; the visual check; pass/fail answers; dispatch;
// all-measures off; failures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FunctionTestFixture.h"
#include "BTL_IDSFile.h"
#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "UTL_Assert.h"
#include "vcl/exception.h"

namespace {

using R = QX::CResult;

// One expected item: description, function name, the column of the value
// (null: a count, or a pass/fail answer), unit, the kind of limit ('-' none,
// 'x' maximum, 'n' minimum, '3' a third of the column as maximum, 'p'
// pass/fail) and the limit's column.
struct Want {
    std::u16string description;
    std::u16string funcName;
    // When null, ExpectItems wants value type 1 and the result's RCD count as the value. Otherwise
    // it wants value type 0 and the column read through this member pointer.
    double R::*value;
    std::u16string unit;
    char limit;
    // Only the 'x', '3' and 'n' kinds dereference this pointer, so a row of those kinds must set
    // it. '-' and 'p' rows leave it null.
    double R::*limitColumn = nullptr;
};

// Shorthand for the fixture's text source, so expected texts match what the conversion writes; for
// example T(63) is "T63".
std::u16string T(int n) { return TestText(n); }

// Compares the stored items with the expected ones. The failure mask is 0,
// so a value with a limit is judged within (2) and one without gets 1.
void ExpectItems(const std::vector<StoredItem>& items, const std::vector<Want>& wants, const R& r,
                 const std::string& what) {
    // An ASSERT here returns from this helper only. In the handler loop the remaining cases still
    // run.
    ASSERT_EQ(items.size(), wants.size()) << what;
    for (size_t i = 0; i < wants.size(); ++i) {
        const Want& w = wants[i];
        const StoredItem& item = items[i];
        // The failure label carries the case name, the row index and the expected description, so
        // a mismatch points at one table row.
        const std::string at = what + " item " + std::to_string(i) + " " + plat::ToUtf8(w.description);
        EXPECT_EQ(item.description, w.description) << at;
        EXPECT_EQ(item.funcName, w.funcName) << at;
        // Every expected item carries exactly one stored result. Visual-check items with several
        // results are checked in their own test instead.
        ASSERT_EQ(item.results.size(), 1u) << at;
        const StoredResult& x = item.results[0];
        // A pass/fail answer is stored as value type 2 with value 1 against a maximum of 1 and
        // verdict 2. That holds here because every result passed to this helper has failure mask
        // 0.
        if (w.limit == 'p') {
            EXPECT_EQ(x.valueType, 2) << at;
            EXPECT_EQ(x.value, 1.0) << at;
            EXPECT_EQ(x.limitMax, 1.0) << at;
            EXPECT_FALSE(x.limitMin) << at;
            EXPECT_EQ(x.unit, u"") << at;
            EXPECT_EQ(x.verdict, 2) << at;
            continue;
        }
        // Value type 0 is expected for a measured column and 1 for the count row.
        EXPECT_EQ(x.valueType, w.value ? 0 : 1) << at;
        // An exact double comparison is enough because the expected column value is index plus
        // 0.125. The count row expects 7, the count MakeResult sets.
        EXPECT_DOUBLE_EQ(x.value, w.value ? r.*w.value : double(r.Ergebnisse_RCD_count)) << at;
        EXPECT_EQ(x.unit, w.unit) << at;
        switch (w.limit) {
            case '-':
                EXPECT_FALSE(x.limitMin) << at;
                EXPECT_FALSE(x.limitMax) << at;
                // A value without a limit gets verdict 1 whatever its number.
                EXPECT_EQ(x.verdict, 1) << at;
                break;
            case 'x':
            case '3':
                EXPECT_FALSE(x.limitMin) << at;
                ASSERT_TRUE(x.limitMax) << at;
                // For '3' the limit is the column divided by 3. For example, a limit column
                // holding 4.125 expects a stored maximum of 1.375.
                EXPECT_DOUBLE_EQ(*x.limitMax, w.limit == 'x' ? r.*w.limitColumn : r.*w.limitColumn / 3.0) << at;
                EXPECT_EQ(x.verdict, 2) << at;
                break;
            case 'n':
                EXPECT_FALSE(x.limitMax) << at;
                ASSERT_TRUE(x.limitMin) << at;
                EXPECT_DOUBLE_EQ(*x.limitMin, r.*w.limitColumn) << at;
                EXPECT_EQ(x.verdict, 2) << at;
                break;
            // Any other limit character fails the row, so a mistyped table entry cannot pass
            // silently.
            default: FAIL() << at;
        }
    }
}

// The rows of the leakage-current handler for a function name and method.
std::vector<Want> LeakageRows(const std::u16string& f, const std::u16string& m) {
    // The rows are listed in the order the items are expected in the report. Each description gets
    // the method suffix m appended, and all rows share function name f. The last two rows carry no
    // limit.
    return {
        {T(107) + m, f, &R::Ergebnisse_IABL_mw_iabl_ac, u"mA", 'x', &R::Ergebnisse_IABL_gw_iabl_ac},
        {T(108) + m, f, &R::Ergebnisse_IABL_mw_iabl_ac_peak, u"mA", 'x', &R::Ergebnisse_IABL_gw_iabl_ac},
        {T(109) + m, f, &R::Ergebnisse_IABL_mw_iabl_dc, u"mA", 'x', &R::Ergebnisse_IABL_gw_iabl_dc},
        {T(110) + m, f, &R::Ergebnisse_IABL_mw_iabl_dc_peak, u"mA", 'x', &R::Ergebnisse_IABL_gw_iabl_dc},
        {T(101) + m, f, &R::Ergebnisse_IABL_mw_iabl_rms, u"mA", 'x', &R::Ergebnisse_IABL_gw_iabl_rms},
        {T(106) + m, f, &R::Ergebnisse_IABL_mw_iabl_rms_peak, u"mA", 'x', &R::Ergebnisse_IABL_gw_iabl_rms},
        {T(103) + m, f, &R::Ergebnisse_IABL_mw_ifehler_peak, u"mA", '-'},
        {T(104) + m, f, &R::Ergebnisse_IABL_mw_uvers, u"V", '-'},
    };
}

// a is taken by value so the copy can be extended and returned. The result is b's rows after a's,
// in order.
std::vector<Want> Concat(std::vector<Want> a, const std::vector<Want>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One handler case: a trace name, the positions ORed into the test-sequence code, the all-measures
// setting, and the expected rows in report order.
struct HandlerCase {
    const char* name;
    std::vector<int> positions;
    bool allMeasures;
    std::vector<Want> wants;
};

std::vector<HandlerCase> HandlerCases() {
    // Resistance units are compared verbatim as these literal strings.
    const std::u16string kOhm = u"\\W", kMOhm = u"M\\W";
    const std::vector<Want> rslAll = {
        {T(63), T(38), &R::Ergebnisse_RSL_mw_rsl, kOhm, 'x', &R::Ergebnisse_RSL_gw_rsl},
        {T(64), T(38), &R::Ergebnisse_RSL_mw_rsl_peak, kOhm, 'x', &R::Ergebnisse_RSL_gw_rsl},
        {T(59), T(38), &R::Ergebnisse_RSL_mw_usl, u"V", '-'},
        {T(60), T(38), &R::Ergebnisse_RSL_mw_isl, u"A", '-'},
    };
    // The two suffixes differ in their leading blanks, and descriptions are compared exactly, so
    // the blank count matters.
    const std::u16string pe = u"  LN-PE ", outPe = u" LN-PE";
    // The third row reuses the plain RISO value column but expects the secondary-PE limit column
    // under function name T(49).
    const std::vector<Want> riso58and14 = {
        {T(73) + pe, T(39), &R::Ergebnisse_RISO_mw_riso, kMOhm, 'n', &R::Ergebnisse_RISO_gw_riso_prim_pe},
        {T(74) + pe, T(39), &R::Ergebnisse_RISO_mw_riso_peak_prim_pe, kMOhm, 'n', &R::Ergebnisse_RISO_gw_riso_prim_pe},
        {T(73) + outPe, T(49), &R::Ergebnisse_RISO_mw_riso, kMOhm, 'n', &R::Ergebnisse_RISO_gw_riso_sek_pe},
    };
    // This suffix is shared by the third row below and by the riso71 rows of the all-measures
    // case.
    const std::u16string touch = u" LN-berührbare Teile ohne PE oder LN-Teile";
    const std::vector<Want> riso32to11 = {
        {T(75) + u"  Sek.-PE", T(40), &R::Ergebnisse_RISO_mw_riso_peak_sek_pe, kMOhm, 'n', &R::Ergebnisse_RISO_gw_riso_sek_pe},
        {T(76) + u"  LN-Sek.", T(41), &R::Ergebnisse_RISO_mw_riso_peak_prim_sek, kMOhm, 'n', &R::Ergebnisse_RISO_gw_riso_prim_sek},
        {T(73) + touch, T(42), &R::Ergebnisse_RISO_mw_riso, kMOhm, 'n', &R::Ergebnisse_RISO_gw_riso_prim_sek},
    };
    // The clamp suffix is appended to every description; the function name stays T(44).
    const std::u16string ib = T(98);
    const std::vector<Want> ibRows = {
        {T(124) + ib, T(44), &R::Ergebnisse_IB_mw_ib_ac, u"mA", 'x', &R::Ergebnisse_IB_gw_ib_ac},
        {T(125) + ib, T(44), &R::Ergebnisse_IB_mw_ib_ac_peak, u"mA", 'x', &R::Ergebnisse_IB_gw_ib_ac},
        {T(126) + ib, T(44), &R::Ergebnisse_IB_mw_ib_dc, u"mA", 'x', &R::Ergebnisse_IB_gw_ib_dc},
        {T(127) + ib, T(44), &R::Ergebnisse_IB_mw_ib_dc_peak, u"mA", 'x', &R::Ergebnisse_IB_gw_ib_dc},
        {T(129) + ib, T(44), &R::Ergebnisse_IB_mw_ib_rms, u"mA", 'x', &R::Ergebnisse_IB_gw_ib_rms},
        {T(130) + ib, T(44), &R::Ergebnisse_IB_mw_ib_rms_peak, u"mA", 'x', &R::Ergebnisse_IB_gw_ib_rms},
        {T(128) + ib, T(44), &R::Ergebnisse_IB_mw_ib_peak, u"mA", '-'},
        {T(131) + ib, T(44), &R::Ergebnisse_IB_mw_uvers, u"V", '-'},
    };
    // Same pattern for the substitute method: suffix T(97), function name T(53).
    const std::u16string pa = T(97);
    const std::vector<Want> pablRows = {
        {T(194) + pa, T(53), &R::Ergebnisse_PABL_mw_pabl_ac, u"mA", 'x', &R::Ergebnisse_PABL_gw_pabl_ac},
        {T(195) + pa, T(53), &R::Ergebnisse_PABL_mw_pabl_ac_peak, u"mA", 'x', &R::Ergebnisse_PABL_gw_pabl_ac},
        {T(196) + pa, T(53), &R::Ergebnisse_PABL_mw_pabl_dc, u"mA", 'x', &R::Ergebnisse_PABL_gw_pabl_dc},
        {T(197) + pa, T(53), &R::Ergebnisse_PABL_mw_pabl_dc_peak, u"mA", 'x', &R::Ergebnisse_PABL_gw_pabl_dc},
        {T(192) + pa, T(53), &R::Ergebnisse_PABL_mw_pabl_rms, u"mA", 'x', &R::Ergebnisse_PABL_gw_pabl_rms},
        {T(193) + pa, T(53), &R::Ergebnisse_PABL_mw_pabl_rms_peak, u"mA", 'x', &R::Ergebnisse_PABL_gw_pabl_rms},
        {T(198) + pa, T(53), &R::Ergebnisse_PABL_mw_uvers, u"V", '-'},
    };
    // fm is the method suffix for the function-test rows and F their common function name.
    const std::u16string fm = T(143), F = T(45);
    // These rows are expected in both settings: first the pass/fail answer T(164), then eight
    // method rows without limits. The funktAll rows are added only with all measures.
    const std::vector<Want> funktMethod = {
        {T(164), F, nullptr, u"", 'p'},
        {T(145) + fm, F, &R::Ergebnisse_FM_mw_u_l1, u"V", '-'},
        {T(147) + fm, F, &R::Ergebnisse_FM_mw_u_l2, u"V", '-'},
        {T(149) + fm, F, &R::Ergebnisse_FM_mw_u_l3, u"V", '-'},
        {T(151) + fm, F, &R::Ergebnisse_FM_mw_i_l1, u"A", '-'},
        {T(153) + fm, F, &R::Ergebnisse_FM_mw_i_l2, u"A", '-'},
        {T(155) + fm, F, &R::Ergebnisse_FM_mw_i_l3, u"A", '-'},
        {T(159) + fm, F, &R::Ergebnisse_FM_mw_p, u"W", '-'},
        {T(161) + fm, F, &R::Ergebnisse_FM_mw_s, u"VA", '-'},
    };
    // Only the two fault-current rows of this list carry a limit, and they share the same limit
    // column.
    const std::vector<Want> funktAll = {
        {T(146) + fm, F, &R::Ergebnisse_FM_mw_u_l1_peak, u"V", '-'},
        {T(148) + fm, F, &R::Ergebnisse_FM_mw_u_l2_peak, u"V", '-'},
        {T(150) + fm, F, &R::Ergebnisse_FM_mw_u_l3_peak, u"V", '-'},
        {T(152) + fm, F, &R::Ergebnisse_FM_mw_i_l1_peak, u"A", '-'},
        {T(154) + fm, F, &R::Ergebnisse_FM_mw_i_l2_peak, u"A", '-'},
        {T(156) + fm, F, &R::Ergebnisse_FM_mw_i_l3_peak, u"A", '-'},
        {T(160) + fm, F, &R::Ergebnisse_FM_mw_p_peak, u"W", '-'},
        {T(162) + fm, F, &R::Ergebnisse_FM_mw_s_peak, u"VA", '-'},
        {T(157) + fm, F, &R::Ergebnisse_FM_mw_ifehler, u"mA", 'x', &R::Ergebnisse_FM_gw_ifehler},
        {T(158) + fm, F, &R::Ergebnisse_FM_mw_ifehler_peak, u"mA", 'x', &R::Ergebnisse_FM_gw_ifehler},
    };
    const std::u16string K = T(46);
    // The two line-resistance rows are expected in both settings. The kabelAll rows below follow
    // only with all measures.
    const std::vector<Want> kabelAlways = {
        {T(169), K, &R::Ergebnisse_KM_mw_rleitung, kOhm, 'x', &R::Ergebnisse_KM_gw_rleitung},
        {T(173), K, &R::Ergebnisse_KM_mw_rleitung_peak, kOhm, 'x', &R::Ergebnisse_KM_gw_rleitung},
    };
    // The conductor rows expect a third of the line-resistance limit each. The pass/fail answer
    // T(177) comes first.
    const std::vector<Want> kabelAll = {
        {T(177), K, nullptr, u"", 'p'},
        {T(168), K, &R::Ergebnisse_KM_mw_ileitung, u"A", '-'},
        {T(170), K, &R::Ergebnisse_KM_mw_uleitung, u"V", '-'},
        {T(174), K, &R::Ergebnisse_KM_mw_r_l, kOhm, '3', &R::Ergebnisse_KM_gw_rleitung},
        {T(175), K, &R::Ergebnisse_KM_mw_r_n, kOhm, '3', &R::Ergebnisse_KM_gw_rleitung},
        {T(176), K, &R::Ergebnisse_KM_mw_r_pe, kOhm, '3', &R::Ergebnisse_KM_gw_rleitung},
    };
    // Builds the 13 RCD rows for function name f and rated-current suffix m. The last row has no
    // column, so it expects the count with no limit.
    auto rcd = [](const std::u16string& f, const std::u16string& m, bool all) {
        std::vector<Want> w = {
            {T(221) + m, f, &R::Ergebnisse_RCD_mw_iausl_1I_pos, u"mA", 'x', &R::Ergebnisse_RCD_gw_iausl_1I},
            {T(222) + m, f, &R::Ergebnisse_RCD_mw_iausl_1I_neg, u"mA", 'x', &R::Ergebnisse_RCD_gw_iausl_1I},
            {T(227) + m, f, &R::Ergebnisse_RCD_mw_tausl_1_2I_pos, u"ms", 'n', &R::Ergebnisse_RCD_gw_tausl_1_2I},
            {T(228) + m, f, &R::Ergebnisse_RCD_mw_tausl_1_2I_neg, u"ms", 'n', &R::Ergebnisse_RCD_gw_tausl_1_2I},
            {T(223) + m, f, &R::Ergebnisse_RCD_mw_tausl_1I_pos, u"ms", 'x', &R::Ergebnisse_RCD_gw_tausl_1I},
            {T(224) + m, f, &R::Ergebnisse_RCD_mw_tausl_1I_neg, u"ms", 'x', &R::Ergebnisse_RCD_gw_tausl_1I},
            {T(225) + m, f, &R::Ergebnisse_RCD_mw_tausl_5I_pos, u"ms", 'x', &R::Ergebnisse_RCD_gw_tausl_5I},
            {T(226) + m, f, &R::Ergebnisse_RCD_mw_tausl_5I_neg, u"ms", 'x', &R::Ergebnisse_RCD_gw_tausl_5I},
            {T(230) + m, f, &R::Ergebnisse_RCD_mw_ul_pe, u"V", '-'},
            {T(231) + m, f, &R::Ergebnisse_RCD_mw_un_pe, u"V", '-'},
            {T(229) + m, f, &R::Ergebnisse_RCD_mw_ul_n, u"V", '-'},
            {T(232) + m, f, &R::Ergebnisse_RCD_mw_uber, u"V", 'x', &R::Ergebnisse_RCD_gw_uber},
            {T(239) + m, f, nullptr, u"", '-'},
        };
        // Without all measures, the rows whose descriptions start with T(222), T(228), T(224) or
        // T(226) are dropped. Those are the _neg columns, which leaves 9 rows.
        if (!all)
            std::erase_if(w, [](const Want& x) {
                // rfind(..., 0) == 0 is a prefix test on the description, whose method suffix
                // follows the number text.
                for (int n : {222, 228, 224, 226})
                    if (x.description.rfind(T(n), 0) == 0) return true;
                return false;
            });
        return w;
    };
    const std::u16string W = T(50), wm = T(99);
    // These touch-current rows are expected in both settings. The weldAll rows are added only with
    // all measures.
    const std::vector<Want> weldAlways = {
        {T(206) + wm, W, &R::Ergebnisse_AusgIBer_mw_ib_rms, u"mA", 'x', &R::Ergebnisse_AusgIBer_gw_ib_rms},
        {T(208) + wm, W, &R::Ergebnisse_AusgIBer_mw_ib_ac, u"mA", 'x', &R::Ergebnisse_AusgIBer_gw_ib_ac},
        {T(210) + wm, W, &R::Ergebnisse_AusgIBer_mw_ib_dc, u"mA", 'x', &R::Ergebnisse_AusgIBer_gw_ib_dc},
    };
    const std::vector<Want> weldAll = {
        {T(212) + wm, W, &R::Ergebnisse_AusgIBer_mw_uvers, u"V", '-'},
        {T(207) + wm, W, &R::Ergebnisse_AusgIBer_mw_ib_rms_peak, u"mA", 'x', &R::Ergebnisse_AusgIBer_gw_ib_rms},
        {T(209) + wm, W, &R::Ergebnisse_AusgIBer_mw_ib_ac_peak, u"mA", 'x', &R::Ergebnisse_AusgIBer_gw_ib_ac},
        {T(211) + wm, W, &R::Ergebnisse_AusgIBer_mw_ib_dc_peak, u"mA", 'x', &R::Ergebnisse_AusgIBer_gw_ib_dc},
    };
    // PELV rows expected in both settings. The second and third rows share the PELV limit column.
    const std::vector<Want> pelvAlways = {
        {T(188), T(51), &R::Ergebnisse_Pelv_mw_schw_upeak, u"V", 'x', &R::Ergebnisse_Pelv_gw_schw_upeak},
        {T(183), T(51), &R::Ergebnisse_Pelv_mw_upelv, u"V", 'x', &R::Ergebnisse_Pelv_gw_upelv},
        {T(182), T(51), &R::Ergebnisse_Pelv_mw_upe_peak, u"V", 'x', &R::Ergebnisse_Pelv_gw_upelv},
    };
    const std::vector<Want> pelvAll = {
        {T(186), T(51), &R::Ergebnisse_Pelv_mw_upelv_ac, u"V", '-'},
        {T(185), T(51), &R::Ergebnisse_Pelv_mw_upelv_dc, u"V", '-'},
        {T(187), T(51), &R::Ergebnisse_Pelv_mw_ipelv, u"A", '-'},
    };
    // The insulation voltage and current rows for a method suffix and function name. They are
    // appended only in the all-measures RISO cases.
    auto riso71 = [&](const std::u16string& m, const std::u16string& f) {
        return std::vector<Want>{
            {T(71) + m, f, &R::Ergebnisse_RISO_mw_uiso, u"VDC", '-'},
            {T(72) + m, f, &R::Ergebnisse_RISO_mw_iiso, u"A", '-'},
        };
    };
    // Copies rows under another function name. The Ua-only case expects the PELV rows named T(47)
    // instead of T(51).
    auto withFunc = [](std::vector<Want> w, const std::u16string& f) {
        for (Want& x : w) x.funcName = f;
        return w;
    };

    // Each case is converted on its own into a fresh report. Cases with several positions check
    // which extra positions only qualify a group and which add their own: in the IPE-and-IAbl case
    // each leakage group appears once, with its own name and suffix.
    return {
        {"RPE 600mA, all", {60}, true, rslAll},
        {"RPE 10A, not all", {59}, false, {rslAll[0], rslAll[1]}},
        {"RISO LN-PE and output socket, all", {58, 14}, true, Concat(riso58and14, riso71(outPe, T(49)))},
        {"RISO LN-PE and output socket, not all", {58, 14}, false, riso58and14},
        {"RISO secondary, primary-secondary, touchable parts, all", {32, 31, 11}, true,
         Concat(riso32to11, riso71(touch, T(42)))},
        {"IPE substitute three-phase position only", {9}, true, LeakageRows(T(43), T(99))},
        {"IAbl three-phase position only, not all", {7}, false, LeakageRows(T(52), T(99))},
        {"IPE and IAbl: each group once under its own name", {57, 46}, true,
         Concat(LeakageRows(T(43), T(95)), LeakageRows(T(52), T(98)))},
        {"IBer clamp, not all", {50}, false, ibRows},
        {"IPAbl substitute", {35}, true, pablRows},
        {"function test clamp, all", {44}, true, Concat(funktMethod, funktAll)},
        {"function test clamp, not all", {44}, false, funktMethod},
        {"cable test, all", {43}, true, Concat(kabelAlways, kabelAll)},
        {"cable test, not all", {43}, false, kabelAlways},
        {"RCD type A (bit 34) with 30 mA, all", {28, 17}, true, rcd(T(48) + u" Typ A", u" (30mA)", true)},
        {"RCD type AC (bit 35) without rated current, not all", {27}, false, rcd(T(48) + u" Typ AC", u"", false)},
        {"RCD type S Plus with 10 mA and 300 mA", {19, 18, 15}, false, rcd(T(48) + u" Typ S Plus", u" (10mA)", false)},
        {"welding-circuit touch current three-phase, all", {6}, true, Concat(weldAlways, weldAll)},
        {"welding-circuit touch current, not all", {6}, false, weldAlways},
        {"PELV and Ua: the PELV name, all", {29, 42}, true, Concat(pelvAlways, pelvAll)},
        {"Ua only, not all", {42}, false, withFunc(pelvAlways, T(47))},
    };
}

}  // namespace

TEST_F(FunctionTestFixture, ItemsOfEveryHandler) {
    for (const HandlerCase& c : HandlerCases()) {
        SCOPED_TRACE(c.name);
        // Dropping the converter lets this case's conversion create a new one with this case's
        // setting. A kept converter keeps the setting of its first run, as
        // TheConverterServesTheRun shows.
        converter.reset();
        // A fresh report per case keeps items of earlier cases out of the read-back list.
        TVRX::AwCTestReport* target = NewReport();
        ASSERT_NE(target, nullptr);
        // Failure mask 0, so ExpectItems can expect verdict 2 for every limited value.
        R r = MakeResult(0);
        int64_t code = 0;
        // ORing one-position codes gives the same code as CodeOf with all positions at once.
        for (int p : c.positions) code |= CodeOf({p});
        r.Ergebnisse_Pruefablauf = code;
        bool ran = false;
        const auto items = Convert(QX::CResultList{r}, 0, c.allMeasures, &ran, target);
        // Every case has at least one group, so the conversion must report that it ran.
        EXPECT_TRUE(ran);
        ExpectItems(items, c.wants, r, c.name);
    }
}

// The function-test code in the special cases: the three-phase method of the
// function test, the method rows left out without a method.
TEST_F(FunctionTestFixture, FunctionTestMethodsByPosition) {
    // A position of the function-test group and the method text expected as the suffix of its
    // first measured row.
    struct Case {
        int position;
        int methodText;
    };
    // Each of these positions on its own is expected to produce the function-test rows, each with
    // its own method suffix.
    for (const Case& c : {Case{45, 142}, Case{44, 143}, Case{1, 100}, Case{10, 99}, Case{12, 96}}) {
        converter.reset();
        TVRX::AwCTestReport* target = NewReport();
        const auto items = Convert(QX::CResultList{MakeResult(CodeOf({c.position}))}, 0, false, nullptr, target);
        // Nine items without all measures: the pass/fail answer and the eight method rows of
        // funktMethod.
        ASSERT_EQ(items.size(), 9u) << c.position;
        EXPECT_EQ(items[0].description, T(164)) << c.position;
        EXPECT_EQ(items[1].description, T(145) + T(c.methodText)) << c.position;
    }
}

TEST_F(FunctionTestFixture, NoGroupRunsForQualifyingPositionsOnly) {
    // norms (37, 38, 30), classes (39-41), insulation types (5, 33, 34),
    // rated trip currents (15-18), connection test (61)
    const int64_t code = CodeOf({37, 38, 30, 39, 40, 41, 5, 33, 34, 15, 16, 17, 18, 61});
    // ran starts true, so the check below proves the conversion set it to false.
    bool ran = true;
    const auto items = Convert(MakeResult(code), true, &ran);
    EXPECT_FALSE(ran);
    // The report is still saved, and reading it back yields no items.
    EXPECT_TRUE(items.empty());
}

TEST_F(FunctionTestFixture, GroupsWriteInGroupOrder) {
    // visual check, RPE, touch current and PELV: in the order of the groups,
    // whatever the bit order
    R r = MakeResult(CodeOf({42, 53, 60, 62}));
    const auto items = Convert(r, false);
    std::vector<std::u16string> names;
    for (const auto& item : items)
        if (names.empty() || names.back() != item.funcName) names.push_back(item.funcName);
    EXPECT_EQ(names, (std::vector<std::u16string>{T(37), T(38), T(44), T(47)}));
}

TEST_F(FunctionTestFixture, VisualCheckAnswersPerQuestion) {
    QX::CVisualTest check;
    // The question ids are out of order, and the expected results come back sorted by id: 2, 5, 7.
    check.mQuestions = {{7, u"Stecker unbeschädigt"}, {2, u"Gehäuse unbeschädigt"}, {5, u"Kabel ohne Knick"}};
    check.answerId = 2;  // the stored answer plays no part
    struct Case {
        const char* name;
        int64_t mask;
        bool withCheck;
        double value;
        int32_t verdict;
    };
    // Only the visual-check bit in the failure mask turns the answers to 0 with verdict 3;
    // failures of other groups leave them passed. Without a visual check of the device, the item
    // is still written but has no results.
    const Case cases[] = {
        {"no failed step", 0, true, 1.0, 2},
        {"visual check failed", CodeOf({62}), true, 0.0, 3},
        {"only another group failed", CodeOf({43, 60}), true, 1.0, 2},
        {"no visual check of the device", CodeOf({62}), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        converter.reset();
        R r = MakeResult(CodeOf({62}), c.mask);
        // The questions are installed under key 11 of the result's visual checks.
        if (c.withCheck) r.mVisualChecks[11] = check;
        // Each case gets a new converter and a fresh report.
        const auto items = Convert(QX::CResultList{r}, 0, false, nullptr, NewReport());
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].description, T(58));
        EXPECT_EQ(items[0].funcName, T(37));
        if (!c.withCheck) {
            EXPECT_TRUE(items[0].results.empty());
            continue;
        }
        ASSERT_EQ(items[0].results.size(), 3u);
        const std::u16string questions[] = {u"Gehäuse unbeschädigt", u"Kabel ohne Knick", u"Stecker unbeschädigt"};
        for (size_t i = 0; i < 3; ++i) {
            const StoredResult& x = items[0].results[i];
            EXPECT_EQ(x.dscr, questions[i]);
            EXPECT_EQ(x.valueType, 2);
            EXPECT_EQ(x.limitMax, 1.0);
            EXPECT_FALSE(x.limitMin);
            EXPECT_EQ(x.unit, u"");
            EXPECT_EQ(x.value, c.value);
            EXPECT_EQ(x.verdict, c.verdict);
        }
    }
}

TEST_F(FunctionTestFixture, PassFailAnswersFollowTheirOwnGroup) {
    struct Case {
        const char* name;
        int64_t mask;
        bool functionPassed;
        bool cablePassed;
    };
    // The code always holds positions 45 and 43; only the failure mask varies. A failed RPE bit
    // has no effect because RPE is not in the code. In "both failed" the mask uses bit 44, not the
    // code's 45, and the function answer is still expected to fail.
    const Case cases[] = {
        {"nothing failed", 0, true, true},
        {"function test failed", CodeOf({45}), false, true},
        {"cable test failed", CodeOf({43}), true, false},
        {"only the RPE failed", CodeOf({60}), true, true},
        {"both failed", CodeOf({44, 43}), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        converter.reset();
        const auto items =
            Convert(QX::CResultList{MakeResult(CodeOf({45, 43}), c.mask)}, 0, true, nullptr, NewReport());
        std::vector<const StoredResult*> answers;
        for (const auto& item : items)
            if (item.description == T(164) || item.description == T(177)) answers.push_back(&item.results.at(0));
        ASSERT_EQ(answers.size(), 2u);
        const bool passed[] = {c.functionPassed, c.cablePassed};
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(answers[i]->valueType, 2) << i;
            EXPECT_EQ(answers[i]->limitMax, 1.0) << i;
            EXPECT_EQ(answers[i]->value, passed[i] ? 1.0 : 0.0) << i;
            EXPECT_EQ(answers[i]->verdict, passed[i] ? 2 : 3) << i;
        }
    }
}

TEST_F(FunctionTestFixture, CableConductorsAgainstAThirdOfTheLimit) {
    struct Case {
        double limit;
        double r_l, r_n, r_pe;
        std::optional<double> conductorLimit;
        int32_t verdicts[3];
    };
    // With limit 0.9, the conductor limit is 0.3: 0.2 passes (2), 0.31 fails (3), and 0.3 equals
    // the limit and passes (2). With limit 0 there is no conductor limit, and every verdict is 1,
    // even for 5.0.
    const Case cases[] = {
        {0.9, 0.2, 0.31, 0.3, 0.3, {2, 3, 2}},
        {0.0, 0.2, 5.0, 0.3, std::nullopt, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        converter.reset();
        // The failure mask sets the cable bit, and verdicts still depend on the comparison against
        // the conductor limit.
        R r = MakeResult(CodeOf({43}), CodeOf({43}));
        r.Ergebnisse_KM_gw_rleitung = c.limit;
        r.Ergebnisse_KM_mw_r_l = c.r_l;
        r.Ergebnisse_KM_mw_r_n = c.r_n;
        r.Ergebnisse_KM_mw_r_pe = c.r_pe;
        const auto items = Convert(QX::CResultList{r}, 0, true, nullptr, NewReport());
        // Eight items with all measures: two kabelAlways rows and six kabelAll rows. Indexes 5 to
        // 7 are the L, N and PE conductor rows.
        ASSERT_EQ(items.size(), 8u);
        for (int i = 0; i < 3; ++i) {
            const StoredResult& x = items[5 + i].results.at(0);
            EXPECT_EQ(items[5 + i].description, T(174 + i));
            EXPECT_FALSE(x.limitMin);
            if (c.conductorLimit) {
                ASSERT_TRUE(x.limitMax);
                // 0.9 / 3 is not exact in binary, hence the tolerance.
                EXPECT_NEAR(*x.limitMax, *c.conductorLimit, 1e-12);
            } else {
                EXPECT_FALSE(x.limitMax);
            }
            EXPECT_EQ(x.verdict, c.verdicts[i]) << c.limit << " conductor " << i;
        }
    }
}

TEST_F(FunctionTestFixture, ValuesAreRoundedWithTheirSignAndJudgedUnrounded) {
    // The RPE bit is failed in the mask, and the verdicts below follow each value's own
    // comparison.
    R r = MakeResult(CodeOf({60}), CodeOf({60}));
    r.Ergebnisse_RSL_gw_rsl = 0.5;
    r.Ergebnisse_RSL_mw_rsl = 0.50004;       // rounds to the limit, yet is above it
    r.Ergebnisse_RSL_mw_rsl_peak = -0.0125;  // keeps its sign
    r.Ergebnisse_RSL_mw_usl = 2.5e-7;        // written with an exponent
    r.Ergebnisse_RSL_mw_isl = 12345678.98765;
    const auto items = Convert(r, true);
    ASSERT_EQ(items.size(), 4u);
    // The stored value is rounded to 0.5 and equals the limit, yet the verdict is 3 because the
    // unrounded 0.50004 exceeds 0.5.
    EXPECT_DOUBLE_EQ(items[0].results.at(0).value, 0.5);
    EXPECT_EQ(items[0].results.at(0).verdict, 3);
    // The negative peak is expected as -0.013 and passes against the 0.5 maximum.
    EXPECT_DOUBLE_EQ(items[1].results.at(0).value, -0.013);
    EXPECT_EQ(items[1].results.at(0).verdict, 2);
    // 2.5e-7 is expected as 0 once rounded to three decimals.
    EXPECT_DOUBLE_EQ(items[2].results.at(0).value, 0.0);
    EXPECT_DOUBLE_EQ(items[3].results.at(0).value, 12345678.988);
    // The current has no limit, so its verdict is 1 while the value is rounded to three decimals.
    EXPECT_EQ(items[3].results.at(0).verdict, 1);
}

TEST_F(FunctionTestFixture, TheConverterServesTheRun) {
    // Created by the first conversion with the run's setting; the second
    // report takes the second result of the run's list.
    R first = MakeResult(CodeOf({62}));
    R second = MakeResult(CodeOf({6}));
    const QX::CResultList results{first, second};
    // The first conversion, with all measures off, creates the converter.
    Convert(results, 0, false);
    ASSERT_TRUE(converter);
    QX::CFunctionTest* made = converter.get();
    // The second conversion passes all measures on and index 1, which is the touch-current result
    // of position 6.
    const auto items = Convert(results, 1, true, nullptr, NewReport());
    EXPECT_EQ(converter.get(), made);
    // Three items are the weldAlways rows only, so the converter kept its first setting.
    EXPECT_EQ(items.size(), 3u);  // all measured values stay off for the run
}

TEST_F(FunctionTestFixture, FailuresKeepTheirMessage) {
    const QX::CResultList results{MakeResult(CodeOf({60}))};
    // A result index outside the list
    try {
        // Index 3 is outside a one-element list, and the message is expected to contain the index.
        QX::ConvertFunctionTests(converter, db, *report, results, 3, true);
        FAIL() << "no failure";
    } catch (const vcl::Exception& e) {
        EXPECT_NE(e.Message().find(u"3"), std::u16string::npos) << plat::ToUtf8(e.Message());
    }
    // No texts: the conversion fails with the reason, not with a host text
    QX::SetFunctionTestTexts(nullptr);
    try {
        QX::ConvertFunctionTests(converter, db, *report, results, 0, true);
        FAIL() << "no failure";
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(e.Message(), u"Die Texte des Funktionstest-Imports sind nicht geladen.");
    }
    // A standard-library failure goes on with its text; anything else with
    // the host's last error text, or a text naming where it failed.
    QX::SetFunctionTestTexts([](int) -> std::u16string { throw std::runtime_error("Textdatei defekt"); });
    try {
        QX::ConvertFunctionTests(converter, db, *report, results, 0, true);
        FAIL() << "no failure";
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(e.Message(), u"Textdatei defekt");
    }
    // A thrown int carries no text, so only a non-empty message is checked.
    QX::SetFunctionTestTexts([](int) -> std::u16string { throw 42; });
    try {
        QX::ConvertFunctionTests(converter, db, *report, results, 0, true);
        FAIL() << "no failure";
    } catch (const vcl::Exception& e) {
        EXPECT_FALSE(e.Message().empty());
    }
}

TEST_F(FunctionTestFixture, NoItemListIsAnAssertion) {
    const R result = MakeResult(CodeOf({62}));
    // A converter built directly, with all measures on, outside the conversion entry point.
    converter = std::make_unique<QX::CFunctionTest>(db, true);
    // Selecting the result with a null report list makes the save below hit the assertion.
    converter->SelectResult(db, nullptr, result, CodeOf({62}), 0);
    try {
        converter->saveValuesOfFunc(62);
        FAIL() << "no assertion";
    } catch (const UTL::XAssert& e) {
        // The visual-check path is expected to name its own function in the assertion text.
        EXPECT_EQ(e.MessageText(), u"Func:CFunctionTest::saveValuesOfFunc_SICHK(), Err: mTestReportList is NULL");
    }
    // Position 60 goes through another save path, whose assertion text differs from the
    // visual-check one.
    converter->SelectResult(db, nullptr, result, CodeOf({60}), 0);
    try {
        converter->saveValuesOfFunc(60);
        FAIL() << "no assertion";
    } catch (const UTL::XAssert& e) {
        EXPECT_EQ(e.MessageText(), u"Func: template<...> saveTestFuncValues(...), Err: mTestReportList is NULL");
    }
}

// With the add-in's own text file: the method texts keep their leading blank,
// so descriptions read as words, and the function names are the file's.
TEST_F(FunctionTestFixture, ItemTextsFromTheAddInTextFile) {
    // The text file is held by a shared pointer that the lambda captures, so it stays alive for as
    // long as the text source is set. TearDown clears the source.
    auto texts = std::make_shared<BTL::AIDSFile>(
        0, plat::ToUtf16(std::string(ADDIN_SOURCE_DIR) + "/data/AddIn_QX_Quavistar_480_RCD_OXL_German.ids"),
        QX::gTextIds.data());
    QX::SetFunctionTestTexts([texts](int number) { return texts->GetText(number); });
    // Without all measures, positions 56 and 62 yield the visual-check item plus eight leakage
    // rows, nine in all.
    const auto items = Convert(MakeResult(CodeOf({56, 62})), false);
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[0].funcName, u"Sichtprüfung");
    EXPECT_EQ(items[0].description, u"Sichtprüfung bestanden");
    EXPECT_EQ(items[1].funcName, u"Schutzleiterstrom");
    EXPECT_EQ(items[1].description, u"Ableitstrom AC Direktmessung");
    EXPECT_EQ(items[8].description, u"Versorgungsspannung Direktmessung");
}

// What the import notes of a result to recognise its report later is what
// the host reads back from the report that the conversion writes, an unset
// field as 0 or empty, for every group, failed or passed, with either
// setting; noting writes nothing.
TEST_F(FunctionTestFixture, WhatIsNotedIsWhatTheHostReadsBack) {
    std::vector<int> every;
    // Collects every position from 1 to 62 that has a handler, for the all-groups cases.
    for (int p = 1; p <= 62; ++p)
        if (QX::HandlerOfPosition(p) != QX::EFuncHandler::None) every.push_back(p);
    int64_t all = 0;
    for (int p : every) all |= CodeOf({p});
    QX::CVisualTest check;
    check.mQuestions = {{7, u"Stecker unbeschädigt"}, {2, u"Gehäuse unbeschädigt"}};
    // The cases cover all groups passed and failed, a partial failure without a visual check, a
    // visual check without questions, and a code with no group.
    const struct {
        const char* name;
        int64_t code, mask;
        bool withCheck;
    } cases[] = {
        {"every group", all, 0, true},
        {"every group, every step failed", all, all, true},
        {"insulation and leakage, one failed", CodeOf({11, 14, 2, 46}), CodeOf({2}), false},
        {"a visual check without questions", CodeOf({62}), CodeOf({62}), false},
        {"no group", CodeOf({37}), 0, false},
    };
    for (const auto& c : cases)
        for (bool allMeasures : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (allMeasures ? ", all values" : ", not all values"));
            R r = MakeResult(c.code, c.mask);
            if (c.withCheck) r.mVisualChecks[11] = check;
            QX::CStoredMeasures noted;
            // Noting uses the same setting for both flags it takes and fills noted.
            const bool notedRan = QX::NoteFunctionTests(converter, db, r, allMeasures, allMeasures, noted);
            TVRX::AwCTestReport* written = NewReport();
            // The report is saved and read back before conversion, to prove that noting wrote no
            // items.
            ASSERT_TRUE(written->Save(true));
            EXPECT_TRUE(ReadItems(written->GetREPORT_ID()).empty());
            // The converter that noting may have created is dropped, so the conversion builds its
            // own.
            converter.reset();
            bool ran = false;
            const std::vector<StoredItem> items = Convert({r}, 0, allMeasures, &ran, written);
            EXPECT_EQ(notedRan, ran);
            QX::CStoredMeasures read;
            for (const StoredItem& item : items) {
                auto& values = read.items.emplace_back();
                for (const StoredResult& v : item.results)
                    values.push_back({v.valueType, v.value, v.limitMin.value_or(0), v.limitMax.value_or(0), v.verdict,
                                      v.unit});
            }
            EXPECT_EQ(noted, read);
            EXPECT_EQ(noted.items.size(), items.size());
            // Reset again so the next iteration's noting starts without a converter.
            converter.reset();
        }
}
