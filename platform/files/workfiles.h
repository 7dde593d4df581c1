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

#include <signal.h>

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

// Terminating signals held back while it lives: one that comes is noted,
// not acted on, and acts when it ends, as it would have acted at that moment
// (removing the work files registered by then). A run holds them back while
// it makes a file and registers it, so that no signal can come between the
// two and leave the file behind. Opened while a result stands (or inside
// another such hold) it changes nothing; opened while a signal is already
// ending the process it waits for that end.
class SignalsHeldBack {
public:
    SignalsHeldBack();
    SignalsHeldBack(const SignalsHeldBack&) = delete;
    SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;
    ~SignalsHeldBack();

protected:
    bool open_ = false;  // this one holds the signals back (else they were held back already)
};

// The step that makes a run's result stand, such as the rename that puts a
// finished file in place or the commit of an import. While it is open a
// terminating signal is held back (noted, not acted on), so that no signal
// can end the run between the step and the moment the handler knows of it:
// - Stands(): the step succeeded. From now on a signal is only noted
//   (SignalAfterResult); the process ends as the run ends.
// - Destroyed without Stands() (the step failed): signals end the run again,
//   and one that came while the step was open does so at once, removing the
//   registered work files as ever.
class ResultStep : public SignalsHeldBack {
public:
    void Stands() noexcept;
};

// While it lives, a write past the file-size limit fails (EFBIG) for its
// caller to say, instead of the limit's signal (SIGXFSZ) ending the process
// (or, once a result stands, being noted as a signal that came): for a write
// whose failure loses nothing, such as SQLite's copying of a database's
// write-ahead log back into the database when it closes. One thread at a
// time opens it; what the signal did before comes back when it ends.
class FileSizeLimitFailsWrites {
public:
    FileSizeLimitFailsWrites();
    FileSizeLimitFailsWrites(const FileSizeLimitFailsWrites&) = delete;
    FileSizeLimitFailsWrites& operator=(const FileSizeLimitFailsWrites&) = delete;
    ~FileSizeLimitFailsWrites();

private:
    struct sigaction before_ {};
    bool changed_ = false;  // the signal was set to be ignored here
};

// The first terminating signal that came once a result stood (or while its
// step was open), or 0.
int SignalAfterResult() noexcept;

// At the very end of a run whose result stood: holds back the terminating
// signals until the process ends and answers the first that came once the
// result stood, one still pending included (that one never acts: the run
// ends as it would have). 0 when none came, and when no result stood (a
// signal then acts as ever).
int FinalSignalAfterResult() noexcept;

// Installs the handler for SIGTERM, SIGINT, SIGHUP and SIGXFSZ (the file-size
// limit); a signal that the program was started with ignored stays ignored.
// Installing it again changes nothing.
void RemoveWorkFilesOnSignals();

}  // namespace plat
