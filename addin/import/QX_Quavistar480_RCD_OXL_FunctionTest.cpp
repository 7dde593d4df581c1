/*
 * Turns the measurements of one tester result into test report items. The code bits of the run
 * procedure pick which function groups ran, a failure mask decides their verdicts, and
 * writeValueItem, writePassFailItem and the visual check all end in writeItem. SelectResult or
 * SelectResultToNote must come before ConvertExecutedFunctions: the first sends items into a
 * report's container in the host database, the second collects them into a CStoredMeasures
 * instead. Values are brought to 15 significant digits and rounded to three decimals. Any failure
 * inside a step leaves as a vcl::Exception through RaiseFunctionTestFailure.
 */
#include "import/QX_Quavistar480_RCD_OXL_FunctionTest.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "AW_HostServices.h"
#include "QX_UnitEntry.h"
#include "AW_RoRecord.h"
#include "TVRX_AwCDatabase.h"
#include "TVRX_Classes.h"
#include "UTL_Assert.h"
#include "UTL_STR_UtilitiesW.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_CodeBits.h"
#include "text/utf.h"
#include "vcl/exception.h"
#include "vcl/sysutils.h"

namespace QX_Quavistar480_RCD_OXL {

// ---- texts ------------------------------------------------------------------

namespace {

CFunctionTestTexts& TextSource() {
    static CFunctionTestTexts source;  // built on first use: the add-in may install it from its own statics
    return source;
}

}  // namespace

// Replaces the text source shared by every converter; texts can only be looked up once a non-empty
// source has been installed here.
void SetFunctionTestTexts(CFunctionTestTexts texts) { TextSource() = std::move(texts); }

std::u16string FunctionTestText(int number) {
    const CFunctionTestTexts& source = TextSource();
    // An empty source makes every lookup fail instead of yielding an empty text.
    if (!source) throw vcl::Exception(u"Die Texte des Funktionstest-Imports sind nicht geladen.");
    return source(number);
}

// ---- failures ---------------------------------------------------------------

std::u16string FunctionTestHostErrorText(const char* where) {
    std::u16string text;
    try {
        // The host's message is used only when it is non-null and non-empty; otherwise the text
        // falls back to naming the failing place.
        if (const char16_t* host = AW::CAddIn::GetLastErrorMessage()) text = host;
    } catch (...) {
        // no host message to be had: the fixed text below says where it failed
    }
    if (text.empty()) text = u"Unbekannter Fehler in " + plat::ToUtf16(where);
    return text;
}

// Must be called from inside a catch handler, since the bare throw rethrows the exception being
// handled. It always ends by throwing: a std::exception becomes a vcl::Exception with its what()
// text, and anything else takes the host's last error message.
void RaiseFunctionTestFailure(const char* where) {
    try {
        throw;
    } catch (const vcl::Exception&) {
        throw;  // keeps its own message (and its type, e.g. an assertion)
    } catch (const std::exception& e) {
        throw vcl::Exception(std::string_view(e.what()));
    } catch (...) {
        throw vcl::Exception(FunctionTestHostErrorText(where));
    }
}

// ---- verdicts and rounding --------------------------------------------------

int32_t JudgeValue(double value, double minimum, double maximum, int64_t failureMask) {
    // Limits of 0 and 0 mean no limit, whatever the mask says.
    if (minimum == 0 && maximum == 0) return kVerdictNoLimit;
    // With a zero failure mask the value counts as within without being compared to any limit.
    if (failureMask == 0) return kVerdictWithin;
    // A positive maximum wins over the minimum: value 0.6 with limits 0.2 and 0.5 is judged only
    // against 0.5 and lands outside.
    if (maximum > 0) return value <= maximum ? kVerdictWithin : kVerdictOutside;
    // A maximum of 0 or below together with a minimum of 0 gives no limit.
    if (minimum == 0) return kVerdictNoLimit;
    if (minimum > 0) return value >= minimum ? kVerdictWithin : kVerdictOutside;
    // A negative minimum without a positive maximum is always outside.
    return kVerdictOutside;
}

// FloatToStr follows the host's format settings, so the separator may be a comma; roundValue reads
// either separator.
std::u16string CFunctionTest::ValueText(double value) { return vcl::FloatToStr(value); }
std::u16string CFunctionTest::ValueText(int value) { return plat::ToUtf16(std::to_string(value)); }

namespace {

// The number rounded to three decimals, halves away from zero.
double RoundToThousandths(double number) {
    const double scaled = number * 1000.0;
    // Beyond 2^52 a double has no fractional digits left to round.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) return number;
    // Halves go away from zero. For example, -1.2346 scales to -1234.6 and ceil(-1235.1) gives
    // -1235, so -1.235; 1.2344 scales to 1234.4 and floor(1234.9) gives 1234, so 1.234.
    const double whole = scaled >= 0 ? std::floor(scaled + 0.5) : std::ceil(scaled - 0.5);
    return whole / 1000.0;
}

}  // namespace

double CFunctionTest::roundValue(const std::u16string& text) {
    try {
        bool anyDigit = false;
        for (char16_t c : text)
            if (c >= u'0' && c <= u'9') anyDigit = true;
        // A text without any digit, such as an empty text or a lone sign, counts as 0 instead of
        // raising.
        if (!anyDigit) return 0;
        // Parsed as a whole (sign, either decimal separator, exponent), so
        // that neither a minus sign nor the digits of an exponent change the
        // number; a text that is no number raises.
        return RoundToThousandths(UTL::StrToFloat(text));
    } catch (...) {
        // Any parse failure leaves here as a vcl::Exception; the return below is never reached.
        RaiseFunctionTestFailure("CFunctionTest::roundValue");
    }
    return 0;  // not reached
}

double CFunctionTest::RoundedValue(double value) {
    // The value's text holds its 15 significant digits, correctly rounded, and
    // reads back correctly rounded: the same number comes from printing those
    // digits with a point and reading them in place, without the text. Where
    // the text would not be plain digits with either separator (no finite
    // value, an unusual separator) or reads as no finite number (near the
    // largest double), the text itself decides, failure included.
    const char16_t separator = vcl::FormatSettings().DecimalSeparator;
    if (std::isfinite(value) && (separator == u'.' || separator == u',')) {
        char digits[40];
        // A value whose shortest exact text has at most 15 significant digits
        // is those digits: no other 15-digit number lies as close to it as a
        // double's neighbours, so its text reads back as the value itself.
        const auto shortest = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific);
        if (shortest.ec == std::errc()) {
            int significant = 0;
            for (const char* c = digits; c != shortest.ptr && *c != 'e'; ++c) significant += *c >= '0' && *c <= '9';
            // For example, 0.1 prints shortest as 1e-01, one significant digit, so it is rounded
            // directly.
            if (significant <= 15) return RoundToThousandths(value);
        }
        // Precision 14 in scientific form gives a leading digit plus 14 decimals, 15 significant
        // digits. For example, 0.1 + 0.2 has a 17-digit shortest text, prints here as
        // 3.00000000000000e-01 and reads back as 0.3.
        const auto printed = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 14);
        if (printed.ec == std::errc()) {
            double number = 0;
            const auto read = std::from_chars(digits, printed.ptr, number);
            // The whole printed text must be consumed; from_chars reports a value beyond the
            // largest double as out of range.
            if (read.ec == std::errc() && read.ptr == printed.ptr && std::isfinite(number))
                return RoundToThousandths(number);
        }
    }
    // Reached for infinities, NaN, other separators or a failed read-back; the host's own text
    // then decides the number or the failure.
    return roundValue(ValueText(value));
}

