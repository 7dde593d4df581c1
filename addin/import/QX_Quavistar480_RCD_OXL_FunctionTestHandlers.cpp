// The handlers of the function-test conversion: for each test function, the
// items it writes, as tables. A row names the description text, the result
// column that gives the value, the limit column, the unit, the value and
// limit types (instance) and when the row is written.
#include <iterator>
#include <string>
#include <vector>

#include "import/QX_Quavistar480_RCD_OXL_FunctionTest.h"

namespace QX_Quavistar480_RCD_OXL {

// How a row's limit is taken from the result.
enum class ELimit {
    None,      // no limit (both 0)
    Max,       // the column is the maximum
    Min,       // the column is the minimum
    MaxThird,  // a third of the column is the maximum (0 stays 0)
};

// Value and limit types of the row's item (the failure mask is the result's
// unless the row is of instance E, which never judges).
enum class EInstance {
    A,         // double value, int minimum, double maximum
    B,         // double value, int limits
    C,         // double value, double minimum, int maximum
    D,         // int value (a count), int limits
    E,         // double value, int limits, no failure mask
    PassFail,  // a pass/fail answer of the handler's group
};

// When the row is written.
enum class EWhen {
    Always,
    All,     // only with all measured values
    Method,  // only when the handler found its method
};

struct CFunctionItemRow {
    int text;         // description text number
    bool withMethod;  // the method text follows the description text
    double CResult::*value;
    ELimit limit;
    double CResult::*limitColumn;
    const char16_t* unit;
    EInstance instance;
    EWhen when;
    int32_t CResult::*count = nullptr;  // the value of an instance-D row
};

// Writes a handler's table row by row, in table order, so the report's items keep the table's
// order. Each row passes its EWhen gate, takes its description text with the method appended where
// asked, and becomes either a pass/fail item or one item with one result. For a result item, the
// instance fixes which of value, minimum and maximum carry the row's numbers and which are 0.
void CFunctionTest::writeRows(const CFunctionItemRow* rows, size_t count, const std::u16string& funcName,
                              const std::u16string& method, const std::vector<int>& passFailPositions,
                              const char* handlerName) {
    const CResult& r = CurrentResult();
    // Every row of instances A to D is judged with this one mask; only instance E passes 0 in its
    // place.
    const int64_t mask = mProcedureOk;
    for (size_t i = 0; i < count; ++i) {
        const CFunctionItemRow& row = rows[i];
        // While noting, the setting given to SelectResultToNote decides instead of the run's, so a
        // note can stand for either setting.
        if (row.when == EWhen::All && !(mNoted ? mNotedAllMeasures : mAllMeasures)) continue;
        // An empty method skips only Method rows; All and Always rows of the same table are still
        // written, with nothing appended to their descriptions.
        if (row.when == EWhen::Method && method.empty()) continue;
        // Looked up only for rows that pass both gates; FunctionTestText raises vcl::Exception
        // when no text source is installed, and the handler's catch passes that on.
        std::u16string description = FunctionTestText(row.text);
        if (row.withMethod) description += method;
        // A pass/fail row uses none of the value, limit or unit columns; its verdict comes from
        // the group positions alone.
        if (row.instance == EInstance::PassFail) {
            writePassFailItem(funcName, description, passFailPositions, handlerName);
            continue;
        }
        // A row without a limit column reads as limit 0, which JudgeValue treats as "no such
        // limit".
        double limit = row.limitColumn ? r.*row.limitColumn : 0.0;
        // Example: a column of 0.3 gives a maximum of 0.1 (0.3 × 1/3). A column of 0 stays exactly
        // 0, so the row keeps "no limit" rather than a tiny maximum.
        if (row.limit == ELimit::MaxThird) limit = limit != 0 ? limit * (1.0 / 3.0) : 0.0;
        // Max and MaxThird fill the maximum and Min fills the minimum. An A row whose limit is
        // Min, or a C row whose limit is Max, therefore gets both limits 0.
        const bool isMax = row.limit == ELimit::Max || row.limit == ELimit::MaxThird;
        const bool isMin = row.limit == ELimit::Min;
        const std::u16string unit = row.unit;
        switch (row.instance) {
            // Minimum 0 and a positive maximum: with a nonzero mask the verdict is value <=
            // maximum. Example: 0.25 against 0.3 is within, 0.35 is outside.
            case EInstance::A:
                saveTestFuncValues<double, int, double, int64_t>(r.*row.value, unit, 0, isMax ? limit : 0.0, funcName,
                                                                 description, mask, kValueMeasured);
                break;
            // Both limits are 0, so JudgeValue answers kVerdictNoLimit whatever the mask holds.
            case EInstance::B:
                saveTestFuncValues<double, int, int, int64_t>(r.*row.value, unit, 0, 0, funcName, description, mask,
                                                              kValueMeasured);
                break;
            // With maximum 0, a positive minimum decides: value >= minimum. Example: 2.5 against a
            // minimum of 1.0 is within, 0.5 is outside (given a nonzero mask).
            case EInstance::C:
                saveTestFuncValues<double, double, int, int64_t>(r.*row.value, unit, isMin ? limit : 0.0, 0, funcName,
                                                                 description, mask, kValueMeasured);
                break;
            // The value comes from the int column `count`, not from `value`, and is stored with
            // the count value type.
            case EInstance::D:
                saveTestFuncValues<int, int, int, int64_t>(r.*row.count, unit, 0, 0, funcName, description, mask,
                                                           kValueCount);
                break;
            // Both limits 0 and mask 0: the first JudgeValue rule already gives kVerdictNoLimit.
            case EInstance::E:
                saveTestFuncValues<double, int, int, int32_t>(r.*row.value, unit, 0, 0, funcName, description, 0,
                                                              kValueMeasured);
                break;
            // Already handled before the switch; this case only completes the switch.
            case EInstance::PassFail: break;
        }
    }
}

namespace {

using R = CResult;
// Unit texts used as they stand by the resistance rows: kOhm by the protective-conductor and cable
// rows, kMegaOhm by the insulation rows.
constexpr const char16_t* kOhm = u"\\W";
constexpr const char16_t* kMegaOhm = u"M\\W";

// A method chosen by the first set position of a list: its text number, or
// a literal text.
struct CMethodChoice {
    int position;
    // 0 here selects `literal`, so text number 0 cannot be chosen through this struct.
    int text;                     // 0: use `literal`
    // Defaults to empty, so choices that give a text number need not name a literal.
    const char16_t* literal = u"";
};

// The first entry whose position is set wins, in array order, whatever other positions are set. An
// empty answer means no entry matched; several handlers take that as "do not run".
template <size_t N>
std::u16string ChooseMethod(const CFunctionTest& t, const CMethodChoice (&choices)[N]) {
    for (const CMethodChoice& c : choices)
        if (t.IsSet(c.position)) return c.text ? FunctionTestText(c.text) : std::u16string(c.literal);
    return {};
}

// Takes the array by reference, so N is the table's real length and a plain pointer cannot be
// passed by mistake.
template <size_t N>
constexpr size_t Count(const CFunctionItemRow (&)[N]) {
    return N;
}

// ---- protective-conductor resistance ----------------------------------------

const CFunctionItemRow kRslRows[] = {
    {63, false, &R::Ergebnisse_RSL_mw_rsl, ELimit::Max, &R::Ergebnisse_RSL_gw_rsl, kOhm, EInstance::A, EWhen::Method},
    {64, false, &R::Ergebnisse_RSL_mw_rsl_peak, ELimit::Max, &R::Ergebnisse_RSL_gw_rsl, kOhm, EInstance::A, EWhen::Method},
    {59, false, &R::Ergebnisse_RSL_mw_usl, ELimit::None, nullptr, u"V", EInstance::E, EWhen::All},
    {60, false, &R::Ergebnisse_RSL_mw_isl, ELimit::None, nullptr, u"A", EInstance::E, EWhen::All},
};
// Position 60 is checked before 59. The RSL rows do not append the method; it only gates the two
// Method rows, while the voltage and current rows still follow the All setting.
const CMethodChoice kRslMethods[] = {{60, 61}, {59, 62}};

// ---- insulation resistance ---------------------------------------------------

// One block per insulation position, in this order; a position writes its
// rows under its own function name and method.
struct CRisoRow {
    // The position that must be set for this block to be written.
    int position;
    // Appended to the description as it stands; its leading spaces are part of the text.
    const char16_t* method;
    // Text number of the function name the block's item is written under.
    int funcText;
    int text;
    double R::*value;
    double R::*minimum;
};
// Position 58 has two entries, so it yields two items under one name. Text 73 is shared by three
// positions, each with its own minimum column.
const CRisoRow kRisoRows[] = {
    {58, u"  LN-PE ", 39, 73, &R::Ergebnisse_RISO_mw_riso, &R::Ergebnisse_RISO_gw_riso_prim_pe},
    {58, u"  LN-PE ", 39, 74, &R::Ergebnisse_RISO_mw_riso_peak_prim_pe, &R::Ergebnisse_RISO_gw_riso_prim_pe},
    {32, u"  Sek.-PE", 40, 75, &R::Ergebnisse_RISO_mw_riso_peak_sek_pe, &R::Ergebnisse_RISO_gw_riso_sek_pe},
    {31, u"  LN-Sek.", 41, 76, &R::Ergebnisse_RISO_mw_riso_peak_prim_sek, &R::Ergebnisse_RISO_gw_riso_prim_sek},
    {11, u" LN-berührbare Teile ohne PE oder LN-Teile", 42, 73, &R::Ergebnisse_RISO_mw_riso,
     &R::Ergebnisse_RISO_gw_riso_prim_sek},
    {14, u" LN-PE", 49, 73, &R::Ergebnisse_RISO_mw_riso, &R::Ergebnisse_RISO_gw_riso_sek_pe},
};
// Written once after all blocks, under the name and method of the last block that was written, not
// once per position.
const CFunctionItemRow kRisoAllRows[] = {
    {71, true, &R::Ergebnisse_RISO_mw_uiso, ELimit::None, nullptr, u"VDC", EInstance::E, EWhen::All},
    {72, true, &R::Ergebnisse_RISO_mw_iiso, ELimit::None, nullptr, u"A", EInstance::E, EWhen::All},
};

// ---- leakage and protective-conductor current --------------------------------

const CFunctionItemRow kIablRows[] = {
    {107, true, &R::Ergebnisse_IABL_mw_iabl_ac, ELimit::Max, &R::Ergebnisse_IABL_gw_iabl_ac, u"mA", EInstance::A, EWhen::Always},
    {108, true, &R::Ergebnisse_IABL_mw_iabl_ac_peak, ELimit::Max, &R::Ergebnisse_IABL_gw_iabl_ac, u"mA", EInstance::A, EWhen::Always},
    {109, true, &R::Ergebnisse_IABL_mw_iabl_dc, ELimit::Max, &R::Ergebnisse_IABL_gw_iabl_dc, u"mA", EInstance::A, EWhen::Always},
    {110, true, &R::Ergebnisse_IABL_mw_iabl_dc_peak, ELimit::Max, &R::Ergebnisse_IABL_gw_iabl_dc, u"mA", EInstance::A, EWhen::Always},
    {101, true, &R::Ergebnisse_IABL_mw_iabl_rms, ELimit::Max, &R::Ergebnisse_IABL_gw_iabl_rms, u"mA", EInstance::A, EWhen::Always},
    {106, true, &R::Ergebnisse_IABL_mw_iabl_rms_peak, ELimit::Max, &R::Ergebnisse_IABL_gw_iabl_rms, u"mA", EInstance::A, EWhen::Always},
    {103, true, &R::Ergebnisse_IABL_mw_ifehler_peak, ELimit::None, nullptr, u"mA", EInstance::E, EWhen::Always},
    {104, true, &R::Ergebnisse_IABL_mw_uvers, ELimit::None, nullptr, u"V", EInstance::E, EWhen::Always},
};
// The methods of the leakage current (IAbl) and of the protective-conductor
// current (IPE): the same method texts on the positions of each group.
const CMethodChoice kIablMethods[] = {{49, 95}, {48, 96}, {47, 97}, {46, 98}, {7, 99}, {2, 100}};
// The same text numbers 95 to 100, in the same order as kIablMethods, on the protective-conductor
// positions, so both groups describe their methods alike.
const CMethodChoice kIpeMethods[] = {{57, 95}, {56, 96}, {55, 97}, {54, 98}, {9, 99}, {4, 100}};

// ---- touch current ------------------------------------------------------------

const CFunctionItemRow kIbRows[] = {
    {124, true, &R::Ergebnisse_IB_mw_ib_ac, ELimit::Max, &R::Ergebnisse_IB_gw_ib_ac, u"mA", EInstance::A, EWhen::Always},
    {125, true, &R::Ergebnisse_IB_mw_ib_ac_peak, ELimit::Max, &R::Ergebnisse_IB_gw_ib_ac, u"mA", EInstance::A, EWhen::Always},
    {126, true, &R::Ergebnisse_IB_mw_ib_dc, ELimit::Max, &R::Ergebnisse_IB_gw_ib_dc, u"mA", EInstance::A, EWhen::Always},
    {127, true, &R::Ergebnisse_IB_mw_ib_dc_peak, ELimit::Max, &R::Ergebnisse_IB_gw_ib_dc, u"mA", EInstance::A, EWhen::Always},
    {129, true, &R::Ergebnisse_IB_mw_ib_rms, ELimit::Max, &R::Ergebnisse_IB_gw_ib_rms, u"mA", EInstance::A, EWhen::Always},
    {130, true, &R::Ergebnisse_IB_mw_ib_rms_peak, ELimit::Max, &R::Ergebnisse_IB_gw_ib_rms, u"mA", EInstance::A, EWhen::Always},
    {128, true, &R::Ergebnisse_IB_mw_ib_peak, ELimit::None, nullptr, u"mA", EInstance::E, EWhen::Always},
    {131, true, &R::Ergebnisse_IB_mw_uvers, ELimit::None, nullptr, u"V", EInstance::E, EWhen::Always},
};
// Same method texts as the leakage groups, on the touch-current positions.
const CMethodChoice kIbMethods[] = {{53, 95}, {52, 96}, {51, 97}, {50, 98}, {8, 99}, {3, 100}};

// ---- patient leakage current ----------------------------------------------------

const CFunctionItemRow kPablRows[] = {
    {194, true, &R::Ergebnisse_PABL_mw_pabl_ac, ELimit::Max, &R::Ergebnisse_PABL_gw_pabl_ac, u"mA", EInstance::A, EWhen::Always},
    {195, true, &R::Ergebnisse_PABL_mw_pabl_ac_peak, ELimit::Max, &R::Ergebnisse_PABL_gw_pabl_ac, u"mA", EInstance::A, EWhen::Always},
    {196, true, &R::Ergebnisse_PABL_mw_pabl_dc, ELimit::Max, &R::Ergebnisse_PABL_gw_pabl_dc, u"mA", EInstance::A, EWhen::Always},
    {197, true, &R::Ergebnisse_PABL_mw_pabl_dc_peak, ELimit::Max, &R::Ergebnisse_PABL_gw_pabl_dc, u"mA", EInstance::A, EWhen::Always},
    {192, true, &R::Ergebnisse_PABL_mw_pabl_rms, ELimit::Max, &R::Ergebnisse_PABL_gw_pabl_rms, u"mA", EInstance::A, EWhen::Always},
    {193, true, &R::Ergebnisse_PABL_mw_pabl_rms_peak, ELimit::Max, &R::Ergebnisse_PABL_gw_pabl_rms, u"mA", EInstance::A, EWhen::Always},
    {198, true, &R::Ergebnisse_PABL_mw_uvers, ELimit::None, nullptr, u"V", EInstance::E, EWhen::Always},
};
// Only two positions give a method; with neither set, the handler writes nothing.
const CMethodChoice kPablMethods[] = {{36, 96}, {35, 97}};

// ---- function test ----------------------------------------------------------------

const CFunctionItemRow kFunktRows[] = {
    {164, false, nullptr, ELimit::None, nullptr, u"", EInstance::PassFail, EWhen::Method},
    {145, true, &R::Ergebnisse_FM_mw_u_l1, ELimit::None, nullptr, u"V", EInstance::E, EWhen::Method},
    {147, true, &R::Ergebnisse_FM_mw_u_l2, ELimit::None, nullptr, u"V", EInstance::E, EWhen::Method},
    {149, true, &R::Ergebnisse_FM_mw_u_l3, ELimit::None, nullptr, u"V", EInstance::E, EWhen::Method},
    {151, true, &R::Ergebnisse_FM_mw_i_l1, ELimit::None, nullptr, u"A", EInstance::E, EWhen::Method},
    {153, true, &R::Ergebnisse_FM_mw_i_l2, ELimit::None, nullptr, u"A", EInstance::E, EWhen::Method},
    {155, true, &R::Ergebnisse_FM_mw_i_l3, ELimit::None, nullptr, u"A", EInstance::E, EWhen::Method},
    {159, true, &R::Ergebnisse_FM_mw_p, ELimit::None, nullptr, u"W", EInstance::E, EWhen::Method},
    {161, true, &R::Ergebnisse_FM_mw_s, ELimit::None, nullptr, u"VA", EInstance::E, EWhen::Method},
    {146, true, &R::Ergebnisse_FM_mw_u_l1_peak, ELimit::None, nullptr, u"V", EInstance::E, EWhen::All},
    {148, true, &R::Ergebnisse_FM_mw_u_l2_peak, ELimit::None, nullptr, u"V", EInstance::E, EWhen::All},
    {150, true, &R::Ergebnisse_FM_mw_u_l3_peak, ELimit::None, nullptr, u"V", EInstance::E, EWhen::All},
    {152, true, &R::Ergebnisse_FM_mw_i_l1_peak, ELimit::None, nullptr, u"A", EInstance::E, EWhen::All},
    {154, true, &R::Ergebnisse_FM_mw_i_l2_peak, ELimit::None, nullptr, u"A", EInstance::E, EWhen::All},
    {156, true, &R::Ergebnisse_FM_mw_i_l3_peak, ELimit::None, nullptr, u"A", EInstance::E, EWhen::All},
    {160, true, &R::Ergebnisse_FM_mw_p_peak, ELimit::None, nullptr, u"W", EInstance::E, EWhen::All},
    {162, true, &R::Ergebnisse_FM_mw_s_peak, ELimit::None, nullptr, u"VA", EInstance::E, EWhen::All},
    {157, true, &R::Ergebnisse_FM_mw_ifehler, ELimit::Max, &R::Ergebnisse_FM_gw_ifehler, u"mA", EInstance::A, EWhen::All},
    {158, true, &R::Ergebnisse_FM_mw_ifehler_peak, ELimit::Max, &R::Ergebnisse_FM_gw_ifehler, u"mA", EInstance::A, EWhen::All},
};
// Position 45 wins over 44, then 1, 10 and 12. Texts 100, 99 and 96 are also used as method texts
// by the current handlers.
const CMethodChoice kFunktMethods[] = {{45, 142}, {44, 143}, {1, 100}, {10, 99}, {12, 96}};
// The same positions as the method list: the pass/fail row fails when any of them is set in the
// failure mask.
const std::vector<int> kFunktPositions = {45, 44, 1, 10, 12};

// ---- cable test ---------------------------------------------------------------------

const CFunctionItemRow kKabelRows[] = {
    {169, false, &R::Ergebnisse_KM_mw_rleitung, ELimit::Max, &R::Ergebnisse_KM_gw_rleitung, kOhm, EInstance::A, EWhen::Always},
    {173, false, &R::Ergebnisse_KM_mw_rleitung_peak, ELimit::Max, &R::Ergebnisse_KM_gw_rleitung, kOhm, EInstance::A, EWhen::Always},
    {177, false, nullptr, ELimit::None, nullptr, u"", EInstance::PassFail, EWhen::All},
    {168, false, &R::Ergebnisse_KM_mw_ileitung, ELimit::None, nullptr, u"A", EInstance::E, EWhen::All},
    {170, false, &R::Ergebnisse_KM_mw_uleitung, ELimit::None, nullptr, u"V", EInstance::E, EWhen::All},
    {174, false, &R::Ergebnisse_KM_mw_r_l, ELimit::MaxThird, &R::Ergebnisse_KM_gw_rleitung, kOhm, EInstance::A, EWhen::All},
    {175, false, &R::Ergebnisse_KM_mw_r_n, ELimit::MaxThird, &R::Ergebnisse_KM_gw_rleitung, kOhm, EInstance::A, EWhen::All},
    {176, false, &R::Ergebnisse_KM_mw_r_pe, ELimit::MaxThird, &R::Ergebnisse_KM_gw_rleitung, kOhm, EInstance::A, EWhen::All},
};
// The cable's pass/fail row is judged by position 43 alone.
const std::vector<int> kKabelPositions = {43};

// ---- RCD trip test ----------------------------------------------------------------------

// The RCD type by the first set position. Bit 35 (position 27) is the type
// AC and bit 34 (position 28) the type A, as the procedure composer labels
// them, so that a procedure composed for one type is imported as that type.
struct CRcdType {
    int position;
    const char16_t* name;
};
// Scanned in this order and stopped at the first set position, so when both 27 and 28 are set the
// result is imported as type AC.
const CRcdType kRcdTypes[] = {
    {27, u" Typ AC"}, {28, u" Typ A"},       {25, u" Typ B"},       {24, u" Typ B+"}, {26, u" Typ F"},
    {23, u" Typ 2-polig"}, {22, u" Typ 3-polig"}, {21, u" Typ K"}, {20, u" Typ S"},  {19, u" Typ S Plus"},
};
// Literal texts only (text 0). The one found is passed as the method, so every RCD description,
// all being withMethod, ends with it, e.g. " (30mA)" when position 17 is set.
const CMethodChoice kRcdCurrents[] = {
    {18, 0, u" (10mA)"}, {17, 0, u" (30mA)"}, {16, 0, u" (100mA)"}, {15, 0, u" (300mA)"}};

// Each positive-half-wave row is Always and its negative counterpart All. The half-current trip
// times use instance C with a minimum, the other judged rows a maximum, and the last row writes a
// count.
const CFunctionItemRow kRcdRows[] = {
    {221, true, &R::Ergebnisse_RCD_mw_iausl_1I_pos, ELimit::Max, &R::Ergebnisse_RCD_gw_iausl_1I, u"mA", EInstance::A, EWhen::Always},
    {222, true, &R::Ergebnisse_RCD_mw_iausl_1I_neg, ELimit::Max, &R::Ergebnisse_RCD_gw_iausl_1I, u"mA", EInstance::A, EWhen::All},
    {227, true, &R::Ergebnisse_RCD_mw_tausl_1_2I_pos, ELimit::Min, &R::Ergebnisse_RCD_gw_tausl_1_2I, u"ms", EInstance::C, EWhen::Always},
    {228, true, &R::Ergebnisse_RCD_mw_tausl_1_2I_neg, ELimit::Min, &R::Ergebnisse_RCD_gw_tausl_1_2I, u"ms", EInstance::C, EWhen::All},
    {223, true, &R::Ergebnisse_RCD_mw_tausl_1I_pos, ELimit::Max, &R::Ergebnisse_RCD_gw_tausl_1I, u"ms", EInstance::A, EWhen::Always},
    {224, true, &R::Ergebnisse_RCD_mw_tausl_1I_neg, ELimit::Max, &R::Ergebnisse_RCD_gw_tausl_1I, u"ms", EInstance::A, EWhen::All},
    {225, true, &R::Ergebnisse_RCD_mw_tausl_5I_pos, ELimit::Max, &R::Ergebnisse_RCD_gw_tausl_5I, u"ms", EInstance::A, EWhen::Always},
    {226, true, &R::Ergebnisse_RCD_mw_tausl_5I_neg, ELimit::Max, &R::Ergebnisse_RCD_gw_tausl_5I, u"ms", EInstance::A, EWhen::All},
    {230, true, &R::Ergebnisse_RCD_mw_ul_pe, ELimit::None, nullptr, u"V", EInstance::B, EWhen::Always},
    {231, true, &R::Ergebnisse_RCD_mw_un_pe, ELimit::None, nullptr, u"V", EInstance::B, EWhen::Always},
    {229, true, &R::Ergebnisse_RCD_mw_ul_n, ELimit::None, nullptr, u"V", EInstance::B, EWhen::Always},
    {232, true, &R::Ergebnisse_RCD_mw_uber, ELimit::Max, &R::Ergebnisse_RCD_gw_uber, u"V", EInstance::A, EWhen::Always},
    {239, true, nullptr, ELimit::None, nullptr, u"", EInstance::D, EWhen::Always, &R::Ergebnisse_RCD_count},
};

// ---- touch current of the welding circuit -------------------------------------------------

const CFunctionItemRow kAusgIBerRows[] = {
    {206, true, &R::Ergebnisse_AusgIBer_mw_ib_rms, ELimit::Max, &R::Ergebnisse_AusgIBer_gw_ib_rms, u"mA", EInstance::A, EWhen::Always},
    {208, true, &R::Ergebnisse_AusgIBer_mw_ib_ac, ELimit::Max, &R::Ergebnisse_AusgIBer_gw_ib_ac, u"mA", EInstance::A, EWhen::Always},
    {210, true, &R::Ergebnisse_AusgIBer_mw_ib_dc, ELimit::Max, &R::Ergebnisse_AusgIBer_gw_ib_dc, u"mA", EInstance::A, EWhen::Always},
    {212, true, &R::Ergebnisse_AusgIBer_mw_uvers, ELimit::None, nullptr, u"V", EInstance::B, EWhen::All},
    {207, true, &R::Ergebnisse_AusgIBer_mw_ib_rms_peak, ELimit::Max, &R::Ergebnisse_AusgIBer_gw_ib_rms, u"mA", EInstance::A, EWhen::All},
    {209, true, &R::Ergebnisse_AusgIBer_mw_ib_ac_peak, ELimit::Max, &R::Ergebnisse_AusgIBer_gw_ib_ac, u"mA", EInstance::A, EWhen::All},
    {211, true, &R::Ergebnisse_AusgIBer_mw_ib_dc_peak, ELimit::Max, &R::Ergebnisse_AusgIBer_gw_ib_dc, u"mA", EInstance::A, EWhen::All},
};
// Without either position set, the method is empty; the rows, all Always or All, are still
// written, with nothing appended.
const CMethodChoice kAusgIBerMethods[] = {{13, 96}, {6, 99}};

// ---- PELV / SELV and welding-circuit voltage ------------------------------------------------

const CFunctionItemRow kPelvRows[] = {
    {188, false, &R::Ergebnisse_Pelv_mw_schw_upeak, ELimit::Max, &R::Ergebnisse_Pelv_gw_schw_upeak, u"V", EInstance::A, EWhen::Always},
    {183, false, &R::Ergebnisse_Pelv_mw_upelv, ELimit::Max, &R::Ergebnisse_Pelv_gw_upelv, u"V", EInstance::A, EWhen::Always},
    {182, false, &R::Ergebnisse_Pelv_mw_upe_peak, ELimit::Max, &R::Ergebnisse_Pelv_gw_upelv, u"V", EInstance::A, EWhen::Always},
    {186, false, &R::Ergebnisse_Pelv_mw_upelv_ac, ELimit::None, nullptr, u"V", EInstance::E, EWhen::All},
    {185, false, &R::Ergebnisse_Pelv_mw_upelv_dc, ELimit::None, nullptr, u"V", EInstance::E, EWhen::All},
    {187, false, &R::Ergebnisse_Pelv_mw_ipelv, ELimit::None, nullptr, u"A", EInstance::E, EWhen::All},
};
// Function name: the PELV test (position 29) before the output voltage (42).
const CMethodChoice kPelvNames[] = {{29, 51}, {42, 47}};

// Passed by handlers whose tables hold no pass/fail row, so writePassFailItem is never reached
// with it.
const std::vector<int> kNoPassFail;

}  // namespace

// Every handler: a failure goes on with its own message where it has one
// (RaiseFunctionTestFailure).

void CFunctionTest::saveValuesOfFunc_RSL() {
    try {
        // Function name text 38. The method chosen here only gates the two resistance rows.
        writeRows(kRslRows, Count(kRslRows), FunctionTestText(38), ChooseMethod(*this, kRslMethods), kNoPassFail,
                  "CFunctionTest::saveValuesOfFunc_RSL()");
    } catch (...) {
        // Called inside the catch, so the current exception is converted by the failure rule;
        // control never returns from it.
        RaiseFunctionTestFailure("CFunctionTest::saveValuesOfFunc_RSL()");
    }
}

void CFunctionTest::saveValuesOfFunc_RISO() {
    try {
        // Points into kRisoRows, which lives for the whole program, so the pointer stays valid
        // after the loop.
        const CRisoRow* last = nullptr;
        for (const CRisoRow& row : kRisoRows) {
            if (!IsSet(row.position)) continue;
            // Each block becomes a one-row table of instance C judged against the block's minimum
            // column, so writeRows applies the usual text lookup, method suffix and verdict.
            const CFunctionItemRow item{row.text,    true, row.value, ELimit::Min, row.minimum, kMegaOhm,
                                        EInstance::C, EWhen::Always};
            writeRows(&item, 1, FunctionTestText(row.funcText), row.method, kNoPassFail,
                      "CFunctionTest::saveValuesOfFunc_RISO()");
            last = &row;
        }
        // Example: positions 58 and 32 set give items 73 and 74 under text 39 and item 75 under
        // text 40. Then, with all measured values, items 71 and 72 follow under text 40 with
        // method "  Sek.-PE". With no position set nothing is written.
        if (last)
            writeRows(kRisoAllRows, Count(kRisoAllRows), FunctionTestText(last->funcText), last->method, kNoPassFail,
                      "CFunctionTest::saveValuesOfFunc_RISO()");
    } catch (...) {
        RaiseFunctionTestFailure("CFunctionTest::saveValuesOfFunc_RISO()");
    }
}

void CFunctionTest::saveValuesOfFunc_IABL(EFuncHandler group) {
    try {
        // Only IPE selects the protective-conductor positions; any other group value takes the
        // leakage-current positions.
        const bool ipe = group == EFuncHandler::IPE;
        const std::u16string method = ipe ? ChooseMethod(*this, kIpeMethods) : ChooseMethod(*this, kIablMethods);
        // Returns without writing anything and without raising, so a group run without a method
        // position adds no item.
        if (method.empty()) return;
        // Text 43 names the IPE group and text 52 the leakage group; both write the same rows.
        writeRows(kIablRows, Count(kIablRows), FunctionTestText(ipe ? 43 : 52), method, kNoPassFail,
                  "CFunctionTest::saveValuesOfFunc_IABL()");
    } catch (...) {
        RaiseFunctionTestFailure("CFunctionTest::saveValuesOfFunc_IABL()");
    }
}

void CFunctionTest::saveValuesOfFunc_IB() {
    try {
        const std::u16string method = ChooseMethod(*this, kIbMethods);
        // No method position set: no items.
        if (method.empty()) return;
        writeRows(kIbRows, Count(kIbRows), FunctionTestText(44), method, kNoPassFail,
                  "CFunctionTest::saveValuesOfFunc_IB()");
    } catch (...) {
        RaiseFunctionTestFailure("CFunctionTest::saveValuesOfFunc_IB()");
    }
}

void CFunctionTest::saveValuesOfFunc_PABL() {
    try {
        const std::u16string method = ChooseMethod(*this, kPablMethods);
        // No method position set: no items.
        if (method.empty()) return;
        writeRows(kPablRows, Count(kPablRows), FunctionTestText(53), method, kNoPassFail,
                  "CFunctionTest::saveValuesOfFunc_PABL()");
    } catch (...) {
        RaiseFunctionTestFailure("CFunctionTest::saveValuesOfFunc_PABL()");
    }
}

void CFunctionTest::saveValuesOfFunc_FUNKT_DIFF() {
    try {
        // No early return. With no method position set, every Method row, the pass/fail row
        // included, is skipped, and only the All rows are written.
        writeRows(kFunktRows, Count(kFunktRows), FunctionTestText(45), ChooseMethod(*this, kFunktMethods),
                  kFunktPositions, "CFunctionTest::saveValuesOfFunc_FUNKT_DIFF()");
    } catch (...) {
        RaiseFunctionTestFailure("CFunctionTest::saveValuesOfFunc_FUNKT_DIFF()");
    }
}

void CFunctionTest::saveValuesOfFunc_KABEL() {
    try {
        // An empty method: none of the cable rows appends a method or waits for one.
        writeRows(kKabelRows, Count(kKabelRows), FunctionTestText(46), std::u16string(), kKabelPositions,
                  "CFunctionTest::saveValuesOfFunc_KABEL()");
    } catch (...) {
        RaiseFunctionTestFailure("CFunctionTest::saveValuesOfFunc_KABEL()");
    }
}

void CFunctionTest::saveValuesOfFunc_RCD() {
    try {
        // The type name is required: without any type position the handler writes nothing, even if
        // a current position is set.
        std::u16string type;
        for (const CRcdType& t : kRcdTypes)
            if (IsSet(t.position)) {
                type = t.name;
                break;
            }
        if (type.empty()) return;
        // The type goes into the function name (text 48 followed by e.g. " Typ A"), the rated
        // current into each description. A missing current leaves the descriptions bare but writes
        // the rows.
        writeRows(kRcdRows, Count(kRcdRows), FunctionTestText(48) + type, ChooseMethod(*this, kRcdCurrents),
                  kNoPassFail, "CFunctionTest::saveValuesOfFunc_RCD()");
    } catch (...) {
        RaiseFunctionTestFailure("CFunctionTest::saveValuesOfFunc_RCD()");
    }
}

void CFunctionTest::saveValuesOfFunc_AusgIBer() {
    try {
        // Written even when no method position is set; the descriptions then carry no suffix.
        writeRows(kAusgIBerRows, Count(kAusgIBerRows), FunctionTestText(50), ChooseMethod(*this, kAusgIBerMethods),
                  kNoPassFail, "CFunctionTest::saveValuesOfFunc_AusgIBer()");
    } catch (...) {
        RaiseFunctionTestFailure("CFunctionTest::saveValuesOfFunc_AusgIBer()");
    }
}

void CFunctionTest::saveValuesOfFunc_PELV() {
    try {
        // The method list is used here for the function name: position 29 (text 51) wins over 42
        // (text 47).
        const std::u16string funcName = ChooseMethod(*this, kPelvNames);
        if (funcName.empty()) return;  // neither PELV position is set
        // No method: the PELV rows neither append one nor wait for one.
        writeRows(kPelvRows, Count(kPelvRows), funcName, std::u16string(), kNoPassFail,
                  "CFunctionTest::saveValuesOfFunc_PELV()");
    } catch (...) {
        RaiseFunctionTestFailure("CFunctionTest::saveValuesOfFunc_PELV()");
    }
}

}  // namespace QX_Quavistar480_RCD_OXL
