// Version blocks: the stand-in of the version resources of Windows files.
// A module compiles its block in and registers it under its file's bare
// name; the reader asks for the block of a path and queries its texts by the
// Windows sub-block paths ("StringFileInfo\040704E4\ProductName").
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

struct VersionBlock {
    uint16_t language = 0x0407;  // German
    uint16_t codePage = 0x04E4;  // 1252
    std::map<std::string, std::string> strings;  // entry name -> UTF-8 text
    // False stands for a block whose size can be read but whose contents
    // cannot (the reader's failure path).
    bool readable = true;
};

// Registers (or replaces) the block of a file, by its bare file name.
void RegisterVersionBlock(const std::u16string& fileName, VersionBlock block);
void UnregisterVersionBlock(const std::u16string& fileName);

// The size of the block of the file at path (0: no block), as
// GetFileVersionInfoSize answers it.
uint32_t GetFileVersionInfoSize(const std::u16string& path);
// The block, or nothing when there is none or it cannot be read.
std::optional<VersionBlock> GetFileVersionInfo(const std::u16string& path);
// "\VarFileInfo\Translation": the first language and code-page pair.
std::pair<uint16_t, uint16_t> VerQueryTranslation(const VersionBlock& block);
// A string entry by its sub-block path "StringFileInfo\LLLLCCCC\Name"
// (language and code page as upper-case hexadecimal); nothing when the block
// has no such entry.
std::optional<std::string> VerQueryString(const VersionBlock& block, std::string_view subBlock);

}  // namespace plat
