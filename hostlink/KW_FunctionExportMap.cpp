/*
 * Keeps one map from UTF-16 "Class.Method" keys to add-in function pointers, created by the first
 * Register and read by Lookup and Count without creating it. Lookups with ASCII names compare the
 * two C strings against the stored keys in place through the transparent KeyOrder. Only non-ASCII
 * names pay for building a UTF-16 key. KW_LookupExport is the C entry handed to the host.
 */
#include "KW_FunctionExportMap.h"

#include "UTL_Assert.h"
#include "text/utf.h"

namespace KW {
namespace {

// A null name becomes empty, so (null, "M") gives the key ".M".
std::u16string MakeKey(const char* className, const char* methodName) {
    std::u16string key = plat::ToUtf16(className ? className : "");
    key += u'.';
    key += plat::ToUtf16(methodName ? methodName : "");
    return key;
}

// Owned by one static pointer, created on the first registration and
// released when the library is unloaded.
std::unique_ptr<CFunctionExportMap::Map>& Owner() {
    static std::unique_ptr<CFunctionExportMap::Map> owner;
    return owner;
}

// Null counts as ASCII, matching MakeKey's treatment of null as empty.
bool Ascii(const char* text) {
    for (; text && *text; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80) return false;
    return true;
}

}  // namespace

// Compares code unit by code unit, as the key's own order does; the names
// are ASCII (Lookup builds the key for others).
int CFunctionExportMap::KeyOrder::Compare(const std::u16string& key, const NameKey& names) {
    // i walks the key across the class name, the dot and the method name, so the result matches
    // comparing the key with the built string. Example: key "A.B" against ("A", "BC") matches up
    // to 'C', where i equals the key size, so the answer is -1. Key units left over after all
    // names answer 1.
    size_t i = 0;
    const auto part = [&](const char* text) -> int {
        for (; text && *text; ++text, ++i) {
            if (i == key.size()) return -1;
            // Bytes are widened as unsigned values, which matches UTF-16 only for ASCII; this is
            // why Lookup checks Ascii first.
            const char16_t c = static_cast<unsigned char>(*text);
            if (key[i] != c) return key[i] < c ? -1 : 1;
        }
        return 0;
    };
    if (int r = part(names.className)) return r;
    if (int r = part(".")) return r;
    if (int r = part(names.methodName)) return r;
    return i == key.size() ? 0 : 1;
}

CFunctionExportMap::Map* CFunctionExportMap::Table(bool create) {
    auto& owner = Owner();
    if (!owner && create) owner = std::make_unique<Map>();
    return owner.get();
}

void CFunctionExportMap::Register(void* function, const char* className, const char* methodName) {
    auto* table = Table(true);
    std::u16string key = MakeKey(className, methodName);
    if (table->count(key)) UTL::Assert("", "KW_FunctionExportMap", 39);
    (*table)[key] = function;
}

void* CFunctionExportMap::Lookup(const char* className, const char* methodName) {
    auto* table = Table(false);
    if (!table) return nullptr;
    const auto it = Ascii(className) && Ascii(methodName) ? table->find(NameKey{className, methodName})
                                                          : table->find(MakeKey(className, methodName));
    return it == table->end() ? nullptr : it->second;
}

size_t CFunctionExportMap::Count() {
    auto* table = Table(false);
    return table ? table->size() : 0;
}

}  // namespace KW

extern "C" void* KW_LookupExport(const char* className, const char* methodName) {
    return KW::CFunctionExportMap::Lookup(className, methodName);
}
