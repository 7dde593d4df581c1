// A test hook that addin-host loads only when a test asks for it (with
// LD_PRELOAD): it stands in for rename, renameat2 and link and, when the new
// name is the one in QX_TEST_RAISE_AFTER_RENAME_TO, raises the signal whose
// number is in QX_TEST_RAISE_SIGNAL in the renaming thread right after the
// file was put under that name, the moment a signal can never be timed to.
// With QX_TEST_RENAME_FAILS set, the signal comes and the rename fails (EIO)
// without putting anything in place.
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

namespace {

bool Watched(const char* to) {
    const char* name = getenv("QX_TEST_RAISE_AFTER_RENAME_TO");
    return name && to && strcmp(name, to) == 0;
}

void Raise() {
    const int saved = errno;
    if (const char* signal = getenv("QX_TEST_RAISE_SIGNAL")) raise(atoi(signal));
    errno = saved;
}

bool Fails() { return getenv("QX_TEST_RENAME_FAILS") != nullptr; }

template <class Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Runs the real call and raises the signal once it put the file in place.
template <class Call>
int Watch(const char* to, const Call& call) {
    if (Watched(to) && Fails()) {
        Raise();
        errno = EIO;
        return -1;
    }
    const int rc = call();
    if (rc == 0 && Watched(to)) Raise();
    return rc;
}

}  // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto real = Next<int (*)(const char*, const char*)>("rename");
    return Watch(to, [&] { return real(from, to); });
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept {
    static const auto real = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return Watch(to, [&] { return real(fromFolder, from, toFolder, to, flags); });
}

extern "C" int link(const char* from, const char* to) noexcept {
    static const auto real = Next<int (*)(const char*, const char*)>("link");
    return Watch(to, [&] { return real(from, to); });
}
