/*
 * Pairs each CMenuItem with a host menu item and forwards its setters and getters to host
 * functions, passing the item's link. The full constructor makes a new host item, sets its command
 * and caption, and optionally inserts it; if any of these steps fails, the host item is released
 * before the exception is rethrown. Clicks arrive through the exported "CMenuItem.Click", which
 * casts the host's pointer back to CMenuItem. The command is then read from the host before the
 * receiver is called.
 */
#include "AW_MenuItem.h"

#include "AW_RegisteredClasses.h"
#include "KW_HostBinding.h"

namespace AW {

CLinkClass& CMenuItem::LinkClass() {
    static CLinkClass cls("CMenuItem");
    return cls;
}

CMenuItem::CMenuItem(int32_t link, int32_t mode) : link_(LinkClass().Link(link, mode, this)) {}

CMenuItem::CMenuItem(ACommandReceiver* receiver, int32_t command, const std::u16string& caption, int32_t menu,
                     int32_t position)
    : link_(0), receiver_(receiver) {
    // Linked in the body rather than in the initialiser list so that link_ already holds 0 before
    // this point; the host calls below each use link_.
    link_ = LinkClass().Link(0, lmNew, this);
    try {
        SetCommand(command);
        SetCaption(caption);
        if (menu != 0 && position != 0) InsertIn(menu, position);
    } catch (...) {
        // The host item was made for this object: it goes with it.
        LinkClass().Release(link_);
        // The constructor throws, so the destructor never runs; the release above is the only one
        // for this handle.
        throw;
    }
}

CMenuItem::~CMenuItem() { LinkClass().Release(link_); }

CMenuItem* CMenuItem::Create(ACommandReceiver* receiver, int32_t command, const std::u16string& caption,
                             int32_t menu, int32_t position) {
    return new CMenuItem(receiver, command, caption, menu, position);
}

CMenuItem* CMenuItem::AddItem(ACommandReceiver* receiver, int32_t command, const std::u16string& caption) {
    // Menu and position 0 keep the new item out of every menu; the Add call below hangs it beneath
    // this item instead.
    auto* item = new CMenuItem(receiver, command, caption, 0, 0);
    try {
        Add(item->GetLink());
    } catch (...) {
        // If the host's Add fails, deleting the item releases its host item, and the caller gets
        // the exception instead of a pointer.
        delete item;
        throw;
    }
    return item;
}

vcl::TMenuItem* CMenuItem::GetMenuItem() {
    return KW_HOST("CMenuItem", "GetMenuItem", vcl::TMenuItem*(int32_t))(link_);
}
void CMenuItem::SetEnabled(bool enabled) { KW_HOST("CMenuItem", "SetEnabled", void(int32_t, bool))(link_, enabled); }
void CMenuItem::SetVisible(bool visible) { KW_HOST("CMenuItem", "SetVisible", void(int32_t, bool))(link_, visible); }
void CMenuItem::SetCommand(int32_t command) {
    KW_HOST("CMenuItem", "SetCommand", void(int32_t, int32_t))(link_, command);
}
void CMenuItem::SetCaption(const std::u16string& caption) {
    // c_str gives the host a terminated buffer that stays valid for the length of the call.
    KW_HOST("CMenuItem", "SetCaption", void(int32_t, const char16_t*))(link_, caption.c_str());
}
int32_t CMenuItem::GetCommand() { return KW_HOST("CMenuItem", "GetCommand", int32_t(int32_t))(link_); }
void CMenuItem::InsertIn(int32_t menu, int32_t position) {
    KW_HOST("CMenuItem", "InsertIn", void(int32_t, int32_t, int32_t))(link_, menu, position);
}
void CMenuItem::Add(int32_t itemLink) { KW_HOST("CMenuItem", "Add", void(int32_t, int32_t))(link_, itemLink); }

void CMenuItem::Click() {
    // Items made by the link constructor have no receiver, so a click on them does nothing.
    if (!receiver_) return;
    // The command is read from the host on every click, so a later SetCommand takes effect on the
    // next click.
    receiver_->OnMenuItemClick(this, GetCommand());
}

namespace {
void Click(void* item) {
    // The host passes back the object's own address; a null pointer is ignored.
    if (item) static_cast<CMenuItem*>(item)->Click();
}
}  // namespace

void RegisterCMenuItemUnit() {
    GLinkExports<CMenuItem>::RegisterNewDel("CMenuItem");
    KW::RegisterExport(&Click, "CMenuItem", "Click");
    RegisterClass(CMenuItem::kTypeName, &GLinkExports<CMenuItem>::Factory);
}

}  // namespace AW
