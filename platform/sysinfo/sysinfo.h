// Facts about the machine that the add-in asks: the processor width and the
// system family.
// Taken from uname unless a test sets them.
#pragma once

#include <optional>
#include <string>

namespace plat {

// The native processor architecture in the numbering of the Windows system
// information (9 AMD64, 6 IA64, 0 x86, 12 ARM64, 5 ARM), or nothing when it
// cannot be told.
std::optional<int> ProcessorArchitecture();
// Sets the answer (tests); nothing goes back to the machine's own.
void SetProcessorArchitecture(std::optional<int> architecture);
void ResetProcessorArchitecture();

// "x64" for architecture 9 or 6, "x32" for 0, else empty.
std::u16string BusWidthOf(std::optional<int> architecture);
// The bus width of this machine's architecture.
std::u16string BusWidth();

// The platform id of the Windows version information: 2 for the NT family,
// 1 for the older family. This system plays the NT family's part (its
// programs reach no I/O port directly), so the answer is 2.
constexpr int kPlatformNT = 2;
int PlatformId();

}  // namespace plat
