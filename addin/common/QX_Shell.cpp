/*
 * Keeps one registered shell pointer that Shell and ShellAddIn dereference, and adds helpers for
 * the help file, the next test date and the database provider check.
 */
#include "QX_Shell.h"

#include <cmath>
#include <filesystem>

#include "BTL_DateTimeUtilities.h"
#include "comreg/comreg.h"
#include "text/utf.h"
#include "vcl/exception.h"

namespace QX_Quavistar480_RCD_OXL {
namespace {

AShell* gShell = nullptr;

}  // namespace

void RegisterShell(AShell& shell) { gShell = &shell; }

void UnregisterShell(AShell& shell) {
    // Only the registered shell clears the pointer, so unregistering another object leaves it in
    // place.
    if (gShell == &shell) gShell = nullptr;
}

AShell& Shell() {
    if (!gShell) throw vcl::Exception(u"The add-in object is not registered");
    return *gShell;
}

AWU::AAddIn& ShellAddIn() { return Shell().AddIn(); }

bool UseAddInHelp(vcl::TForm& form, int helpContext) {
    const std::u16string help = ShellAddIn().GetHelpFileName();
    std::error_code ec;
    // The error_code overload makes an unreadable path count as absent instead of throwing.
    if (!std::filesystem::exists(plat::ToUtf8(help), ec)) return false;
    form.HelpFile = help;
    form.HelpContext = helpContext;
    return true;
}

// Flooring the date and the result drops the time of day on both sides of the month step.
double CalcNextTestDate(int16_t months, double date) { return std::floor(UTL::IncMonths(std::floor(date), months)); }

void CheckSqlCeProvider() {
    if (!plat::CanCreateInProcServer(plat::kSqlCeProviderClassId, plat::kIDBInitializeInterfaceId))
        throw vcl::Exception(u"sqlceoledb35.dll is not registered");
}

}  // namespace QX_Quavistar480_RCD_OXL
