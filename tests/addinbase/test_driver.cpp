// Serial ports from the registry stand-in, and the driver base's tester
// search with its tone signals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

#include "AWU_Driver.h"
#include "AWU_IniFile.h"
#include "WIN_SerialPorts.h"
#include "registry/registry.h"
#include "serialports/serialports.h"
#include "test_paths.h"
#include "text/utf.h"
#include "ui/script.h"

namespace {

using plat::registry::Root;

// Copies the list through GetCount and indexing so it can be compared as a vector.
std::vector<int> Ports(const WIN::CComNoList& list) {
    std::vector<int> out;
    for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back(list[i]);
    return out;
}

class SerialPorts : public ::testing::Test {
protected:
    // The registry is cleared before and after each test; TearDown also removes any injected port
    // test so it does not reach later tests.
    void SetUp() override {
        plat::registry::Clear();
        ui::User().Reset();
    }
    void TearDown() override {
        WIN::SetPortExistsTest({});
        plat::registry::Clear();
    }
    // Writes one device-name-to-COM value under the serial comm key of the local machine.
    static void Serial(const std::u16string& name, const std::u16string& com) {
        plat::registry::SetValue(Root::LocalMachine, WIN::kSerialCommKey, name, com);
    }
};

TEST_F(SerialPorts, NoSerialPortsGiveEmptyListsAndNoMessage) {
    // With no serial values, every query is empty and no message appears.
    EXPECT_TRUE(Ports(WIN::GetExistingPorts(19)).empty());
    EXPECT_TRUE(WIN::GetPortTypeNames().empty());
    EXPECT_TRUE(Ports(WIN::GetPortsOfTypes({u"Serial"}, 19)).empty());
    EXPECT_TRUE(ui::Record().messages.empty());
}

// The serial device map filled from a sysfs tree as Linux lists its serial
// devices: only ports that are there, built-in ports under their own
// numbers, the others after them; a USB-serial adapter is then found by its
// type.
TEST_F(SerialPorts, TheDeviceMapListsTheMachinesPortsFromSysfs) {
    namespace fs = std::filesystem;
    // A throw-away tree per process, cleared first in case an earlier run left one behind.
    const fs::path sys = fs::path(::testing::TempDir()) / ("sysfs-" + std::to_string(::getpid()));
    fs::remove_all(sys);
    // A tty with a device of the given bus, and the port type when given.
    auto tty = [&](const std::string& name, const char* bus, const char* type) {
        fs::create_directories(sys / "class/tty" / name);
        if (bus) {
            const fs::path device = sys / "devices" / name;
            fs::create_directories(device);
            fs::create_directories(sys / "bus" / bus);
            fs::create_directory_symlink(sys / "bus" / bus, device / "subsystem");
            fs::create_directory_symlink(device, sys / "class/tty" / name / "device");
        }
        if (type) std::ofstream(sys / "class/tty" / name / "type") << type << "\n";
    };
    tty("tty0", nullptr, nullptr);               // a virtual terminal
    tty("ttyS0", "serial-base", "4");            // a built-in port
    tty("ttyS1", "platform", "0");               // a legacy port listed in any case
    tty("ttyS2", "serial-base", "0");            // no port answered
    tty("ttyS3", "pnp", "4");
    tty("ttyS4", "platform", "4");               // an 8250 port without a PNP or ACPI entry
    tty("ttyS5", "platform", "0");               // a legacy port on the same bus, absent
    tty("ttyAMA0", "platform", "91");            // a board's on-board UART
    tty("ttyUSB10", "usb-serial", nullptr);
    tty("ttyUSB2", "usb-serial", nullptr);
    tty("ttyACM0", "usb", nullptr);
    // tty0 has no device and ttyS1, ttyS2 and ttyS5 report type 0, so none is listed; ttyS4 takes
    // COM 5, so the others start at 6, ordered ACM, AMA, USB, with ttyUSB2 before ttyUSB10 because
    // the numbers are compared as numbers.
    const std::vector<std::pair<std::string, int>> expected{{"ttyS0", 1},   {"ttyS3", 4},   {"ttyS4", 5},
                                                            {"ttyACM0", 6}, {"ttyAMA0", 7}, {"ttyUSB2", 8},
                                                            {"ttyUSB10", 9}};
    std::vector<std::pair<std::string, int>> listed;
    for (const auto& port : plat::ListSerialPorts(sys)) listed.emplace_back(port.name, port.com);
    EXPECT_EQ(listed, expected);

    // FillSerialDeviceMap replaces the earlier values, so this one is gone afterwards.
    Serial(u"\\Device\\Stale0", u"COM2");  // what was there before goes
    plat::FillSerialDeviceMap(sys);
    // Port numbers are the COM number less one: COM1 becomes 0 and COM9 becomes 8.
    EXPECT_EQ(Ports(WIN::GetExistingPorts(19)), (std::vector<int>{0, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(WIN::GetPortTypeName(WIN::GetPortTypeNames(), 7, true), "ttyUSB2");
    // Type words match the device name regardless of case, so "usb" picks ttyUSB2 and ttyUSB10 but
    // not ttyACM0, whose bus alone is usb.
    EXPECT_EQ(Ports(WIN::GetPortsOfTypes({u"usb"}, 19)), (std::vector<int>{7, 8}));
    EXPECT_EQ(Ports(WIN::GetPortsOfTypes({u"ACM"}, 19)), (std::vector<int>{5}));
    EXPECT_EQ(Ports(WIN::GetPortsOfTypes({u"AMA"}, 19)), (std::vector<int>{6}));

    // A root without the tty class: no ports.
    plat::FillSerialDeviceMap(sys / "missing");
    EXPECT_TRUE(Ports(WIN::GetExistingPorts(19)).empty());
    EXPECT_TRUE(ui::Record().messages.empty());
    fs::remove_all(sys);
}

TEST_F(SerialPorts, RegistryNamesAndTypeSelection) {
    Serial(u"\\Device\\Serial0", u"COM1");
    Serial(u"\\Device\\ProlificSerial0", u"COM3");
    Serial(u"\\Device\\VCP0", u"COM4");
    Serial(u"\\Device\\Serial12", u"COM13");
    // COM0 and a COM without a number are skipped entirely, and LPT1 is not a COM port.
    Serial(u"\\Device\\Modem", u"COM0");   // COM0: skipped
    Serial(u"\\Device\\Odd", u"COMX");     // no number: skipped
    Serial(u"NoDevicePrefix", u"COM6");     // lacks \Device\: no name, port still exists
    Serial(u"\\Device\\Printer", u"LPT1");  // not a COM port

    auto names = WIN::GetPortTypeNames();
    // Names are keyed by port number and keep the part after the device prefix; COM6 lacks that
    // prefix, so it has no name, yet port 5 still exists.
    std::map<int, std::string> expected{{0, "Serial0"}, {2, "ProlificSerial0"}, {3, "VCP0"}, {12, "Serial12"}};
    EXPECT_EQ(names, (WIN::CComTypeNameList(expected.begin(), expected.end())));
    // false drops the trailing digits ("Serial12" becomes "Serial"), true keeps them, and a port
    // with no name gives "".
    EXPECT_EQ(WIN::GetPortTypeName(names, 12, false), "Serial");
    EXPECT_EQ(WIN::GetPortTypeName(names, 12, true), "Serial12");
    EXPECT_EQ(WIN::GetPortTypeName(names, 7, true), "");

    // The limit passed is the highest port included: 3 keeps port 3 and drops 5 and 12.
    EXPECT_EQ(Ports(WIN::GetExistingPorts(19)), (std::vector<int>{0, 2, 3, 5, 12}));
    EXPECT_EQ(Ports(WIN::GetExistingPorts(3)), (std::vector<int>{0, 2, 3}));
    struct Case {
        std::vector<std::u16string> words;
        std::vector<int> ports;
    } cases[] = {
        {{u"Serial", u"VCP"}, {0, 2, 3, 12}},
        {{u"vcp"}, {3}},
        {{u"", u"Serial"}, {0, 2, 12}},
        {{u""}, {}},
        {{}, {0, 2, 3, 5, 12}},  // no words: every existing port
    };
    for (const auto& c : cases) EXPECT_EQ(Ports(WIN::GetPortsOfTypes(c.words, 19)), c.ports);
}

// Each failure of the port-name reading shows one error box naming where it
// happened and answers what was found before it.
TEST_F(SerialPorts, FailuresShowTheirPlaceAndKeepWhatWasFound) {
    Serial(u"\\Device\\Serial0", u"COM1");
    Serial(u"\\Device\\Serial12", u"COM13");
    Serial(u"\\Device\\VCP0", u"COM4");
    const WIN::CComTypeNameList names{{0, "Serial0"}, {12, "Serial12"}};
    // Makes the registry read throw for one value name; the empty name stands for listing the
    // values.
    auto failAt = [](std::u16string valueName) -> plat::registry::ReadFailure {
        return [valueName](const std::u16string&, const std::u16string& name) {
            if (name == valueName) throw std::runtime_error("access denied");
        };
    };
    // Throws on the nth occurrence of the named step; the counter is shared, so copies of the
    // returned function count together.
    auto failStep = [](std::string wanted, int nth) -> WIN::PortNameStep {
        auto seen = std::make_shared<int>(0);
        return [=](const char* step) {
            if (step == wanted && ++*seen == nth) throw std::runtime_error("out of memory");
        };
    };
    // Joins every port=name pair the listing returns, so a partial result shows what was read
    // before a failure.
    auto readNames = [] {
        std::string all;
        for (const auto& [port, name] : WIN::GetPortTypeNames()) all += std::to_string(port) + "=" + name + ";";
        return all;
    };
    struct Case {
        const char* what;
        plat::registry::ReadFailure registry;
        WIN::PortNameStep step;
        std::function<std::string()> run;
        std::u16string location;
        std::string answer;
    } cases[] = {
        {"listing the values", failAt(u""), {}, readNames, u"\tGetPortTypeNames()::Part1", ""},
        {"reading the second value", failAt(u"\\Device\\Serial12"), {}, readNames,
         u"\tGetPortTypeNames()::Part2::(size=3,pos=1)", "0=Serial0;"},
        {"looking the port up", {}, failStep("lookup", 1), [&] { return WIN::GetPortTypeName(names, 12, false); },
         u"GetPortTypeName()::Part2::(port=12)", ""},
        {"removing the second digit", {}, failStep("trim", 2), [&] { return WIN::GetPortTypeName(names, 12, false); },
         u"GetPortTypeName()::Part3::(name=Serial1,tmp=Serial12)", ""},
        {"copying the found name", {}, failStep("copy", 1), [&] { return WIN::GetPortTypeName(names, 12, true); },
         u"GetPortTypeName()::Part1", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Record().Clear();
        // The earlier hooks are put back before any check, so a failed ASSERT that returns early
        // cannot leave a failure installed for the next case.
        auto previousRegistry = plat::registry::SetReadFailure(c.registry);
        auto previousStep = WIN::SetPortNameStep(c.step);
        const std::string answer = c.run();
        plat::registry::SetReadFailure(previousRegistry);
        WIN::SetPortNameStep(previousStep);
        EXPECT_EQ(answer, c.answer);
        ASSERT_EQ(ui::Record().messages.size(), 1u);
        const auto& m = ui::Record().messages[0];
        EXPECT_EQ(m.kind, ui::DialogKind::Error);
        EXPECT_EQ(m.buttons, std::vector<int>{vcl::mrOk});
        // Registry failures report the registry exception's text and step failures the step's own
        // text.
        const std::u16string message = c.registry ? u"access denied" : u"out of memory";
        EXPECT_EQ(m.text, u"Exception:\n----------------------\nLocation:\n" + c.location + u"\nMessage:\n\t" + message);
    }
    // Without a failure the same calls answer in full and show nothing.
    ui::Record().Clear();
    // 3=VCP0 appears here because the failure cases never reached it.
    EXPECT_EQ(readNames(), "0=Serial0;3=VCP0;12=Serial12;");
    EXPECT_EQ(WIN::GetPortTypeName(names, 12, false), "Serial");
    EXPECT_TRUE(ui::Record().messages.empty());
}

TEST_F(SerialPorts, AnInjectedTestDecidesWhichPortsExist) {
    // The injected test decides which ports exist; numbers are masked to their low byte, so 257
    // counts as port 1.
    WIN::SetPortExistsTest([](WIN::ECom p) { return p == 1 || p == 255; });
    EXPECT_EQ(Ports(WIN::GetExistingPorts(0x1FF)), (std::vector<int>{1, 255}));  // low byte: up to 255
    EXPECT_TRUE(WIN::PortExists(257));  // 257 & 0xFF == 1
}

// A driver whose ports answer from a set; counts the tries.
struct FakeDriver : AWU::ADriver {
    std::set<int> answering;
    std::vector<int> tried;
    // Records every port tried, in order, and answers true only for ports in the set.
    bool TryPort(WIN::ECom port) override {
        tried.push_back(port);
        return answering.count(port) > 0;
    }
};

struct RecordingHandler : AW::ADetectionHandler {
    std::vector<std::pair<std::u16string, intptr_t>> reports;
    // The first argument holds a pointer to a host string, copied as text (empty when that string
    // is empty), and the second is kept as given.
    void ReportValues(intptr_t a, intptr_t b) override {
        auto* text = reinterpret_cast<const KW_HostString*>(a);
        reports.emplace_back(*text ? std::u16string(*text) : std::u16string(), b);
    }
    void ReportDevice(AW::ADevice*) override {}
    int32_t QueryHost() override { return 0; }
};

class DriverSearch : public SerialPorts {
public:
    // Reads the settings file as it is on disk at the time of the call, so a driver can check it
    // in the middle of a search.
    std::string IniText() const {
        std::ifstream in(ini_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

protected:
    void SetUp() override {
        SerialPorts::SetUp();
        ini_ = dir_.path() / "AddIn.ini";
    }
    void WriteIni(const std::string& communication) {
        std::ofstream(ini_) << "[COMMUNICATION]\n" << communication;
    }
    // Builds the settings from the file written by WriteIni and loads them before returning.
    std::unique_ptr<AWU::CIniFile> Load() {
        auto s = std::make_unique<AWU::CIniFile>(false, plat::ToUtf16(ini_.string()));
        s->Load();
        return s;
    }
    // Frequencies of the recorded beeps, in the order they were played.
    std::vector<int> Tones() const {
        std::vector<int> hz;
        for (const auto& s : ui::Record().sounds)
            if (s.what == "beep") hz.push_back(s.frequency);
        return hz;
    }
    testpaths::TempDir dir_;
    std::filesystem::path ini_;
};

TEST_F(DriverSearch, DetectionOffTouchesNothing) {
    WriteIni("Detection active=0\nUse invalid ports=1\n");
    auto settings = Load();
    FakeDriver d;
    RecordingHandler h;
    // With detection off, nothing is tried, reported or played, and the search answers false.
    EXPECT_FALSE(d.DetectTester(5, &h, *settings));
    EXPECT_TRUE(d.tried.empty());
    EXPECT_TRUE(h.reports.empty());
    EXPECT_TRUE(Tones().empty());
}

TEST_F(DriverSearch, InvalidPortsAreTriedInOrderUntilOneAnswers) {
    WriteIni("Detection active=1\nUse invalid ports=1\nMax. ports number=4\n");
    auto settings = Load();
    FakeDriver d;
    d.answering = {2};
    RecordingHandler h;
    // With invalid ports allowed and a limit of 4, ports are tried from 0 until port 2 answers;
    // each try is reported as "COM <port+1>" together with the value passed to DetectTester.
    EXPECT_TRUE(d.DetectTester(77, &h, *settings));
    EXPECT_EQ(d.tried, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(h.reports.size(), 3u);
    EXPECT_EQ(h.reports[0], (std::pair<std::u16string, intptr_t>{u"COM 1", 77}));
    EXPECT_EQ(h.reports[2].first, u"COM 3");
    // Three rising start tones, then three falling found tones, each lasting 100 ms.
    EXPECT_EQ(Tones(), (std::vector<int>{440, 660, 880, 880, 660, 440}));
    for (const auto& s : ui::Record().sounds) EXPECT_EQ(s.duration, 100);
}

TEST_F(DriverSearch, NoCandidateAtAllPlaysStartThenNotFound) {
    WriteIni("Detection active=1\n");
    auto settings = Load();
    FakeDriver d;
    // A null handler is accepted; with no registry ports and invalid ports off there is nothing to
    // try, so the start tones are followed by the not-found tones.
    EXPECT_FALSE(d.DetectTester(0, nullptr, *settings));
    EXPECT_TRUE(d.tried.empty());
    EXPECT_EQ(Tones(), (std::vector<int>{440, 660, 880, 660, 440, 660, 440}));
}

TEST_F(DriverSearch, AVanishedRememberedPortIsForgottenAndSavedBeforeTheSearch) {
    Serial(u"\\Device\\Serial0", u"COM1");
    Serial(u"\\Device\\Serial1", u"COM2");
    // Remembered port 7 is absent from ports 0 and 1, so it is cleared to -1 and written to the
    // file before the first try, and then every present port is tried.
    WriteIni("Detection active=1\nUsed port=7\nUsed port type=Serial\n");
    auto settings = Load();
    struct Checking : FakeDriver {
        DriverSearch* test;
        bool TryPort(WIN::ECom port) override {
            // The settings file already holds the change when a port is tried.
            std::string text = test->IniText();
            EXPECT_NE(text.find("Used port=-1"), std::string::npos) << text;
            return FakeDriver::TryPort(port);
        }
    } d;
    d.test = this;
    EXPECT_FALSE(d.DetectTester(0, nullptr, *settings));
    EXPECT_EQ(d.tried, (std::vector<int>{0, 1}));
    // The remembered type is cleared together with the vanished port.
    EXPECT_EQ(settings->UsedPort(), -1);
    EXPECT_EQ(settings->UsedPortType(), u"");
}

TEST_F(DriverSearch, CandidateListRules) {
    Serial(u"\\Device\\Serial0", u"COM1");
    Serial(u"\\Device\\VCP0", u"COM3");
    Serial(u"\\Device\\Serial5", u"COM6");
    struct Case {
        const char* ini;
        bool useUsedPort;
        std::vector<int> ports;
        int usedPortAfter;
        std::u16string typeAfter;
    } cases[] = {
        {"Used port=2\n", true, {2}, 2, u""},                             // remembered and present
        {"Used port=2\n", false, {0, 2, 5}, 2, u""},                       // flag off: all ports
        {"Used port=-1\nUsed port type=vcp\n", true, {2}, -1, u"vcp"},     // by type
        {"Used port=-1\nUsed port type=Modem\n", true, {0, 2, 5}, -1, u""}, // type matches nothing: cleared
        {"Used port=-1\nMax. ports number=3\n", true, {0, 2}, -1, u""},    // limit
        {"Used port=4\n", true, {0, 2, 5}, -1, u""},                       // remembered port gone
    };
    for (const auto& c : cases) {
        WriteIni(std::string("Detection active=1\n") + c.ini);
        auto settings = Load();
        EXPECT_EQ(Ports(AWU::ADriver::BuildPortList(*settings, c.useUsedPort)), c.ports) << c.ini;
        EXPECT_EQ(settings->UsedPort(), c.usedPortAfter) << c.ini;
        EXPECT_EQ(settings->UsedPortType(), c.typeAfter) << c.ini;
    }
}

TEST(DriverBase, DefaultsAndFlags) {
    AWU::ADriver d;
    // Defaults of the base driver: no port answers, Operation3 gives 0, Operation4 gives -1,
    // Measure fails, and all three flags start false.
    EXPECT_FALSE(d.TryPort(0));
    EXPECT_EQ(d.Operation3(), 0);
    EXPECT_EQ(d.Operation4(), -1);
    EXPECT_FALSE(d.Measure());
    EXPECT_FALSE(d.FirstFlag() || d.SecondFlag() || d.ThirdFlag());
    d.SetThirdFlag(true);
    EXPECT_TRUE(d.ThirdFlag());
    ui::User().Reset();
    // Signal numbers with no tone, such as 3 and -1, play nothing.
    d.PlaySignal(3);  // unknown signal: nothing
    d.PlaySignal(-1);
    EXPECT_TRUE(ui::Record().sounds.empty());
}

}  // namespace
