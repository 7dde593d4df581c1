/*
 * Answers the processor architecture from uname on each call, unless a test has set an answer,
 * which is kept in one mutex-guarded state.
 */
#include "sysinfo/sysinfo.h"

#include <sys/utsname.h>

#include <cstring>
#include <mutex>

namespace plat {
namespace {

struct State {
    std::mutex lock;
    // Tells a set empty answer apart from no set answer: while true, value is returned even when
    // it holds nothing.
    bool overridden = false;
    std::optional<int> value;
};

State& S() {
    static State s;
    return s;
}

std::optional<int> FromUname() {
    utsname u{};
    if (uname(&u) != 0) return std::nullopt;
    const char* m = u.machine;
    if (std::strcmp(m, "x86_64") == 0 || std::strcmp(m, "amd64") == 0) return 9;
    if (std::strcmp(m, "ia64") == 0) return 6;
    // Checked before the "arm" prefix, because "arm64" also starts with "arm" and would otherwise
    // give 5.
    if (std::strcmp(m, "aarch64") == 0 || std::strcmp(m, "arm64") == 0) return 12;
    if (std::strncmp(m, "arm", 3) == 0) return 5;
    // Matches i386 to i686 by the first letter and the "86" after the second.
    if (m[0] == 'i' && std::strcmp(m + 2, "86") == 0) return 0;
    return std::nullopt;
}

}  // namespace

std::optional<int> ProcessorArchitecture() {
    std::lock_guard<std::mutex> g(S().lock);
    if (S().overridden) return S().value;
    return FromUname();
}

void SetProcessorArchitecture(std::optional<int> architecture) {
    std::lock_guard<std::mutex> g(S().lock);
    S().overridden = true;
    S().value = architecture;
}

void ResetProcessorArchitecture() {
    std::lock_guard<std::mutex> g(S().lock);
    S().overridden = false;
    S().value.reset();
}

std::u16string BusWidth() { return BusWidthOf(ProcessorArchitecture()); }

std::u16string BusWidthOf(std::optional<int> a) {
    if (!a) return {};
    if (*a == 9 || *a == 6) return u"x64";
    if (*a == 0) return u"x32";
    return {};
}

int PlatformId() { return kPlatformNT; }

}  // namespace plat
