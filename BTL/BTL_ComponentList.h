// Lists of components and controls, the form extension and the translation
// component.
#pragma once

#include <functional>
#include <string>

#include "UTL_SimpleVector.h"
#include "ui/forms.h"

namespace BTL {

class CComponentList : public UTL::GSimpleVector<vcl::TComponent*> {
public:
    CComponentList() : UTL::GSimpleVector<vcl::TComponent*>(0, 16) {}
};

// Every component owned by the root, depth first (each owner before what it
// owns); the components of a component are gathered only when its class
// inherits from descendClass. The list does not own them.
class CComponents : public UTL::GSimpleVector<vcl::TComponent*> {
public:
    CComponents(vcl::TComponent* root, const vcl::TMetaClass* descendClass);

private:
    void Gather(vcl::TComponent* owner, const vcl::TMetaClass* descendClass);
};

class CControls : public UTL::GSimpleVector<vcl::TControl*> {};

// Geometry of a form kept in its per-form file, and the focus put back on
// its active control.
class CFormExtension {
public:
    // What restores and saves a form's geometry (the per-form geometry file
    // installs it): restore or save, with or without grids.
    enum class EGeometry { Restore, Save, RestoreGrids };
    using GeometryHandler = std::function<void(vcl::TForm&, EGeometry, bool withGrids)>;
    static void SetGeometryHandler(GeometryHandler handler);

    explicit CFormExtension(vcl::TForm* form);
    virtual ~CFormExtension();
    CFormExtension(const CFormExtension&) = delete;
    CFormExtension& operator=(const CFormExtension&) = delete;

    virtual void Reserved1() {}
    virtual void RestoreGeometry(bool withGrids);
    virtual void SaveGeometry(bool withGrids);
    virtual void RestoreGrids();
    virtual void Reserved2() {}
    // Sets the active control to none and back, so that it gets the focus
    // again (when the form is visible and enabled and has one).
    virtual void Refocus(intptr_t value);

    vcl::TForm* Form() const { return form_; }
    int InitialWidth() const { return width_; }
    int InitialHeight() const { return height_; }

private:
    vcl::TForm* form_;
    int width_, height_;
    CControls* controls1_ = nullptr;
    CControls* controls2_ = nullptr;
};

}  // namespace BTL

// A component that translates the captions of its form. The translation
// step is empty here: a form that carries one keeps its captions.
class TCTL_i18n : public vcl::TComponent {
    VCL_CLASS(TCTL_i18n, vcl::TComponent, "TCTL_i18n")
public:
    explicit TCTL_i18n(vcl::TComponent* owner) : vcl::TComponent(owner) {}
    void Loaded() override;
    virtual void Translate() {}
    virtual void Reserved1() {}
    virtual void Reserved2() {}
};
