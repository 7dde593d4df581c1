/*
 * Builds the candidate port list from the settings, walks it to find a tester, and plays tone
 * sequences around the search. BuildPortList clamps the port count, narrows the list to the
 * remembered port or port types, and clears remembered values that no longer match. DetectTester
 * saves those changes before it probes each port through the overridable TryPort.
 */
#include "AWU_Driver.h"

#include "AWU_IniFile.h"
#include "AWU_Tone.h"
#include "kw_boundary.h"
#include "text/utf.h"

namespace AWU {
namespace {

bool Contains(const WIN::CComNoList& list, WIN::ECom port) {
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (list[i] == port) return true;
    return false;
}

// Without invalid ports, only existing ports up to index maxPorts - 1; with them, every index from
// 0 to maxPorts - 1, present or not.
WIN::CComNoList AllPorts(const CIniFile& settings, int32_t maxPorts) {
    if (!settings.UseInvalidPorts()) return WIN::GetExistingPorts(maxPorts - 1);
    WIN::CComNoList all;
    for (int32_t p = 0; p < maxPorts; ++p) all.Add(p);
    return all;
}

// Keeps empty words: ",Serial" splits into "" and "Serial", and "" gives one empty word.
std::vector<std::u16string> SplitCommas(const std::u16string& text) {
    std::vector<std::u16string> words;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(u',', start);
        words.push_back(text.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start));
        if (comma == std::u16string::npos) break;
        start = comma + 1;
    }
    return words;
}

}  // namespace

WIN::CComNoList ADriver::BuildPortList(CIniFile& settings, bool useUsedPort) {
    int32_t maxPorts = settings.MaxPortsNumber();
    // Clamped to 1..256, so 0 becomes 1 and 300 becomes 256.
    if (maxPorts < 1) maxPorts = 1;
    if (maxPorts > 256) maxPorts = 256;
    WIN::CComNoList all = AllPorts(settings, maxPorts);
    if (!useUsedPort) return all;

    if (settings.UsedPort() == -1) {
        if (!settings.UsedPortType().empty()) {
            WIN::CComNoList typed = WIN::GetPortsOfTypes(SplitCommas(settings.UsedPortType()), maxPorts - 1);
            // No port of the remembered types exists, so the types are forgotten and every port is
            // tried.
            if (typed.GetCount() > 0) return typed;
            settings.SetUsedPortType(u"");
        }
        return all;
    }
    // A remembered port that is still available is the only candidate; otherwise it and the type
    // are forgotten.
    if (Contains(all, settings.UsedPort())) {
        WIN::CComNoList only;
        only.Add(settings.UsedPort());
        return only;
    }
    settings.SetUsedPortType(u"");
    settings.SetUsedPort(-1);
    return all;
}

bool ADriver::DetectTester(intptr_t callerValue, AW::ADetectionHandler* handler, CIniFile& settings) {
    if (!settings.DetectionActive()) return false;
    PlaySignal(0);
    WIN::CComNoList candidates = BuildPortList(settings, true);
    settings.Save();  // shows its own message on failure; the search goes on
    bool found = false;
    // Stops after the first port for which TryPort answers true.
    for (int32_t i = 0; i < candidates.GetCount() && !found; ++i) {
        const WIN::ECom port = candidates[i];
        // Port numbers are zero-based, so port 0 is reported as "COM 1".
        std::u16string name = u"COM " + plat::ToUtf16(std::to_string(port + 1));
        KW_HostString text = KW_StrAlloc(name.data(), name.size());
        // The handler gets the address of the host string for this call only, because the string
        // is freed right after it.
        if (handler) handler->ReportValues(reinterpret_cast<intptr_t>(&text), callerValue);
        KW_StrFree(text);
        found = TryPort(port);
    }
    PlaySignal(found ? 1 : 2);
    return found;
}

void ADriver::PlaySignal(int signal) {
    // Each tone lasts 100 ms: rising for the start, falling for found, alternating for not found.
    static const std::vector<int> tones[] = {{440, 660, 880}, {880, 660, 440}, {660, 440, 660, 440}};
    if (signal < 0 || signal > 2) return;
    try {
        for (int hz : tones[signal]) PlayTone(hz, 100);
    } catch (...) {
        // A failing tone must not stop the search.
    }
}

}  // namespace AWU
