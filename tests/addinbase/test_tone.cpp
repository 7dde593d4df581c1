// Tone output: the NT family's beep and the older family's speaker ports
// (on the platform layer's port stand-in), and that every tone takes its time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "AWU_Tone.h"
#include "ioport/ioport.h"
#include "ui/script.h"

namespace {

class Tone : public ::testing::Test {
protected:
    void SetUp() override {
        ui::User().Reset();
        plat::ResetPorts();
        wasNt_ = AWU::IsNtFamily();
    }
    void TearDown() override {
        AWU::SetNtFamily(wasNt_);
        plat::ResetPorts();
        ui::User().Reset();
    }
    // The port accesses as (write?, port, value) since the last reset.
    static std::vector<std::tuple<bool, int, int>> Accesses() {
        std::vector<std::tuple<bool, int, int>> out;
        for (const auto& a : plat::RecordedPortAccesses()) out.emplace_back(a.write, a.port, a.value);
        return out;
    }
    bool wasNt_ = true;
};

TEST_F(Tone, TheSystemIsOfTheNtFamilyAndItsToneIsABeepThatTakesItsTimeWithoutPorts) {
    EXPECT_TRUE(AWU::IsNtFamily());
    const int64_t start = ui::Clock().Now();
    AWU::PlayTone(-440, -7);
    ASSERT_EQ(ui::Record().sounds.size(), 1u);
    EXPECT_EQ(ui::Record().sounds[0].what, "beep");
    EXPECT_EQ(ui::Record().sounds[0].frequency, 440);
    EXPECT_EQ(ui::Record().sounds[0].duration, 7);
    EXPECT_EQ(ui::Clock().Now() - start, 7);
    EXPECT_TRUE(plat::RecordedPortAccesses().empty());
}

TEST_F(Tone, SpeakerOnProgramsTheCounterAndOpensAClosedGateOnly) {
    using A = std::tuple<bool, int, int>;
    struct Case {
        const char* what;
        int gate;  // port 0x61 before
        uint16_t frequency;
        std::vector<A> accesses;
    } cases[] = {
        // 1193181 / 1000 = 1193 = 0x04A9
        {"closed gate", 0x00, 1000, {{false, 0x61, 0}, {true, 0x61, 3}, {true, 0x43, 0xB6}, {true, 0x42, 0xA9}, {true, 0x42, 0x04}}},
        {"gate bit 0 set", 0x01, 1000, {{false, 0x61, 1}, {true, 0x42, 0xA9}, {true, 0x42, 0x04}}},
        {"other bits kept", 0xF0, 440, {{false, 0x61, 0xF0}, {true, 0x61, 0xF3}, {true, 0x43, 0xB6}, {true, 0x42, 0x97}, {true, 0x42, 0x0A}}},
        // 19 Hz: 62799 = 0xF54F, the largest divisor that is taken
        {"19 Hz", 0x03, 19, {{false, 0x61, 3}, {true, 0x42, 0x4F}, {true, 0x42, 0xF5}}},
        {"18 Hz does nothing", 0x00, 18, {}},
        {"0 Hz does nothing", 0x00, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::ResetPorts();
        if (c.gate) plat::PortWrite(0x61, uint8_t(c.gate));
        const size_t before = plat::RecordedPortAccesses().size();
        AWU::SpeakerOn(c.frequency);
        auto all = Accesses();
        EXPECT_EQ(std::vector<A>(all.begin() + long(before), all.end()), c.accesses);
    }
}

TEST_F(Tone, OlderFamilyPlaysOnThePortsForTheFullTimeAndClosesTheGate) {
    AWU::SetNtFamily(false);
    struct Case {
        int frequency, duration;
        bool programmed;
    } cases[] = {{-1000, -5, true}, {18, 5, false}, {1000, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        plat::ResetPorts();
        plat::PortWrite(0x61, 0x10);
        const int64_t start = ui::Clock().Now();
        AWU::PlayTone(c.frequency, c.duration);
        // At least one sleep even for no time; never less than the duration.
        EXPECT_EQ(ui::Clock().Now() - start, std::max(1, std::abs(c.duration)));
        EXPECT_TRUE(ui::Record().sounds.empty());
        auto all = Accesses();
        const bool counterWritten =
            std::any_of(all.begin(), all.end(), [](const auto& a) { return std::get<0>(a) && std::get<1>(a) == 0x42; });
        EXPECT_EQ(counterWritten, c.programmed);
        // The speaker ends silent, the other bits of the gate port as they were.
        EXPECT_EQ(plat::PortRead(0x61), 0x10);
    }
}

}  // namespace