// True only when the value printed to 15 significant digits reads back as a finite double. The
// largest double, 1.7976931348623157e+308, rounds up to 1.79769313486232e+308, which is out of
// range, so it yields false.
bool CFunctionTest::CanRoundLarge(double value) {
    if (!std::isfinite(value)) return false;
    char digits[40];
    const auto printed = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 14);
    double number = 0;
    return printed.ec == std::errc() && std::from_chars(digits, printed.ptr, number).ec == std::errc() &&
           std::isfinite(number);
}

// ---- dispatch ---------------------------------------------------------------

namespace {

// Pairs a code-bit position with the handler that converts it.
struct CPositionHandler {
    int position;
    EFuncHandler handler;
};

// Each position indexes the dispatch table, so it must lie between 0 and kCodeBitCount; a position
// listed twice takes the later handler.
constexpr CPositionHandler kPositionHandlers[] = {
    {1, EFuncHandler::FUNKT_DIFF},  {10, EFuncHandler::FUNKT_DIFF}, {12, EFuncHandler::FUNKT_DIFF},
    {44, EFuncHandler::FUNKT_DIFF}, {45, EFuncHandler::FUNKT_DIFF},
    {2, EFuncHandler::IABL},        {7, EFuncHandler::IABL},        {46, EFuncHandler::IABL},
    {47, EFuncHandler::IABL},       {48, EFuncHandler::IABL},       {49, EFuncHandler::IABL},
    {4, EFuncHandler::IPE},         {9, EFuncHandler::IPE},         {54, EFuncHandler::IPE},
    {55, EFuncHandler::IPE},        {56, EFuncHandler::IPE},        {57, EFuncHandler::IPE},
    {3, EFuncHandler::IB},          {8, EFuncHandler::IB},          {50, EFuncHandler::IB},
    {51, EFuncHandler::IB},         {52, EFuncHandler::IB},         {53, EFuncHandler::IB},
    {6, EFuncHandler::AusgIBer},    {13, EFuncHandler::AusgIBer},
    {11, EFuncHandler::RISO},       {14, EFuncHandler::RISO},       {31, EFuncHandler::RISO},
    {32, EFuncHandler::RISO},       {58, EFuncHandler::RISO},
    {19, EFuncHandler::RCD},        {20, EFuncHandler::RCD},        {21, EFuncHandler::RCD},
    {22, EFuncHandler::RCD},        {23, EFuncHandler::RCD},        {24, EFuncHandler::RCD},
    {25, EFuncHandler::RCD},        {26, EFuncHandler::RCD},        {27, EFuncHandler::RCD},
    {28, EFuncHandler::RCD},
    {29, EFuncHandler::PELV},       {42, EFuncHandler::PELV},
    {35, EFuncHandler::PABL},       {36, EFuncHandler::PABL},
    {43, EFuncHandler::KABEL},
    {59, EFuncHandler::RSL},        {60, EFuncHandler::RSL},
    {62, EFuncHandler::SICHK},
};

constexpr std::array<EFuncHandler, kCodeBitCount + 1> MakeDispatch() {
    std::array<EFuncHandler, kCodeBitCount + 1> table{};
    // Filled explicitly so that unlisted positions hold None whatever value None has;
    // value-initialisation alone would leave the enumerator with value 0.
    for (auto& h : table) h = EFuncHandler::None;
    for (const auto& e : kPositionHandlers) table[static_cast<size_t>(e.position)] = e.handler;
    return table;
}

// Built at compile time, so a lookup is a single array index.
constexpr std::array<EFuncHandler, kCodeBitCount + 1> kDispatch = MakeDispatch();

}  // namespace

