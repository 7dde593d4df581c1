/*
 * Holds the registry as a mutex-guarded set of upper-cased class ids, so lookups, registrations
 * and removals compare ids without regard to ASCII case; the provider class is in the set from
 * first use and again after a reset.
 */
#include "comreg/comreg.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>

namespace plat {
namespace {

std::string Normal(std::string id) {
    // The cast to unsigned char keeps negative chars out of toupper.
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return id;
}

struct Registry {
    std::mutex lock;
    std::set<std::string> classes{Normal(kSqlCeProviderClassId)};
};

Registry& Reg() {
    static Registry r;
    return r;
}

}  // namespace

bool CanCreateInProcServer(const std::string& classId, const std::string& interfaceId) {
    // An empty interface id never matches, whatever the class.
    if (interfaceId.empty()) return false;
    std::lock_guard<std::mutex> g(Reg().lock);
    return Reg().classes.count(Normal(classId)) != 0;
}

void RegisterServerClass(const std::string& classId) {
    std::lock_guard<std::mutex> g(Reg().lock);
    Reg().classes.insert(Normal(classId));
}

void UnregisterServerClass(const std::string& classId) {
    std::lock_guard<std::mutex> g(Reg().lock);
    Reg().classes.erase(Normal(classId));
}

void ResetServerClasses() {
    std::lock_guard<std::mutex> g(Reg().lock);
    Reg().classes = {Normal(kSqlCeProviderClassId)};
}

}  // namespace plat
