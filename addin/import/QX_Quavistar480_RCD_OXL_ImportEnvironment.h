// What the import dialogs need from the rest of the add-in and from the
// import run that owns them. The add-in shell gives the environment (its
// texts, settings, folders and the host's task kinds); the importer gives the
// run (the records it takes, its host database and transaction, its passes).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testerfile/QX_Quavistar480_RCD_OXL_TesterRecords.h"
#include "vcl/exception.h"

namespace QX_Quavistar480_RCD_OXL {

// One record of the host's task kinds (class 268): "K_ID" and "F_DSGN".
struct CHostTaskKind {
    int64_t K_ID = 0;
    std::u16string F_DSGN;
};

class AImportEnvironment {
public:
    virtual ~AImportEnvironment() = default;

    // The add-in's numbered text.
    virtual std::u16string getText(int number) = 0;
    // The add-in's title ("Quavistar QX480 OXL") and version text ("Version ...").
    virtual std::u16string GetTitle() = 0;
    virtual std::u16string GetVersionText() = 0;
    // The add-in's help file (need not exist).
    virtual std::filesystem::path GetHelpFileName() = 0;
    // The add-in's icon, which the import forms take (0: none).
    virtual intptr_t GetAddInIcon() = 0;
    // The temporary folder under the host's user data (created when missing).
    virtual std::filesystem::path GetTempFolder() = 0;

    // Settings of the add-in: "Last export file path", "Don't use task kinds",
    // "Last task kind". Writers change the value; SaveSettings writes the file
    // when a value changed.
    virtual std::u16string ReadLastFilePath() = 0;
    virtual void WriteLastFilePath(const std::u16string& path) = 0;
    virtual bool ReadDontUseTaskKinds() = 0;
    virtual void WriteDontUseTaskKinds(bool value) = 0;
    virtual std::u16string ReadLastTaskKind() = 0;
    virtual void WriteLastTaskKind(const std::u16string& value) = 0;
    virtual void SaveSettings() = 0;

    // Whether the host application has task kinds, and its task-kind records
    // in the order of the host's cursor.
    virtual bool HostHasTaskKinds() = 0;
    virtual std::vector<CHostTaskKind> HostTaskKinds() = 0;
    // The host's last error message.
    virtual std::u16string GetLastErrorMessage() = 0;
};

// The environment of the import dialogs that a form creator makes: a form
// creator passes only an owner, so whoever asks a creator for an import
// dialog names the environment for the time of that creation.
class CImportEnvironmentScope {
public:
    explicit CImportEnvironmentScope(AImportEnvironment& environment);
    ~CImportEnvironmentScope();
    CImportEnvironmentScope(const CImportEnvironmentScope&) = delete;
    CImportEnvironmentScope& operator=(const CImportEnvironmentScope&) = delete;

    // The environment of the innermost scope; throws vcl::Exception when no
    // scope is open (a form asked of a creator outside an import run).
    static AImportEnvironment& Current();

private:
    AImportEnvironment* previous_;
};

// A failure that a writing step of the import has already handled: the host
// transaction is rolled back, the dialog's error flag is set and the message
// is in the log. Whoever catches it passes it on without logging it again.
class EImportStepFailure : public vcl::Exception {
public:
    using vcl::Exception::Exception;
};

// The import run that owns the import dialog.
class AImportRun {
public:
    virtual ~AImportRun() = default;

    // The records read from the tester file, handed over to the run.
    virtual void SetRecords(CCustomerList customers, CDeviceList devices, CResultList results) = 0;
    // The chosen task kind (-2: the standard test), the place for the options' answer.
    virtual int64_t& ChosenTaskKind() = 0;
    virtual void SetStandardTaskKind(int64_t id) = 0;

    // The typed host database of the run: created after the reading, released
    // when the run's step ends.
    virtual void OpenHostDatabase() = 0;
    virtual void CloseHostDatabase() noexcept = 0;
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // The passes that write customers, devices and test reports into the host.
    virtual void ImportAll() = 0;
    virtual void RefreshHostCaches() = 0;
};

}  // namespace QX_Quavistar480_RCD_OXL
