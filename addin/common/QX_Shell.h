// What the import and the export reach of the add-in's shell, and the few
// driver services they share with it. The shell registers its add-in object
// here while the library loads; the import and the export reach it through
// its base class AWU::AAddIn (title, version, company, folders, help file,
// icon), so that they depend on this library and the layers below it, never
// on the shell (the add-in object, the driver, the menus), which depends on
// them.
#pragma once

#include <cstdint>

#include "AWU_AddIn.h"
#include "ui/forms.h"

namespace QX_Quavistar480_RCD_OXL {

// The shell's add-in object, registered once while the library loads.
void RegisterShellAddIn(AWU::AAddIn& addIn);
// The registered add-in object; vcl::Exception when none was registered.
AWU::AAddIn& ShellAddIn();

// When the add-in's help file exists, the form takes it with this help
// context (its Help button then shows that topic); answers whether it exists.
bool UseAddInHelp(vcl::TForm& form, int helpContext);

// The date advanced by the months, without time of day (the next test date
// of a device).
double CalcNextTestDate(int16_t months, double date);

// Raises vcl::Exception "sqlceoledb35.dll is not registered" when the
// database runtime is missing.
void CheckSqlCeProvider();

}  // namespace QX_Quavistar480_RCD_OXL
