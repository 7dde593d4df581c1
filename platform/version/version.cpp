/*
 * Keeps version blocks in one process-wide map keyed by bare file name, with every access to the
 * map guarded by one mutex. Lookups strip the directory, so any path that ends in a registered
 * name finds that block. GetFileVersionInfo returns a copy. The query functions work on that copy
 * and need no lock.
 */
#include "version/version.h"

#include <cstdio>
#include <mutex>

#include "text/utf.h"

namespace plat {
namespace {

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

std::map<std::u16string, VersionBlock>& Blocks() {
    static std::map<std::u16string, VersionBlock> blocks;
    return blocks;
}

std::u16string BareName(const std::u16string& path) {
    size_t cut = path.find_last_of(u"/\\");
    // Both slash kinds are cut, so "a/b\\c.dll" and "c.dll" name the same block.
    return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

}  // namespace

void RegisterVersionBlock(const std::u16string& fileName, VersionBlock block) {
    std::lock_guard g(Lock());
    Blocks()[BareName(fileName)] = std::move(block);
}

void UnregisterVersionBlock(const std::u16string& fileName) {
    std::lock_guard g(Lock());
    Blocks().erase(BareName(fileName));
}

uint32_t GetFileVersionInfoSize(const std::u16string& path) {
    std::lock_guard g(Lock());
    auto it = Blocks().find(BareName(path));
    if (it == Blocks().end()) return 0;
    // Each entry adds twice its name and text lengths plus 8. "ProductName" (11 bytes) with text
    // "X" adds 2 * 12 + 8 = 32, giving 124.
    uint32_t size = 92;  // the fixed part of a Windows block
    for (const auto& [k, v] : it->second.strings) size += static_cast<uint32_t>(2 * (k.size() + v.size()) + 8);
    return size;
}

std::optional<VersionBlock> GetFileVersionInfo(const std::u16string& path) {
    std::lock_guard g(Lock());
    auto it = Blocks().find(BareName(path));
    if (it == Blocks().end() || !it->second.readable) return std::nullopt;
    return it->second;
}

std::pair<uint16_t, uint16_t> VerQueryTranslation(const VersionBlock& block) {
    return {block.language, block.codePage};
}

std::optional<std::string> VerQueryString(const VersionBlock& block, std::string_view subBlock) {
    char prefix[40];
    // Language 0x0407 and code page 0x04E4 give "StringFileInfo\\040704E4\\". The comparison below
    // is case-sensitive, so lower-case hex finds nothing.
    std::snprintf(prefix, sizeof prefix, "StringFileInfo\\%04X%04X\\", block.language, block.codePage);
    std::string_view p(prefix);
    if (!subBlock.empty() && subBlock.front() == '\\') subBlock.remove_prefix(1);
    if (subBlock.substr(0, p.size()) != p) return std::nullopt;
    auto it = block.strings.find(std::string(subBlock.substr(p.size())));
    if (it == block.strings.end()) return std::nullopt;
    return it->second;
}

}  // namespace plat
