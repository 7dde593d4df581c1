// The common base of the maker's add-ins: version texts from the add-in
// library's own version block, names and captions derived from them, the
// add-in's file names, the first-use dialog at initialisation, the help
// search, and the log file that initialisation opens when logging is on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AW_AddIn.h"
#include "AW_HostServices.h"
#include "BTL_VersionInfo.h"

namespace AWU {

class CFileLogStream;
class CIniFile;

class AAddIn : public AW::AAddIn {
public:
    // Reads the version block of the add-in library's own file (or of the
    // file given, for a library whose module path is known otherwise) and
    // registers the object as the current add-in.
    explicit AAddIn(const std::u16string& modulePath = ModulePath());
    ~AAddIn() override;

    // ---- operations the host calls ----
    // First-use dialog when the settings ask for it, then DoInit.
    void Init() override;
    std::u16string GetAddInName() override;     // "VANTOR::" + title, blanks as "_"
    std::u16string GetCaption() override;       // company name + " - " + title
    int64_t GetVersionNo() override;            // FileVersion as decimal, else 0
    std::u16string GetVersionText() override;   // "Version " + FileVersion
    std::u16string GetCopyrightText() override;  // LegalCopyright
    int32_t HasHelp() override;
    void ExecuteHelp(intptr_t) override;

    // ---- hooks and names of this family ----
    virtual std::u16string GetTitle();
    virtual std::u16string GetTitleCaption();
    virtual std::u16string GetSubTitle();
    // The add-in's own initialisation (texts, menus, log); nothing here.
    virtual void DoInit() {}
    // May add the add-in's extra files to the support file's list.
    virtual void GetSupportFiles(std::vector<std::u16string>& files) {}

    std::u16string GetCompanyName() const;
    std::u16string GetProductName() const;
    std::u16string GetFileVersion() const;
    // Dateidatum (day.month.year) as a date; vcl::EConvertError when it is none.
    double GetFileDate() const;
    std::u16string GetShortAddInName();
    const BTL::CVersionTable& VersionTable() const { return version_; }
    AW::CAppVersionInfo& AppVersionInfo() { return appVersion_; }

    // ---- file names (built anew on every call) ----
    std::u16string GetAddInBaseName(bool withDot);
    std::u16string GetIniFileName();
    std::u16string GetUserLogFileName();
    std::u16string GetDatFileName();
    std::u16string GetDocsFolder(bool withDelimiter);
    std::u16string GetDataFolder(bool withDelimiter);
    std::u16string GetHelpFileName();
    std::u16string GetWinHelpFileName();
    std::u16string GetManualFileName();
    std::u16string GetHintsFileName();
    std::u16string GetReadMeFileName();
    // The icon resource "ADDINICON" of the add-in's library, as the icon
    // loader answers it; 0 when the library carries none.
    intptr_t GetAddInIcon() const;
    // The first help document that exists, else empty.
    std::u16string FindHelpDocument();

    // ---- log file ----
    // Opens the RTF log file when the settings have "Logging active". A log
    // that cannot be created is reported in a warning box and the add-in
    // goes on without one. Answers whether a log is open.
    bool OpenLogStream();
    void CloseLogStream();
    CFileLogStream* LogStream() const { return log_.get(); }

    // The full path of the file this code was loaded from.
    static std::u16string ModulePath();

private:
    AW::CAppVersionInfo appVersion_;
    BTL::CVersionTable version_;
    std::unique_ptr<CFileLogStream> log_;
};

// The current add-in (the one constructed last and still alive), or null.
AAddIn* CurrentAddIn();

}  // namespace AWU
