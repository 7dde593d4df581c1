// Shell launches (ShellExecute of documents and mail links) and started
// programs. Every launch is recorded so that tests can see it; a handler
// decides what really happens. Without a handler nothing is started and the
// launch counts as done. The host may install OpenWithXdgOpen, which starts
// "xdg-open" with the file as its one argument (no shell).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plat {

struct LaunchRequest {
    std::u16string verb;        // "open"
    std::u16string file;        // document, folder or URL (mailto:...)
    std::u16string parameters;
    std::u16string directory;
    int show = 1;               // 1: normal window
    // A program's argument vector: when not empty, `file` is the program and
    // each element reaches it as one argument (no command string to split).
    std::vector<std::u16string> arguments{};
};

using LaunchHandler = std::function<bool(const LaunchRequest&)>;

// Records the launch and answers whether it succeeded.
bool ShellLaunch(const LaunchRequest& request);
// Installs the handler (empty: record only); answers the previous one.
LaunchHandler SetLaunchHandler(LaunchHandler handler);
std::vector<LaunchRequest> RecordedLaunches();
void ClearRecordedLaunches();

// Opens the folder that holds the file with the file selected, as the
// Windows explorer's "/select," does: recorded as a launch of "explorer.exe"
// with the arguments "/select," and the path, the path being one argument.
bool ShowInFolder(const std::u16string& path);

// A handler that starts xdg-open with the file as its argument and does not
// wait. For ShowInFolder's request it opens the folder of the selected file.
bool OpenWithXdgOpen(const LaunchRequest& request);

// Started programs go the way of launches: every start is recorded, and a
// runner decides what really happens. Without a runner nothing is started
// and the start counts as done with exit status 0, so no program that the
// add-in names (the database runtime's installers) is ever executed here.
// A runner answers the exit status, or nothing when the program could not
// be started, with the last error set as StartAndWait sets it.
using RunHandler = std::function<std::optional<int>(const std::vector<std::string>& argv)>;

// Records the start and hands it to the runner. An empty vector is no
// program: nothing, with ERROR_INVALID_PARAMETER, and nothing recorded.
std::optional<int> RunAndWait(const std::vector<std::string>& argv);
// Installs the runner (empty: record only); answers the previous one.
RunHandler SetRunHandler(RunHandler handler);
std::vector<std::vector<std::string>> RecordedRuns();
void ClearRecordedRuns();

// The runner that really starts: the program of argv[0] (looked up in PATH
// when it has no "/") with the other elements as its arguments, never
// through a shell, waited for until it ends. Nothing when it could not be
// started (the last error says why, ERROR_FILE_NOT_FOUND for a missing
// program); else its exit status.
std::optional<int> StartAndWait(const std::vector<std::string>& argv);

}  // namespace plat
