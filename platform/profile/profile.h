// Private-profile (ini) files, with the semantics of the Windows profile
// functions, on UTF-8 text files:
// - "[section]" lines open a section; "key=value" lines hold values; lines
//   starting with ";" and lines without "=" are not keys.
// - A value read back that is enclosed in double or single quotation marks
//   comes without them (so a value can keep leading or trailing blanks).
// - Sections and keys match without regard to case; the first occurrence of
//   a section or of a key within it wins; names and values are trimmed of
//   blanks and tabs.
// - A section, key or value that holds a line break (carriage return or line
//   feed) is refused: written, it would end its line, and what follows would
//   read back as other keys or sections. Every other value is written as it
//   is and reads back unchanged (backslashes included).
// - A write replaces the key's line in place, or appends the key at the end
//   of its section, or appends the section at the end of the file. A new file
//   is created when its folder exists. A missing folder, or a file whose mode
//   bits allow no writing (checked by the bits, not by access(), so that it
//   holds for root too; see ProfileReadOnly for a write that asks to write
//   it all the same), make the write fail with the last error set.
// - Each write changes the file as it is on disk at that moment (read,
//   changed, written) under a lock that every process writing it takes (an
//   advisory lock on "<file>.lock" beside it, made when missing, never
//   removed), so that writes of several processes at once all land. The new
//   text replaces the old whole (a hidden new file beside it, synced, renamed
//   over it, the folder synced): a reader at any moment, and the file after
//   a crash or a kill, holds the old text or the new one. A write that
//   changes no byte leaves the file untouched. A folder in which no file can
//   be made makes the write fail, as a file that cannot be read does (it is
//   never overwritten).
// - The new file is a work file of the run (see files/workfiles.h): a
//   terminating signal that ends the run takes it away. One that a writer
//   killed outright (SIGKILL) left is removed by the next write of the file
//   and by the next read of it when no writer is at work on it then (the
//   lock is free): a new file that a living writer holds is never removed.
// - A file that is a symbolic link stays one: the file it names is the one
//   replaced, in that file's own folder (and locked there); a link to
//   nothing makes the file it names.
// - Where the file or its lock belongs and something else than a regular
//   file stands (a FIFO, a device, a socket, a folder, a link to one of
//   them, a loop of links), the write fails and says what stands there: it
//   is never opened blocking, never replaced, and no lock is made beside it.
//   A read opens without waiting and takes such a file as missing.
// - A failed write says why (ProfileWriteFailure): the file and the cause.
// - Nothing is cached: every call reads the file anew.
// File names are wide texts; "\" is taken as "/". A name without a folder
// lives in the profile folder (the stand-in of the Windows folder).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

// The folder in which names without a folder and the default profile live
// (default: $XDG_CONFIG_HOME or $HOME/.config, then "addin-profile/").
std::u16string ProfileFolder();
void SetProfileFolder(const std::u16string& folder);
// The file that stands in for the Windows profile (win.ini) when no file is named.
std::u16string DefaultProfileFile();
// The folder out of which no write leads (empty, the default: none): a file
// beneath it that is a symbolic link to a file outside it is read, but never
// written through or replaced; a write fails, saying where the link leads,
// and no reader removes anything beside the file it names.
void ProfileKeepWithin(const std::u16string& folder);

// The file's path as the file system sees it (UTF-8, "/" separators,
// names without folder placed in the profile folder).
std::string ProfileFilePath(const std::u16string& file);

// The value of the key; nothing when the file, the section or the key is missing.
std::optional<std::u16string> ProfileGetString(const std::u16string& file, std::u16string_view section,
                                               std::u16string_view key);
// The value read as GetPrivateProfileInt does: leading blanks, an optional
// sign, decimal digits or "0x" and hexadecimal digits; 0 when the value holds
// no number; the default when the key is missing.
int32_t ProfileGetInt(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                      int32_t defaultValue);
// Names of the sections / of the keys of one section, in file order, each once.
std::vector<std::u16string> ProfileSectionNames(const std::u16string& file);
std::vector<std::u16string> ProfileKeyNames(const std::u16string& file, std::u16string_view section);
// The keys of one section with their values, in file order, each key once:
// what ProfileKeyNames and ProfileGetString give key by key, with the file
// read once. Empty when the file or the section is missing.
std::vector<std::pair<std::u16string, std::u16string>> ProfileSectionValues(const std::u16string& file,
                                                                           std::u16string_view section);

