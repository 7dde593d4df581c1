// One assertion routine for every unit: a broken internal rule is shown in
// the application's message box ("Internal error"), and the user decides
// whether it becomes a UTL::XAssert exception. With nobody at the screen the
// answer is Yes, so a broken rule always throws unless a user chose to go on.
//
// Callers must never take an unsafe step after Assert returns: they return
// their neutral failure value (or throw) instead.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vcl/exception.h"

namespace UTL {

enum class EXStrings : int {
    InternalError = 0,  // prefix of every assertion text
    IniReadOnly = 1,    // printf-style, one string argument: an ini file's path
};

// An ordered map of texts by key plus the keys in the order they were added.
template <class Key>
class GStringMap {
public:
    void Add(Key key, const char* text) {
        texts_[key] = text;
        keys_.push_back(key);
    }
    const char* Get(Key key) const {
        auto it = texts_.find(key);
        return it == texts_.end() ? "" : it->second;
    }
    const std::vector<Key>& Keys() const { return keys_; }

private:
    std::map<Key, const char*> texts_;
    std::vector<Key> keys_;
};

// The framework's fixed message texts (UTF-8).
const char* GetXMsgText(EXStrings key);

// The assertion text: entry 0, the message, "\n", the file, "\nLine ", the line.
std::u16string AssertionText(const std::u16string& message, const std::string& file, int32_t line);

class XAssert : public vcl::Exception {
public:
    XAssert(const std::u16string& message, const std::string& file, int32_t line);
    XAssert(const char* message, const char* file, int32_t line);

    const std::u16string& MessageText() const { return message_; }
    const std::string& File() const { return file_; }
    int32_t Line() const { return line_; }
    // The assertion text. Kept in one static buffer that the next call
    // overwrites: copy it to keep it.
    const std::u16string& GetText() const;

private:
    std::u16string message_;
    std::string file_;
    int32_t line_;
};

// Shows the assertion box; throws XAssert on Yes (and when nobody answers),
// returns on No.
void Assert(const char* message, const char* file, int32_t line);
void Assert(const std::u16string& message, const char* file, int32_t line);

}  // namespace UTL
