// The add-in object: the one object through which the host drives the
// add-in as a whole.
#pragma once

#include "AW_AddIn.h"

namespace QX_Quavistar480_RCD_OXL {

class CAddIn : public AW::AAddIn {
public:
    explicit CAddIn(int32_t link = 0);
    ~CAddIn() override;

    std::u16string GetAddInName() override;
    std::u16string GetVersionText() override;
    std::u16string GetCopyrightText() override;
    int32_t DoCommandLine(const std::u16string& commandLine) override { return 0; }
    bool HasTesterDetection() override { return false; }

    static constexpr const char16_t* kName = u"QX_Rorevurerad::Quavistar_480_RCD_OXL";
    static constexpr const char* kTypeName = "QX_Quavistar480_RCD_OXL::CAddIn";
};

// The one static add-in object (constructed while the library loads).
CAddIn& TheAddIn();

}  // namespace QX_Quavistar480_RCD_OXL
