/*
 * Describes the operating system from a TFacts record. CurrentFacts uses the facts set through
 * SetFacts when there are any, and otherwise queries the machine. In that query, uname only
 * decides versionQueryOk; the version numbers and architecture come from the plat helpers, and the
 * processor count from sysconf. Each getter answers empty, or -1 for the processor count, when
 * versionQueryOk is false. Otherwise the name and edition are chosen from the platform, version
 * numbers, product type, suite mask, product info and architecture.
 */
#include "AWU_SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <mutex>

#include "appinfo/appinfo.h"
#include "sysinfo/sysinfo.h"

namespace {

constexpr int kPlatformNT = 2;
constexpr uint8_t kWorkstation = 1;
constexpr int kArchAmd64 = 9;
constexpr int kArchIa64 = 6;
constexpr uint16_t kSuiteStorageServer = 0x2000;
constexpr uint16_t kSuiteDatacenter = 0x80;
constexpr uint16_t kSuiteEnterprise = 0x2;
constexpr uint16_t kSuiteComputeServer = 0x4000;
constexpr uint16_t kSuiteBlade = 0x400;
constexpr uint16_t kSuitePersonal = 0x200;

struct State {
    std::mutex lock;
    std::optional<CSystemInfo::TFacts> facts;
};

State& S() {
    // A function-local static is initialized once, on first use, even when several threads call
    // this at the same time.
    static State s;
    return s;
}

}  // namespace

CSystemInfo::CSystemInfo() : facts_(CurrentFacts()) {}

CSystemInfo::CSystemInfo(const TFacts& facts) : facts_(facts) {}

CSystemInfo::TFacts CSystemInfo::MachineFacts() {
    TFacts f;
    utsname u{};
    f.versionQueryOk = ::uname(&u) == 0;
    plat::SystemVersionInfo v = plat::SystemVersion();
    f.major = v.major;
    f.minor = v.minor;
    // An architecture that cannot be determined is recorded as 0xFFFF, which matches neither
    // architecture constant used below.
    f.processorArchitecture = plat::ProcessorArchitecture().value_or(0xFFFF);
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf answers -1 on failure; the count is then taken as 1, so it is never below 1.
    f.processorCount = n > 0 ? int(n) : 1;
    return f;
}

CSystemInfo::TFacts CSystemInfo::CurrentFacts() {
    {
        std::lock_guard g(S().lock);
        // The set facts are copied out under the lock. The machine query further down runs outside
        // the lock.
        if (S().facts) return *S().facts;
    }
    return MachineFacts();
}

void CSystemInfo::SetFacts(std::optional<TFacts> facts) {
    std::lock_guard g(S().lock);
    // Passing std::nullopt makes CurrentFacts query the machine again.
    S().facts = std::move(facts);
}

std::u16string CSystemInfo::GetOSName() const {
    const TFacts& f = facts_;
    // Only the NT platform with a major version above 4 gets a name.
    if (!f.versionQueryOk || f.platformId != kPlatformNT || f.major <= 4) return u"";
    const bool workstation = f.productType == kWorkstation;
    // The version is folded into one number: major 6, minor 1 gives 61.
    const int v = 10 * f.major + f.minor;
    // A minor version above 9 would make v collide (5.10 would equal 60), so such versions get no
    // name.
    if (f.minor > 9) return u"";
    switch (v) {
        case 63: return workstation ? u"Windows 8.1" : u"Windows Server 2012 R2";
        case 62: return workstation ? u"Windows 8" : u"Windows Server 2012";
        case 61: return workstation ? u"Windows 7" : u"Windows Server 2008 R2";
        case 60: return workstation ? u"Windows Vista" : u"Windows Server 2008";
        // For 52 the order of the checks matters: the serverR2 flag wins, then a suite mask
        // exactly equal to the storage-server bit, then a workstation on kArchAmd64.
        case 52:
            if (f.serverR2 != 0) return u"Windows Server 2003";
            if (f.suiteMask == kSuiteStorageServer) return u"Windows Storage Server 2003";
            if (workstation && f.processorArchitecture == kArchAmd64) return u"Windows XP";
            return u"Windows Server 2003";
        case 51: return u"Windows XP";
        case 50: return u"Windows 2000";
        default: return u"";
    }
}

