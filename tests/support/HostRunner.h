// Runs the addin-host program as a user runs it: an argument vector (no
// shell), no standard input, standard output and standard error collected
// apart, the exit code.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_paths.h"

extern char** environ;

namespace testsupport {

struct HostRun {
    int exitCode = -1;  // -1: not started or ended by a signal
    std::string out;
    std::string err;
    bool timedOut = false;  // killed at the end of the time it was given (FinishWithin)
};

// Whether the output holds the line, whole.
inline bool HasLine(const std::string& text, const std::string& line) {
    for (size_t from = 0; from < text.size();) {
        const size_t end = std::min(text.find('\n', from), text.size());
        if (text.compare(from, end - from, line) == 0) return true;
        from = end + 1;
    }
    return false;
}

// A program of the build started as a user starts it, for a test that acts
// while it runs (reads its output as it comes, sends it a signal): Finish reads
// the rest and waits for its end. `asUser`: a user id to run as (the tests
// run as root, for which folders without write permission are writable; as
// another user they are not). `stdoutTo`: a file that takes the standard
// output instead (such as /dev/full), or the empty name for a closed
// standard output; `out` stays empty then.
class StartedProgram {
public:
    StartedProgram(const std::string& program, const std::vector<std::string>& args,
                   std::optional<uid_t> asUser = std::nullopt,
                   const std::optional<std::string>& stdoutTo = std::nullopt) {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);

