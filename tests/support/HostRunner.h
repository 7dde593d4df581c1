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

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_paths.h"

extern char** environ;

namespace testsupport {

struct HostRun {
    int exitCode = -1;  // -1: not started or ended by a signal
    std::string out;
    std::string err;
};

// Runs a program of the build the same way. `asUser`: a user id to run as
// (the tests run as root, for which folders without write permission are
// writable; as another user they are not). `stdoutTo`: a file that takes the
// standard output instead (such as /dev/full), or the empty name for a
// closed standard output; `out` stays empty then.
inline HostRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                          std::optional<uid_t> asUser = std::nullopt,
                          const std::optional<std::string>& stdoutTo = std::nullopt) {
    HostRun r;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int out[2], err[2];
    if (pipe(out) != 0) return r;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return r;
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
    if (spawned == 0) {
        std::array<pollfd, 2> fds{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
        std::array<std::string*, 2> into{&r.out, &r.err};
        int open = 2;
        std::array<char, 4096> buf{};
        while (open > 0 && poll(fds.data(), fds.size(), -1) > 0) {
            for (size_t i = 0; i < fds.size(); ++i) {
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = read(fds[i].fd, buf.data(), buf.size());
                if (n > 0) {
                    into[i]->append(buf.data(), size_t(n));
                } else {
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    }
    close(out[0]);
    close(err[0]);
    return r;
}

inline HostRun RunHost(const std::vector<std::string>& args, std::optional<uid_t> asUser = std::nullopt,
                       const std::optional<std::string>& stdoutTo = std::nullopt) {
    return RunProgram(testpaths::HostProgram().string(), args, asUser, stdoutTo);
}

// Whether the output holds the line, whole.
inline bool HasLine(const std::string& text, const std::string& line) {
    for (size_t from = 0; from < text.size();) {
        const size_t end = std::min(text.find('\n', from), text.size());
        if (text.compare(from, end - from, line) == 0) return true;
        from = end + 1;
    }
    return false;
}

// The home, made by "addin-host init" when it has no host database yet:
// every command but init refuses a home that does not exist.
inline std::string InitialisedHome(const std::filesystem::path& home) {
    if (!std::filesystem::exists(home / "host.db")) RunHost({"--home", home.string(), "init"});
    return home.string();
}

}  // namespace testsupport
