// The add-in's entries in the host's menus. Each entry is a host menu item
// paired with an AW::CMenuItem; a click in the host reaches the item's
// command receiver with the item's command number, read back from the host.
#pragma once

#include <cstdint>
#include <string>

#include "_AW_LinkSupport.h"

namespace vcl {
class TMenuItem;
}

namespace AW {

class CMenuItem;

// Receives the commands of menu entries. No data, no virtual destructor:
// receivers are owned by whoever made them.
class ACommandReceiver {
public:
    virtual void OnCommand(int32_t command) {}
    virtual void OnMenuItemClick(CMenuItem* item, int32_t command) { OnCommand(command); }

protected:
    ~ACommandReceiver() = default;
};

class CMenuItem {
public:
    // Link constructor: a pair made by the host or taken over; no receiver.
    CMenuItem(int32_t link = 0, int32_t mode = lmNew);
    // A new entry: a new host item with the command and caption, inserted
    // into host menu `menu` at `position` when both are not 0.
    CMenuItem(ACommandReceiver* receiver, int32_t command, const std::u16string& caption, int32_t menu,
              int32_t position);
    virtual ~CMenuItem();
    CMenuItem(const CMenuItem&) = delete;
    CMenuItem& operator=(const CMenuItem&) = delete;

    static constexpr const char* kTypeName = "AW::CMenuItem";

    static CMenuItem* Create(ACommandReceiver* receiver, int32_t command, const std::u16string& caption,
                             int32_t menu, int32_t position);
    // A new entry, not inserted, hung beneath this one; the caller owns it.
    CMenuItem* AddItem(ACommandReceiver* receiver, int32_t command, const std::u16string& caption);

    // One host call each, with the item's link.
    vcl::TMenuItem* GetMenuItem();
    void SetEnabled(bool enabled);
    void SetVisible(bool visible);
    void SetCommand(int32_t command);
    void SetCaption(const std::u16string& caption);
    int32_t GetCommand();
    void InsertIn(int32_t menu, int32_t position);
    void Add(int32_t itemLink);

    // The work of "CMenuItem.Click": asks the host for the command and hands
    // it to the receiver; nothing without a receiver.
    void Click();

    int32_t GetLink() const { return link_; }
    void ClearLinkForHost() { link_ = 0; }
    ACommandReceiver* Receiver() const { return receiver_; }

    static CLinkClass& LinkClass();

private:
    int32_t link_;
    ACommandReceiver* receiver_ = nullptr;
};

void RegisterCMenuItemUnit();

}  // namespace AW
