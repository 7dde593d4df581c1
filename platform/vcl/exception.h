// The base of every exception the system throws (the component library's
// Exception): a wide message, with what() giving it as UTF-8.
#pragma once

#include <exception>
#include <string>

#include "text/utf.h"

namespace vcl {

class Exception : public std::exception {
public:
    explicit Exception(std::u16string message) : message_(std::move(message)), utf8_(plat::ToUtf8(message_)) {}
    explicit Exception(std::string_view utf8Message) : Exception(plat::ToUtf16(utf8Message)) {}
    ~Exception() override = default;

    const std::u16string& Message() const noexcept { return message_; }
    void SetMessage(std::u16string message) {
        message_ = std::move(message);
        utf8_ = plat::ToUtf8(message_);
    }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    std::u16string message_;
    std::string utf8_;
};

}  // namespace vcl