// Why the key cannot be written (a line break in the section, the key or the
// value); empty when it can.
std::u16string ProfileWriteRefusal(std::u16string_view section, std::u16string_view key, std::u16string_view value);

// Writes the key (replace in place or append). False with the last error set
// on failure (ERROR_INVALID_DATA, and nothing written, for what
// ProfileWriteRefusal refuses).
bool ProfileWriteString(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                        std::u16string_view value);
// What a write does with a file whose mode bits allow no writing: refuse it
// (the profile functions' way), or write it all the same where this process
// could make it writable (its owner, or root), as a settings object's save
// does: the file that replaces it gets the owner's write bit, while the read-
// only file itself is never changed, so that a write that fails or has
// nothing to write leaves its mode and bytes as they were.
enum class ProfileReadOnly { Refused, WrittenWritable };
// One key to write, with its section and value. `onlyIfMissing`: written
// only where the file does not hold the key yet (a default that fills the
// file, never undoing a value another writer put there).
struct ProfileValue {
    std::u16string section;
    std::u16string key;
    std::u16string value;
    bool onlyIfMissing = false;
};
// Writes the keys in order, as ProfileWriteString one after the other would,
// in one change of the file (one read and one rewrite under the lock). False
// with the last error set, and nothing written, when any of them cannot be.
bool ProfileWriteStrings(const std::u16string& file, const std::vector<ProfileValue>& values,
                         ProfileReadOnly readOnly = ProfileReadOnly::Refused);
// Why the calling thread's last failed write failed, in words that name the
// file: "<file> is not a regular file: it is a FIFO (named pipe)", "writing
// the new <file> failed: No space left on device", ... Empty when the last
// write succeeded.
std::u16string ProfileWriteFailure();
// Removes the key's line (true also when there was none, as long as the file
// is writable or missing).
bool ProfileDeleteKey(const std::u16string& file, std::u16string_view section, std::u16string_view key);
// Removes the section with all its lines.
bool ProfileDeleteSection(const std::u16string& file, std::u16string_view section);
// Removes the new files that writers of the file killed outright (SIGKILL)
// left beside it, when no writer is at work on it now; every read of the
// file does so first. For a program that reads no value of it, such as a
// command that does not load the add-in.
void ProfileRemoveLeftOvers(const std::u16string& file);
// Writes cached changes: there is no cache, so this only answers true.
bool ProfileFlush(const std::u16string& file);

// File attributes as the ini layer sees them.
bool ProfileFileExists(const std::u16string& file);
// Nothing for a missing file or one that is not a regular file; else whether no write bit is set.
std::optional<bool> ProfileFileIsReadOnly(const std::u16string& file);
// Sets or clears the read-only state (clearing gives the owner the write bit).
bool ProfileSetReadOnly(const std::u16string& file, bool readOnly);

// Settings files that a program could not save (its values stay unwritten),
// one entry for each failed save since the program started, in order, with
// why. The settings layer notes its failed saves here, so that whoever runs
// the program (the stand-in host) can say so and why, and end with an exit
// code that does.
void NoteProfileNotSaved(const std::u16string& file, const std::u16string& why = {});
std::vector<std::u16string> ProfilesNotSaved();
// Why the file's last noted failed save failed; empty when none was said.
std::u16string ProfileNotSavedWhy(const std::u16string& file);

// Case-insensitive comparison of names (ASCII and Latin-1 letters).
bool ProfileNamesEqual(std::u16string_view a, std::u16string_view b);
// The name as ProfileNamesEqual compares it (trimmed, case folded): equal
// names have equal keys, so a map can look names up.
std::u16string ProfileNameKey(std::u16string_view name);
// Blanks and tabs removed at both ends.
std::u16string ProfileTrim(std::u16string_view text);

}  // namespace plat
