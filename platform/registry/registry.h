// The registry stand-in: an in-memory key-value store that the host (or a
// test) fills. Keys are paths with "\" between their parts under one of the
// roots; key paths and value names match without regard to case, as in the
// Windows registry. Values are texts or 32-bit numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace plat::registry {

enum class Root { CurrentUser, LocalMachine, ClassesRoot };

using Value = std::variant<std::u16string, uint32_t>;

// Creates the key (and its parents) when missing.
void CreateKey(Root root, const std::u16string& key);
bool KeyExists(Root root, const std::u16string& key);
// Removes the key with its values and sub-keys; false when it did not exist.
bool DeleteKey(Root root, const std::u16string& key);

void SetValue(Root root, const std::u16string& key, const std::u16string& name, Value value);
std::optional<Value> GetValue(Root root, const std::u16string& key, const std::u16string& name);
// A text value; nothing when missing or not a text.
std::optional<std::u16string> GetString(Root root, const std::u16string& key, const std::u16string& name);
// Value names in the order they were first set; empty when the key is missing.
std::vector<std::u16string> ValueNames(Root root, const std::u16string& key);

// Empties the whole store.
void Clear();

// A read that fails as a real registry read can (access denied, a value
// removed between listing and reading): before every read of a key's value
// list (empty value name) or of one value, the hook may throw, and the read
// then throws that. An empty hook restores plain reads; answers the previous.
using ReadFailure = std::function<void(const std::u16string& key, const std::u16string& valueName)>;
ReadFailure SetReadFailure(ReadFailure hook);

}  // namespace plat::registry
