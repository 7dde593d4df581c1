// Forms built in code: one call makes a control of a class, names it, puts
// it on its parent (at its place, or aligned) and, when given, sets its
// caption. Every form built in code makes its controls through these.
#pragma once

#include <initializer_list>

#include "ui/controls.h"

namespace BTL {

// A control of class T owned by `owner`, named `name`, on `parent`; the
// caption set when given, the alignment when not alNone.
template <class T>
T* MakeChild(vcl::TComponent* owner, vcl::TWinControl* parent, const char16_t* name,
             const char16_t* caption = nullptr, vcl::TAlign align = vcl::TAlign::alNone) {
    T* c = new T(owner);
    c->SetName(name);
    c->SetParent(parent);
    if (caption) c->SetCaption(caption);
    if (align != vcl::TAlign::alNone) c->SetAlign(align);
    return c;
}

// The same at a place of its parent.
template <class T>
T* MakeControl(vcl::TComponent* owner, vcl::TWinControl* parent, const char16_t* name, int left, int top, int width,
               int height, const char16_t* caption = nullptr) {
    T* c = MakeChild<T>(owner, parent, name);
    c->SetBounds(left, top, width, height);
    if (caption) c->SetCaption(caption);
    return c;
}

// A row of buttons from left to right, each `width` wide, `gap` apart; each
// made button is stored in its field.
struct ButtonSpec {
    vcl::TButton** field;
    const char16_t* name;
    const char16_t* caption;
};
inline void MakeButtonRow(vcl::TComponent* owner, vcl::TWinControl* parent, std::initializer_list<ButtonSpec> buttons,
                          int left, int top, int width, int height, int gap) {
    for (const ButtonSpec& b : buttons) {
        *b.field = MakeControl<vcl::TButton>(owner, parent, b.name, left, top, width, height, b.caption);
        left += width + gap;
    }
}

}  // namespace BTL
