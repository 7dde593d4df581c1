// The add-in's safety-tester module and tester classes, as the host creates
// them. The supported tester exchanges its data through database files, so
// the module detects no tester and the tester declines every measurement;
// both keep the hooks the host's interfaces demand.
#pragma once

#include <string>

#include "AW_Devices.h"
#include "AW_Modules.h"

namespace QX_Quavistar480_RCD_OXL {

class CDriver;

class CSTester_Modul : public AW::AM_SafetyTester {
public:
    CSTester_Modul(int32_t link = 0, int32_t mode = AW::lmNew) : AW::AM_SafetyTester(link, mode) {}
    static constexpr const char* kTypeName = "QX_Quavistar480_RCD_OXL::CSTester_Modul";
    const char* GetTypeName() const override { return kTypeName; }

    // Company name, " - ", product name; built on the first call and kept.
    std::u16string GetCaption() override;
    std::u16string GetVersionText() override { return u"Version 1.0"; }
    void ReAddFunctions() override {}
    bool HasHelp() override { return true; }
    void ExecuteHelp(intptr_t a) override;
    bool HasOptionsDialog() override { return true; }
    void ExecuteOptionsDialog() override;
    // The module never detects a tester.
    int32_t DetectTester(AW::ADetectionHandler&) override { return 0; }

    // Whether the module's factory has run (the host's or the add-in's).
    static bool Created();
};

class CSTester : public AW::ASafetyTester {
public:
    explicit CSTester(int32_t link = 0);
    ~CSTester() override;
    static constexpr const char* kTypeName = "QX_Quavistar480_RCD_OXL::CSTester";

    std::u16string GetCaption() override;
    std::u16string GetVersionText() override;
    std::u16string GetPortName() override;
    bool GetTesterInfo(AW::CTesterInfo* info) override;
    bool SetPCMode(bool on) override;
    bool ExecuteMultimeterDialog() override;
    void SetDeviceInfo(const AW::CDeviceInfo* info) override;
    bool IsFunctionAvailable(const std::u16string& function) override;
    bool ExecuteMeasureDialog(const std::u16string&, AW::CValues*, AW::CResults*, AW::CEvalItems*) override {
        return false;
    }
    bool Measure(const std::u16string& function, intptr_t a, intptr_t b, intptr_t c) override;
    // The host's description of a test function, looked up among its
    // electrical-safety test functions by the function key; empty when the
    // host has none.
    static AW::CFuncElecSafety LoadFunctionDescription(const std::u16string& functionKey);
    void OnOpen(intptr_t value) override;
    void OnBegin() override {}
    void OnEnd() override;
    void Complete(int32_t) override {}
    bool IsPowerOnOffAvailable() override { return true; }
    bool Power(bool on) override;
    bool IsPESearchAvailable() override { return true; }
    bool ExecutePESearch() override;

    // Nothing in the add-in attaches a driver; without one the tester
    // answers empty texts and false and does nothing.
    void AttachDriver(CDriver* driver) { driver_ = driver; }
    const AW::CDeviceInfo& DeviceInfo() const { return deviceInfo_; }

private:
    // Steps of Power and ExecutePESearch: the measure dialog with the
    // command over fresh host lists.
    bool RunMeasureCommand(const std::u16string& command);

    CDriver* driver_ = nullptr;
    AW::CDeviceInfo deviceInfo_;
};

}  // namespace QX_Quavistar480_RCD_OXL