std::u16string CSystemInfo::GetEdition() const {
    const TFacts& f = facts_;
    if (!f.versionQueryOk || f.platformId != kPlatformNT || f.major <= 4) return u"";
    const bool workstation = f.productType == kWorkstation;
    const uint16_t suite = f.suiteMask;
    if (f.major == 6) {
        // Major version 6 is decided by productInfo alone; without it, the edition is empty.
        if (!f.productInfo) return u"";
        switch (*f.productInfo) {
            case 1: return u"Ultimate Edition";
            case 2: return u"Home Basic Edition";
            case 3: return u"Home Premium Edition";
            case 4: return u"Enterprise Edition";
            case 6: return u"Business Edition";
            case 7: return u"Standard Edition";
            case 8: return u"Datacenter Edition";
            case 9: return u"Small Business Server";
            case 10: return u"Enterprise Edition";
            case 11: return u"Starter Edition";
            case 12: return u"Datacenter Edition (core installation)";
            case 13: return u"Standard Edition (core installation)";
            case 14: return u"Enterprise Edition (core installation)";
            case 15: return u"Enterprise Edition for Itanium-based Systems";
            case 17: return u"Web Server Edition";
            case 18: return u"Cluster Server Edition";
            case 25: return u"Small Business Server Premium Edition";
            case 48: return u"Professional";
            default: return u"";
        }
    }
    // A workstation gets the edition chosen just above. Servers test datacenter before enterprise,
    // so a suite mask holding both bits, such as 0x82, yields a Datacenter edition.
    if (f.major == 5 && f.minor == 2) {
        std::u16string edition;
        if (f.serverR2 != 0) edition = u"R2";
        else if (suite == kSuiteStorageServer) edition = u"";
        else if (workstation && f.processorArchitecture == kArchAmd64) edition = u"Professional Edition";
        if (workstation) return edition;
        if (f.processorArchitecture == kArchIa64) {
            if (suite & kSuiteDatacenter) return u"Datacenter Edition for Itanium-based Systems";
            if (suite & kSuiteEnterprise) return u"Enterprise Edition for Itanium-based Systems";
            return edition;
        }
        if (f.processorArchitecture == kArchAmd64) {
            if (suite & kSuiteDatacenter) return u"Datacenter Edition";
            if (suite & kSuiteEnterprise) return u"Enterprise Edition";
            return u"Standard Edition";
        }
        // On other architectures the bits are tested in this order, so the compute-server bit wins
        // over all the others.
        if (suite & kSuiteComputeServer) return u"Compute Cluster Edition";
        if (suite & kSuiteDatacenter) return u"Datacenter Edition";
        if (suite & kSuiteEnterprise) return u"Enterprise Edition";
        if (suite & kSuiteBlade) return u"Web Edition";
        return u"Standard Edition";
    }
    // Only the personal suite bit separates the two 5.1 editions.
    if (f.major == 5 && f.minor == 1) return (suite & kSuitePersonal) ? u"Home Edition" : u"Professional";
    if (f.major == 5 && f.minor == 0) {
        if (workstation) return u"Professional";
        if (suite & kSuiteDatacenter) return u"Datacenter Server";
        if (suite & kSuiteEnterprise) return u"Advanced Server";
        return u"Server";
    }
    // Any other version, such as major 7 or 5.3, has no edition.
    return u"";
}

std::u16string CSystemInfo::GetServicePack() const { return facts_.versionQueryOk ? facts_.servicePack : u""; }

std::u16string CSystemInfo::GetBusWidth() const {
    if (!facts_.versionQueryOk) return u"";
    // The bus width is derived from the recorded architecture by plat::BusWidthOf.
    return plat::BusWidthOf(facts_.processorArchitecture);
}

// -1 marks a failed version query, since the machine query never records a count below 1.
int CSystemInfo::GetProcessorCount() const { return facts_.versionQueryOk ? facts_.processorCount : -1; }
