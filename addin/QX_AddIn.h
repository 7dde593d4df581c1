// The add-in object: the one object through which the host drives the
// add-in as a whole. It owns the menu command receiver, initialises the
// add-in's texts, menus and log when the host initialises it, and answers
// the host's named requests "Options" and "Import".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AWU_AddIn.h"
#include "QX_CmdReceiver.h"
#include "QX_Shell.h"
#include "ui/forms.h"

namespace QX_Quavistar480_RCD_OXL {

class CAddIn : public AWU::AAddIn, public AShell {
public:
    explicit CAddIn(int32_t link = 0);
    ~CAddIn() override;

    std::u16string GetAddInName() override;
    int32_t DoCommandLine(const std::u16string& commandLine) override;
    int32_t HasOptionsDialog() override { return 1; }
    void ExecuteOptionsDialog() override;
    bool HasTesterDetection() override { return false; }
    int32_t OnReceiveFrom(intptr_t a, const std::u16string& command, intptr_t c) override;

    // The add-in's own initialisation: texts, menus, log file.
    void DoInit() override;
    // The host is about to end the add-in: its menu entries go while the
    // host still answers (nothing else would release them).
    void BeforeDelete() override;
    // Adds the working copy of an imported tester database.
    void GetSupportFiles(std::vector<std::u16string>& files) override;

    CCmdReceiver& CmdReceiver() { return cmdReceiver_; }

    // The working copy of an imported tester database (in the temporary folder).
    std::u16string GetWorkingDatabaseFileName() override;
    AWU::AAddIn& AddIn() override { return *this; }

    static constexpr const char16_t* kName = u"QX_Rorevurerad::Quavistar_480_RCD_OXL";
    static constexpr const char* kTypeName = "QX_Quavistar480_RCD_OXL::CAddIn";

private:
    CCmdReceiver cmdReceiver_;
};

// The one static add-in object, made by the add-in unit's initialiser and
// destroyed by its finaliser; vcl::Exception while the unit is not
// initialised.
CAddIn& TheAddIn();

}  // namespace QX_Quavistar480_RCD_OXL
