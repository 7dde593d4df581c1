// Forms built in code: one call makes a control of a class, names it, puts
// it on its parent at its place and, when given, sets its caption.
#pragma once

#include "ui/controls.h"

namespace BTL {

template <class T>
T* MakeControl(vcl::TComponent* owner, vcl::TWinControl* parent, const char16_t* name, int left, int top, int width,
               int height, const char16_t* caption = nullptr) {
    T* c = new T(owner);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(left, top, width, height);
    if (caption) c->SetCaption(caption);
    return c;
}

}  // namespace BTL
