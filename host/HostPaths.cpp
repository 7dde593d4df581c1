#include "HostPaths.h"

#include <cstdio>

#include "text/utf.h"

namespace host {

namespace {

// The bytes of a name as a shell's printf would make it again: bytes above
// ASCII and control bytes as \xHH.
std::string Escaped(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
    }
    return out;
}

}  // namespace

std::string NotUtf8Refusal(const std::vector<std::pair<std::filesystem::path, std::string>>& paths) {
    for (const auto& [path, what] : paths) {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
        const std::string name = (ec ? path : absolute).string();
        if (plat::IsUtf8(name)) continue;
        return what + " " + Escaped(name) +
               " cannot be used: its name is not UTF-8 text, and the add-in, which holds names as Unicode text, "
               "would use another file or folder under it; nothing was read or written";
    }
    return {};
}

}  // namespace host
