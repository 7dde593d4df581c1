#include "AWU_Tone.h"

#include <cstdlib>

#include "ui/script.h"

namespace AWU {

void SoundTone(int frequency, int duration) { ui::Beep(frequency, duration); }

// The system beep ends by itself; there is no speaker gate to close.
void SpeakerOff() {}

void PlayTone(int frequency, int duration) {
    SoundTone(std::abs(frequency), std::abs(duration));
    SpeakerOff();
}

}  // namespace AWU