EFuncHandler HandlerOfPosition(int position) {
    // Positions outside the table convert nothing instead of indexing past it.
    if (position < 0 || position > kCodeBitCount) return EFuncHandler::None;
    return kDispatch[static_cast<size_t>(position)];
}

const std::vector<CFunctionGroup>& FunctionGroups() {
    // Each group holds its handler, its code-bit positions and a representative position.
    // saveValuesOfFunc dispatches on the representative alone, so that position must map to the
    // group's own handler in kPositionHandlers. Groups are converted, and their items written, in
    // this order.
    static const std::vector<CFunctionGroup> groups = {
        {EFuncHandler::SICHK, {62}, 62},
        {EFuncHandler::RSL, {60, 59}, 60},
        {EFuncHandler::RISO, {58, 32, 31, 11, 14}, 31},
        {EFuncHandler::IPE, {57, 56, 55, 54, 9, 4}, 57},
        {EFuncHandler::IB, {53, 52, 51, 50, 8, 3}, 53},
        {EFuncHandler::IABL, {49, 48, 47, 46, 2, 7}, 49},
        {EFuncHandler::PABL, {36, 35}, 36},
        {EFuncHandler::FUNKT_DIFF, {45, 44, 1, 10, 12}, 45},
        {EFuncHandler::KABEL, {43}, 43},
        {EFuncHandler::RCD, {27, 28, 25, 24, 26, 23, 22, 21, 20, 19}, 19},
        {EFuncHandler::AusgIBer, {13, 6}, 13},
        {EFuncHandler::PELV, {29, 42}, 29},
    };
    return groups;
}

