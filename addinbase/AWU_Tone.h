// Tones of a given frequency and length. There is no speaker port here:
// a tone goes to the system's beep, which the sound sink of the form layer
// records (and which blocks for the tone's length, as the system beep does).
#pragma once

namespace AWU {

// Sounds |frequency| Hz for |duration| ms, then silences the speaker.
void PlayTone(int frequency, int duration);
void SoundTone(int frequency, int duration);
void SpeakerOff();

}  // namespace AWU
