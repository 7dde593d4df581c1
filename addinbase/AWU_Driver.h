// The base of an add-in's driver, the object that talks to a tester: fixed
// default answers that a concrete driver overrides, and the search for a
// serial tester over the ports the settings allow, with a sound at its
// start and end.
#pragma once

#include <cstdint>
#include <string>

#include "AW_Devices.h"
#include "AW_Modules.h"
#include "WIN_SerialPorts.h"

namespace AWU {

class CIniFile;

class ADriver {
public:
    ADriver() = default;
    virtual ~ADriver() = default;
    ADriver(const ADriver&) = delete;
    ADriver& operator=(const ADriver&) = delete;

    // Tries the candidate ports in order until one answers; reports each
    // port ("COM 1" for port 0) to the handler first. Plays the start
    // signal, then the found or not-found signal. False at once, silently,
    // when detection is off in the settings. The settings file is saved
    // before the first port is tried (building the list may have reset the
    // remembered port or port type).
    virtual bool DetectTester(intptr_t callerValue, AW::ADetectionHandler* handler, CIniFile& settings);
    // Default: no tester on that port.
    virtual bool TryPort(WIN::ECom port) { return false; }
    virtual int32_t Operation3() { return 0; }
    virtual int32_t Operation4() { return -1; }
    // The tester hands the host's device information over; nothing to keep by default.
    virtual void SetDeviceInfo(const AW::CDeviceInfo&) {}
    virtual int32_t Operation6(const std::u16string&) { return 0; }
    virtual void SetFirstFlag(bool v) { flags_[0] = v; }
    virtual bool FirstFlag() const { return flags_[0]; }
    virtual void SetSecondFlag(bool v) { flags_[1] = v; }
    virtual void SetThirdFlag(bool v) { flags_[2] = v; }
    virtual bool ThirdFlag() const { return flags_[2]; }
    virtual int32_t Operation12(intptr_t) { return 0; }
    virtual int32_t Operation13() { return 0; }
    virtual int32_t Operation14(intptr_t) { return 0; }
    virtual bool Measure() { return false; }
    virtual void Operation16() {}
    // 0: search starts, 1: tester found, 2: no tester found; others play
    // nothing. Failures of the tone output are swallowed.
    virtual void PlaySignal(int signal);

    // The ports to try: every port up to "Max. ports number" (existing ones
    // unless "Use invalid ports"), narrowed to the remembered port or port
    // types when useUsedPort is set. Forgets a remembered port or port type
    // that no longer matches.
    static WIN::CComNoList BuildPortList(CIniFile& settings, bool useUsedPort);

    bool SecondFlag() const { return flags_[1]; }
    AW::CTesterInfo& TesterInfo() { return testerInfo_; }

private:
    bool flags_[3] = {false, false, false};
    AW::CTesterInfo testerInfo_;
    std::u16string text_;
};

}  // namespace AWU
