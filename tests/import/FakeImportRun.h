// Stand-ins for the add-in environment and the import run of the import
// dialog: settings in memory, numbered texts, a temporary folder, the host's
// task kinds, and a run that records what the dialog asks of the host.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "import/QX_Quavistar480_RCD_OXL_ImportEnvironment.h"
#include "text/utf.h"
#include "vcl/exception.h"

namespace QX = QX_Quavistar480_RCD_OXL;

// Keeps every setting in a public field, so a test sets what the dialog reads and later checks
// what the dialog wrote back; nothing is stored outside the object.
class FakeEnvironment : public QX::AImportEnvironment {
public:
    std::filesystem::path tempFolder;
    std::filesystem::path helpFile;
    std::u16string lastFilePath;
    bool dontUseTaskKinds = false;
    std::u16string lastTaskKind;
    // Counts the calls of SaveSettings; the options tests expect it to stay at zero on a host
    // without task kinds.
    int saves = 0;
    bool hasTaskKinds = false;
    std::vector<QX::CHostTaskKind> taskKinds;
    // Makes HostTaskKinds throw a message that differs from GetLastErrorMessage, so a test can
    // tell which of the two texts the dialog passes on.
    bool taskKindsFail = false;
    // The tests compare the icon handle of each import window with this value.
    intptr_t icon = 0x1C0;

    // A numbered text comes back as "Text " plus its number; for example, 271 gives "Text 271".
    // This is why expected log lines and messages in the tests are written that way.
    std::u16string getText(int number) override { return plat::ToUtf16("Text " + std::to_string(number)); }
    std::u16string GetTitle() override { return u"Quavistar QX480 OXL"; }
    std::u16string GetVersionText() override { return u"Version 4.8.0"; }
    std::filesystem::path GetHelpFileName() override { return helpFile; }
    intptr_t GetAddInIcon() override { return icon; }
    std::filesystem::path GetTempFolder() override { return tempFolder; }
    std::u16string ReadLastFilePath() override { return lastFilePath; }
    void WriteLastFilePath(const std::u16string& path) override { lastFilePath = path; }
    bool ReadDontUseTaskKinds() override { return dontUseTaskKinds; }
    void WriteDontUseTaskKinds(bool value) override { dontUseTaskKinds = value; }
    std::u16string ReadLastTaskKind() override { return lastTaskKind; }
    void WriteLastTaskKind(const std::u16string& value) override { lastTaskKind = value; }
    void SaveSettings() override { ++saves; }
    bool HostHasTaskKinds() override { return hasTaskKinds; }
    std::vector<QX::CHostTaskKind> HostTaskKinds() override {
        if (taskKindsFail) throw vcl::Exception(u"cursor failed");
        return taskKinds;
    }
    std::u16string GetLastErrorMessage() override { return u"Host: kein Zugriff auf die Tätigkeiten"; }
};

class FakeRun : public QX::AImportRun {
public:
    // Names of the host calls in the order the dialog made them; the tests compare the whole
    // sequence, not single entries.
    std::vector<std::string> calls;
    QX::CCustomerList customers;
    QX::CDeviceList devices;
    QX::CResultList results;
    // Stays at -1 until the dialog writes through ChosenTaskKind. The tests expect -2 after a run
    // on a host without task kinds.
    int64_t chosenTaskKind = -1;
    int64_t standardTaskKind = -1;
    // What the host import does (inside the transaction).
    std::function<void()> importAll;

    // Each call replaces the lists of the call before, so after two runs the lists hold only the
    // records of the second file.
    void SetRecords(QX::CCustomerList c, QX::CDeviceList d, QX::CResultList r) override {
        calls.push_back("SetRecords");
        customers = std::move(c);
        devices = std::move(d);
        results = std::move(r);
    }
    // Returns a reference to the field, so the value the dialog writes lands in chosenTaskKind.
    int64_t& ChosenTaskKind() override { return chosenTaskKind; }
    void SetStandardTaskKind(int64_t id) override { standardTaskKind = id; }
    void OpenHostDatabase() override { calls.push_back("OpenHostDatabase"); }
    void CloseHostDatabase() noexcept override { calls.push_back("CloseHostDatabase"); }
    void StartTransaction() override { calls.push_back("StartTransaction"); }
    void Commit() override { calls.push_back("Commit"); }
    void Rollback() override { calls.push_back("Rollback"); }
    // The call is recorded before the hook runs, so a hook that throws still leaves "ImportAll" in
    // the sequence.
    void ImportAll() override {
        calls.push_back("ImportAll");
        if (importAll) importAll();
    }
    void RefreshHostCaches() override { calls.push_back("RefreshHostCaches"); }
};
