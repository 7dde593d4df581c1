// Menu entries and the command receiver against the stand-in host.
#include <memory>

#include "AW_MenuItem.h"
#include "LinkFixture.h"
#include "ui/controls.h"

namespace {

using Strings = std::vector<std::string>;

// Overrides only OnCommand: every click of its entries must arrive there.
struct Receiver : AW::ACommandReceiver {
    // Each OnCommand call appends its command, so the order of clicks can be compared.
    std::vector<int32_t> commands;
    void OnCommand(int32_t command) override { commands.push_back(command); }
};

// Create makes a host item through NewLink, then sets its command and caption, then inserts it at
// menu 5, position 3. AddItem makes a child and adds it under its parent. The entry created with
// position 0 gets no InsertIn and stays outside every menu.
TEST_F(LinkTest, NewEntriesAreMadeInTheHostWithCommandCaptionAndPlace) {
    Receiver r;
    std::unique_ptr<AW::CMenuItem> top(AW::CMenuItem::Create(&r, 200, u"Prüfgerät", 5, 3));
    std::unique_ptr<AW::CMenuItem> sub(top->AddItem(&r, 204, u"Import"));
    std::unique_ptr<AW::CMenuItem> loose(AW::CMenuItem::Create(&r, 205, u"Optionen", 5, 0));
    int32_t t = top->GetLink(), s = sub->GetLink();
    EXPECT_EQ(Calls({"NewLink", "CMenuItem."}),
              (Strings{"NewLink CMenuItem -> " + std::to_string(t), "CMenuItem.SetCommand " + std::to_string(t) + " 200",
                       "CMenuItem.SetCaption " + std::to_string(t) + " Prüfgerät",
                       "CMenuItem.InsertIn " + std::to_string(t) + " 5 3",
                       "NewLink CMenuItem -> " + std::to_string(s), "CMenuItem.SetCommand " + std::to_string(s) + " 204",
                       "CMenuItem.SetCaption " + std::to_string(s) + " Import",
                       "CMenuItem.Add " + std::to_string(t) + " " + std::to_string(s),
                       "NewLink CMenuItem -> " + std::to_string(loose->GetLink()),
                       "CMenuItem.SetCommand " + std::to_string(loose->GetLink()) + " 205",
                       "CMenuItem.SetCaption " + std::to_string(loose->GetLink()) + " Optionen"}));
    sub->SetVisible(false);
    loose->SetEnabled(false);
    // The host's visual items follow.
    vcl::TMenuItem* visual = top->GetMenuItem();
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->Caption, u"Prüfgerät");
    ASSERT_EQ(visual->Count(), 1);
    EXPECT_EQ(visual->Items(0), sub->GetMenuItem());
    EXPECT_FALSE(sub->GetMenuItem()->Visible);
    EXPECT_FALSE(loose->GetMenuItem()->Enabled);
    // MenuLines prints the host's menu tree, with the child indented under its parent and markers
    // for hidden and disabled entries.
    EXPECT_EQ(L().MenuLines(), (Strings{"menu 5 position 3: Prüfgerät (command 200)", "  - Import (command 204) [hidden]",
                                        "not inserted: Optionen (command 205) [disabled]"}));
}

// At each click the command is read from the host through CMenuItem.GetCommand, not kept from
// creation. Changing it in the host to 206 changes the next delivery, and two clicks mean two
// GetCommand calls.
TEST_F(LinkTest, AClickReachesTheReceiverWithTheCommandTheHostHoldsNow) {
    Receiver r;
    std::unique_ptr<AW::CMenuItem> item(AW::CMenuItem::Create(&r, 204, u"Import", 5, 1));
    ASSERT_TRUE(L().ClickMenuItem(item->GetLink()));
    // The host changes the command; the next click delivers the new one.
    L().MenuItem(item->GetLink())->command = 206;
    ASSERT_TRUE(L().ClickMenuItem(item->GetLink()));
    EXPECT_EQ(r.commands, (std::vector<int32_t>{204, 206}));
    EXPECT_EQ(H().CountCalls("CMenuItem.GetCommand"), 2u);
}

// A receiver that overrides OnMenuItemClick gets the clicked entry's own proxy pointer together
// with its command.
TEST_F(LinkTest, OnMenuItemClickGetsTheItemItself) {
    struct ItemReceiver : AW::ACommandReceiver {
        AW::CMenuItem* item = nullptr;
        int32_t command = 0;
        void OnMenuItemClick(AW::CMenuItem* i, int32_t c) override {
            item = i;
            command = c;
        }
    } r;
    std::unique_ptr<AW::CMenuItem> item(AW::CMenuItem::Create(&r, 201, u"Info", 2, 1));
    L().ClickMenuItem(item->GetLink());
    EXPECT_EQ(r.item, item.get());
    EXPECT_EQ(r.command, 201);
}

// A host-made entry has no receiver, so a click adds only the host's own log line and fetches no
// command. Ending it through DelObject must not release the link.
TEST_F(LinkTest, AClickOnAnEntryWithoutReceiverMakesNoHostCall) {
    int32_t handle = L().CreateThroughNewObject("CMenuItem", "CMenuItem");
    L().MenuItem(handle)->command = 203;
    size_t before = H().CallLog().size();
    ASSERT_TRUE(L().ClickMenuItem(handle));
    EXPECT_EQ(H().CallLog().size(), before + 1);  // only the host's own "click" line
    L().DeleteThroughDelObject(handle);
    EXPECT_EQ(H().CountCalls("DelLink"), 0u);
}

// Deleting the proxy releases its host item with exactly one DelLink. After that the host no
// longer knows the item and its menu tree is empty.
TEST_F(LinkTest, DeletingAnEntryRemovesTheHostItemOnce) {
    Receiver r;
    auto* item = AW::CMenuItem::Create(&r, 202, u"Handbuch", 2, 2);
    int32_t link = item->GetLink();
    delete item;
    EXPECT_EQ(Calls({"DelLink"}), (Strings{"DelLink CMenuItem " + std::to_string(link)}));
    EXPECT_EQ(L().MenuItem(link), nullptr);
    EXPECT_TRUE(L().MenuLines().empty());
}

}  // namespace
