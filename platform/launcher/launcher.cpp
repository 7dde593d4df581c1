/*
 * Records each shell launch and program start under one mutex, then passes it to the installed
 * handler or runner, which is copied under the lock and called outside it. Spawn alone starts real
 * processes, never through a shell: OpenWithXdgOpen leaves its child running, while StartAndWait
 * waits for the exit status. Spawn's failures set the calling thread's last error.
 */
#include "launcher/launcher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <utility>

#include "lasterror/lasterror.h"
#include "text/utf.h"

extern char** environ;

namespace plat {
namespace {

struct State {
    std::mutex lock;
    LaunchHandler handler;
    std::vector<LaunchRequest> record;
    RunHandler runner;
    std::vector<std::vector<std::string>> runs;
};

State& S() {
    static State s;
    return s;
}

std::optional<pid_t> Spawn(const std::vector<std::string>& argv) {
    // An empty vector names no program to start, so it is refused before anything is spawned.
    if (argv.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    std::vector<char*> args;
    // The pointers refer into argv's strings, which live through the call; the null entry ends the
    // list.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // A started program gets SIGPIPE back at its default, whatever this
    // process set for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // A name with no slash is searched in PATH, as with "xdg-open"; one with a slash, such as
    // "./tool", is used as given.
    int rc = argv[0].find('/') == std::string::npos
                 ? posix_spawnp(&pid, argv[0].c_str(), nullptr, &attributes, args.data(), environ)
                 : posix_spawn(&pid, argv[0].c_str(), nullptr, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns its error instead of setting errno; ENOENT becomes ERROR_FILE_NOT_FOUND,
    // and every other failure ERROR_ACCESS_DENIED.
    if (rc != 0) {
        SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    return pid;
}

}  // namespace

bool ShellLaunch(const LaunchRequest& request) {
    LaunchHandler handler;
    {
        std::lock_guard g(S().lock);
        S().record.push_back(request);
        handler = S().handler;
    }
    // Called after the lock is released, so a handler that launches again or reads the record does
    // not deadlock.
    return handler ? handler(request) : true;
}

LaunchHandler SetLaunchHandler(LaunchHandler handler) {
    std::lock_guard g(S().lock);
    return std::exchange(S().handler, std::move(handler));
}

std::vector<LaunchRequest> RecordedLaunches() {
    std::lock_guard g(S().lock);
    return S().record;
}

void ClearRecordedLaunches() {
    std::lock_guard g(S().lock);
    S().record.clear();
}

bool ShowInFolder(const std::u16string& path) {
    LaunchRequest request;
    request.verb = u"open";
    request.file = u"explorer.exe";
    // The path is its own element, so a path with spaces or commas stays one argument.
    request.arguments = {u"/select,", path};
    return ShellLaunch(request);
}

bool OpenWithXdgOpen(const LaunchRequest& request) {
    std::string target = ToUtf8(request.file);
    if (request.file == u"explorer.exe" && request.arguments.size() == 2 && request.arguments[0] == u"/select,") {
        // No file manager call selects a file everywhere: open its folder.
        std::string selected = ToUtf8(request.arguments[1]);
        size_t cut = selected.find_last_of('/');
        // The folder keeps its trailing slash: "/tmp/a.txt" opens "/tmp/", and a bare "a.txt"
        // opens ".".
        target = cut == std::string::npos ? "." : selected.substr(0, cut + 1);
    } else if (!request.arguments.empty()) {
        return false;  // a program to start is not a document to open
    }
    auto pid = Spawn({"xdg-open", target});
    if (!pid) return false;
    // Reap it without waiting for the viewer: xdg-open itself returns at once.
    int status = 0;
    waitpid(*pid, &status, WNOHANG);
    return true;
}

std::optional<int> RunAndWait(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    RunHandler runner;
    {
        std::lock_guard g(S().lock);
        S().runs.push_back(argv);
        runner = S().runner;
    }
    // Without a runner the start is only recorded and counts as an exit status of 0.
    return runner ? runner(argv) : std::optional<int>(0);
}

RunHandler SetRunHandler(RunHandler handler) {
    std::lock_guard g(S().lock);
    return std::exchange(S().runner, std::move(handler));
}

std::vector<std::vector<std::string>> RecordedRuns() {
    std::lock_guard g(S().lock);
    return S().runs;
}

void ClearRecordedRuns() {
    std::lock_guard g(S().lock);
    S().runs.clear();
}

std::optional<int> StartAndWait(const std::vector<std::string>& argv) {
    auto pid = Spawn(argv);
    if (!pid) return std::nullopt;
    int status = 0;
    // A wait cut short by a signal is retried; any other failure answers nothing.
    while (waitpid(*pid, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    // A program ended by a signal rather than by exit answers -1, which no exit status can be.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace plat
