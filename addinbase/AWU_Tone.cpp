/*
 * Sounds a tone either through the system beep on the NT family or by programming timer counter 2
 * and the speaker gate through I/O ports. PlayTone calls SoundTone and then SpeakerOff, and the
 * family flag picks the path.
 */
#include "AWU_Tone.h"

#include <cstdlib>

#include "ioport/ioport.h"
#include "sysinfo/sysinfo.h"
#include "ui/script.h"

namespace AWU {

namespace {

constexpr uint16_t kSpeakerGatePort = 0x61;  // bit 0 timer gate, bit 1 speaker data
constexpr uint16_t kTimerControlPort = 0x43;
constexpr uint16_t kTimerCounter2Port = 0x42;
constexpr uint32_t kTimerClockHz = 1193181;
constexpr uint8_t kCounter2SquareWave = 0xB6;  // counter 2, low then high byte, mode 3, binary

bool gNtFamily = plat::PlatformId() == plat::kPlatformNT;

}  // namespace

bool IsNtFamily() { return gNtFamily; }
void SetNtFamily(bool ntFamily) { gNtFamily = ntFamily; }

void PortWrite(uint16_t port, int value) { plat::PortWrite(port, static_cast<uint8_t>(value & 0xFF)); }
uint8_t PortRead(uint16_t port) { return plat::PortRead(port); }

void SpeakerOn(uint16_t frequency) {
    // 1193181 / 18 = 66287 does not fit the 16-bit divisor; 19 Hz gives 62799, which does.
    if (frequency <= 18) return;
    const auto divisor = static_cast<uint16_t>(kTimerClockHz / frequency);
    const uint8_t gate = PortRead(kSpeakerGatePort);
    // Both gate bits clear means the speaker is off, so only then are the gate opened and the
    // counter's mode set; a running tone just gets a new divisor.
    if ((gate & 3) == 0) {
        PortWrite(kSpeakerGatePort, gate | 3);
        PortWrite(kTimerControlPort, kCounter2SquareWave);
    }
    // Low byte first, as the control word requires: 1000 Hz gives divisor 1193 (0x04A9), written
    // as 0xA9, then 0x04.
    PortWrite(kTimerCounter2Port, divisor & 0xFF);
    PortWrite(kTimerCounter2Port, divisor >> 8);
}

void SpeakerOff() {
    if (gNtFamily) return;
    PortWrite(kSpeakerGatePort, PortRead(kSpeakerGatePort) & ~3);
}

void WaitMilliseconds(uint32_t milliseconds) {
    const int64_t start = ui::Clock().Now();
    // The do-while sleeps at least once, even for 0 ms.
    do {
        ui::Sleep(1);
    } while (ui::Clock().Now() - start < static_cast<int64_t>(milliseconds));
}

void SoundTone(int frequency, int duration) {
    if (gNtFamily) {
        ui::Beep(frequency, duration);
        return;
    }
    SpeakerOn(static_cast<uint16_t>(frequency));
    WaitMilliseconds(static_cast<uint32_t>(duration));
}

void PlayTone(int frequency, int duration) {
    SoundTone(std::abs(frequency), std::abs(duration));
    SpeakerOff();
}

}  // namespace AWU
