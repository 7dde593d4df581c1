#include "files/workfiles.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "files/files.h"

namespace plat {

namespace {

constexpr int kPlaces = 8;
constexpr std::size_t kNameSpace = 4096 + 16;
constexpr int kNames = 1 + static_cast<int>(std::size(kSqliteCompanions));  // the file, then its companions
constexpr int kFree = 0, kBusy = 1, kRegistered = 2;
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the places' states and the phase");

// A place is filled and emptied while its state says busy; the handler
// reads only places whose state says registered.
struct Place {
    std::atomic<int> state{kFree};
    int held = -1;
    char names[kNames][kNameSpace] = {};
};
Place gPlaces[kPlaces];

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void RemoveRegistered() noexcept {
    for (Place& place : gPlaces) {
        if (place.state.load(std::memory_order_acquire) != kRegistered) continue;
        struct stat mine {}, named {};
        if (::fstat(place.held, &mine) == 0 && ::lstat(place.names[0], &named) == 0 && SameFile(mine, named))
            ::unlink(place.names[0]);
        for (int i = 1; i < kNames; ++i)
            if (::lstat(place.names[i], &named) == 0 && S_ISREG(named.st_mode)) ::unlink(place.names[i]);
    }
}

// What a terminating signal does now: end the run (the work files go), be
// noted because signals are held back (a file being made, a result step
// open) or a result stands, or nothing more because another thread's handler
// is ending the process already.
constexpr int kRunning = 0, kEnding = 1, kHeldBack = 2, kStands = 3;
std::atomic<int> gPhase{kRunning};
std::atomic<int> gNoted{0};

// Ends the process for `signal` when the run is still running; returns when
// it is not (held back, stands, or ending already).
void EndIfRunning(int signal) noexcept {
    int expected = kRunning;
    if (!gPhase.compare_exchange_strong(expected, kEnding, std::memory_order_acq_rel)) return;
    RemoveRegistered();
    ::_exit(128 + signal);
}

void EndOnSignal(int signal) {
    EndIfRunning(signal);
    int none = 0;
    gNoted.compare_exchange_strong(none, signal, std::memory_order_acq_rel);
    // A hold that ended meanwhile (in another thread) gave the signals back:
    // this one ends the run after all.
    EndIfRunning(signal);
}

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGXFSZ};

}  // namespace

WorkFileOnSignal::WorkFileOnSignal(const std::filesystem::path& file, int held) {
    std::error_code ec;
    const std::string name = std::filesystem::absolute(file, ec).string();
    if (ec || name.size() + std::strlen("-journal") >= kNameSpace) return;
    for (int i = 0; i < kPlaces; ++i) {
        Place& place = gPlaces[i];
        int expected = kFree;
        if (!place.state.compare_exchange_strong(expected, kBusy, std::memory_order_acq_rel)) continue;
        place.held = held;
        std::memcpy(place.names[0], name.c_str(), name.size() + 1);
        for (int c = 1; c < kNames; ++c) {
            const std::string companion = name + kSqliteCompanions[c - 1];
            std::memcpy(place.names[c], companion.c_str(), companion.size() + 1);
        }
        place.state.store(kRegistered, std::memory_order_release);
        slot_ = i;
        return;
    }
}

WorkFileOnSignal& WorkFileOnSignal::operator=(WorkFileOnSignal&& other) noexcept {
    if (this != &other) {
        Release();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

void WorkFileOnSignal::Release() noexcept {
    if (slot_ < 0) return;
    gPlaces[slot_].state.store(kFree, std::memory_order_release);
    slot_ = -1;
}

SignalsHeldBack::SignalsHeldBack() {
    for (;;) {
        int expected = kRunning;
        if (gPhase.compare_exchange_strong(expected, kHeldBack, std::memory_order_acq_rel)) {
            open_ = true;
            return;
        }
        if (expected != kEnding) return;  // held back already, or a result stands
        ::pause();                        // a handler is ending the process
    }
}

SignalsHeldBack::~SignalsHeldBack() {
    if (!open_) return;
    gPhase.store(kRunning, std::memory_order_release);
    if (const int noted = gNoted.exchange(0, std::memory_order_acq_rel)) EndIfRunning(noted);
}

void ResultStep::Stands() noexcept {
    if (open_) gPhase.store(kStands, std::memory_order_release);
    open_ = false;
}

FileSizeLimitFailsWrites::FileSizeLimitFailsWrites() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    changed_ = ::sigaction(SIGXFSZ, &ignore, &before_) == 0;
}

FileSizeLimitFailsWrites::~FileSizeLimitFailsWrites() {
    if (changed_) ::sigaction(SIGXFSZ, &before_, nullptr);
}

int SignalAfterResult() noexcept { return gNoted.load(std::memory_order_acquire); }

int FinalSignalAfterResult() noexcept {
    if (gPhase.load(std::memory_order_acquire) != kStands) return 0;
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kSignals) sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
    if (const int noted = gNoted.load(std::memory_order_acquire)) return noted;
    sigset_t pending;
    if (::sigpending(&pending) == 0)
        for (int signal : kSignals)
            if (sigismember(&pending, signal) == 1) return signal;
    return 0;
}

void RemoveWorkFilesOnSignals() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = EndOnSignal;
        sigemptyset(&action.sa_mask);
        for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
        for (int signal : kSignals) {
            struct sigaction before {};
            if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
            ::sigaction(signal, &action, nullptr);
        }
    });
}

}  // namespace plat
