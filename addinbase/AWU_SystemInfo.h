// A description of the computer's system for support mails, the first-use
// dialog's caption layout and the choice of the runtime installer: the
// system's name, edition and service pack in the terms of the Windows
// version record, the bus width and the number of processors.
//
// The object is filled from a set of system facts on construction. By
// default the facts are this machine's (uname, sysconf and the platform's
// system version); the host or a test may set others for every object made
// afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CSystemInfo {
public:
    struct TFacts {
        // Whether the version query succeeded; without it every text is
        // empty and the processor count is -1.
        bool versionQueryOk = true;
        int major = 10, minor = 0, build = 0;
        int platformId = 2;          // 2: NT
        std::u16string servicePack;
        uint16_t suiteMask = 0;
        uint8_t productType = 1;     // 1: workstation
        // The native processor architecture (9 AMD64, 6 IA64, 0 x86,
        // 0xFFFF unknown) and the number of processors.
        int processorArchitecture = 0xFFFF;
        int processorCount = 1;
        // The product type that the product-info function answers for the
        // version; nothing when the system has no such function.
        std::optional<uint32_t> productInfo;
        // The system metric of the second 2003 server release.
        int serverR2 = 0;
    };

    // Filled from the current facts.
    CSystemInfo();
    explicit CSystemInfo(const TFacts& facts);

    std::u16string GetOSName() const;
    std::u16string GetEdition() const;
    std::u16string GetServicePack() const;
    // "x64" for a 64-bit native architecture, "x32" for x86, else empty.
    std::u16string GetBusWidth() const;
    int GetProcessorCount() const;
    int MajorVersion() const { return facts_.versionQueryOk ? facts_.major : 0; }
    int MinorVersion() const { return facts_.versionQueryOk ? facts_.minor : 0; }
    const TFacts& Facts() const { return facts_; }

    // This machine's facts.
    static TFacts MachineFacts();
    // The facts that new objects take: the ones set, else the machine's.
    static TFacts CurrentFacts();
    // Sets the facts for new objects; nothing goes back to the machine's.
    static void SetFacts(std::optional<TFacts> facts);

private:
    TFacts facts_;
};
