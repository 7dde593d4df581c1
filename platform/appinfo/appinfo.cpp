/*
 * Keeps process-wide facts under one shared mutex: an executable name that, when not empty,
 * replaces the path read from /proc/self/exe, and a settable system version pair.
 */
#include "appinfo/appinfo.h"

#include <unistd.h>

#include <mutex>
#include <thread>

#include "text/utf.h"

namespace plat {
namespace {

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

std::u16string& ExeOverride() {
    static std::u16string name;
    return name;
}

// Set while this library's statics are initialized, so IsMainThread answers true only on that
// thread.
const std::thread::id mainThread = std::this_thread::get_id();

}  // namespace

std::u16string ApplicationExeName() {
    {
        std::lock_guard g(Lock());
        if (!ExeOverride().empty()) return ExeOverride();
    }
    char buffer[4096];
    // readlink writes no terminator; n bounds the view, and n <= 0 gives an empty name.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return u"";
    return ToUtf16(std::string_view(buffer, static_cast<size_t>(n)));
}

void SetApplicationExeName(const std::u16string& path) {
    std::lock_guard g(Lock());
    ExeOverride() = path;
}

bool IsMainThread() { return std::this_thread::get_id() == mainThread; }

namespace {
SystemVersionInfo& Version() {
    static SystemVersionInfo version;
    return version;
}
}  // namespace

SystemVersionInfo SystemVersion() {
    std::lock_guard g(Lock());
    return Version();
}

void SetSystemVersion(SystemVersionInfo version) {
    std::lock_guard g(Lock());
    Version() = version;
}

}  // namespace plat
