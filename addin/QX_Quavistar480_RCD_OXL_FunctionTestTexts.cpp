// The function-test conversion of the import takes its item texts from the
// add-in's text-id file: installed when the library is loaded.
#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "import/QX_Quavistar480_RCD_OXL_FunctionTest.h"

namespace QX_Quavistar480_RCD_OXL {
namespace {

const bool gFunctionTestTextsInstalled = [] {
    SetFunctionTestTexts([](int number) { return getText(number); });
    return true;
}();

}  // namespace
}  // namespace QX_Quavistar480_RCD_OXL
