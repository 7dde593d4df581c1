// The add-in's safety-tester module and tester classes, as the host creates
// them. Interim: they answer the framework's defaults until the add-in
// shell gives them their own behaviour.
#pragma once

#include "AW_Devices.h"
#include "AW_Modules.h"

namespace QX_Quavistar480_RCD_OXL {

class CSTester_Modul : public AW::AM_SafetyTester {
public:
    CSTester_Modul(int32_t link = 0, int32_t mode = AW::lmNew) : AW::AM_SafetyTester(link, mode) {}
    static constexpr const char* kTypeName = "QX_Quavistar480_RCD_OXL::CSTester_Modul";
    const char* GetTypeName() const override { return kTypeName; }

    std::u16string GetCaption() override { return u"Quavistar480 RCD OXL"; }
    std::u16string GetVersionText() override { return u"Version 1.0"; }
    // The module never detects a tester.
    int32_t DetectTester(AW::ADetectionHandler&) override { return 0; }
};

class CSTester : public AW::ASafetyTester {
public:
    explicit CSTester(int32_t link = 0) : AW::ASafetyTester(link, AW::lmNew) {}
    static constexpr const char* kTypeName = "QX_Quavistar480_RCD_OXL::CSTester";

    std::u16string GetCaption() override { return u" (SM)"; }
    std::u16string GetVersionText() override { return {}; }
    bool Measure(const std::u16string&, intptr_t, intptr_t, intptr_t) override { return false; }
};

}  // namespace QX_Quavistar480_RCD_OXL
