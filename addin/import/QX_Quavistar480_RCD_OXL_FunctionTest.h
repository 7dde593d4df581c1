// The function-test conversion of the import: the test functions that one
// tester result executed (its test-procedure code) become items of the host
// test report, each with one or more results that carry the value, the unit,
// the limit and a verdict.
//
// Positions are those of the code's 62-character rendering (CodeBits.h):
// position p holds bit 62 - p. The failure mask of a result has the same
// layout: a '1' marks a step that failed.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testerfile/QX_Quavistar480_RCD_OXL_TesterRecords.h"

namespace AW {
class CRoContainer;
}
namespace TVRX {
class AwCDatabase;
class AwCTestReport;
class AwCTestRslt;
}  // namespace TVRX

namespace QX_Quavistar480_RCD_OXL {

// ---- texts ------------------------------------------------------------------

// Where the converter takes the add-in's numbered texts from (item
// descriptions and function names). The add-in installs its text lookup when
// it is loaded; tests install their own. An empty function uninstalls it.
using CFunctionTestTexts = std::function<std::u16string(int number)>;
void SetFunctionTestTexts(CFunctionTestTexts texts);
// The text of that number; raises vcl::Exception when no source is installed.
std::u16string FunctionTestText(int number);

// ---- failures -----------------------------------------------------------------

// The failure rule of the conversion, called inside a catch block: a failure
// of the vcl::Exception family goes on as it is, a standard-library failure
// as vcl::Exception with its text, and anything else as vcl::Exception with
// the host's last error text (or, when the host has none, a text naming
// `where`). Failures thus keep their own message wherever they have one.
[[noreturn]] void RaiseFunctionTestFailure(const char* where);
// The host's last error text, or a text naming `where` when there is none.
std::u16string FunctionTestHostErrorText(const char* where);

// ---- verdicts, value types, rounding -----------------------------------------

// TEST_RSLT of a result.
enum EVerdict : int32_t { kVerdictNoLimit = 1, kVerdictWithin = 2, kVerdictOutside = 3 };
// VALUE_TYPE of a result.
enum EValueType : int32_t { kValueMeasured = 0, kValueCount = 1, kValuePassFail = 2 };

// The verdict of a value against its limits (0 means "no such limit").
// Both limits 0: no limit. A failure mask of 0 (the tester found no failed
// step): within. Otherwise a positive maximum decides (value <= maximum);
// without one a positive minimum decides (value >= minimum); a negative
// minimum is outside, a zero minimum no limit.
int32_t JudgeValue(double value, double minimum, double maximum, int64_t failureMask);

// ---- dispatch -----------------------------------------------------------------

enum class EFuncHandler {
    None,
    SICHK,        // visual check
    RSL,          // protective-conductor resistance
    RISO,         // insulation resistance
    IPE,          // protective-conductor current (shares the leakage handler)
    IABL,         // leakage current
    IB,           // touch current
    PABL,         // patient leakage current
    FUNKT_DIFF,   // function test
    KABEL,        // cable test
    RCD,          // RCD trip test
    AusgIBer,     // touch current of the welding circuit
    PELV,         // PELV / SELV output voltage and welding-circuit voltage
};

// The handler that a position (0..62) leads to; None for positions that only
// qualify another group (norm, class, insulation type, rated trip current,
// connection test) and for every value outside 1..62.
EFuncHandler HandlerOfPosition(int position);

// One function group of the conversion, in the order in which groups run.
struct CFunctionGroup {
    EFuncHandler handler;
    std::vector<int> positions;  // the group runs when any of them is set
    int representative;          // the position handed to saveValuesOfFunc
};
const std::vector<CFunctionGroup>& FunctionGroups();

// ---- the converter ------------------------------------------------------------

// One row of a handler's item table (defined with the handlers).
struct CFunctionItemRow;

// One result record (class 29) of a report item as the conversion writes it:
// the fields it sets; a field it leaves unset reads back from the host as 0
// or an empty text.
struct CStoredValue {
    int16_t valueType = 0;
    std::optional<std::u16string> description;  // DSCR
    double value = 0;
    std::optional<std::u16string> unit;
    std::optional<double> limitMin, limitMax;
    int32_t verdict = 0;
};

// What the tester measured, in the terms in which a report keeps it: per item
// of the report (in order) the fields of its results (in order) as they read
// back from the host, without the texts that other lists give them: the
// add-in's function names and item descriptions (an update of the text file
// may word them anew) and the descriptions of the visual check's answers,
// which are the question texts of the tester's question list (a tester whose
// list is worded anew still gave the same answers: their number, order and
// verdicts are kept).
struct CStoredMeasures {
    struct CValue {
        int32_t valueType = 0;
        double value = 0, limitMin = 0, limitMax = 0;
        int32_t verdict = 0;
        std::u16string unit;
        bool operator==(const CValue&) const = default;
    };
    std::vector<std::vector<CValue>> items;
    bool operator==(const CStoredMeasures&) const = default;
};

class CFunctionTest {
public:
    // Takes the setting "Import all measure value" for the run. The database
    // must answer a path (an open host database); otherwise the assertion of
    // an unusable database is raised.
    CFunctionTest(TVRX::AwCDatabase& database, bool allMeasures);

    // Selects the report and result to convert: the report's item container,
    // the result (read where it lies: it must outlive the conversion), its
    // test-procedure code and its failure mask.
    void SelectResult(TVRX::AwCDatabase& database, AW::CRoContainer* reportItems, const CResult& result,
                      int64_t procedureCode, int64_t failureMask);

    // Selects a result whose conversion is only noted in `into`, as the host
    // would read it back, and writes nothing; `allMeasures` stands for the
    // run's setting in it. The next SelectResult writes again.
    void SelectResultToNote(const CResult& result, bool allMeasures, CStoredMeasures& into);

