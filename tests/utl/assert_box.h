// Answers the assertion box for the length of a test and keeps the texts
// it showed.
#pragma once

#include <string>
#include <vector>

#include "msgbox/msgbox.h"

class AssertBox {
public:
    explicit AssertBox(int answer) {
        previous_ = plat::SetMessageBoxHandler([this, answer](const plat::MessageBoxRequest& r) -> std::optional<int> {
            texts.push_back(r.text);
            captions.push_back(r.caption);
            return answer;
        });
    }
    ~AssertBox() { plat::SetMessageBoxHandler(previous_); }
    AssertBox(const AssertBox&) = delete;
    AssertBox& operator=(const AssertBox&) = delete;

    std::vector<std::u16string> texts;
    std::vector<std::u16string> captions;

private:
    plat::MessageBoxHandler previous_;
};

