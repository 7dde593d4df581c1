#include "icons/icons.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {
namespace {

using Bytes = std::vector<unsigned char>;

struct Icon {
    std::u16string module;  // folded
    std::u16string name;    // folded
    const Bytes* file;      // the registry's copy
    bool registered;
};

struct State {
    std::mutex lock;
    // Handles are positions in this list (plus a base, so that 0 stays "no
    // icon"); an unregistered icon keeps its slot, so that its handle comes
    // back when the module registers it again.
    std::vector<Icon> icons;
    // Every copy made, kept for the process's life: a span that IconFile
    // answered stays readable after the icon is unregistered or replaced.
    // A module that registers the same bytes again reuses its copy, so
    // loading and unloading a library adds nothing.
    std::vector<std::unique_ptr<const Bytes>> copies;
};

State& S() {
    static State s;
    return s;
}

constexpr intptr_t kHandleBase = 0x1C0000;

std::u16string Fold(std::u16string text) {
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    return text;
}

std::u16string BareName(const std::u16string& path) {
    size_t cut = path.find_last_of(u"/\\");
    return Fold(cut == std::u16string::npos ? path : path.substr(cut + 1));
}

uint32_t Little(std::span<const unsigned char> bytes, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= uint32_t(bytes[at + i]) << (8 * i);
    return value;
}

// The first image's directory entry, checked to lie inside the bytes.
bool ValidIconFile(std::span<const unsigned char> bytes) {
    if (bytes.size() < 6 + 16) return false;
    if (Little(bytes, 0, 2) != 0 || Little(bytes, 2, 2) != 1 || Little(bytes, 4, 2) == 0) return false;
    const uint64_t size = Little(bytes, 6 + 8, 4);
    const uint64_t offset = Little(bytes, 6 + 12, 4);
    return size > 0 && offset >= 6 + 16 && offset + size <= bytes.size();
}

}  // namespace

bool RegisterIconResource(const std::u16string& moduleFileName, const std::u16string& resourceName,
                          std::span<const unsigned char> iconFile) {
    if (!ValidIconFile(iconFile)) return false;
    std::lock_guard g(S().lock);
    const std::u16string module = BareName(moduleFileName);
    const std::u16string name = Fold(resourceName);
    const auto same = [&iconFile](const Bytes* copy) { return std::ranges::equal(*copy, iconFile); };
    Icon* slot = nullptr;
    for (Icon& icon : S().icons)
        if (icon.module == module && icon.name == name) slot = &icon;
    if (slot && same(slot->file)) {
        slot->registered = true;
        return true;
    }
    const Bytes* copy = S().copies.emplace_back(std::make_unique<const Bytes>(iconFile.begin(), iconFile.end())).get();
    if (slot)
        *slot = {module, name, copy, true};
    else
        S().icons.push_back({module, name, copy, true});
    return true;
}

void UnregisterIconResource(const std::u16string& moduleFileName, const std::u16string& resourceName) {
    std::lock_guard g(S().lock);
    const std::u16string module = BareName(moduleFileName);
    const std::u16string name = Fold(resourceName);
    for (Icon& icon : S().icons)
        if (icon.module == module && icon.name == name) icon.registered = false;
}

intptr_t LoadIcon(const std::u16string& modulePath, const std::u16string& resourceName) {
    std::lock_guard g(S().lock);
    const std::u16string module = BareName(modulePath);
    const std::u16string name = Fold(resourceName);
    for (size_t i = 0; i < S().icons.size(); ++i) {
        const Icon& icon = S().icons[i];
        if (icon.module == module && icon.name == name && icon.registered) return kHandleBase + intptr_t(i);
    }
    return 0;
}

std::span<const unsigned char> IconFile(intptr_t handle) {
    std::lock_guard g(S().lock);
    if (handle < kHandleBase || size_t(handle - kHandleBase) >= S().icons.size()) return {};
    const Icon& icon = S().icons[size_t(handle - kHandleBase)];
    if (!icon.registered) return {};
    return *icon.file;
}

IconSize IconFileSize(std::span<const unsigned char> iconFile) {
    if (!ValidIconFile(iconFile)) return {};
    const int width = int(iconFile[6]);
    const int height = int(iconFile[7]);
    return {width == 0 ? 256 : width, height == 0 ? 256 : height};
}

}  // namespace plat
