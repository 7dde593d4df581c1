// The driver: failures of the runs mapped to numbered messages, the
// database-runtime probe and installer offer, the date arithmetic; the
// tester and module objects; the settings file.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "QX_IniFile.h"
#include "QX_STester.h"
#include "AW_RoObject.h"
#include "TVRX_AwCDatabase.h"
#include "ShellFixture.h"
#include "dataset/dataset.h"
#include "lasterror/lasterror.h"
#include "launcher/launcher.h"
#include "text/utf.h"

namespace {

using Kind = ui::DialogKind;
using Thrower = std::function<bool(CDriver&)>;

// One import or export failure: run is installed as the driver's run and throws, and text is built
// only when compared because some expected texts read the add-in's folders at run time.
struct FailureCase {
    const char* name;
    Thrower run;
    std::optional<Kind> kind;  // nothing: no message at all
    std::function<std::u16string()> text;
};

// Shorthand so the table's expected texts stay short; it throws for numbers outside the text
// table, as the text test below shows.
std::u16string Text(int n) { return getText(n); }

// Each thrower stands for a failure of the import run; the driver must catch all of them, return
// false and show at most one message of the given kind and text.
TEST_F(ShellTest, ImportFailuresBecomeTheirNumberedMessages) {
    // Options are confirmed for every case, so each run reaches its thrower and the message under
    // test is the only one recorded.
    ConfirmOptionsAlways();
    // Confirmations are answered No, so the runtime-missing case stops at its question and starts
    // no installer.
    ui::User().AnswerMessage({.kind = Kind::Confirmation}, vcl::mrNo, -1);
    // With architecture 0 the runtime-missing case asks only text 294, without the text 295 that
    // the 64-bit question adds.
    plat::SetProcessorArchitecture(0);
    const FailureCase cases[] = {
        {"user cancel", [](CDriver&) -> bool { throw epeCancelled; }, Kind::Information, [] { return Text(259); }},
        {"other progress value", [](CDriver&) -> bool { throw static_cast<EProgressException>(3); }, std::nullopt, nullptr},
        {"missing field", [](CDriver&) -> bool { throw vcl::EDatabaseError(u"x: the field was not found"); },
         Kind::Information, [] { return Text(264); }},
        {"other database error", [](CDriver&) -> bool { throw vcl::EDatabaseError(u"disk I/O error"); },
         Kind::Information, [] { return Text(273) + u"disk I/O error"; }},
        {"plain missing field", [](CDriver&) -> bool { throw vcl::Exception(u"the field was not found"); },
         Kind::Warning, [] { return std::u16string(u"the field was not found"); }},
        {"empty results", [](CDriver&) -> bool { throw vcl::Exception(u"Result table is empty!"); },
         Kind::Information, [] { return Text(266); }},
        {"client library", [](CDriver&) -> bool { throw vcl::Exception(u"sqlceoledb35.dll not found"); },
         Kind::Warning, [this] { return Text(269) + AddIn().GetDocsFolder(true) + u"DLL"; }},
        {"runtime missing", [](CDriver&) -> bool { throw vcl::Exception(u"sqlceoledb35.dll is not registered"); },
         Kind::Confirmation, [] { return getTextWithTestDevice(294); }},
        {"incompatible", [](CDriver&) -> bool { throw vcl::Exception(u"file is incompatible"); },
         Kind::Information, [] { return Text(264); }},
        {"other library failure", [](CDriver&) -> bool { throw vcl::Exception(u"Etwas anderes"); },
         Kind::Warning, [] { return std::u16string(u"Etwas anderes"); }},
        {"anything else", [](CDriver&) -> bool { throw std::runtime_error("bad_alloc-like"); },
         Kind::Warning, [] { return std::u16string(u"bad_alloc-like"); }},
    };
    // The record is cleared per case so Messages() holds only what this case's failure produced.
    for (const auto& c : cases) {
        ui::Record().Clear();
        // The run is static and must be set before the driver is constructed, since the driver is
        // made fresh for each case.
        CDriver::SetImportRun(c.run);
        CDriver driver;
        // Import never lets a failure through: even the std::runtime_error case ends in a false
        // return, not a throw.
        EXPECT_FALSE(driver.importData()) << c.name;
        // Only the progress exception other than epeCancelled has no kind: it is swallowed without
        // any message.
        if (!c.kind) {
            EXPECT_TRUE(Messages().empty()) << c.name;
            continue;
        }
        // ASSERT ends this test before Messages()[0] is read when the count is wrong.
        ASSERT_EQ(Messages().size(), 1u) << c.name;
        EXPECT_EQ(Messages()[0].kind, *c.kind) << c.name;
        // Both sides are compared as UTF-8 so a mismatch prints readable text in the failure
        // output.
        EXPECT_EQ(plat::ToUtf8(Messages()[0].text), plat::ToUtf8(c.text())) << c.name;
        // No failure message carries a help context.
        EXPECT_EQ(Messages()[0].helpContext, 0) << c.name;
    }
}

// Export maps failures differently from import: database errors become Warnings, not Information,
// and a plain "incompatible" or missing-field exception also reads as text 264.
TEST_F(ShellTest, ExportFailuresBecomeTheirMessages) {
    ConfirmOptionsAlways();
    ui::User().AnswerMessage({.kind = Kind::Confirmation}, vcl::mrNo, -1);
    plat::SetProcessorArchitecture(0);
    const FailureCase cases[] = {
        {"missing field", [](CDriver&) -> bool { throw vcl::EDatabaseError(u"the field was not found"); },
         Kind::Warning, [] { return Text(264); }},
        {"incompatible", [](CDriver&) -> bool { throw vcl::EDatabaseError(u"incompatible schema"); }, Kind::Warning,
         [] { return Text(264); }},
        {"other database error", [](CDriver&) -> bool { throw vcl::EDatabaseError(u"locked"); }, Kind::Warning,
         [] { return std::u16string(u"locked"); }},
        {"runtime missing", [](CDriver&) -> bool { throw vcl::Exception(u"sqlceoledb35.dll is not registered"); },
         Kind::Confirmation, [] { return getTextWithTestDevice(294); }},
        {"other library failure", [](CDriver&) -> bool { throw vcl::Exception(u"Schreibfehler"); }, Kind::Warning,
         [] { return std::u16string(u"Schreibfehler"); }},
        // The export run passes its failures on as plain failures: a file
        // that is no tester file still reads as text 264.
        {"plain incompatible", [](CDriver&) -> bool { throw vcl::Exception(u"incompatible"); }, Kind::Warning,
         [] { return Text(264); }},
        {"plain missing field", [](CDriver&) -> bool { throw vcl::Exception(u"the field was not found"); },
         Kind::Warning, [] { return Text(264); }},
    };
    // Every entry here has a kind, so the dereference of c.kind below always has a value.
    for (const auto& c : cases) {
        ui::Record().Clear();
        CDriver::SetExportRun(c.run);
        CDriver driver;
        EXPECT_FALSE(driver.exportData()) << c.name;
        // Unlike import, export has no silent case: each mapped failure shows exactly one message.
        ASSERT_EQ(Messages().size(), 1u) << c.name;
        EXPECT_EQ(Messages()[0].kind, *c.kind) << c.name;
        EXPECT_EQ(plat::ToUtf8(Messages()[0].text), plat::ToUtf8(c.text())) << c.name;
    }
    // Anything else passes to the caller.
    CDriver::SetExportRun([](CDriver&) -> bool { throw std::runtime_error("raus"); });
    CDriver driver;
    // Failures outside the library's exception types are not caught by exportData but reach the
    // caller, while import turns them into a Warning.
    EXPECT_THROW(driver.exportData(), std::runtime_error);
}

// Both questions are asked on a 64-bit system whatever the first answer was;
// the installers start through the platform's process runner, and one that
// cannot be started is passed over without a message.
TEST_F(ShellTest, WithoutTheRuntimeTheImportOffersTheInstallerBeforeAnyOptions) {
    // With the provider class unregistered the driver sees the database runtime as missing and
    // offers the installer before anything else.
    plat::UnregisterServerClass(plat::kSqlCeProviderClassId);
    // The import run must never be reached: the offer ends importData before it, whatever the
    // answers.
    CDriver::SetImportRun([](CDriver&) -> bool { ADD_FAILURE() << "import ran"; return true; });
    // Both installers are looked up in the add-in's data folder; they are the paths expected as
    // the third argument of each recorded run.
    const std::u16string x86 = AddIn().GetDataFolder(true) + u"SSCERuntime_x86-DEU.msi";
    const std::u16string x64 = AddIn().GetDataFolder(true) + u"SSCERuntime_x64-DEU.msi";
    // On the cases named x64 the first question joins text 294 and text 295; the 32-bit cases ask
    // text 294 alone.
    const std::u16string q1 = getTextWithTestDevice(294) + getText(295);
    const std::u16string q2 = getText(296);
    // One architecture and answer sequence, with the questions and installer starts that must
    // follow; architecture 12 and an unknown architecture ask nothing at all.
    struct Case {
        const char* name;
        std::optional<int> architecture;
        std::vector<int> answers;  // in order of the questions
        bool starts;               // the runner can start programs
        std::vector<std::u16string> questions;
        std::vector<std::u16string> installed;  // the installers whose start was tried
    } cases[] = {
        {"x64 yes yes", 9, {vcl::mrYes, vcl::mrYes}, true, {q1, q2}, {x86, x64}},
        {"x64 yes no", 9, {vcl::mrYes, vcl::mrNo}, true, {q1, q2}, {x86}},
        {"x64 no yes", 9, {vcl::mrNo, vcl::mrYes}, true, {q1, q2}, {}},
        {"x64 no no", 9, {vcl::mrNo, vcl::mrNo}, true, {q1, q2}, {}},
        {"x64 yes yes, starts fail", 9, {vcl::mrYes, vcl::mrYes}, false, {q1, q2}, {x86, x64}},
        {"x64 yes no, start fails", 9, {vcl::mrYes, vcl::mrNo}, false, {q1, q2}, {x86}},
        {"x32 yes", 0, {vcl::mrYes}, true, {getTextWithTestDevice(294)}, {x86}},
        {"x32 yes, start fails", 0, {vcl::mrYes}, false, {getTextWithTestDevice(294)}, {x86}},
        {"x32 no", 0, {vcl::mrNo}, true, {getTextWithTestDevice(294)}, {}},
        {"other width", 12, {}, true, {}, {}},
        {"unknown width", std::nullopt, {}, true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::User().Reset();
        plat::ClearRecordedRuns();
        // nullopt leaves the architecture unknown, which behaves like the unsupported width: no
        // question and no installer.
        plat::SetProcessorArchitecture(c.architecture);
        // Every start is recorded whether or not it succeeds, which is why the failing cases still
        // list their installers; a failed start reports ERROR_FILE_NOT_FOUND through the last
        // error and no exit code.
        plat::SetRunHandler([&](const std::vector<std::string>&) -> std::optional<int> {
            if (c.starts) return 0;
            plat::SetLastError(plat::ERROR_FILE_NOT_FOUND);
            return std::nullopt;
        });
        // Answers are queued in the order the questions come; a case with fewer answers than
        // questions would leave a question unanswered.
        for (int a : c.answers) ui::User().AnswerMessage({.kind = Kind::Confirmation}, a);
        CDriver driver;
        // Even after the installers start the import is not run and returns false.
        EXPECT_FALSE(driver.importData());
        // No modal form opens, so the options dialog is never shown when the runtime is missing.
        EXPECT_TRUE(ui::Record().modals.empty());  // no options dialog
        std::vector<std::u16string> questions;
        for (const auto& m : Messages()) {
            // Questions only: no message follows an installation, nor a start that failed.
            EXPECT_EQ(m.kind, Kind::Confirmation) << plat::ToUtf8(m.text);
            questions.push_back(m.text);
            // Each question offers exactly Yes and No.
            EXPECT_EQ(m.buttons, (std::vector<int>{vcl::mrYes, vcl::mrNo}));
        }
        EXPECT_EQ(questions, c.questions);
        std::vector<std::u16string> installed;
        for (const auto& argv : plat::RecordedRuns()) {
            // Each start is msiexec with /package and the installer path, so argv always has three
            // entries.
            ASSERT_EQ(argv.size(), 3u);
            EXPECT_EQ(argv[0], "msiexec");
            EXPECT_EQ(argv[1], "/package");
            installed.push_back(plat::ToUtf16(argv[2]));
        }
        EXPECT_EQ(installed, c.installed);
    }
    // The run handler is reset so later tests do not reach this test's lambda.
    plat::SetRunHandler({});
}

// The worked cases: 45322 plus 12 months gives 45688, one leap year of 366 days later; plus one
// month clamps 31 January to 29 February, 45351; minus one month gives 45291, 31 days back.
TEST(Driver, NextTestDateAddsMonthsAndDropsTheTime) {
    const double jan31_2024 = 45322;  // days since 30.12.1899
    struct Case {
        int16_t months;
        double date;
        double expected;
    } cases[] = {
        {12, jan31_2024, 45688},         // 31.01.2025
        {1, jan31_2024, 45351},          // 29.02.2024
        {1, jan31_2024 + 0.75, 45351},   // the time of day is dropped
        {0, jan31_2024, jan31_2024},
        {-1, jan31_2024, 45291},         // 31.12.2023
    };
    // The months are printed with a failure because they are the part that differs between cases.
    for (const auto& c : cases) EXPECT_EQ(CDriver::calcNextTestDate(c.months, c.date), c.expected) << c.months;
    // A driver with nothing connected has no port name and offers no function.
    CDriver d;
    EXPECT_EQ(d.getPortName(), "");
    EXPECT_FALSE(d.isFunctionAvailable(u"RISO"));
}

// getText returns texts by index; getTextWithTestDevice also replaces the %TESTDEVICE% placeholder
// with the device name.
TEST_F(ShellTest, TextsAreLookedUpByNumberAndRefuseOtherNumbers) {
    EXPECT_EQ(getText(0), u"Info");
    EXPECT_EQ(getText(3), u"Optionen");
    std::u16string q = getTextWithTestDevice(294);
    EXPECT_NE(q.find(u"Quavistar QX480 OXL"), std::u16string::npos);
    EXPECT_EQ(q.find(u"%TESTDEVICE%"), std::u16string::npos);
    // 302 and negative numbers fall outside the table and throw vcl::Exception rather than
    // returning an empty text.
    EXPECT_THROW(getText(302), vcl::Exception);
    EXPECT_THROW(getText(-1), vcl::Exception);
}

// Each settings object writes only the keys it changed, so two objects open at once do not
// overwrite each other's values with the ones they loaded.
TEST_F(ShellTest, TwoSettingsObjectsKeepEachOthersChanges) {
    {
        CIniFile a;
        CIniFile b;
        a.SetCreateTest(true);
        b.SetImportAllMeasureValue(false);
        // Setting the value the object already holds marks nothing, so b's save leaves a's Create
        // Test alone.
        b.SetCreateTest(false);  // its own value: no change
        // Only the ImportAllMeasureValue change marks b modified.
        EXPECT_TRUE(b.IsModified());
    }  // b is destroyed first, then a
    // a was saved after b: had it written every key, it would have put back the
    // ImportAllMeasureValue it loaded, and c would read true.
    CIniFile c;
    EXPECT_TRUE(c.CreateTest());
    EXPECT_FALSE(c.ImportAllMeasureValue());
    // Defaults and a value that is no number.
    EXPECT_TRUE(c.DataExportInNewDb());
    EXPECT_EQ(c.ChooseDeviceKindAndType(), 2);
    {
        CIniFile d;
        d.SetLastExportFilePath(u"/daten/tester.db");
    }
    // Settings() returns the settings file as text; the saves happened when d and the earlier
    // objects were destroyed.
    std::string text = Settings();
    EXPECT_NE(text.find("Last export file path=/daten/tester.db"), std::string::npos) << text;
    EXPECT_NE(text.find("Create Test=1"), std::string::npos) << text;
}

// A save of the settings that fails (here: the lock a folder) keeps the keys
// it could not write changed: the next save of the object (its own when it
// goes, at the latest) writes them, so that no save counts as written what
// it left out.
TEST_F(ShellTest, TheKeysOfAFailedSaveAreWrittenByTheNextSave) {
    { CIniFile made; }  // the settings file as a first run leaves it
    // Save takes its lock by creating the settings file name plus .lock; a folder already at that
    // path makes each save fail.
    const std::filesystem::path lock = plat::ToUtf8(AddIn().GetIniFileName()) + ".lock";
    // A leftover lock from an earlier run is removed first, so create_directory can succeed.
    std::filesystem::remove(lock);
    ASSERT_TRUE(std::filesystem::create_directory(lock));
    {
        CIniFile s;
        // The fresh file holds Create Test as false, so setting it true is a real change.
        ASSERT_FALSE(s.CreateTest());
        s.SetCreateTest(true);
        // Save reports failure and the changed key stays marked, so it is not counted as written.
        EXPECT_FALSE(s.Save());
        EXPECT_TRUE(s.IsModified());
        EXPECT_EQ(Settings().find("Create Test=1"), std::string::npos);
        // The lock is removed inside the block, so the save made when s is destroyed succeeds and
        // writes the key the failed save left out.
        std::filesystem::remove(lock);
    }
    EXPECT_NE(Settings().find("Create Test=1"), std::string::npos) << Settings();
}

// The keys of section SPECIFIC as the file holds them, in order.
std::vector<std::string> SpecificKeys(const std::string& text) {
    // The lines after the first [SPECIFIC] header up to a blank line or the next section, each cut
    // at its first '='; a line without '=' yields the whole line, and a missing section gives an
    // empty list.
    std::vector<std::string> keys;
    size_t at = text.find("[SPECIFIC]");
    if (at == std::string::npos) return keys;
    std::istringstream in(text.substr(at));
    std::string line;
    // The header line itself is read and dropped.
    std::getline(in, line);
    while (std::getline(in, line) && !line.empty() && line[0] != '[')
        keys.push_back(line.substr(0, line.find('=')));
    return keys;
}

// The pair of task-kind keys is read and written only when the host offers task kinds; otherwise
// it reads as its defaults.
TEST_F(ShellTest, SpecificSectionHoldsTheTaskKindPairOnlyWhenTheHostOffersTaskKinds) {
    // After the first initialisation nothing has changed a SPECIFIC value.
    EXPECT_TRUE(SpecificKeys(Settings()).empty()) << Settings();
    {
        // The fresh file's defaults: task kinds not used, all measure values imported, device kind
        // and type choice 2.
        CIniFile settings;  // defaults of a fresh file
        EXPECT_TRUE(settings.DontUseTaskKinds());
        EXPECT_TRUE(settings.ImportAllMeasureValue());
        EXPECT_EQ(settings.ChooseDeviceKindAndType(), 2);
        settings.SetCreateTest(true);
        // These three changes are saved when settings is destroyed at the end of the block.
        settings.SetLastTaskKind(u"7");
        settings.SetDontUseTaskKinds(false);
    }
    // Changed keys are written in the section's order, the pair first.
    EXPECT_EQ(SpecificKeys(Settings()), (std::vector<std::string>{"Don't use task kinds", "Last task kind", "Create Test"}));

    // A host without task kinds: the pair reads as its defaults whatever the
    // file holds, and writing leaves the pair in the file untouched.
    H().MutableOptions().offerTaskKinds = false;
    {
        CIniFile settings;
        // The file holds 0 and 7 for the pair, yet with offerTaskKinds false the object returns
        // the defaults.
        EXPECT_TRUE(settings.DontUseTaskKinds());
        EXPECT_EQ(settings.LastTaskKind(), u"");
        // These two set calls do not reach the file; only the ImportAllMeasureValue change is
        // written.
        settings.SetLastTaskKind(u"9");
        settings.SetDontUseTaskKinds(true);
        settings.SetImportAllMeasureValue(false);
    }
    std::string text = Settings();
    // The pair still holds the first block's 0 and 7, keys are separated by CRLF, and the newly
    // written key follows Create Test.
    EXPECT_NE(text.find("Don't use task kinds=0\r\nLast task kind=7\r\nCreate Test=1\r\nImport all measure value=0"),
              std::string::npos)
        << text;
}

// A tester made through the host's factory, with an empty description and no driver attached,
// answers with empty or neutral values and reaches the driver only once one is attached.
TEST_F(ShellTest, TesterAnswersFromItsEmptyDescriptionAndWithoutDriver) {
    // The factory returns the object as an ADevice pointer in a void*; it has to be cast to
    // ADevice before dynamic_cast can reach CSTester.
    void* object = H().Links().CreateThroughFactory(CSTester::kTypeName, 0);
    ASSERT_NE(object, nullptr);
    auto* tester = dynamic_cast<CSTester*>(static_cast<AW::ADevice*>(object));
    ASSERT_NE(tester, nullptr);
    // With an empty description the caption is just the suffix after a blank.
    EXPECT_EQ(tester->GetCaption(), u" (SM)");
    // The version text joins texts 54 and 55 with empty values after each.
    EXPECT_EQ(tester->GetVersionText(), getText(54) + u":   " + getText(55) + u": ");
    AW::CTesterInfo info;
    info.Texts[0] = u"a";
    info.Texts[2] = u"c";
    // GetTesterInfo succeeds and clears the entries the caller filled in rather than leaving them.
    EXPECT_TRUE(tester->GetTesterInfo(&info));
    EXPECT_EQ(info.Texts[0], u"");
    EXPECT_EQ(info.Texts[2], u"");
    // Operations through the driver answer neutrally without one.
    EXPECT_EQ(tester->GetPortName(), u"");
    EXPECT_FALSE(tester->SetPCMode(true));
    EXPECT_FALSE(tester->IsFunctionAvailable(u"RPE"));
    // Without a driver these notifications do nothing and do not fail.
    tester->OnOpen(0);
    tester->OnEnd();
    AW::CDeviceInfo di;
    di.Texts[0] = "Bohrmaschine";
    // The device info is kept by the tester and returned unchanged.
    tester->SetDeviceInfo(&di);
    EXPECT_EQ(tester->DeviceInfo().Texts[0], "Bohrmaschine");
    EXPECT_TRUE(tester->IsPowerOnOffAvailable());
    EXPECT_TRUE(tester->IsPESearchAvailable());
    EXPECT_FALSE(tester->IsPowerOn());
    EXPECT_FALSE(tester->Power(false));
    // Power(true) fails without a driver, yet it first creates three host links, counted from
    // here.
    size_t links = H().CountCalls("NewLink");
    EXPECT_FALSE(tester->Power(true));
    EXPECT_EQ(H().CountCalls("NewLink"), links + 3);  // values, results, evaluation items
    EXPECT_FALSE(tester->ExecutePESearch());
    EXPECT_FALSE(tester->Measure(u"RPE", 0, 0, 0));
    // With a driver the notifications reach it.
    CDriver driver;
    tester->AttachDriver(&driver);
    tester->OnOpen(0);
    EXPECT_TRUE(driver.Opened());
    // OnEnd clears the driver's third flag, which is set here so the change can be seen.
    driver.SetThirdFlag(true);
    tester->OnEnd();
    EXPECT_FALSE(driver.ThirdFlag());
    // Detaching before driver leaves scope leaves the tester without a pointer to it.
    tester->AttachDriver(nullptr);
}

TEST_F(ShellTest, FunctionDescriptionComesFromTheHostByItsFunctionKey) {
    {
        // The record is saved and committed inside this block, so the database object is gone
        // before the tester looks the key up.
        TVRX::AwCDatabase db;
        db.StartTransaction();
        AW::ARoObject* f = db.CreateRecord(68);
        ASSERT_NE(f, nullptr);
        f->SetWString(f->GetFieldNo(u"FUNC_KEY"), u"RPE");
        f->SetWString(f->GetFieldNo(u"FUNC_NAME"), u"Schutzleiterwiderstand");
        f->SetWString(f->GetFieldNo(u"DSCR"), u"R-PE");
        f->SetWString(f->GetFieldNo(u"UNIT"), u"Ohm");
        f->SetInt64(f->GetFieldNo(u"MEASURE"), 5);
        f->SetInteger(f->GetFieldNo(u"F_M_NO"), 3);
        f->SetInteger(f->GetFieldNo(u"PHASE"), 2);
        f->SetBoolean(f->GetFieldNo(u"LINE_ON"), true);
        f->SetBoolean(f->GetFieldNo(u"DO_SETUP"), false);
        ASSERT_TRUE(f->Save());
        db.Commit();
    }
    // The description is found by FUNC_KEY and its fields are copied into the returned value.
    AW::CFuncElecSafety found = CSTester::LoadFunctionDescription(u"RPE");
    EXPECT_NE(found.FuncId, 0);
    EXPECT_EQ(found.Name, u"Schutzleiterwiderstand");
    EXPECT_EQ(found.Description, u"R-PE");
    EXPECT_EQ(found.Unit, u"Ohm");
    EXPECT_EQ(found.Measure, 5);
    EXPECT_EQ(found.MeasureNo, 3);
    EXPECT_EQ(found.Phase, 2);
    // The boolean fields arrive as 1 and 0.
    EXPECT_EQ(found.LineOn, 1);
    EXPECT_EQ(found.DoSetup, 0);
    // An unknown key leaves the value as constructed.
    AW::CFuncElecSafety none = CSTester::LoadFunctionDescription(u"RISO");
    EXPECT_EQ(none.FuncId, 0);
    EXPECT_EQ(none.Name, u"");
    // Unit holds "0" as constructed, not an empty text.
    EXPECT_EQ(none.Unit, u"0");
    // At least one record load per lookup, the failed one included.
    EXPECT_GE(H().CountCalls("_CRoDatabase.LoadRecord"), 2u);
}

// Initialisation creates the module, which the host holds as the object of class CM_SafetyTester.
TEST_F(ShellTest, ModuleMadeAtInitAnswersItsTitleAndShowsTheOptions) {
    EXPECT_TRUE(CSTester_Modul::Created());
    AW::AObject* module = nullptr;
    // The host's objects are scanned by host class; if several matched, the last one would be
    // kept.
    for (const auto& [handle, o] : H().Links().Objects())
        if (o.hostClass == "CM_SafetyTester") module = static_cast<AW::AObject*>(o.addInObject);
    ASSERT_NE(module, nullptr);
    auto* m = dynamic_cast<CSTester_Modul*>(module);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetCaption(), u"QX - Quavistar QX480 OXL");
    // The caption is asked twice and must not change between calls.
    EXPECT_EQ(m->GetCaption(), u"QX - Quavistar QX480 OXL");
    EXPECT_EQ(m->GetVersionText(), u"Version 1.0");
    EXPECT_TRUE(m->HasHelp());
    EXPECT_TRUE(m->HasOptionsDialog());
    // ExecuteHelp hands the help file name to the platform launcher without checking that the file
    // exists.
    m->ExecuteHelp(0);  // the help file is missing: the shell gets it anyway
    ASSERT_EQ(plat::RecordedLaunches().size(), 1u);
    EXPECT_EQ(plat::RecordedLaunches()[0].file, AddIn().GetHelpFileName());
    bool bothPages = false;
    // When the options dialog opens, the script reads whether both tab sheets are visible and then
    // closes it with Cancel.
    ui::User().OnModal("TDLG_AddIn_Options", {ui::Do("look", [&](vcl::TForm& f) {
                                                   auto& d = static_cast<TDLG_AddIn_Options&>(f);
                                                   bothPages = d.fTabSheet_Import->TabVisible &&
                                                               d.fTabSheet_Export->TabVisible;
                                               }),
                                               ui::Click("fBtn_Cancel")});
    m->ExecuteOptionsDialog();
    EXPECT_TRUE(bothPages);
}

// Existing-database mode shows an enabled warning label; choosing the new-database option hides
// it, and OK saves the choice.
TEST_F(ShellTest, OptionsDialogShowsTheWarningForAnExistingDatabase) {
    {
        // The settings are saved when s is destroyed, so the dialog opens with the second database
        // option selected.
        CIniFile s;
        s.SetDataExportInNewDb(false);
        s.SetDataExportInExistingDb(true);
    }
    bool warningShown = false, warningHiddenAfter = false;
    std::u16string caption;
    // The steps run in order while the dialog is modal: look, switch to page 1, choose option 0,
    // look again, press OK.
    ui::User().OnModal("TDLG_AddIn_Options",
                       {ui::Do("look", [&](vcl::TForm& f) {
                            auto& d = static_cast<TDLG_AddIn_Options&>(f);
                            caption = d.Caption();
                            // The warning counts as shown only if it is visible, enabled and
                            // option 1 is selected.
                            warningShown = d.fLbl_Warning->Visible() && d.fLbl_Warning->Enabled() &&
                                           d.fRG_DB_Option->ItemIndex() == 1;
                        }),
                        ui::Select("fPageControl", 1), ui::Select("fRG_DB_Option", 0), ui::Do("look again", [&](vcl::TForm& f) {
                            warningHiddenAfter = !static_cast<TDLG_AddIn_Options&>(f).fLbl_Warning->Visible();
                        }),
                        ui::Click("fBtn_OK")});
    // Made directly with no owner, so the dialog is released by the unique_ptr, not by a parent
    // form.
    auto dlg = std::make_unique<TDLG_AddIn_Options>(nullptr);
    // The help button is disabled because no help file exists.
    EXPECT_FALSE(dlg->fBtn_Help->Enabled());  // no help file
    EXPECT_TRUE(dlg->Execute());
    // The dialog is released before the file is read.
    dlg.reset();
    EXPECT_EQ(caption, u"[ Quavistar QX480 OXL ] Optionen");
    EXPECT_TRUE(warningShown);
    EXPECT_TRUE(warningHiddenAfter);
    std::string text = Settings();
    // The keys are matched in the spelling the file uses, with lowercase "in" and "existing".
    EXPECT_NE(text.find("DataExportinNewDb=1"), std::string::npos) << text;
    EXPECT_NE(text.find("DataExportinexistingDb=0"), std::string::npos) << text;
}

// The only support file is the working database in the Temp folder; command lines are accepted
// with result 0 whatever they hold.
TEST_F(ShellTest, SupportFilesCarryTheWorkingDatabase) {
    std::vector<std::u16string> files;
    AddIn().GetSupportFiles(files);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(plat::ToUtf8(files[0]).ends_with("/Temp/QX_Quavistar480_RCD_OXL_DB.DB")) << plat::ToUtf8(files[0]);
    EXPECT_EQ(AddIn().DoCommandLine(u"whatever"), 0);
}

}  // namespace
