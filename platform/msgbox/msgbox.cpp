#include "msgbox/msgbox.h"

#include <utility>

namespace ui {
// The headless user interface's handler: records the box and gives the
// scripted user's answer (platform/ui/script.cpp).
plat::MessageBoxHandler DefaultMessageBoxHandler();
}  // namespace ui

namespace plat {
namespace {
MessageBoxHandler& Handler() {
    static MessageBoxHandler handler = ui::DefaultMessageBoxHandler();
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
