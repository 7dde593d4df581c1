// Reads a ZIP archive back through minizip's reader: every entry's
// compression method and content; closing an entry checks its CRC.
#pragma once

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <filesystem>
#include <map>
#include <string>

namespace testzip {

struct Entry {
    int method;
    std::string content;
};

inline std::map<std::string, Entry> ReadArchive(const std::filesystem::path& path) {
    std::map<std::string, Entry> out;
    unzFile z = unzOpen64(path.c_str());
    EXPECT_NE(z, nullptr) << path;
    if (!z) return out;
    for (int rc = unzGoToFirstFile(z); rc == UNZ_OK; rc = unzGoToNextFile(z)) {
        char name[512];
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(z, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        std::string content(info.uncompressed_size, '\0');
        unzOpenCurrentFile(z);
        int n = unzReadCurrentFile(z, content.data(), static_cast<unsigned>(content.size()));
        EXPECT_EQ(n, static_cast<int>(content.size()));
        EXPECT_EQ(unzCloseCurrentFile(z), UNZ_OK) << name;  // checks the CRC
        out[name] = {static_cast<int>(info.compression_method), content};
    }
    unzClose(z);
    return out;
}

}  // namespace testzip
