#include "registry/registry.h"

#include <map>
#include <mutex>
#include <utility>

namespace plat::registry {
namespace {

// Folds only A-Z, so other letters keep their case. It turns "/" into "\", drops leading and
// repeated separators, then trailing ones: "Software//Foo/" gives "software\foo".
std::u16string Normal(const std::u16string& text) {
    std::u16string out;
    for (char16_t c : text) {
        if (c == u'/') c = u'\\';
        if (c >= u'A' && c <= u'Z') c += 32;
        if (c == u'\\' && (out.empty() || out.back() == u'\\')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == u'\\') out.pop_back();
    return out;
}

// Values stay in the order their names were first set. A later set with an equal name replaces the
// value but keeps the first spelling and place.
struct Key {
    std::vector<std::pair<std::u16string, Value>> values;  // name as given, value
};

struct Store {
    std::mutex lock;
    std::map<std::pair<Root, std::u16string>, Key> keys;
};

Store& S() {
    static Store s;
    return s;
}

ReadFailure& Failure() {
    static ReadFailure hook;
    return hook;
}

// Runs before the lock is taken, so a throwing hook leaves the store untouched and no lock held.
void MayFail(const std::u16string& key, const std::u16string& name) {
    if (Failure()) Failure()(key, name);
}

// The caller holds the lock. Adds each prefix that ends before a separator, then the whole path:
// "a\b\c" makes "a", "a\b" and "a\b\c". Entries that already exist keep their values.
void CreateLocked(Root root, const std::u16string& normal) {
    size_t pos = 0;
    while (true) {
        size_t next = normal.find(u'\\', pos);
        S().keys[{root, normal.substr(0, next)}];
        if (next == std::u16string::npos) break;
        pos = next + 1;
    }
}

// Value names go through the key-path normalisation too, so "A/B" and "a\b" name the same value.
bool SameName(const std::u16string& a, const std::u16string& b) { return Normal(a) == Normal(b); }

}  // namespace

void CreateKey(Root root, const std::u16string& key) {
    std::lock_guard g(S().lock);
    CreateLocked(root, Normal(key));
}

bool KeyExists(Root root, const std::u16string& key) {
    std::lock_guard g(S().lock);
    return S().keys.count({root, Normal(key)}) != 0;
}

bool DeleteKey(Root root, const std::u16string& key) {
    std::lock_guard g(S().lock);
    std::u16string normal = Normal(key);
    bool found = false;
    for (auto it = S().keys.begin(); it != S().keys.end();) {
        const auto& [r, path] = it->first;
        // Matches the key itself or a path that goes on with a separator, so deleting "foo" keeps
        // "foobar".
        bool below = r == root && (path == normal || (path.size() > normal.size() &&
                                                      path.compare(0, normal.size(), normal) == 0 &&
                                                      path[normal.size()] == u'\\'));
        if (below) {
            found = true;
            it = S().keys.erase(it);
        } else {
            ++it;
        }
    }
    return found;
}

void SetValue(Root root, const std::u16string& key, const std::u16string& name, Value value) {
    std::lock_guard g(S().lock);
    std::u16string normal = Normal(key);
    CreateLocked(root, normal);
    auto& values = S().keys[{root, normal}].values;
    for (auto& [n, v] : values) {
        if (SameName(n, name)) {
            v = std::move(value);
            return;
        }
    }
    values.emplace_back(name, std::move(value));
}

std::optional<Value> GetValue(Root root, const std::u16string& key, const std::u16string& name) {
    MayFail(key, name);
    std::lock_guard g(S().lock);
    auto it = S().keys.find({root, Normal(key)});
    if (it == S().keys.end()) return std::nullopt;
    for (const auto& [n, v] : it->second.values)
        if (SameName(n, name)) return v;
    return std::nullopt;
}

std::optional<std::u16string> GetString(Root root, const std::u16string& key, const std::u16string& name) {
    auto v = GetValue(root, key, name);
    if (!v || !std::holds_alternative<std::u16string>(*v)) return std::nullopt;
    return std::get<std::u16string>(*v);
}

std::vector<std::u16string> ValueNames(Root root, const std::u16string& key) {
    MayFail(key, u"");
    std::lock_guard g(S().lock);
    std::vector<std::u16string> names;
    auto it = S().keys.find({root, Normal(key)});
    if (it == S().keys.end()) return names;
    for (const auto& [n, v] : it->second.values) names.push_back(n);
    return names;
}

void Clear() {
    std::lock_guard g(S().lock);
    S().keys.clear();
}

ReadFailure SetReadFailure(ReadFailure hook) { return std::exchange(Failure(), std::move(hook)); }

}  // namespace plat::registry
