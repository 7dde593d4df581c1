// What the import and the export reach of the add-in's shell, and the few
// driver services they share with it. The shell's add-in object implements
// AShell and registers itself here while the library loads; the import and
// the export reach it through this interface, so that they depend on this
// library and the layers below it, never on the shell (the add-in object, the
// driver, the menus), which depends on them.
#pragma once

#include <cstdint>
#include <string>

#include "AWU_AddIn.h"
#include "ui/forms.h"

namespace QX_Quavistar480_RCD_OXL {

// The shell as the import and the export see it.
class AShell {
public:
    // The add-in object: title, version, company, folders, help file, icon.
    virtual AWU::AAddIn& AddIn() = 0;
    // The working copy of an imported tester database (in the temporary folder).
    virtual std::u16string GetWorkingDatabaseFileName() = 0;

protected:
    ~AShell() = default;
};

// Registers the shell (the add-in unit's initialiser) and takes it back (its
// finaliser, before the add-in object goes).
void RegisterShell(AShell& shell);
void UnregisterShell(AShell& shell);
// The registered shell; vcl::Exception when none was registered.
AShell& Shell();
// Shell().AddIn().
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
