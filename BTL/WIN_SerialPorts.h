// The machine's serial (COM) ports and the kind of device behind each.
// Port numbers are zero-based (0 is COM1); only their low byte counts.
//
// Which ports exist is asked of an exchangeable test. By default a port
// exists when the registry's serial device map names it ("COMn" as the data
// of a value of HARDWARE\DEVICEMAP\SERIALCOMM), which is where the system
// lists the serial ports it has.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "UTL_SimpleVector.h"

namespace WIN {

using ECom = int32_t;
using CComNoList = UTL::GSimpleVector<ECom>;
// Port number -> device name part of its registry value (Serial0 for a
// port registered as \Device\Serial0).
using CComTypeNameList = std::map<ECom, std::string>;

using PortExistsTest = std::function<bool(ECom)>;
// Replaces the test (an empty function restores the default); answers the
// previous one.
PortExistsTest SetPortExistsTest(PortExistsTest test);

// The steps of the name lookup ("lookup" in the map, "copy" of the found
// name, "trim" of each trailing digit) call this first; a test makes a step
// fail by throwing. An empty function restores plain steps; answers the
// previous one.
using PortNameStep = std::function<void(const char* step)>;
PortNameStep SetPortNameStep(PortNameStep step);

bool PortExists(ECom port);
// Ports 0 to the highest number (low byte) that exist, ascending.
CComNoList GetExistingPorts(ECom highest);
CComTypeNameList GetPortTypeNames();
// The map's name for the port, without its trailing digits unless keepDigits;
// empty when the port is not in the map. A failure is shown in an error box
// naming its step and answers an empty name.
std::string GetPortTypeName(const CComTypeNameList& names, ECom port, bool keepDigits);
// Existing ports 0 to highest whose name contains one of the words (any
// letter case); every existing port when the list is empty.
CComNoList GetPortsOfTypes(const std::vector<std::u16string>& words, ECom highest);

// The registry key of the serial device map.
inline constexpr const char16_t* kSerialCommKey = u"HARDWARE\\DEVICEMAP\\SERIALCOMM";

}  // namespace WIN
