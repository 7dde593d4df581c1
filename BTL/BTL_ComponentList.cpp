/*
 * Gathers the components under a root into a flat list. It also gives a form an extension that
 * forwards geometry requests to a single process-wide handler and can put the focus back on the
 * active control. TCTL_i18n runs its Translate step when loading completes.
 */
#include "BTL_ComponentList.h"

namespace BTL {

CComponents::CComponents(vcl::TComponent* root, const vcl::TMetaClass* descendClass)
    : UTL::GSimpleVector<vcl::TComponent*>(root ? root->ComponentCount() : 0, 16) {
    if (root) Gather(root, descendClass);
}

void CComponents::Gather(vcl::TComponent* owner, const vcl::TMetaClass* descendClass) {
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        vcl::TComponent* c = owner->Components(i);
        Add(c);
        // With a null descendClass, only the root's direct components are gathered.
        if (c->ComponentCount() > 0 && descendClass && c->ClassType().InheritsFrom(descendClass)) {
            Reserve(GetCount() + c->ComponentCount());
            Gather(c, descendClass);
        }
    }
}

namespace {
CFormExtension::GeometryHandler& Handler() {
    static CFormExtension::GeometryHandler handler;
    return handler;
}
}  // namespace

void CFormExtension::SetGeometryHandler(GeometryHandler handler) { Handler() = std::move(handler); }

CFormExtension::CFormExtension(vcl::TForm* form)
    : form_(form), width_(form ? form->Width() : 0), height_(form ? form->Height() : 0) {}

CFormExtension::~CFormExtension() {
    delete controls1_;
    delete controls2_;
}

void CFormExtension::RestoreGeometry(bool withGrids) {
    // Until SetGeometryHandler installs a handler, the geometry calls do nothing.
    if (form_ && Handler()) Handler()(*form_, EGeometry::Restore, withGrids);
}

void CFormExtension::SaveGeometry(bool withGrids) {
    if (form_ && Handler()) Handler()(*form_, EGeometry::Save, withGrids);
}

void CFormExtension::RestoreGrids() {
    if (form_ && Handler()) Handler()(*form_, EGeometry::RestoreGrids, true);
}

void CFormExtension::Refocus(intptr_t) {
    if (!form_ || !form_->Visible() || !form_->Enabled()) return;
    vcl::TWinControl* active = form_->ActiveControl();
    if (!active) return;
    // Clearing first makes the second assignment a real change of the active control.
    form_->SetActiveControl(nullptr);
    form_->SetActiveControl(active);
    active->SetFocus();
}

}  // namespace BTL

void TCTL_i18n::Loaded() {
    // Translates only while Loading() holds, and before the base's Loaded runs.
    if (Loading()) Translate();
    vcl::TComponent::Loaded();
}