// ---- the converter ----------------------------------------------------------

CFunctionTest::CFunctionTest(TVRX::AwCDatabase& database, bool allMeasures)
    : mRDB(&database), mAllMeasures(allMeasures) {
    // An empty database path is reported through UTL::Assert.
    if (mRDB->GetPath().empty())
        UTL::Assert("Func:CFunctionTest::CFunctionTest(), Err: mRDB is NULL", __FILE__, __LINE__);
}

void CFunctionTest::SelectResult(TVRX::AwCDatabase& database, AW::CRoContainer* reportItems, const CResult& result,
                                 int64_t procedureCode, int64_t failureMask) {
    // Setting mNoted to null sends items to reportItems until SelectResultToNote sets it again.
    // Only a pointer to result is kept, so result must outlive the conversion.
    mRDB = &database;
    mTestReportList = reportItems;
    mNoted = nullptr;
    mProcedureOk = failureMask;
    // The failure mask is kept both raw, for the zero test in GroupFailed, and as bits for the
    // per-position tests.
    mProcedureOkBits = CodeToBitString(failureMask);
    mResult = &result;
    mProcedureBits = CodeToBitString(procedureCode);
}

void CFunctionTest::SelectResultToNote(const CResult& result, bool allMeasures, CStoredMeasures& into) {
    // SelectResult clears mNoted, so it must run before mNoted is set below. It reuses the
    // database already held and passes no container.
    SelectResult(*mRDB, nullptr, result, result.Ergebnisse_Pruefablauf, result.Ergebnisse_Pruefablauf_Ok);
    // Notes left in into from an earlier result are dropped.
    into.items.clear();
    mNoted = &into;
    mNotedAllMeasures = allMeasures;
}

const CResult& CFunctionTest::CurrentResult() const {
    // A handler that runs before any result is selected raises here instead of dereferencing null.
    if (!mResult) throw vcl::Exception(u"Func:CFunctionTest::CurrentResult(), Err: no result selected");
    return *mResult;
}

bool CFunctionTest::IsSet(int position) const { return IsPositionSet(mProcedureBits, position); }

bool CFunctionTest::ConvertExecutedFunctions() {
    bool ran = false;
    for (const CFunctionGroup& group : FunctionGroups()) {
        bool set = false;
        // A group is converted once however many of its positions are set: with bits 3 and 50 set,
        // only IB's representative 53 is converted.
        for (int p : group.positions) set = set || IsSet(p);
        if (!set) continue;
        saveValuesOfFunc(group.representative);
        ran = true;
    }
    // False when none of the groups had a bit set, so nothing was written.
    return ran;
}

