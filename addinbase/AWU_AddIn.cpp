/*
 * Base of the add-ins: each instance registers itself in a process-wide list, and the most
 * recently constructed live one answers title questions for every instance. Version data read at
 * construction feeds the names, captions, titles and file date. Settings, log, data, docs and help
 * file names all derive from the add-in's file name. Init shows the first-use dialog if the
 * settings ask for it, then hands over to DoInit. OpenLogStream creates the log only when the
 * settings enable logging.
 */
#include "AWU_AddIn.h"

#include <dlfcn.h>

#include <filesystem>

#include "AWU_DLG_FirstUseInfo.h"
#include "AWU_DLG_ReadMe.h"
#include "AWU_IniFile.h"
#include "AWU_LogFile.h"
#include "BTL_AFC_AAuto_FormCreator.h"
#include "BTL_Paths.h"
#include "BTL_TextUtil.h"
#include "files/files.h"
#include "icons/icons.h"
#include "msgbox/msgbox.h"
#include "profile/profile.h"
#include "text/utf.h"
#include "vcl/sysutils.h"

namespace AWU {
namespace {

// Created on first call, so a constructor can register here without depending on static
// initialisation order.
std::vector<AAddIn*>& Live() {
    static std::vector<AAddIn*> live;
    return live;
}

bool FileExists(const std::u16string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(plat::ToUtf8(path), ec);
}

std::u16string ReplaceAll(std::u16string text, char16_t from, char16_t to) {
    for (auto& c : text)
        if (c == from) c = to;
    return text;
}

}  // namespace

// The newest add-in still alive, or null when none is.
AAddIn* CurrentAddIn() { return Live().empty() ? nullptr : Live().back(); }


std::u16string AAddIn::ModulePath() {
    Dl_info info{};
    // Asking dladdr about a function of this module names the shared object that holds it; any
    // failure yields an empty path.
    if (!dladdr(reinterpret_cast<void*>(&CurrentAddIn), &info) || !info.dli_fname) return u"";
    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(info.dli_fname, ec);
    return ec ? u"" : plat::ToUtf16(file.string());
}

intptr_t AAddIn::GetAddInIcon() const { return plat::LoadIcon(ModulePath(), u"ADDINICON"); }

AAddIn::AAddIn(const std::u16string& modulePath) {
    Live().push_back(this);
    BTL::ReadFileVersionInfo(modulePath, version_, 0);
}

AAddIn::~AAddIn() {
    // The log is closed before the instance leaves the live list.
    log_.reset();
    std::erase(Live(), this);
}

// ---- names and texts ----

std::u16string AAddIn::GetCompanyName() const { return version_[BTL::kVerCompanyName]; }
std::u16string AAddIn::GetProductName() const { return version_[BTL::kVerProductName]; }
std::u16string AAddIn::GetFileVersion() const { return version_[BTL::kVerFileVersion]; }

double AAddIn::GetFileDate() const {
    const std::u16string& text = version_[BTL::kVerDateidatum];
    // day.month.year with exactly these separators, whatever the user's format is.
    std::u16string parts[3];
    int part = 0;
    for (char16_t c : text) {
        if (c == u'.') {
            if (++part > 2) break;
        } else {
            parts[part] += c;
        }
    }
    int32_t day = 0, month = 0, year = 0;
    double date = 0;
    // Exactly two dots are accepted: a third dot stops the loop with part at 3, a single dot
    // leaves it at 1, and both throw, as do non-numeric pieces or numbers that don't form a date.
    if (part != 2 || !vcl::TryStrToInt(parts[0], day) || !vcl::TryStrToInt(parts[1], month) ||
        !vcl::TryStrToInt(parts[2], year) || !vcl::TryEncodeDate(year, month, day, date))
        throw vcl::EConvertError(u"'" + text + u"' ist kein g\u00fcltiges Datum");
    return date;
}

std::u16string AAddIn::GetTitle() {
    // Taken from the current add-in, so any instance reports the same title.
    AAddIn* addIn = CurrentAddIn() ? CurrentAddIn() : this;
    const std::u16string p = addIn->GetProductName();
    std::u16string title;
    size_t open = p.find(u'['), close = p.find(u']');
    if (open != std::u16string::npos && close != std::u16string::npos && open < close)
        title = p.substr(open + 1, close - open - 1);
    if (title.empty()) {
        size_t semi = p.find(u';');
        // Text before the first ';' unless it stands at the start; "Tester; x" gives "Tester".
        if (semi != std::u16string::npos && semi > 0) title = p.substr(0, semi);
    }
    if (title.empty()) title = p;
    return BTL::Trim(title);
}

std::u16string AAddIn::GetTitleCaption() {
    AAddIn* addIn = CurrentAddIn() ? CurrentAddIn() : this;
    return addIn->GetTitle() + u" - AddIn";
}

std::u16string AAddIn::GetSubTitle() {
    const std::u16string p = GetProductName();
    size_t close = p.find(u']');
    // Unlike the title, this uses this instance's product name: the text after the first ']', or
    // the whole name.
    return BTL::Trim(close == std::u16string::npos ? p : p.substr(close + 1));
}

// "Tester Import" becomes "VANTOR::Tester_Import".
std::u16string AAddIn::GetAddInName() { return u"VANTOR::" + ReplaceAll(GetTitle(), u' ', u'_'); }

std::u16string AAddIn::GetCaption() {
    return BTL::FormatText(u"%s - %s", {GetCompanyName(), GetTitle()});
}

int64_t AAddIn::GetVersionNo() { return vcl::StrToIntDef(GetFileVersion(), 0); }

std::u16string AAddIn::GetVersionText() { return u"Version " + GetFileVersion(); }

std::u16string AAddIn::GetCopyrightText() { return version_[BTL::kVerLegalCopyright]; }

std::u16string AAddIn::GetShortAddInName() {
    std::u16string name = GetAddInName();
    size_t cut = name.find(u"::");
    return cut == std::u16string::npos ? name : name.substr(cut + 2);
}

// ---- file names ----

std::u16string AAddIn::GetAddInBaseName(bool withDot) {
    std::u16string file = AW::CAddIn::GetAddInFileName();
    size_t slash = file.find_last_of(u"/\\");
    if (slash != std::u16string::npos) file.erase(0, slash + 1);
    size_t dot = file.rfind(u'.');
    if (dot != std::u16string::npos) {
        // Cut just after the dot of the first occurrence of the extension.
        bool sharedObject = file.substr(dot) == u".so";
        // The first place the last extension occurs, so "a.so.so" is cut to "a.".
        size_t first = file.find(file.substr(dot));
        file.resize(first + 1);
        // A shared object "lib<name>.so" is the module <name>: its files are
        // "<name>.ini", "<name>.log", as the library's own name says.
        if (sharedObject && file.size() > 4 && file.compare(0, 3, u"lib") == 0) file.erase(0, 3);
    }
    if (!withDot && !file.empty() && file.back() == u'.') file.pop_back();
    return file;
}

// Each of these names is its folder plus the base name with its dot plus an extension, e.g.
// "foo.ini".
std::u16string AAddIn::GetIniFileName() { return BTL::GetIniFolder() + GetAddInBaseName(true) + u"ini"; }
std::u16string AAddIn::GetUserLogFileName() { return BTL::GetLogFolder() + GetAddInBaseName(true) + u"log"; }
std::u16string AAddIn::GetDatFileName() { return BTL::GetTempFolder() + GetAddInBaseName(true) + u"dat"; }

std::u16string AAddIn::GetDocsFolder(bool withDelimiter) {
    return AW::CAddIn::GetAddInPath() + (withDelimiter ? u"Docs/" : u"Docs");
}

std::u16string AAddIn::GetDataFolder(bool withDelimiter) {
    return AW::CAddIn::GetAddInPath() + (withDelimiter ? u"Data/" : u"Data");
}

std::u16string AAddIn::GetHelpFileName() { return GetDocsFolder(true) + GetAddInBaseName(false) + u"_ger.chm"; }
std::u16string AAddIn::GetWinHelpFileName() { return GetDocsFolder(true) + u"Help_ger.hlp"; }
std::u16string AAddIn::GetManualFileName() { return GetDocsFolder(true) + u"Manual_ger.pdf"; }
std::u16string AAddIn::GetHintsFileName() { return GetDocsFolder(true) + u"Hints_ger.rtf"; }
std::u16string AAddIn::GetReadMeFileName() { return GetDocsFolder(true) + u"Readme_ger.rtf"; }

// ---- help ----

std::u16string AAddIn::FindHelpDocument() {
    // Tried in this order; the first existing regular file wins, so a present .chm hides all later
    // documents.
    for (auto name : {&AAddIn::GetHelpFileName, &AAddIn::GetWinHelpFileName, &AAddIn::GetManualFileName,
                      &AAddIn::GetHintsFileName, &AAddIn::GetReadMeFileName}) {
        std::u16string file = (this->*name)();
        if (FileExists(file)) return file;
    }
    return u"";
}

int32_t AAddIn::HasHelp() { return FindHelpDocument().empty() ? 0 : 1; }

void AAddIn::ExecuteHelp(intptr_t) {
    std::u16string document = FindHelpDocument();
    // With no document found, nothing is shown.
    if (document.empty()) return;
    BTL::GAuto_FormPtr<TDLG_ReadMe> dialog;
    dialog->ShowFile(document);
}

// ---- initialisation ----

void AAddIn::Init() {
    AAddIn* addIn = CurrentAddIn() ? CurrentAddIn() : this;
    {
        // The braces end the settings object before DoInit runs.
        CIniFile settings(true, addIn->GetIniFileName());
        settings.Load();
        if (settings.IsShowFirstUseDialog()) {
            BTL::GAuto_FormPtr<TDLG_FirstUseInfo> dialog;
            bool dontShowAgain = dialog->Execute();
            // The dialog's result is stored negated as the show-again flag.
            settings.SetShowFirstUseDialog(!dontShowAgain);
            settings.Save();
        }
    }
    DoInit();
}

// ---- log ----

bool AAddIn::OpenLogStream() {
    // Any previous log is closed first, so every false return leaves no log open.
    log_.reset();
    CIniFile settings(false, GetIniFileName());
    settings.Load();
    if (!settings.LoggingActive()) return false;
    try {
        log_ = std::make_unique<CFileLogStream>(1, GetUserLogFileName());
    } catch (const vcl::Exception& e) {
        // The command goes on without a log; whoever runs it learns that.
        plat::NoteFileNotWritten("the add-in's log", plat::ToUtf8(e.Message()));
        plat::ApplicationMessageBox(e.Message(), u"Warnung", plat::MB_OK | plat::MB_ICONWARNING, plat::IDOK);
        return false;
    }
    return true;
}

void AAddIn::CloseLogStream() { log_.reset(); }

}  // namespace AWU
