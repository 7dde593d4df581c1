// Gathering the components of a form, and the translation component.
#include <gtest/gtest.h>

#include "BTL_ComponentList.h"
#include "BTL_FormIni.h"
#include "ui/vcl.h"

namespace {

// Names are kept in iteration order, so comparisons check the order as well as the members.
std::vector<std::u16string> Names(const BTL::CComponents& list) {
    std::vector<std::u16string> out;
    for (vcl::TComponent* c : list) out.push_back(c->Name());
    return out;
}

// Returns its argument, so a component can be created and named in one expression.
vcl::TComponent* Named(vcl::TComponent* c, const char16_t* name) {
    c->SetName(name);
    return c;
}

TEST(ComponentList, GathersDepthFirstIntoWindowedControlsOnly) {
    vcl::TForm form(nullptr);
    // A form without components gathers nothing.
    EXPECT_EQ(BTL::CComponents(&form, &vcl::TWinControl::StaticClass()).GetCount(), 0);

    auto* panel = static_cast<vcl::TPanel*>(Named(new vcl::TPanel(&form), u"panel"));
    Named(new vcl::TButton(panel), u"inPanel");
    auto* menu = Named(new vcl::TPopupMenu(&form), u"menu");  // owns its root item, is no control
    Named(new vcl::TEdit(&form), u"edit");
    // Confirms the menu owns components, so the next check shows that they are not gathered.
    ASSERT_GT(menu->ComponentCount(), 0);
    // inPanel follows its panel directly, which shows the depth-first order. The menu is listed,
    // but none of its own components are.
    EXPECT_EQ(Names(BTL::CComponents(&form, &vcl::TWinControl::StaticClass())),
              (std::vector<std::u16string>{u"panel", u"inPanel", u"menu", u"edit"}));
}

TEST(ComponentList, TranslationComponentLeavesCaptionsAsTheyAre) {
    vcl::TForm form(nullptr);
    form.SetCaption(u"Optionen");
    auto* label = new vcl::TLabel(&form);
    label->SetCaption(u"Prüfer");
    // Adding the translation component and ending loading must leave both captions unchanged,
    // including the one with a non-ASCII character.
    new TCTL_i18n(&form);
    form.EndLoading();
    EXPECT_EQ(form.Caption(), u"Optionen");
    EXPECT_EQ(label->Caption(), u"Prüfer");
}

TEST(FormExtension, RefocusPutsTheFocusBackOnTheActiveControl) {
    vcl::TForm form(nullptr);
    auto* edit = new vcl::TEdit(&form);
    edit->SetParent(&form);
    form.SetActiveControl(edit);
    BTL::CFormExtension ext(&form);
    // Records each geometry call with its kind and grids flag in place of the installed handler.
    std::vector<std::pair<BTL::CFormExtension::EGeometry, bool>> calls;
    BTL::CFormExtension::SetGeometryHandler(
        [&](vcl::TForm&, BTL::CFormExtension::EGeometry g, bool grids) { calls.emplace_back(g, grids); });
    ext.Refocus(0);  // hidden form: nothing
    EXPECT_EQ(form.ActiveControl(), edit);
    form.Show();
    // Once the form is visible, refocusing keeps the edit active.
    ext.Refocus(0);
    EXPECT_EQ(form.ActiveControl(), edit);
    ext.RestoreGeometry(false);
    ext.SaveGeometry(true);
    ext.RestoreGrids();
    // The form files' handler that the library installs at load comes back
    // for the tests that follow in this process.
    BTL::CFormIni::Install();
    // The assertions come after Install, because a failing ASSERT returns from the test and would
    // otherwise leave installed a handler bound to the local vector.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].first, BTL::CFormExtension::EGeometry::Restore);
    // The second call comes from SaveGeometry(true), so its grids flag is true.
    EXPECT_TRUE(calls[1].second);
    EXPECT_EQ(calls[2].first, BTL::CFormExtension::EGeometry::RestoreGrids);
}

}  // namespace
