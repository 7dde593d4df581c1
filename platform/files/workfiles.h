// A run's own work files, removed when a signal ends the run.
//
// A file registered here (with the journal, log and index SQLite keeps
// beside it) is removed by the handler of a terminating signal that the
// program installed with RemoveWorkFilesOnSignals. The handler does only
// what a signal handler may: it removes names prepared when the file was
// registered, the file itself only while it is still the file the run holds
// open under that name, and ends the process with 128 + the signal's number.
#pragma once

#include <filesystem>

namespace plat {

class WorkFileOnSignal {
public:
    WorkFileOnSignal() = default;
    // Registers `file`, held open as `held`. A name too long for the
    // prepared space, or more work files than there are places for, stay
    // unregistered: the next run's clean-up removes such a left-over.
    WorkFileOnSignal(const std::filesystem::path& file, int held);
    WorkFileOnSignal(WorkFileOnSignal&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
    WorkFileOnSignal& operator=(WorkFileOnSignal&& other) noexcept;
    WorkFileOnSignal(const WorkFileOnSignal&) = delete;
    WorkFileOnSignal& operator=(const WorkFileOnSignal&) = delete;
    ~WorkFileOnSignal() { Release(); }
    // The file no longer needs removing (it was removed or put in place).
    void Release() noexcept;

private:
    int slot_ = -1;
};

// Installs the handler for SIGTERM, SIGINT, SIGHUP and SIGXFSZ (the file-size
// limit); a signal that the program was started with ignored stays ignored.
// Installing it again changes nothing.
void RemoveWorkFilesOnSignals();

}  // namespace plat
