#include "ui/classes.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "text/utf.h"

namespace vcl {

bool TMetaClass::InheritsFrom(const TMetaClass* other) const {
    for (const TMetaClass* m = this; m; m = m->parent)
        if (m == other) return true;
    return false;
}

const TMetaClass& TObject::StaticClass() {
    static const TMetaClass meta{"TObject", nullptr, nullptr};
    return meta;
}

String TObject::ClassName() const { return plat::ToUtf16(ClassType().name); }

TComponent::TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    destroying_ = true;
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* c = components_.back();
        components_.pop_back();
        c->owner_ = nullptr;
        delete c;
    }
}

void TComponent::InsertComponent(TComponent* c) {
    if (c->owner_) c->owner_->RemoveComponent(c);
    components_.push_back(c);
    c->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* c) {
    auto it = std::find(components_.begin(), components_.end(), c);
    if (it != components_.end()) components_.erase(it);
    c->owner_ = nullptr;
}

TComponent* TComponent::FindComponent(const String& name) const {
    if (name.empty()) return nullptr;
    for (TComponent* c : components_)
        if (c->name_ == name) return c;
    return nullptr;
}

TComponent* TComponent::FindComponentDeep(const String& name) const {
    if (TComponent* c = FindComponent(name)) return c;
    for (TComponent* c : components_)
        if (TComponent* d = c->FindComponentDeep(name)) return d;
    return nullptr;
}

void TComponent::EndLoading() {
    for (TComponent* c : std::vector<TComponent*>(components_)) c->EndLoading();
    if (loading_) Loaded();
    loading_ = false;
}

int TStringList::Add(const String& s) {
    lines_.push_back(s);
    Changed();
    return int(lines_.size()) - 1;
}

void TStringList::Insert(int i, const String& s) {
    lines_.insert(lines_.begin() + std::clamp(i, 0, Count()), s);
    Changed();
}

void TStringList::Delete(int i) {
    lines_.erase(lines_.begin() + i);
    Changed();
}

void TStringList::Clear() {
    if (lines_.empty()) return;
    lines_.clear();
    Changed();
}

void TStringList::EndUpdate() {
    if (updates_ > 0 && --updates_ == 0) Changed();
}

int TStringList::IndexOf(const String& s) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i] == s) return int(i);
    return -1;
}

void TStringList::Assign(const TStringList& other) {
    lines_ = other.lines_;
    Changed();
}

String TStringList::Text() const {
    String out;
    for (const auto& l : lines_) {
        out += l;
        out += u"\r\n";
    }
    return out;
}

void TStringList::SetText(const String& text) {
    lines_.clear();
    String cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t ch = text[i];
        if (ch == u'\r' || ch == u'\n') {
            lines_.push_back(cur);
            cur.clear();
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) lines_.push_back(cur);
    Changed();
}

bool TStringList::LoadFromFile(const std::string& utf8Path) {
    std::ifstream in(utf8Path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string bytes = ss.str();
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    SetText(plat::ToUtf16(bytes));
    return true;
}

void TStringList::SaveToFile(const std::string& utf8Path) const {
    std::ofstream out(utf8Path, std::ios::binary | std::ios::trunc);
    out << plat::ToUtf8(Text());
}

}  // namespace vcl
