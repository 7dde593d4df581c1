// A run's own work files, removed when a signal ends the run.
//
// A file registered here (with the journal, log and index SQLite keeps
// beside it) is removed by the handler of a terminating signal that the
// program installed with RemoveWorkFilesOnSignals. The handler does only
// what a signal handler may: it removes names prepared when the file was
// registered, the file itself only while it is still the file the run holds
// open under that name, and ends the process with 128 + the signal's number.
//
// Once the run's result stands (its file was renamed into place, see
// ResultStep) a signal no longer ends the process: it is noted, and the run
// goes on to its normal end and exit code.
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

// The step that makes a run's result stand, such as the rename that puts a
// finished file in place. While it is open a terminating signal is held back
// (noted, not acted on), so that no signal can end the run between the step
// and the moment the handler knows of it:
// - Stands(): the step succeeded. From now on a signal is only noted
//   (SignalAfterResult); the process ends as the run ends.
// - Destroyed without Stands() (the step failed): signals end the run again,
//   and one that came while the step was open does so at once, removing the
//   registered work files as ever.
// Opening a step while a signal is already ending the process waits for
// that end.
class ResultStep {
public:
    ResultStep();
    ResultStep(const ResultStep&) = delete;
    ResultStep& operator=(const ResultStep&) = delete;
    ~ResultStep();
    void Stands() noexcept;

private:
    bool open_ = false;  // this step holds the signals back (else a result stood already)
};

// The first terminating signal that came once a result stood (or while its
// step was open), or 0.
int SignalAfterResult() noexcept;

// Installs the handler for SIGTERM, SIGINT, SIGHUP and SIGXFSZ (the file-size
// limit); a signal that the program was started with ignored stays ignored.
// Installing it again changes nothing.
void RemoveWorkFilesOnSignals();

}  // namespace plat
