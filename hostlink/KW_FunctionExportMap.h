// The table of named add-in functions that the host looks up by
// (class name, method name), and the lookup function handed to the host.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace KW {

class CFunctionExportMap {
public:
    // Stores `function` under "Class.Method". A key that is already present
    // is reported through the assertion routine; if that does not throw, the
    // later function replaces the earlier one.
    static void Register(void* function, const char* className, const char* methodName);

    // The function stored under the key, or null (also before any
    // registration; a lookup never creates the table).
    static void* Lookup(const char* className, const char* methodName);

    // Number of keys (0 before the first registration).
    static size_t Count();

    // "Class.Method" as the two names given to a lookup, compared with the
    // table's keys without building a key.
    struct NameKey {
        const char* className;
        const char* methodName;
    };
    struct KeyOrder {
        using is_transparent = void;
        bool operator()(const std::u16string& a, const std::u16string& b) const { return a < b; }
        bool operator()(const std::u16string& a, const NameKey& b) const { return Compare(a, b) < 0; }
        bool operator()(const NameKey& a, const std::u16string& b) const { return Compare(b, a) > 0; }
        static int Compare(const std::u16string& key, const NameKey& names);
    };
    using Map = std::map<std::u16string, void*, KeyOrder>;

private:
    static Map* Table(bool create);
};

// Registers a typed function under (class, method).
template <class Fn>
void RegisterExport(Fn* function, const char* className, const char* methodName) {
    CFunctionExportMap::Register(reinterpret_cast<void*>(function), className, methodName);
}

}  // namespace KW

extern "C" void* KW_LookupExport(const char* className, const char* methodName);
