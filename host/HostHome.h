// The host's home folder: its database file and the folders it offers the
// add-in (log, user data, texts).
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "files/files.h"

namespace host {

// The default home: $ADDIN_HOST_HOME, else $XDG_DATA_HOME/addin-host, else
// ~/.local/share/addin-host.
std::filesystem::path DefaultHome();

std::filesystem::path HostDatabasePath(const std::filesystem::path& home);
// The copy of a tester file that the add-in's import makes in the home and
// reads (the longest name of a database file that SQLite opens there).
std::filesystem::path ImportWorkingCopy(const std::filesystem::path& home);
// The add-in's settings file in the home.
std::filesystem::path SettingsFilePath(const std::filesystem::path& home);

// The mark that init sets in a new host database (SQLite's application id,
// "AHDB"): a file with another one is another program's.
constexpr uint32_t kHostApplicationId = 0x41484442;

// Why the file is no host database: "" when it is one, that is an SQLite
// database with the host's mark, or without any mark and with the host's own
// tables (the homes that builds before the mark made). An empty file, a file
// of another program or one that cannot be read is refused with a message
// that names it. Reads the file's header before SQLite opens it and writes
// nothing into it.
std::string HostDatabaseRefusal(const std::filesystem::path& db);

// Why a command other than init cannot use the home: "" when the home has a
// host database that SQLite can read; otherwise a message that names the
// folder or file and says how to make one. Creates nothing.
std::string CheckHome(const std::filesystem::path& home);

// Why no command, init included, can work in the existing folder `home`:
// it cannot be written; "" when it can, or when there is no such folder.
std::string UnwritableHomeRefusal(const std::filesystem::path& home);

// Creates the folder layout and the host database file when missing, and,
// with `programData` (the build's), writes the home's copies of its files
// that are missing or cut short (see InstallationRefusal); the host database
// comes last and in one step, so that a home with a host database has all
// the rest, and a home that init left unfinished (a full disk) is no home
// for the other commands until an init completes it. Running it again
// changes nothing. Removes the temporaries that a killed init left beside
// the files it writes (see plat::RemoveLeftOverTemporaries). Answers true
// when something was created. Throws std::runtime_error naming the file or
// folder that could not be written and why, and, having made nothing, when
// the home holds a file under the host database's name that is no host
// database, or something that is no file where a copy belongs.
// Throws InitRefused for what stands in its way, and HomeNotOpened when the home's files stand whole but SQLite could not
// open the host database to set it up.
bool InitHome(const std::filesystem::path& home, const std::filesystem::path& programData = {});

// The end of an init that found what it cannot use before it made anything:
// a file under the host database's name that is none (see
// HostDatabaseRefusal), or something that is no file where a copy belongs
// (see InstallationRefusal). What() names it; Advice() says what to do,
// since another init, as things stand, finds the same.
class InitRefused : public std::runtime_error {
public:
    InitRefused(const std::string& why, std::string advice) : std::runtime_error(why), advice_(std::move(advice)) {}
    const std::string& Advice() const { return advice_; }

private:
    std::string advice_;
};

// The end of an init whose files all stand whole (the host database and the
// copies), but whose last step, opening the host database through SQLite
// (which sets its journal mode and adds the tables a later build brought),
// failed: a full disk has no room for the log and index SQLite keeps beside
// it. The home is complete all the same; every command sets the database up
// as it opens it. `created`: this init made something.
class HomeNotOpened : public std::runtime_error {
public:
    HomeNotOpened(const std::string& why, bool created) : std::runtime_error(why), created_(created) {}
    bool Created() const { return created_; }

private:
    bool created_;
};

// Why no command but init can use the home: one of its copies of the files
// of `programData` (the build's ProgramData) is missing or holds only a
// beginning of its source (a copy that a full disk cut short), which init
// completes; or something else stands where it belongs (a pipe, a device, a
// socket, a folder, a link to any of them, a link that leads nowhere, a loop
// of links; or such a thing where a folder above it belongs), which is
// neither opened nor replaced, by init neither. The message names it and
// says what it is and what to do. A regular file (or a link to one) that the
// user changed otherwise counts as the user's own. "" when none is.
std::string InstallationRefusal(const std::filesystem::path& home, const std::filesystem::path& programData);

// Makes the home the host installation that the add-in sees: the host's
// program counts as <home>/Bin/addin-host, so the add-in's user data
// (settings, log, form files, temporary files) lands in <home>/UserData and
// the host's text-id files are read from <home>/ProgramData. A home without
// anything under the name ProgramData (one of an earlier build) gets the
// copies of programData (the build's), each file written whole; in one that
// has it, a copy that is not whole is refused (see InstallationRefusal).
// Throws std::runtime_error with the reason.
void UseHomeAsInstallation(const std::filesystem::path& home, const std::filesystem::path& programData);

// The claim on a home of a run that writes host records: one at a time
// writes into a host database (an import, or an export whose device list
// stores procedure assignments). The claim is a lock on <home>/import.lock
// that goes with its process, also one that is killed; the file holds the
// process id and what kind of run has it, so that a refused run can say
// what holds the home. The lock file is only ever this record: a symbolic
// link, anything but a regular file, a file with another name (a hard link)
// or one that holds anything else is refused, and it is never truncated.
class ImportLock {
public:
    enum class Holder { Import, DeviceListExport };

    // Tries to take the lock for `holder` without waiting; creates the home
    // folder when missing. Throws std::runtime_error when the lock file
    // cannot be opened or is not the home's own (see above).
    ImportLock(const std::filesystem::path& home, Holder holder);
    ~ImportLock();
    ImportLock(const ImportLock&) = delete;
    ImportLock& operator=(const ImportLock&) = delete;

    bool Taken() const { return taken_; }
    // Why this run (`what`: "import", "export") cannot start when another
    // one holds the lock: what holds it, and that nothing was changed.
    std::string Refusal(const std::string& what) const;

private:
    std::filesystem::path file_;
    plat::FileHandle fd_;
    bool taken_ = false;
};

}  // namespace host
