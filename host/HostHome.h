// The host's home folder: its database file and the folders it offers the
// add-in (log, user data, texts).
#pragma once

#include <filesystem>
#include <string>

namespace host {

// The default home: $ADDIN_HOST_HOME, else $XDG_DATA_HOME/addin-host, else
// ~/.local/share/addin-host.
std::filesystem::path DefaultHome();

std::filesystem::path HostDatabasePath(const std::filesystem::path& home);

// Why a command other than init cannot use the home: "" when the home has a
// host database that SQLite can read; otherwise a message that names the
// folder or file and says how to make one. Creates nothing.
std::string CheckHome(const std::filesystem::path& home);

// Creates the folder layout and the host database file when missing.
// Running it again changes nothing. Answers true when something was created.
bool InitHome(const std::filesystem::path& home);

// Makes the home the host installation that the add-in sees: the host's
// program counts as <home>/Bin/addin-host, so the add-in's user data
// (settings, log, form files, temporary files) lands in <home>/UserData and
// the host's text-id files are read from <home>/ProgramData. A home without
// a ProgramData folder gets a copy of programData (the build's); an existing
// one is kept as it is (a user may edit or remove its files).
void UseHomeAsInstallation(const std::filesystem::path& home, const std::filesystem::path& programData);

// The import's claim on a home: one import at a time writes into a host
// database. The claim is a lock on <home>/import.lock that goes with its
// process, also one that is killed; the file holds the process id of the
// import that has it.
class ImportLock {
public:
    // Tries to take the lock without waiting; creates the home folder when
    // missing. Throws std::runtime_error when the lock file cannot be opened.
    explicit ImportLock(const std::filesystem::path& home);
    ~ImportLock();
    ImportLock(const ImportLock&) = delete;
    ImportLock& operator=(const ImportLock&) = delete;

    bool Taken() const { return taken_; }
    // Why this import cannot start when another one holds the lock.
    std::string Refusal() const;

private:
    std::filesystem::path file_;
    int fd_ = -1;
    bool taken_ = false;
};

}  // namespace host
