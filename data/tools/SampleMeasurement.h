// The measured values of a sample result, as the tester saves them: each
// value in the "Ergebnisse" column that the tester fills for its step of the
// sample's test procedure, which is the column that the import reads for
// that step. The sample tester file and the results added after an export
// both write their values through this, so that a report in the host shows
// each measurement with its limit and verdict.
//
// Columns are named through the member of the import's result that holds
// each (ergebnisse::Ergebnisse_RSL_mw_rsl): the name comes from the tester
// schema, and a column that the import holds in no member does not build.
#pragma once

#include <string_view>

#include "TesterFileBuilder.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_TesterRecords.h"

namespace testsupport {

namespace ergebnisse {
#define QX_COLUMN(name, index)                                                                    \
    inline constexpr const char* name = QX_Quavistar480_RCD_OXL::gColumns_Ergebnisse[index];     \
    static_assert(std::string_view(#name) == QX_Quavistar480_RCD_OXL::gColumns_Ergebnisse[index], \
                  "the member names another column");
QX_ERGEBNISSE_INT64_COLUMNS(QX_COLUMN)
QX_ERGEBNISSE_DATE_COLUMNS(QX_COLUMN)
QX_ERGEBNISSE_TEXT_COLUMNS(QX_COLUMN)
QX_ERGEBNISSE_INT32_COLUMNS(QX_COLUMN)
QX_ERGEBNISSE_DOUBLE_COLUMNS(QX_COLUMN)
#undef QX_COLUMN
}  // namespace ergebnisse

// Bits of the sample's test-procedure code: the visual check, the
// protective-conductor resistance, the insulation resistance of the
// secondary side against protective earth, the protective-conductor current
// (differential method), the function test, protection class I and the norm
// VDE 0701/0702.
namespace sampleprocedure {
inline constexpr int64_t kVisualCheck = int64_t{1} << 0;
inline constexpr int64_t kProtectiveConductor = int64_t{1} << 2;
inline constexpr int64_t kProtectiveCurrent = int64_t{1} << 5;
inline constexpr int64_t kFunctionTest = int64_t{1} << 17;
inline constexpr int64_t kProtectionClassI = int64_t{1} << 21;
inline constexpr int64_t kNorm0701 = int64_t{1} << 24;
inline constexpr int64_t kInsulationSecondaryToPE = int64_t{1} << 30;
inline constexpr int64_t kCode = kVisualCheck | kProtectiveConductor | kInsulationSecondaryToPE |
                                 kProtectiveCurrent | kFunctionTest | kProtectionClassI | kNorm0701;
}  // namespace sampleprocedure

struct SampleMeasurement {
    double rpe;       // protective-conductor resistance, ohm
    double rpeLimit;  // its maximum, ohm
    double riso;      // insulation resistance, secondary side against PE, megaohm (at least 1)
    double ipe;       // protective-conductor current, mA (at most 3.5)
    double power;     // active power in the function test, kW
};

// The cells of the steps of the sample's procedure.
inline TesterRow MeasuredValues(const SampleMeasurement& m) {
    using namespace ergebnisse;
    constexpr double kMains = 230.4;       // V
    constexpr double kPowerFactor = 0.9;   // of the sample's motors
    const double current = m.power * 1000.0 / (kMains * kPowerFactor);
    return {
        // Protective-conductor resistance, measured with 200 mA.
        {Ergebnisse_RSL_mw_rsl, m.rpe},
        {Ergebnisse_RSL_gw_rsl, m.rpeLimit},
        {Ergebnisse_RSL_mw_isl, 0.2},
        // Insulation resistance of the secondary side against PE at 500 V.
        {Ergebnisse_RISO_mw_uiso, 505.0},
        {Ergebnisse_RISO_mw_riso_peak_sek_pe, m.riso},
        {Ergebnisse_RISO_gw_riso_sek_pe, 1.0},
        // Protective-conductor current.
        {Ergebnisse_IABL_mw_iabl_rms, m.ipe},
        {Ergebnisse_IABL_gw_iabl_rms, 3.5},
        // Function test on one phase: voltage, current, active and apparent power.
        {Ergebnisse_FM_mw_u_l1, kMains},
        {Ergebnisse_FM_mw_i_l1, current},
        {Ergebnisse_FM_mw_p, m.power * 1000.0},
        {Ergebnisse_FM_mw_s, kMains * current},
    };
}

}  // namespace testsupport
