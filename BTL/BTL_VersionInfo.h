// Reading a file's version block into a fixed table of texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace BTL {

enum EVersionEntry : int {
    kVerOriginalFilename = 0,
    kVerInternalName = 1,
    kVerAutor = 2,
    kVerFileDescription = 3,
    kVerFileVersion = 4,
    kVerDateidatum = 5,
    kVerBuilder = 6,
    kVerUnused = 7,
    kVerCompanyName = 8,
    kVerProductName = 9,
    kVerProductVersion = 10,
    kVerComments = 11,
    kVerLegalCopyright = 12,
    kVerLegalTrademarks = 13,
    kVerFilePath = 14,
};

struct CVersionTable {
    std::array<std::u16string, 15> texts;
    int32_t value = 0;
    const std::u16string& operator[](int i) const { return texts[static_cast<size_t>(i)]; }
    std::u16string& operator[](int i) { return texts[static_cast<size_t>(i)]; }
};

// Fills the table from the file's version block; true when it was read. A
// file without a block leaves the table unchanged; a block that cannot be
// read shows "Failed to retrieve file version info" and leaves the defaults.
bool ReadFileVersionInfo(const std::u16string& path, CVersionTable& table, int32_t value = 0);

}  // namespace BTL
