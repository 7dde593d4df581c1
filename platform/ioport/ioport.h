// The PC's I/O ports, as the older Windows family let a program reach them
// (the speaker's timer counter and gate). Nothing here touches hardware: a
// port holds the last byte written to it (0 before), and every access is
// recorded so that tests can see which ports a caller used.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {

struct PortAccess {
    bool write = false;
    uint16_t port = 0;
    uint8_t value = 0;  // the byte written, or the byte read
};

uint8_t PortRead(uint16_t port);
void PortWrite(uint16_t port, uint8_t value);

std::vector<PortAccess> RecordedPortAccesses();
// Forgets the record and sets every port back to 0.
void ResetPorts();

}  // namespace plat
