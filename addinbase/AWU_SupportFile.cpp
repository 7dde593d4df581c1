/*
 * Builds the support archive and the mail that refers to it. SendSupportFile takes the paths from
 * SupportFileList and first removes any old archive in the desktop folder. It then copies each
 * existing file into a CPrivateTempFolder and packs that copy under its bare name, deleting the
 * archive again if nothing was packed. With at least one file packed, it fills the subject and
 * body from Ci18n texts, encodes them with EncodeMailLinkText into a mailto link, shows the notice
 * and opens the link through the shell.
 */
#include "AWU_SupportFile.h"

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <set>

#include "AWU_AddIn.h"
#include "AWU_SystemInfo.h"
#include "AWU_i18n.h"
#include "WIN_IniFileW.h"
#include "shellfolders/shellfolders.h"
#include "text/utf.h"
#include "ui/vcl.h"
#include "zip/zip_writer.h"

namespace AWU {

const char16_t* const kSupportMailAddress = u"support@vantor.example";
const char16_t* const kInfoMailAddress = u"info@vantor.example";
const char16_t* const kWebAddress = u"https://www.vantor.example/";

namespace fs = std::filesystem;

namespace {

void ReplaceAll(std::u16string& text, const std::u16string& what, const std::u16string& with) {
    // Searching resumes after the inserted text, so a replacement that itself contains `what` is
    // not replaced again.
    for (size_t pos = 0; (pos = text.find(what, pos)) != std::u16string::npos; pos += with.size())
        text.replace(pos, what.size(), with);
}

std::u16string BareName(const std::u16string& path) {
    // Both '/' and '\' count as delimiters. A path ending in one gives an empty name, which
    // SendSupportFile skips.
    size_t cut = path.find_last_of(u"/\\");
    return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

bool IsFile(const fs::path& p) {
    std::error_code ec;
    // The error_code overload keeps a missing or unreadable path from throwing; such a path just
    // counts as not a file.
    return fs::is_regular_file(p, ec);
}

}  // namespace

CPrivateTempFolder::CPrivateTempFolder(const std::string& prefix) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) return;
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    // mkdtemp fills in the six X in place. When it fails, path_ stays empty and the destructor
    // removes nothing.
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

CPrivateTempFolder::~CPrivateTempFolder() {
    if (!path_) return;
    std::error_code ec;
    // Errors while removing are ignored, so the destructor never throws.
    fs::remove_all(*path_, ec);
}

std::u16string EncodeMailLinkText(const std::u16string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::u16string out;
    // The encoding works on UTF-8 bytes, so a non-ASCII character gives one %XX per byte: U+00E4
    // becomes "%C3%A4" and a space becomes "%20".
    for (unsigned char c : plat::ToUtf8(text)) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += char16_t(c);
        } else {
            out += u'%';
            out += char16_t(hex[c >> 4]);
            out += char16_t(hex[c & 15]);
        }
    }
    return out;
}

std::u16string CaptionSubject(const std::u16string& caption) {
    size_t pos = caption.find(u" - ");
    // Only the first " - " counts: "A - B - C" gives "B - C".
    return pos == std::u16string::npos ? caption : caption.substr(pos + 3);
}

std::u16string SystemInformationBlock(const CSystemInfo& info) {
    return u"\n\n\nSystem information:\n"
           u"    Operating system: " + info.GetOSName() + u"\n"
           u"    Edition: " + info.GetEdition() + u"\n"
           u"    Service Pack: " + info.GetServicePack() + u"\n"
           u"    Bus width: " + info.GetBusWidth() + u"\n"
           u"    Processors number: " + plat::ToUtf16(std::to_string(info.GetProcessorCount())) + u"\n";
}

std::u16string SupportFileFolder() {
    std::u16string folder = BTL::GetUserShellFolder(u"Desktop");
    // The shell-folder lookup comes first; the special folder is used only when that lookup gives
    // nothing.
    if (folder.empty()) folder = plat::SpecialFolderPath(plat::CSIDL_DESKTOPDIRECTORY);
    return folder.empty() ? folder : BTL::IncludeTrailingDelimiter(folder);
}