    // Runs every function group of which a position is set, in group order;
    // answers whether any group ran.
    bool ConvertExecutedFunctions();

    // Calls the handler of the position (HandlerOfPosition); nothing for a
    // position without one.
    void saveValuesOfFunc(int position);

    void saveValuesOfFunc_SICHK();
    void saveValuesOfFunc_RSL();
    void saveValuesOfFunc_RISO();
    // The protective-conductor current (IPE) and the leakage current (IAbl)
    // share their rows; each group writes them under its own function name
    // and method.
    void saveValuesOfFunc_IABL(EFuncHandler group);
    void saveValuesOfFunc_IB();
    void saveValuesOfFunc_PABL();
    void saveValuesOfFunc_FUNKT_DIFF();
    void saveValuesOfFunc_KABEL();
    void saveValuesOfFunc_RCD();
    void saveValuesOfFunc_AusgIBer();
    void saveValuesOfFunc_PELV();

    // Writes one item with one result. Value and limits keep the types the
    // tester's result holds them in; the verdict compares the unrounded value.
    template <class TValue, class TMin, class TMax, class TMask>
    void saveTestFuncValues(TValue value, const std::u16string& unit, TMin minimum, TMax maximum,
                            const std::u16string& funcName, const std::u16string& description, TMask failureMask,
                            int32_t valueType) {
        writeValueItem(static_cast<double>(value), unit, static_cast<double>(minimum),
                       static_cast<double>(maximum), funcName, description, static_cast<int64_t>(failureMask),
                       valueType);
    }

    // The number of a value text rounded to three decimals, halves away from
    // zero; the sign is kept. An empty text, or one without any digit, gives
    // 0; a text with digits that is no number raises vcl::Exception.
    static double roundValue(const std::u16string& text);

    // The text a value is rounded from: a double in the general format with
    // the current decimal separator (an exponent where the format uses one),
    // an integer in decimal.
    static std::u16string ValueText(double value);
    static std::u16string ValueText(int value);
    // roundValue(ValueText(value)), the same number for every value (failure
    // included; an int's text reads back as the same number as its double's),
    // without forming the text where that is not needed.
    static double RoundedValue(double value);
    // Whether the value is finite and RoundedValue gives a number for it: not
    // for one whose 15 significant digits lie beyond the largest double (from
    // 1.7976931348623151e308 on, either sign). Below 1e308 those digits are
    // at most 1.00000000000000e308, a finite number: a comparison answers for
    // every such value (the reader asks it of every measured value of every
    // result), and only a larger one, or NaN, is printed and read back.
    static bool CanRound(double value) { return std::fabs(value) < 1e308 || CanRoundLarge(value); }

    // What the current result is (for the handlers' tables).
    const CResult& CurrentResult() const;
    bool IsSet(int position) const;

private:
    // CanRound of a value that is not below 1e308 in magnitude, or NaN.
    static bool CanRoundLarge(double value);

    void writeValueItem(double value, const std::u16string& unit, double minimum,
                        double maximum, const std::u16string& funcName, const std::u16string& description,
                        int64_t failureMask, int32_t valueType);
    // One pass/fail item with one answer; passed unless one of the group's
    // positions is set in the failure mask.
    void writePassFailItem(const std::u16string& funcName, const std::u16string& description,
                           const std::vector<int>& groupPositions, const char* handlerName);
    bool GroupFailed(const std::vector<int>& groupPositions) const;
    // One item with its results: appended to the report's list (nothing when
    // the host makes no item; a result the host does not make is skipped) or
    // noted; `where` names the writer for the assertion of a missing list.
    void writeItem(const std::u16string& funcName, const std::u16string& description, const CStoredValue* values,
                   size_t count, const char* where);
    // Writes the rows of a handler's table in order.
    void writeRows(const CFunctionItemRow* rows, size_t count, const std::u16string& funcName, const std::u16string& method,
                   const std::vector<int>& passFailPositions, const char* handlerName);

    TVRX::AwCDatabase* mRDB = nullptr;
    AW::CRoContainer* mTestReportList = nullptr;
    int64_t mProcedureOk = -1;
    std::u16string mProcedureOkBits = u"0";
    const CResult* mResult = nullptr;
    std::u16string mProcedureBits = u"0";
    bool mAllMeasures = true;
    // Where a conversion is noted instead of written (SelectResultToNote),
    // with the setting it stands for.
    CStoredMeasures* mNoted = nullptr;
    bool mNotedAllMeasures = true;
};

// Converts the executed test functions of results[resultIndex] into items of
// the report's item container (reference 12); creates `converter` on first use
// (it takes `allMeasures` for the run and reads each result where it lies in
// `results`). An index outside `results` raises vcl::Exception. Answers
// whether any function group ran. Failures propagate as exceptions of the
// vcl::Exception family.
bool ConvertFunctionTests(std::unique_ptr<CFunctionTest>& converter, TVRX::AwCDatabase& database,
                          TVRX::AwCTestReport& report, const CResultList& results, int resultIndex,
                          bool allMeasures);

// What ConvertFunctionTests stores of the result with the setting
// `allMeasures`, noted without writing (the run's converter, created with
// `runAllMeasures` when it is not there yet; the same failures): its items'
// results as the host reads them back. Answers whether any function group ran.
bool NoteFunctionTests(std::unique_ptr<CFunctionTest>& converter, TVRX::AwCDatabase& database,
                       const CResult& result, bool runAllMeasures, bool allMeasures, CStoredMeasures& into);

}  // namespace QX_Quavistar480_RCD_OXL