        int out[2], err[2];
        if (pipe(out) != 0) return;
        if (pipe(err) != 0) {
            close(out[0]);
            close(out[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (stdoutTo && stdoutTo->empty())
            posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
        else if (stdoutTo)
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutTo->c_str(), O_WRONLY, 0);
        else
            posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        for (int fd : {out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
        pid_t pid = 0;
        int spawned = 0;
        if (!asUser) {
            spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        } else {
            pid = fork();
            if (pid == 0) {
                const int in = open("/dev/null", O_RDONLY);
                const int to = stdoutTo ? open(stdoutTo->c_str(), O_WRONLY) : out[1];
                if (in < 0 || to < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(to, STDOUT_FILENO) < 0 ||
                    dup2(err[1], STDERR_FILENO) < 0)
                    _exit(126);
                for (int fd : {in, out[0], out[1], err[0], err[1]}) close(fd);
                if (stdoutTo) close(to);
                if (setgroups(0, nullptr) != 0 || setgid(*asUser) != 0 || setuid(*asUser) != 0) _exit(126);
                execve(program.c_str(), argv.data(), environ);
                _exit(127);
            }
            spawned = pid < 0 ? errno : 0;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        fds_ = {{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
        if (spawned == 0) pid_ = pid;
        else Close();
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    ~StartedProgram() { Finish(); }

    // The process id; 0 when it could not be started.
    pid_t Pid() const { return pid_; }

    // Reads its output until standard output or standard error holds the
    // line whole; false when the program closed both before.
    bool ReadUntilLine(const std::string& line) {
        const auto has = [&] { return HasLine(run_.out, line) || HasLine(run_.err, line); };
        while (!has())
            if (ReadSome(-1) < 0) return has();
        return true;
    }

    // Reads the rest of its output and waits for its end.
    HostRun Finish() { return FinishWithin(std::chrono::milliseconds(-1)); }

    // As Finish, but a program still running after `limit` (a program that
    // hangs) is killed (SIGKILL) and its run marked timedOut. A negative
    // limit waits for ever.
    HostRun FinishWithin(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int wait = -1;
            if (limit.count() >= 0 && !run_.timedOut) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                wait = int(std::max<long long>(left.count(), 0));
            }
            const int read = ReadSome(wait);
            if (read < 0) break;
            if (read == 0 && pid_ > 0) {  // the time is up
                ::kill(pid_, SIGKILL);
                run_.timedOut = true;
            }
        }
        Close();
        if (pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) run_.exitCode = WEXITSTATUS(status);
            pid_ = 0;
        }
        return run_;
    }

private:
    // Reads what one wait (of at most `waitMs`, -1: no limit) brings: 1 when
    // it read or saw a pipe close, 0 when the wait ended without either, -1
    // once both pipes are closed.
    int ReadSome(int waitMs) {
        const std::array<std::string*, 2> into{&run_.out, &run_.err};
        std::array<char, 4096> buf{};
        if (open_ == 0) return -1;
        const int ready = poll(fds_.data(), fds_.size(), waitMs);
        if (ready == 0 || (ready < 0 && errno == EINTR)) return 0;
        if (ready < 0) return -1;
        for (size_t i = 0; i < fds_.size(); ++i) {
            if (fds_[i].fd < 0 || !(fds_[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(fds_[i].fd, buf.data(), buf.size());
            if (n > 0) {
                into[i]->append(buf.data(), size_t(n));
            } else {
                close(fds_[i].fd);
                fds_[i].fd = -1;
                --open_;
            }
        }
        return open_ > 0 ? 1 : -1;
    }

    void Close() {
        for (pollfd& p : fds_)
            if (p.fd >= 0) close(p.fd), p.fd = -1;
        open_ = 0;
    }

    pid_t pid_ = 0;
    HostRun run_;
    std::array<pollfd, 2> fds_{{{-1, POLLIN, 0}, {-1, POLLIN, 0}}};
    int open_ = 2;
};

// Runs a program of the build as a user runs it, to its end.
inline HostRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                          std::optional<uid_t> asUser = std::nullopt,
                          const std::optional<std::string>& stdoutTo = std::nullopt) {
    return StartedProgram(program, args, asUser, stdoutTo).Finish();
}

inline HostRun RunHost(const std::vector<std::string>& args, std::optional<uid_t> asUser = std::nullopt,
                       const std::optional<std::string>& stdoutTo = std::nullopt) {
    return RunProgram(testpaths::HostProgram().string(), args, asUser, stdoutTo);
}

// Runs addin-host to its end, or kills it once it has run for `limit` (a
// command that hangs fails its test instead of blocking the suite): the
// run says timedOut then.
inline HostRun RunHostWithin(std::chrono::milliseconds limit, const std::vector<std::string>& args,
                             std::optional<uid_t> asUser = std::nullopt) {
    return StartedProgram(testpaths::HostProgram().string(), args, asUser).FinishWithin(limit);
}

// Runs addin-host under the file-size limit of `bytes` as a shell runs it
// (the limit's signal at its default action, which ends a process that does
// not catch it without a word), to its end or for at most a minute (exit 124).
inline HostRun RunHostUnderFileSizeLimit(std::uintmax_t bytes, const std::vector<std::string>& args) {
    std::vector<std::string> all{"60", "/usr/bin/env", "--default-signal=XFSZ", "/usr/bin/prlimit",
                                 "--fsize=" + std::to_string(bytes), "--", testpaths::HostProgram().string()};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("/usr/bin/timeout", all);
}

// A home as "addin-host init" makes it, made once per test program (on first
// use) and removed at its end: a test's homes are copies of it, which cost a
// copy of a few files instead of a run of init each.
class TemplateHome {
public:
    static const std::filesystem::path& Path() {
        static const TemplateHome made;
        return made.home_;
    }

private:
    TemplateHome()
        : home_(std::filesystem::temp_directory_path() / ("addin-template-home-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(home_);
        const HostRun r = RunHost({"--home", home_.string(), "init"});
        if (r.exitCode != 0 || !std::filesystem::exists(home_ / "host.db"))
            throw std::runtime_error("addin-host init did not make the template home: " + r.out + r.err);
    }
    ~TemplateHome() {
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }
    std::filesystem::path home_;
};

// The home, with what "addin-host init" makes when it has no host database
// yet (every command but init refuses a home that does not exist): a copy of
// the template home, files that the home holds already kept, the host
// database last, as init writes it.
inline std::string InitialisedHome(const std::filesystem::path& home) {
    namespace fs = std::filesystem;
    if (!fs::exists(home / "host.db")) {
        const fs::path& from = TemplateHome::Path();
        fs::create_directories(home);
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(from)) {
            const fs::path to = home / fs::relative(e.path(), from);
            if (e.is_directory())
                fs::create_directories(to);
            else if (to.filename() != "host.db")
                fs::copy_file(e.path(), to, fs::copy_options::skip_existing);
        }
        fs::copy_file(from / "host.db", home / "host.db");
    }
    return home.string();
}

}  // namespace testsupport
