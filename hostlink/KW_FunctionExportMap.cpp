#include "KW_FunctionExportMap.h"

#include "UTL_Assert.h"
#include "text/utf.h"

namespace KW {
namespace {

std::u16string MakeKey(const char* className, const char* methodName) {
    std::u16string key = plat::ToUtf16(className ? className : "");
    key += u'.';
    key += plat::ToUtf16(methodName ? methodName : "");
    return key;
}

// Owned by one static pointer, created on the first registration and
// released when the library is unloaded.
std::unique_ptr<std::map<std::u16string, void*>>& Owner() {
    static std::unique_ptr<std::map<std::u16string, void*>> owner;
    return owner;
}

}  // namespace

std::map<std::u16string, void*>* CFunctionExportMap::Table(bool create) {
    auto& owner = Owner();
    if (!owner && create) owner = std::make_unique<std::map<std::u16string, void*>>();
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
    auto it = table->find(MakeKey(className, methodName));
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
