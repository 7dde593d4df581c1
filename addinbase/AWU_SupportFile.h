// The support file: the add-in's settings, log and data files and the
// further files that the add-in names, packed into "<add-in base name>.msf"
// (a ZIP archive) on the user's desktop, and a prepared e-mail to the
// maker's support address that describes the computer's system.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class CSystemInfo;

namespace AWU {

// A folder of the caller's own under the system's temporary folder: made by
// mkdtemp (mode 0700, a name nobody can know beforehand) and removed with
// everything in it when the object ends. No folder when it cannot be made.
class CPrivateTempFolder {
public:
    explicit CPrivateTempFolder(const std::string& prefix = "addin-support");
    ~CPrivateTempFolder();
    CPrivateTempFolder(const CPrivateTempFolder&) = delete;
    CPrivateTempFolder& operator=(const CPrivateTempFolder&) = delete;
    const std::optional<std::filesystem::path>& Path() const { return path_; }

private:
    std::optional<std::filesystem::path> path_;
};

// The maker's addresses.
extern const char16_t* const kSupportMailAddress;
extern const char16_t* const kInfoMailAddress;
extern const char16_t* const kWebAddress;

// A text made safe for one part of a mail link: its UTF-8 bytes, each one
// other than a letter, a digit or "-._~" written as "%XX".
std::u16string EncodeMailLinkText(const std::u16string& text);

// The part of a caption after its first " - " (the whole caption without one).
std::u16string CaptionSubject(const std::u16string& caption);

// The system information block that opens the support mail's body.
std::u16string SystemInformationBlock(const CSystemInfo& info);

// The desktop folder (with delimiter) the archive goes to: the user's shell
// folder "Desktop", else the special desktop folder; empty when none is known.
std::u16string SupportFileFolder();

// Every path that the support file would pack, in order: the add-in's own
// list, then its settings, log and data file.
std::vector<std::u16string> SupportFileList();

// Builds the archive of the add-in's files on the desktop, shows where it is
// and opens the support mail. Ends silently when no file exists or the
// archive cannot be made; other failures show a warning. Answers whether the
// mail was opened.
bool SendSupportFile();

}  // namespace AWU
