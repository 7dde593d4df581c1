// Form creators: creation on demand, ownership, the class registry, the
// hourglass while a form is built, and the add-in's hand-over of classes.
#include <gtest/gtest.h>

#include <cwctype>

#include "AW_AddIn.h"
#include "BTL_AFC_AAuto_FormCreator.h"
#include "BTL_ProgressDLG.h"
#include "WIN_Wrappers.h"
#include "ui/vcl.h"

namespace {

// Counts constructions and destructions of TDLG_Counted and its subclass. gFailConstruction makes
// the constructor throw before anything is counted.
int gCreated = 0, gDestroyed = 0;
bool gFailConstruction = false;

class TDLG_Counted : public vcl::TForm {
    VCL_CLASS(TDLG_Counted, vcl::TForm, "TDLG_Counted")
public:
    explicit TDLG_Counted(vcl::TComponent* owner) : vcl::TForm(owner) {
        if (gFailConstruction) throw vcl::Exception(u"cannot build");
        ++gCreated;
        // Records the screen cursor during construction, so tests can see whether the hourglass
        // was on.
        cursorWhileBuilt = vcl::Screen()->Cursor();
    }
    ~TDLG_Counted() override { ++gDestroyed; }
    vcl::TCursor cursorWhileBuilt = 0;
};

class TDLG_Derived : public TDLG_Counted {
    VCL_CLASS(TDLG_Derived, TDLG_Counted, "TDLG_Derived")
public:
    explicit TDLG_Derived(vcl::TComponent* owner) : TDLG_Counted(owner) {}
};

class TDM_NotAForm : public vcl::TDataModule {
    VCL_CLASS(TDM_NotAForm, vcl::TDataModule, "TDM_NotAForm")
public:
    explicit TDM_NotAForm(vcl::TComponent* owner) : vcl::TDataModule(owner) {}
};

class TDLG_AddInForm : public vcl::TForm {
    // Its registered name is qualified, and that string is what the add-in queue is checked for.
    VCL_CLASS(TDLG_AddInForm, vcl::TForm, "QX_Test::TDLG_AddInForm")
public:
    explicit TDLG_AddInForm(vcl::TComponent* owner) : vcl::TForm(owner) {}
};

class FormCreators : public ::testing::Test {
protected:
    void SetUp() override {
        // Counters, the recorded user interaction and the main form are reset, so each test sees
        // only its own forms, cursors and messages.
        gCreated = gDestroyed = 0;
        gFailConstruction = false;
        ui::User().Reset();
        vcl::Application()->SetMainForm(nullptr);
    }
    void TearDown() override {
        vcl::Application()->SetMainForm(nullptr);
        ui::User().Reset();
    }
};

TEST_F(FormCreators, ScopedPointerCreatesOnceAndDestroysAtScopeEnd) {
    {
        BTL::GAuto_FormPtr<TDLG_Counted> dlg;
        EXPECT_FALSE(dlg.HasForm());
        // Nothing is built until GetForm is first called. A second call returns the same form,
        // which has no owner, so the pointer alone is in charge of destroying it.
        TDLG_Counted* first = dlg.GetForm();
        EXPECT_EQ(dlg.GetForm(), first);
        EXPECT_EQ(first->Owner(), nullptr);
        EXPECT_EQ(gCreated, 1);
        EXPECT_EQ(gDestroyed, 0);
    }
    EXPECT_EQ(gDestroyed, 1);
    { BTL::GAuto_FormPtr<TDLG_Counted> unused; }
    EXPECT_EQ(gCreated, 1);
    EXPECT_EQ(gDestroyed, 1);
}

TEST_F(FormCreators, ScopedPointerDestroysItsFormWhenTheScopeEndsByAnException) {
    try {
        BTL::GAuto_FormPtr<TDLG_Counted> dlg;
        dlg.GetForm();
        throw std::runtime_error("run failed");
    } catch (const std::runtime_error&) {
    }
    // Unwinding through the scope destroys the form just as a normal scope end does.
    EXPECT_EQ(gCreated, 1);
    EXPECT_EQ(gDestroyed, 1);
}

TEST_F(FormCreators, FailedConstructionLeavesTheVariableEmptyAndTheCursorRestored) {
    gFailConstruction = true;
    BTL::GAuto_FormPtr<TDLG_Counted> dlg;
    // The constructor throws after the hourglass was set. The variable stays empty, and the cursor
    // record shows exactly the hourglass followed by the default.
    EXPECT_THROW(dlg.GetForm(), vcl::Exception);
    EXPECT_FALSE(dlg.HasForm());
    EXPECT_EQ(vcl::Screen()->Cursor(), vcl::crDefault);
    EXPECT_EQ(ui::Record().cursors, (std::vector<vcl::TCursor>{vcl::crHourGlass, vcl::crDefault}));
}

TEST_F(FormCreators, NonOwningCreatorLetsTheApplicationOwnTheFormWhenThereIsAMainForm) {
    vcl::TForm mainForm(nullptr);
    vcl::Application()->SetMainForm(&mainForm);
    TDLG_Counted* variable = nullptr;
    {
        BTL::GAuto_FormCreator<TDLG_Counted> creator(&variable, false, false);
        creator.EnsureForm();
        ASSERT_NE(variable, nullptr);
        // With a main form set, the application owns the form and the creator does not, so the
        // form outlives the creator and the test deletes it itself.
        EXPECT_EQ(variable->Owner(), vcl::Application());
        EXPECT_FALSE(creator.OwnsForm());
    }
    EXPECT_NE(variable, nullptr);
    EXPECT_EQ(gDestroyed, 0);
    delete variable;
}

TEST_F(FormCreators, NonOwningCreatorWithoutMainFormOwnsWhatItCreates) {
    TDLG_Counted* variable = nullptr;
    {
        BTL::GAuto_FormCreator<TDLG_Counted> creator(&variable, false, false);
        creator.EnsureForm();
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(variable->Owner(), nullptr);
        EXPECT_TRUE(creator.OwnsForm());
    }
    // Without a main form, the creator owns what it built: it destroys the form at scope end and
    // clears the variable.
    EXPECT_EQ(variable, nullptr);
    EXPECT_EQ(gDestroyed, 1);
}

TEST_F(FormCreators, DisabledCreatorReportsAndGoesOnWhenTheUserDeclines) {
    // The answer No is prepared for the report that a disabled creator raises. Declining lets
    // GetForm go on and build the form.
    ui::User().AnswerMessage({{}, {}, u"Internal error"}, vcl::mrNo);
    BTL::GAuto_FormPtr<TDLG_Counted> dlg;
    dlg.SetEnabled(false);
    EXPECT_NE(dlg.GetForm(), nullptr);
    ASSERT_EQ(ui::Record().messages.size(), 1u);
    // The single report names the creator's own source file.
    EXPECT_NE(ui::Record().messages[0].text.find(u"BTL_AFC_AAuto_FormCreator\nLine 68"), std::u16string::npos);
}

TEST_F(FormCreators, HourglassShowsWhileAFormIsBuiltUnlessAProgressWindowIsShown) {
    {
        BTL::GAuto_FormPtr<TDLG_Counted> dlg;
        // With no progress window, the hourglass is on during construction and the default cursor
        // is back afterwards.
        EXPECT_EQ(dlg.GetForm()->cursorWhileBuilt, vcl::crHourGlass);
    }
    EXPECT_EQ(vcl::Screen()->Cursor(), vcl::crDefault);
    ui::User().Reset();
    {
        TProgressDLG progress(nullptr);
        progress.Setup(10, false, true, u"P", u"", u"", nullptr, 0);
        progress.StartProgress(0);
        BTL::GAuto_FormPtr<TDLG_Counted> dlg;
        // While a progress window runs, no cursor change is made at all, so the record stays
        // empty.
        EXPECT_EQ(dlg.GetForm()->cursorWhileBuilt, vcl::crDefault);
        progress.Finish();
    }
    EXPECT_TRUE(ui::Record().cursors.empty());
    // Already the hourglass: nothing is changed, nothing restored.
    vcl::Screen()->SetCursor(vcl::crHourGlass);
    {
        // When asked for the hourglass while it is already on, the guard stays inactive and leaves
        // it on at the end.
        BTL::CHourGlassCursor hourglass(true);
        EXPECT_FALSE(hourglass.Active());
    }
    EXPECT_EQ(vcl::Screen()->Cursor(), vcl::crHourGlass);
}

TEST_F(FormCreators, RegistryRecordsFormClassesWithTheirAncestorsBelowTForm) {
    TDLG_Counted* a = nullptr;
    TDLG_Derived* b = nullptr;
    BTL::GAuto_FormCreator<TDLG_Derived> derived(&b, false, false);
    std::u16string module = BTL::ModuleFileName(BTL::ModuleOfAddress(&TDLG_Derived::StaticClass()));
    // The registry key is the file name of the module that holds the class: the text after the
    // last '/' of its path.
    std::u16string key = module.substr(module.find_last_of(u'/') + 1);
    BTL::CClassModule* entry = BTL::GetClassModules().Find(key);
    ASSERT_NE(entry, nullptr) << plat::ToUtf8(key);
    EXPECT_EQ(entry->Path(), module);
    EXPECT_NE(entry->Classes().Find(u"TDLG_Derived"), nullptr);
    // Constructing a creator for the derived class alone also registers its ancestor TDLG_Counted,
    // and registration stops below TForm.
    EXPECT_NE(entry->Classes().Find(u"TDLG_Counted"), nullptr);
    EXPECT_EQ(entry->Classes().Find(u"TForm"), nullptr);
    // Module names are compared without regard to case.
    std::u16string upper = key;
    for (auto& ch : upper) ch = char16_t(std::towupper(ch));
    EXPECT_EQ(BTL::GetClassModules().Find(upper), entry);
    int modules = BTL::GetClassModules().Count();
    // A second class from the same module adds no new module entry.
    BTL::GAuto_FormCreator<TDLG_Counted> again(&a, false, false);
    EXPECT_EQ(BTL::GetClassModules().Count(), modules);
}

TEST_F(FormCreators, RegistryIgnoresTFormItselfAndNonForms) {
    // Sums the classes of all modules, so any new registration would raise the total.
    auto countAll = [] {
        int n = 0;
        for (const auto& [name, module] : BTL::GetClassModules().Items()) n += module->Classes().Count();
        return n;
    };
    int start = countAll();
    struct Recorder : BTL::AAuto_FormCreatorStd {
        using BTL::AAuto_FormCreatorStd::AAuto_FormCreatorStd;
        // MakeForm does nothing, so constructing this creator only performs the registration step.
        void MakeForm(bool) override {}
    };
    vcl::TForm* f = nullptr;
    BTL::GAuto_FormCreator<vcl::TForm> plain(&f, false, false);
    Recorder notForm(&f, &BTL::FormVariableAccess<vcl::TForm>::Get, &BTL::FormVariableAccess<vcl::TForm>::Clear,
                     &TDM_NotAForm::StaticClass(), false, false);
    // Neither TForm itself nor a data-module class changes the total.
    EXPECT_EQ(countAll(), start);
}

TEST_F(FormCreators, AddInCreatorHandsTheClassNameToTheAddIn) {
    TDLG_AddInForm* variable = nullptr;
    AWE::GAuto_FormCreator<TDLG_AddInForm> creator(&variable, false, false);
    auto queued = AW::QueuedFormClasses();
    ASSERT_FALSE(queued.empty());
    // The qualified class name is the last one queued. Registering it builds no form.
    EXPECT_STREQ(queued.back(), "QX_Test::TDLG_AddInForm");
    EXPECT_EQ(variable, nullptr);  // registering creates nothing
}

TEST(AutoObjects, SmartPointersShareAndReleaseAtTheLastReference) {
    struct Obj : UTL::AAutoObj {
        bool* gone;
        explicit Obj(bool* g) : gone(g) {}
        ~Obj() override { *gone = true; }
    };
    bool gone = false;
    {
        UTL::GAutoPtr<Obj> a(new Obj(&gone));
        {
            UTL::GAutoPtr<Obj> b = a;
            // Copying the pointer raises the count to 2. The object is destroyed only when the
            // last of the two pointers goes.
            EXPECT_EQ(a->RefCount(), 2);
        }
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone);
}

}  // namespace
