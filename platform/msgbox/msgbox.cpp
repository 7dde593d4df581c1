#include "msgbox/msgbox.h"

#include <utility>

namespace plat {
namespace {
MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
}
}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

int ApplicationMessageBox(const std::u16string& text, const std::u16string& caption,
                          unsigned flags, int noUserAnswer) {
    if (auto& handler = Handler()) {
        if (auto answer = handler(MessageBoxRequest{text, caption, flags})) return *answer;
    }
    return noUserAnswer;
}

}  // namespace plat
