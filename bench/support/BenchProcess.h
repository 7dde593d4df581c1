// Runs a program as a child process for a benchmark: wall time, user CPU
// time, exit code and the child's peak resident memory (each run a process of
// its own).
//
// The kernel counts into a child's peak the pages it had before it started
// its program, a copy of this process's: the heap that this process no
// longer uses is given back first, so that what it read for an earlier
// comparison does not show as the next run's peak.
#pragma once

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace benchsupport {

using Clock = std::chrono::steady_clock;
inline double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct ProgramRun {
    double seconds = 0;
    double userSeconds = 0;  // CPU time in user mode: less moved by other load than the wall time
    double peakMiB = 0;
    int exitCode = -1;  // -1: killed by a signal or not started
};

// Runs `args` (the program first) with standard output and error into
// `output` (thrown away when empty).
inline ProgramRun RunProgram(const std::vector<std::string>& args, const std::filesystem::path& output = {}) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::malloc_trim(0);
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int sink = output.empty() ? ::open("/dev/null", O_WRONLY)
                                        : ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (sink >= 0) {
            ::dup2(sink, STDOUT_FILENO);
            ::dup2(sink, STDERR_FILENO);
        }
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    ProgramRun r;
    if (child < 0) return r;
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    r.seconds = Seconds(start);
    r.userSeconds = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
    r.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace benchsupport