std::vector<std::u16string> SupportFileList() {
    std::vector<std::u16string> files;
    AAddIn* addIn = CurrentAddIn();
    if (!addIn) return files;
    addIn->GetSupportFiles(files);
    // The add-in's own list comes first, so among files that share a bare name, the one listed
    // earlier is packed.
    files.push_back(addIn->GetIniFileName());
    files.push_back(addIn->GetUserLogFileName());
    files.push_back(addIn->GetDatFileName());
    return files;
}

bool SendSupportFile() {
    try {
        AAddIn* addIn = CurrentAddIn();
        if (!addIn) return false;
        const std::vector<std::u16string> files = SupportFileList();
        const std::u16string folder = SupportFileFolder();
        if (folder.empty()) return false;
        const std::u16string archiveName = addIn->GetAddInBaseName(true) + u"msf";
        const std::u16string archivePath = folder + archiveName;
        // The archive name is "msf" appended to what GetAddInBaseName(true) returns; the archive
        // lives in the desktop folder.
        const fs::path archive(plat::ToUtf8(archivePath));

        std::error_code ec;
        // symlink_status examines the path itself, so a symbolic link at the archive path is
        // removed rather than followed. If the removal fails, the function gives up before writing
        // anything.
        if (fs::exists(fs::symlink_status(archive, ec))) {
            if (!fs::remove(archive, ec) || ec) return false;
        }
        std::optional<plat::ZipWriter> zip;
        try {
            // An archive that cannot be created ends the call with false and shows no warning.
            zip.emplace(archive);
        } catch (const vcl::Exception&) {
            return false;
        }

        // Holds the bare names already packed, so a second path with the same file name is
        // skipped. A name is recorded only after AddFile succeeds, so a file that fails to pack
        // does not block a later one with that name.
        std::set<std::u16string> added;
        {
            CPrivateTempFolder temp;
            for (const auto& path : files) {
                const fs::path own(plat::ToUtf8(path));
                if (!IsFile(own)) continue;
                const std::u16string name = BareName(path);
                if (name.empty() || added.count(name)) continue;
                // Packed from a copy, so that a file the add-in is still
                // writing is read as it was at this moment.
                fs::path source = own;
                if (temp.Path()) {
                    fs::path copy = *temp.Path() / plat::ToUtf8(name);
                    std::error_code copyError;
                    // When the copy fails, or no private folder exists, the original file is
                    // packed instead.
                    if (fs::copy_file(own, copy, fs::copy_options::overwrite_existing, copyError)) source = copy;
                }
                try {
                    zip->AddFile(source, plat::ToUtf8(name));
                    added.insert(name);
                } catch (const vcl::Exception&) {
                }
            }
            // The archive is closed inside this block while the temporary copies still exist; the
            // folder and its copies are removed at the closing brace.
            zip->Close();
        }
        zip.reset();

        // Nothing packed means an empty archive, which is deleted; an error from that removal is
        // ignored.
        if (added.empty()) {
            fs::remove(archive, ec);
            return false;
        }

        Ci18n texts;
        const std::u16string subject = texts.Text(EIDS::SupportMailSubject) + u" " + CaptionSubject(addIn->GetCaption());
        std::u16string body = texts.Text(EIDS::SupportMailBody);
        ReplaceAll(body, u"%FILENAME%", archiveName);
        // The system information block goes in front of the localized body, after ReplaceAll has
        // put the archive's name into the body.
        body = SystemInformationBlock(CSystemInfo()) + body;
        const std::u16string link = u"mailto:" + std::u16string(kSupportMailAddress) +
                                    u"?subject=" + EncodeMailLinkText(subject) +
                                    u"&body=" + EncodeMailLinkText(body) +
                                    u"&attachment=" + EncodeMailLinkText(archivePath) +
                                    u"&attach=" + EncodeMailLinkText(archivePath);

        std::u16string notice = texts.Text(EIDS::SupportFileCreated);
        ReplaceAll(notice, u"%FILENAME%", archiveName);
        vcl::MessageDlg(notice, vcl::TMsgDlgType::mtInformation, vcl::mbOK, 0);
        ui::ShellExecute(u"open", link, u"", u"", 1);
        return true;
    } catch (const std::exception&) {
        Ci18n texts;
        vcl::MessageDlg(texts.Text(EIDS::SupportFileFailed), vcl::TMsgDlgType::mtWarning, vcl::mbOK, 0);
        return false;
    }
}

}  // namespace AWU
