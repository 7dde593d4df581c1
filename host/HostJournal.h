// The rollback journal beside the host database (host.db-journal). SQLite
// opens it by name whenever it opens host.db, and plays a journal that it
// takes for the one of a write that did not end (a hot journal) into
// host.db, then removes it. It cannot always tell a journal that was cut
// short or that belongs to another database, and opening a pipe under that
// name waits for ever. So the journal is looked at, as a plain file and
// without waiting on it, before any connection opens host.db; a journal
// that is not this home's, or whose playback would leave a damaged
// database, is refused with host.db and the journal left as they are.
#pragma once

#include <filesystem>
#include <string>

#include "HostSqlite.h"

namespace host {

// The journal SQLite keeps for the database file `db`: beside the file that
// a link names.
std::filesystem::path JournalOf(const std::filesystem::path& db);

// Removes what a command killed while it tried a playback (see
// RollBackJournal) left beside `db`: the hidden copies of processes that
// are gone.
void RemoveTrialLeftovers(const std::filesystem::path& db);

// Why the journal beside `db` cannot be this database's, judged before any
// SQLite connection opens `db` (so are the write-ahead log and its index:
// what stands under their names must be a file of its own, not a link, a
// pipe, a device, a socket, a folder or a file with another name as well):
// "" when there is none (also an empty one or
// one that begins with a zero byte, which SQLite takes for none), or when it
// may be. `header`: the first 100 bytes of `db`, or null when there is no
// `db` (then any journal that SQLite would play back is refused: it would be
// played into the database that is made). Refused: anything but a regular
// file (a folder, a pipe, a device, a socket, a symbolic link), a file with
// another name as well (a hard link, which SQLite would write into), a file that
// does not begin as SQLite's journals do, a journal beside a database
// without the host's mark, a journal that holds a first page without the
// host's mark, and, beside a database in write-ahead-log mode, one that
// holds no first page. The answer begins with the journal's name ("its
// rollback journal <path> ...") and says what to do.
std::string JournalRefusal(const std::filesystem::path& db, const unsigned char* header);

// Plays the hot journal beside `db` back, once JournalRefusal found nothing
// against it: first on copies beside it (host.db and the journal copied to
// hidden files, the copy opened so that SQLite rolls it back, its integrity
// and mark checked, the copies removed), then, when that succeeded, through
// a connection to `db` that may write, so that SQLite plays the same journal
// into the same file under its own locks. "" and `handle` that connection,
// in a read transaction; otherwise why not (beginning as JournalRefusal's
// answers do), `handle` empty, and, when the trial on the copies failed,
// host.db and the journal as they were.
std::string RollBackJournal(const std::filesystem::path& db, SqliteConnection& handle);

}  // namespace host
