// Tones of a given frequency and length. On the NT family (which this system
// is) a tone goes to the system's beep, which the sound sink of the form
// layer records and which returns when the tone has ended. The older
// family's path programs the PC speaker through the timer chip's I/O ports;
// here those ports are the platform layer's stand-in, so the path can run
// and be seen, but no sound is played either way.
// Every call blocks for the tone's length (on the form layer's clock).
#pragma once

#include <cstdint>

namespace AWU {

// Sounds |frequency| Hz for |duration| ms, then silences the speaker.
void PlayTone(int frequency, int duration);
// NT family: the system's beep; otherwise SpeakerOn, then WaitMilliseconds.
void SoundTone(int frequency, int duration);
// Programs the speaker's counter for the frequency and opens its gate; a
// frequency of 18 Hz or less (below what the counter can divide) does nothing.
void SpeakerOn(uint16_t frequency);
// NT family: nothing; otherwise closes the speaker's gate.
void SpeakerOff();
// Sleeps 1 ms at a time until at least |milliseconds| have passed on the
// tick count (at least one sleep).
void WaitMilliseconds(uint32_t milliseconds);

// Writes the low byte of the value to the I/O port; reads one byte from it.
void PortWrite(uint16_t port, int value);
uint8_t PortRead(uint16_t port);

// Whether the system is of the NT family: set once when the library is
// loaded, from the system's platform id. SetNtFamily lets a test take the
// older family's path.
bool IsNtFamily();
void SetNtFamily(bool ntFamily);

}  // namespace AWU