void CFunctionTest::saveValuesOfFunc(int position) {
    try {
        switch (HandlerOfPosition(position)) {
            case EFuncHandler::SICHK: saveValuesOfFunc_SICHK(); break;
            case EFuncHandler::RSL: saveValuesOfFunc_RSL(); break;
            case EFuncHandler::RISO: saveValuesOfFunc_RISO(); break;
            case EFuncHandler::IPE: saveValuesOfFunc_IABL(EFuncHandler::IPE); break;
            case EFuncHandler::IABL: saveValuesOfFunc_IABL(EFuncHandler::IABL); break;
            case EFuncHandler::IB: saveValuesOfFunc_IB(); break;
            case EFuncHandler::PABL: saveValuesOfFunc_PABL(); break;
            case EFuncHandler::FUNKT_DIFF: saveValuesOfFunc_FUNKT_DIFF(); break;
            case EFuncHandler::KABEL: saveValuesOfFunc_KABEL(); break;
            case EFuncHandler::RCD: saveValuesOfFunc_RCD(); break;
            case EFuncHandler::AusgIBer: saveValuesOfFunc_AusgIBer(); break;
            case EFuncHandler::PELV: saveValuesOfFunc_PELV(); break;
            // Positions without a handler write nothing.
            case EFuncHandler::None: break;
        }
    } catch (...) {
        RaiseFunctionTestFailure("CFunctionTest::saveValuesOfFunc");
    }
}

// ---- writing items and results ----------------------------------------------

void CFunctionTest::writeItem(const std::u16string& funcName, const std::u16string& description,
                              const CStoredValue* values, size_t count, const char* where) {
    if (mNoted) {
        // As the host reads the fields back: an unset one as 0 or empty.
        std::vector<CStoredMeasures::CValue>& noted = mNoted->items.emplace_back();
        for (const CStoredValue* v = values; v != values + count; ++v)
            noted.push_back({v->valueType, v->value, v->limitMin.value_or(0.0), v->limitMax.value_or(0.0), v->verdict,
                             v->unit.value_or(u"")});
        return;
    }
    // Without a container the write is asserted and nothing is written.
    if (!mTestReportList) {
        UTL::Assert(plat::ToUtf16(std::string("Func:") + where + ", Err: mTestReportList is NULL"), __FILE__, __LINE__);
        return;
    }
    auto* item = dynamic_cast<TVRX::AwCTestReportItem*>(mRDB->CreateRecord(TVRX::ecAwCTestReportItem));
    // A record of another class or with id 0 is dropped without notice, together with all its
    // values.
    if (!item || item->GetK_ID() == 0) return;
    mTestReportList->AddItem(item);
    item->SetWS_DSCR(description);
    item->SetFUNC_NAME(funcName);
    AW::CRoContainer* results = item->GetContainer3();
    if (!results) return;
    for (const CStoredValue* v = values; v != values + count; ++v) {
        auto* result = dynamic_cast<TVRX::AwCTestRslt*>(mRDB->CreateRecord(TVRX::ecAwCTestRslt));
        // A result record that cannot be created is skipped alone; the item's other values are
        // still written.
        if (!result || result->GetK_ID() == 0) continue;
        results->AddItem(result);
        result->SetVALUE_TYPE(v->valueType);
        // Optional fields that are unset are not written at all.
        if (v->description) result->SetDSCR(*v->description);
        result->SetRSLT_VALUE(v->value);
        if (v->unit) result->SetUNIT(*v->unit);
        if (v->limitMin) result->SetLIMIT_MIN(*v->limitMin);
        if (v->limitMax) result->SetLIMIT_MAX(*v->limitMax);
        result->SetTEST_RSLT(v->verdict);
    }
}

void CFunctionTest::writeValueItem(double value, const std::u16string& unit,
                                   double minimum, double maximum, const std::u16string& funcName,
                                   const std::u16string& description, int64_t failureMask, int32_t valueType) {
    try {
        CStoredValue stored;
        stored.valueType = static_cast<int16_t>(valueType);
        // The stored value is rounded, but the verdict judges the unrounded value. With maximum
        // 0.5 and a non-zero mask, 0.5004 is stored as 0.5 yet judged outside.
        stored.value = RoundedValue(value);
        stored.unit = unit;
        // Only one limit is stored: the minimum when it is non-zero, otherwise the maximum. With
        // both set, only the minimum is kept, while JudgeValue compares against the maximum.
        if (minimum != 0)
            stored.limitMin = minimum;
        else if (maximum != 0)
            stored.limitMax = maximum;
        stored.verdict = JudgeValue(value, minimum, maximum, failureMask);
        writeItem(funcName, description, &stored, 1, " template<...> saveTestFuncValues(...)");
    } catch (...) {
        RaiseFunctionTestFailure("saveTestFuncValues");
    }
}

