// Reading back what the support file made: the entries of a ZIP archive
// (through minizip's reader) and the parts of a recorded mail link.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "text/utf.h"
#include "zip_reader.h"

namespace testmail {

// Entry name -> content; every entry's CRC is checked.
inline std::map<std::string, std::string> ArchiveEntries(const std::filesystem::path& path) {
    std::map<std::string, std::string> out;
    for (auto& [name, entry] : testzip::ReadArchive(path)) out[name] = std::move(entry.content);
    return out;
}

// "%XX" back to bytes, read as UTF-8. A "%" without two hex digits fails.
inline std::u16string PercentDecode(const std::u16string& text) {
    std::string narrow = plat::ToUtf8(text), bytes;
    for (size_t i = 0; i < narrow.size(); ++i) {
        if (narrow[i] != '%') {
            bytes += narrow[i];
            continue;
        }
        EXPECT_LE(i + 2, narrow.size() - 1) << "cut escape in " << narrow;
        if (i + 2 >= narrow.size()) break;
        bytes += static_cast<char>(std::stoi(narrow.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return plat::ToUtf16(bytes);
}

struct MailLink {
    std::u16string address;
    std::multimap<std::u16string, std::u16string> fields;  // decoded values
};

// Splits "mailto:address?k=v&k=v" at its "?", "&" and "=" and decodes each value.
inline MailLink ParseMailLink(const std::u16string& link) {
    MailLink out;
    EXPECT_TRUE(link.starts_with(u"mailto:")) << plat::ToUtf8(link);
    size_t q = link.find(u'?');
    out.address = link.substr(7, q == std::u16string::npos ? std::u16string::npos : q - 7);
    if (q == std::u16string::npos) return out;
    std::u16string rest = link.substr(q + 1);
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find(u'&', start);
        std::u16string part = rest.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        size_t eq = part.find(u'=');
        EXPECT_NE(eq, std::u16string::npos) << plat::ToUtf8(part);
        if (eq != std::u16string::npos) out.fields.emplace(part.substr(0, eq), PercentDecode(part.substr(eq + 1)));
        if (end == std::u16string::npos) break;
        start = end + 1;
    }
    return out;
}

}  // namespace testmail
