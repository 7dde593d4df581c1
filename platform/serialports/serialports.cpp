#include "serialports/serialports.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "registry/registry.h"
#include "text/utf.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// The number that ends the name ("ttyS12" -> 12), -1 when none.
int TrailingNumber(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    int n = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || n > 100000) return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

// Whether the tty is a serial port that is there. The bus is no sign: the
// legacy ports that the platform bus lists whether or not they exist say so
// by their port type 0, while the on-board UARTs of many boards (and 8250
// ports without a PNP or ACPI entry) sit on the same bus and are real.
bool IsPresentPort(const fs::path& tty) {
    std::error_code ec;
    if (!fs::exists(tty / "device", ec)) return false;  // virtual terminals, pseudo terminals
    std::ifstream type(tty / "type");
    int kind = -1;
    if (type >> kind && kind == 0) return false;  // the port's driver found no port
    return true;
}

// Natural name order: ttyUSB2 before ttyUSB10.
bool NameBefore(const std::string& a, const std::string& b) {
    const size_t ca = a.find_first_of("0123456789");
    const size_t cb = b.find_first_of("0123456789");
    const std::string pa = a.substr(0, ca), pb = b.substr(0, cb);
    if (pa != pb) return pa < pb;
    const int na = TrailingNumber(a, pa), nb = TrailingNumber(b, pb);
    if (na != nb) return na < nb;
    return a < b;
}

}  // namespace

std::vector<SerialPort> ListSerialPorts(const fs::path& sysRoot) {
    std::vector<SerialPort> builtIn;
    std::vector<std::string> others;
    std::error_code ec;
    for (fs::directory_iterator it(sysRoot / "class" / "tty", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsPresentPort(it->path())) continue;
        const int n = TrailingNumber(name, "ttyS");
        if (n >= 0)
            builtIn.push_back({name, n + 1});
        else
            others.push_back(name);
    }
    std::sort(builtIn.begin(), builtIn.end(), [](const SerialPort& a, const SerialPort& b) { return a.com < b.com; });
    std::sort(others.begin(), others.end(), NameBefore);
    int next = builtIn.empty() ? 1 : builtIn.back().com + 1;
    std::vector<SerialPort> ports = builtIn;
    for (const std::string& name : others) ports.push_back({name, next++});
    return ports;
}

void FillSerialDeviceMap(const fs::path& sysRoot) {
    static const std::u16string key = u"HARDWARE\\DEVICEMAP\\SERIALCOMM";
    using registry::Root;
    registry::DeleteKey(Root::LocalMachine, key);
    registry::CreateKey(Root::LocalMachine, key);
    for (const SerialPort& port : ListSerialPorts(sysRoot))
        registry::SetValue(Root::LocalMachine, key, u"\\Device\\" + ToUtf16(port.name),
                           u"COM" + ToUtf16(std::to_string(port.com)));
}

}  // namespace plat
