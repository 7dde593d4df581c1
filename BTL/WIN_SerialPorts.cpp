/*
 * Finds which serial ports exist and reads each port's type name from the registry key of serial
 * devices. A port is numbered 0-based in its low byte, so 0 is COM1. Existence is decided by a
 * replaceable test, which by default searches that key's COMn data. The type names are read once
 * into a list keyed by port and then looked up by GetPortTypeName and GetPortsOfTypes. A second
 * hook is told each stage of a lookup, and failures are shown in an error box.
 */
#include "WIN_SerialPorts.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <utility>

#include "registry/registry.h"
#include "text/utf.h"
#include "ui/dialogs.h"
#include "vcl/sysutils.h"

namespace WIN {
namespace {

PortExistsTest& Test() {
    static PortExistsTest test;
    return test;
}

// Both hooks are function-local statics, so they exist before first use. Each setter returns the
// previous hook so that it can be restored.
PortNameStep& NameStep() {
    static PortNameStep step;
    return step;
}

void Step(const char* step) {
    if (NameStep()) NameStep()(step);
}

std::u16string Dec(long long n) { return plat::ToUtf16(std::to_string(n)); }

std::u16string MessageOf(const std::exception& e) { return plat::ToUtf16(e.what()); }

void ShowFailure(const std::u16string& location, const std::u16string& message) {
    vcl::MessageDlg(u"Exception:\n----------------------\nLocation:\n" + location + u"\nMessage:\n\t" + message,
                    vcl::TMsgDlgType::mtError, vcl::mbOK, 0);
}

// "COMn" -> n; -1 when the rest is no decimal number.
int ComNumber(const std::u16string& data) {
    // The digits after "COM" are read. "COM12" gives 12, while "COM" and "COM1a" give -1. The cap
    // returns -1 before the number can overflow.
    if (data.size() <= 3) return -1;
    long long n = 0;
    for (size_t i = 3; i < data.size(); ++i) {
        if (data[i] < u'0' || data[i] > u'9') return -1;
        n = n * 10 + (data[i] - u'0');
        if (n > 1000000) return -1;
    }
    return static_cast<int>(n);
}

bool DefaultPortExists(ECom port) {
    // Port 2 looks for the data "COM3".
    const int wanted = (port & 0xFF) + 1;
    using plat::registry::Root;
    for (const auto& name : plat::registry::ValueNames(Root::LocalMachine, kSerialCommKey)) {
        auto data = plat::registry::GetString(Root::LocalMachine, kSerialCommKey, name);
        if (data && data->rfind(u"COM", 0) == 0 && ComNumber(*data) == wanted) return true;
    }
    return false;
}

}  // namespace

PortExistsTest SetPortExistsTest(PortExistsTest test) { return std::exchange(Test(), std::move(test)); }

PortNameStep SetPortNameStep(PortNameStep step) { return std::exchange(NameStep(), std::move(step)); }

bool PortExists(ECom port) {
    port &= 0xFF;
    // Only the low byte is passed on, so the hook and the default test see 0 to 255.
    return Test() ? Test()(port) : DefaultPortExists(port);
}

CComNoList GetExistingPorts(ECom highest) {
    CComNoList ports;
    const int last = highest & 0xFF;
    for (int p = 0; p <= last; ++p)
        if (PortExists(p)) ports.Add(p);
    return ports;
}

CComTypeNameList GetPortTypeNames() {
    CComTypeNameList names;
    using plat::registry::Root;
    std::vector<std::u16string> values;
    try {
        // A missing key or an unreadable value list gives an empty list; the latter is also shown
        // in a box.
        if (!plat::registry::KeyExists(Root::LocalMachine, kSerialCommKey)) return names;
        values = plat::registry::ValueNames(Root::LocalMachine, kSerialCommKey);
    } catch (const std::exception& e) {
        ShowFailure(u"\tGetPortTypeNames()::Part1", MessageOf(e));
        return names;
    }
    static const std::u16string device = u"\\Device\\";
    for (size_t i = 0; i < values.size(); ++i) {
        try {
            auto data = plat::registry::GetString(Root::LocalMachine, kSerialCommKey, values[i]);
            if (!data || data->rfind(u"COM", 0) != 0) continue;
            int n = ComNumber(*data);
            // The port is n - 1, matching the 0-based numbering. The name drops as many leading
            // characters as "\Device\" has, so "\Device\Serial0" stores "Serial0".
            if (n > 0 && values[i].find(device) != std::u16string::npos)
                names[n - 1] = plat::ToUtf8(values[i].substr(std::min<size_t>(device.size(), values[i].size())));
        } catch (const std::exception& e) {
            ShowFailure(u"\tGetPortTypeNames()::Part2::(size=" + Dec(static_cast<long long>(values.size())) +
                            u",pos=" + Dec(static_cast<long long>(i)) + u")",
                        MessageOf(e));
            // The first failing value ends the scan, and names gathered so far are kept.
            break;
        }
    }
    return names;
}

std::string GetPortTypeName(const CComTypeNameList& names, ECom port, bool keepDigits) {
    try {
        std::string held;
        try {
            Step("lookup");
            auto it = names.find(port & 0xFF);
            if (it == names.end()) return {};
            held = it->second;
        } catch (const std::exception& e) {
            ShowFailure(u"GetPortTypeName()::Part2::(port=" + Dec(port) + u")", MessageOf(e));
            return {};
        }
        Step("copy");
        std::string name = held;
        if (keepDigits) return name;
        try {
            // keepDigits false trims all trailing digits: "Serial0" gives "Serial" and "USBSER000"
            // gives "USBSER". The hook hears "trim" once per digit.
            while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) {
                Step("trim");
                name.pop_back();
            }
        } catch (const std::exception& e) {
            ShowFailure(u"GetPortTypeName()::Part3::(name=" + plat::ToUtf16(name) + u",tmp=" + plat::ToUtf16(held) +
                            u")",
                        MessageOf(e));
            return {};
        }
        return name;
    } catch (const std::exception& e) {
        // This catches what the inner handlers do not, such as a failure in the "copy" stage.
        ShowFailure(u"GetPortTypeName()::Part1", MessageOf(e));
        return {};
    }
}

CComNoList GetPortsOfTypes(const std::vector<std::u16string>& words, ECom highest) {
    CComNoList ports;
    const CComTypeNameList names = GetPortTypeNames();
    std::vector<std::string> upperWords;
    for (const auto& w : words) upperWords.push_back(vcl::UpperCase(plat::ToUtf8(w)));
    const int last = highest & 0xFF;
    for (int p = 0; p <= last; ++p) {
        if (!PortExists(p)) continue;
        // No words selects every existing port; with words, a port without a type name is skipped.
        if (upperWords.empty()) {
            ports.Add(p);
            continue;
        }
        std::string name = GetPortTypeName(names, p, true);
        if (name.empty()) continue;
        const std::string upper = vcl::UpperCase(name);
        // Matching is a case-insensitive substring test on the name with its digits kept. Empty
        // words never match, so {"usb"} selects "USBSER000".
        if (std::any_of(upperWords.begin(), upperWords.end(),
                        [&](const std::string& w) { return !w.empty() && upper.find(w) != std::string::npos; }))
            ports.Add(p);
    }
    return ports;
}

}  // namespace WIN