bool CFunctionTest::GroupFailed(const std::vector<int>& groupPositions) const {
    // A zero mask means no position failed.
    if (mProcedureOk == 0) return false;
    // One failed position fails the whole group.
    for (int p : groupPositions)
        if (IsPositionSet(mProcedureOkBits, p)) return true;
    return false;
}

namespace {

// A pass/fail answer: 1 within the limit 1, 0 outside it.
CStoredValue PassFailValue(bool failed) {
    CStoredValue stored;
    stored.valueType = kValuePassFail;
    stored.limitMax = 1.0;
    stored.value = failed ? 0.0 : 1.0;
    stored.verdict = failed ? kVerdictOutside : kVerdictWithin;
    return stored;
}

}  // namespace

void CFunctionTest::writePassFailItem(const std::u16string& funcName, const std::u16string& description,
                                      const std::vector<int>& groupPositions, const char* handlerName) {
    // A single pass/fail result stands for the whole group.
    const CStoredValue stored = PassFailValue(GroupFailed(groupPositions));
    writeItem(funcName, description, &stored, 1, handlerName);
}

// ---- the visual check -------------------------------------------------------

void CFunctionTest::saveValuesOfFunc_SICHK() {
    try {
        // Every answer carries this same group verdict; no answer is judged on its own.
        const bool failed = GroupFailed({62});
        std::vector<CStoredValue> answers;
        for (const auto& [deviceIndex, check] : CurrentResult().mVisualChecks)
            for (const auto& [questionId, question] : check.mQuestions) {  // ascending question id
                answers.push_back(PassFailValue(failed));
                answers.back().description = question;
            }
        // Written even when there are no questions, as an item with no results.
        writeItem(FunctionTestText(37), FunctionTestText(58), answers.data(), answers.size(),
                  "CFunctionTest::saveValuesOfFunc_SICHK()");
    } catch (...) {
        RaiseFunctionTestFailure("CFunctionTest::saveValuesOfFunc_SICHK()");
    }
}

// ---- the importer's entry ---------------------------------------------------

bool ConvertFunctionTests(std::unique_ptr<CFunctionTest>& converter, TVRX::AwCDatabase& database,
                          TVRX::AwCTestReport& report, const CResultList& results, int resultIndex,
                          bool allMeasures) {
    // An index outside the list raises with the index and the number of results.
    if (resultIndex < 0 || static_cast<size_t>(resultIndex) >= results.size())
        throw vcl::Exception("Das Ergebnis " + std::to_string(resultIndex) + " gibt es nicht (" +
                             std::to_string(results.size()) + " Ergebnisse).");
    AW::CRoContainer* items = report.GetContainer12();
    const CResult& result = results[static_cast<size_t>(resultIndex)];
    // The converter is made only once. Later calls reuse it, so it keeps the allMeasures it was
    // built with and ignores this argument.
    if (!converter) converter = std::make_unique<CFunctionTest>(database, allMeasures);
    // Items go into the report's container 12.
    converter->SelectResult(database, items, result, result.Ergebnisse_Pruefablauf, result.Ergebnisse_Pruefablauf_Ok);
    return converter->ConvertExecutedFunctions();
}

bool NoteFunctionTests(std::unique_ptr<CFunctionTest>& converter, TVRX::AwCDatabase& database,
                       const CResult& result, bool runAllMeasures, bool allMeasures, CStoredMeasures& into) {
    // runAllMeasures only matters when the converter is created here; allMeasures is what the
    // noted results are selected with.
    if (!converter) converter = std::make_unique<CFunctionTest>(database, runAllMeasures);
    converter->SelectResultToNote(result, allMeasures, into);
    return converter->ConvertExecutedFunctions();
}

}  // namespace QX_Quavistar480_RCD_OXL

// The unit's statics: its copy of the tester database's names.
QX_NAMES_UNIT_ENTRIES(Qx_quavistar480_rcd_oxl_cfunctiontest)
