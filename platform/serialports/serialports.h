// The machine's serial ports as the system's serial device map lists them
// (the registry key HARDWARE\DEVICEMAP\SERIALCOMM: value "\Device\<name>",
// data "COMn"). Linux lists its serial devices in sysfs: a folder
// class/tty/<name> whose "device" link leads to the device that exists. A
// port whose "type" says that no port answered (0) is left out: so are the
// legacy ports that the platform bus lists whether or not a port is there,
// while a port of that bus with a type (an on-board UART) is listed.
// Built-in ports (ttyS<n>) keep the number n + 1 (ttyS0 is COM1); the others
// (USB-serial adapters ttyUSB<n>, modems ttyACM<n>, on-board UARTs ttyAMA<n>,
// ...) follow in name order after the highest built-in number.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace plat {

struct SerialPort {
    std::string name;  // ttyUSB0
    int com = 0;       // 1 for COM1
};

// The serial ports under the sysfs root (normally "/sys"), in COM order.
std::vector<SerialPort> ListSerialPorts(const std::filesystem::path& sysRoot);

// Fills the registry stand-in's serial device map with those ports (the key
// emptied first), as the system fills it when it starts; a root without the
// tty class leaves the key empty.
void FillSerialDeviceMap(const std::filesystem::path& sysRoot = "/sys");

}  // namespace plat
