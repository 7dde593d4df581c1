/*
 * Implements the class references' inheritance walk, the component ownership tree and the string
 * list. A component joins its owner's list when constructed, and it leaves that list when
 * destroyed, after first deleting everything it owns. Name lookup searches the owned components,
 * and EndLoading finishes loading from the bottom of the tree upward. The string list can keep its
 * lines sorted without regard to letter case, and it applies its Duplicates rule when a line is
 * added. Every change goes through Changed, which stays silent while an update is open. SetText,
 * Assign, LoadFromFile and SaveToFile all convert between text and lines.
 */
#include "ui/classes.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "files/files.h"
#include "text/utf.h"
#include "vcl/stream.h"

namespace vcl {

// The walk starts at this class itself, so a class inherits from itself. It stops at the root's
// null parent, so a null other never matches.
bool TMetaClass::InheritsFrom(const TMetaClass* other) const {
    for (const TMetaClass* m = this; m; m = m->parent)
        if (m == other) return true;
    return false;
}

const TMetaClass& TObject::StaticClass() {
    // This is the root of every chain: the null parent ends InheritsFrom's walk, and the null
    // create means the class cannot be constructed by reference.
    static const TMetaClass meta{"TObject", nullptr, nullptr};
    return meta;
}

String TObject::ClassName() const { return plat::ToUtf16(ClassType().name); }

TComponent::TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Set before the owned components are deleted, so code running during that teardown can see
    // through Destroying() that this component is going away.
    destroying_ = true;
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        // Each child is taken off the back and its owner_ cleared before delete, so its destructor
        // does not call RemoveComponent on this list. Children die in reverse order of insertion.
        TComponent* c = components_.back();
        components_.pop_back();
        c->owner_ = nullptr;
        delete c;
    }
}

void TComponent::InsertComponent(TComponent* c) {
    // A component lives in only one list. Inserting it again into the same owner moves it to the
    // end.
    if (c->owner_) c->owner_->RemoveComponent(c);
    components_.push_back(c);
    c->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* c) {
    auto it = std::find(components_.begin(), components_.end(), c);
    if (it != components_.end()) components_.erase(it);
    // owner_ is cleared even when c was not in this list.
    c->owner_ = nullptr;
}

TComponent* TComponent::FindComponent(const String& name) const {
    if (name.empty()) return nullptr;
    for (TComponent* c : components_)
        if (c->name_ == name) return c;
    return nullptr;
}

// The direct children are all checked before any descent, then each child's subtree is searched in
// list order.
TComponent* TComponent::FindComponentDeep(const String& name) const {
    if (TComponent* c = FindComponent(name)) return c;
    for (TComponent* c : components_)
        if (TComponent* d = c->FindComponentDeep(name)) return d;
    return nullptr;
}

void TComponent::EndLoading() {
    // Iterates over a copy, so Loaded handlers may add or remove components. Children finish
    // before their owner. Loaded runs only while loading_ is still true, so a second EndLoading
    // calls nothing.
    for (TComponent* c : std::vector<TComponent*>(components_)) c->EndLoading();
    if (loading_) Loaded();
    loading_ = false;
}

namespace {

// Below zero, zero or above zero as a sorts before, with or after b, without
// regard to letter case.
int CompareWithoutCase(const String& a, const String& b) {
    // Only ASCII and Latin-1 capitals are folded. For example, "abc" against "ABD" compares 'c'
    // with 'd' and gives -1, and when one text is a prefix of the other, as with "ab" and "ABc",
    // the shorter one sorts first.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = plat::FoldCase(a[i]);
        const char16_t y = plat::FoldCase(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

void TStringList::SetSorted(bool sorted) {
    if (sorted == sorted_) return;
    sorted_ = sorted;
    // Turning sorting off keeps the current order and reports no change.
    if (!sorted_) return;
    // stable_sort keeps lines that are equal without regard to case in their previous order.
    std::stable_sort(lines_.begin(), lines_.end(),
                     [](const String& a, const String& b) { return CompareWithoutCase(a, b) < 0; });
    Changed();
}

bool TStringList::Find(const String& s, int& index) const {
    index = -1;
    if (!sorted_) return false;
    const auto at = std::lower_bound(lines_.begin(), lines_.end(), s,
                                     [](const String& a, const String& b) { return CompareWithoutCase(a, b) < 0; });
    // lower_bound finds the first line not below s, so index is the first equal line or the
    // insertion point. For example, Find("b") on {"a","C"} gives index 1 and returns false.
    index = int(at - lines_.begin());
    return at != lines_.end() && CompareWithoutCase(*at, s) == 0;
}

void TStringList::Set(int i, const String& s) {
    if (sorted_) throw EStringListError(u"Operation not allowed on sorted list");
    lines_.at(size_t(i)) = s;
    Changed();
}

int TStringList::Add(const String& s) {
    if (!sorted_) {
        lines_.push_back(s);
        Changed();
        return int(lines_.size()) - 1;
    }
    int at = 0;
    if (Find(s, at)) {
        if (Duplicates == TDuplicates::dupIgnore) return at;
        if (Duplicates == TDuplicates::dupError) throw EStringListError(u"String list does not allow duplicates");
        // Accepted: after the lines equal to it, so equal lines keep their order.
        while (at < Count() && CompareWithoutCase(lines_[size_t(at)], s) == 0) ++at;
    }
    lines_.insert(lines_.begin() + at, s);
    Changed();
    return at;
}

void TStringList::Insert(int i, const String& s) {
    if (sorted_) throw EStringListError(u"Operation not allowed on sorted list");
    // Out-of-range indexes are clamped: -5 inserts at the front, and anything above Count appends.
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
    int at = 0;
    // A sorted list matches without regard to case; an unsorted one needs an exact match.
    if (sorted_) return Find(s, at) ? at : -1;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i] == s) return int(i);
    return -1;
}

void TStringList::Assign(const TStringList& other) {
    // The other list's lines are copied into the by-value parameter before this list is cleared. A
    // sorted target re-sorts them and applies its own Duplicates rule.
    ReplaceLines(other.lines_);
}

void TStringList::ReplaceLines(std::vector<String> lines) {
    if (!sorted_) {
        lines_ = std::move(lines);
        Changed();
        return;
    }
    // A sorted list takes each line as Add does; one change report.
    lines_.clear();
    // If an Add throws under dupError, the lines added so far stay, and EndUpdate still reports
    // once before the exception goes on.
    BeginUpdate();
    try {
        for (const String& line : lines) Add(line);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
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
    std::vector<String> lines;
    String cur;
    // For example, "a\r\nb\n\nc" gives "a", "b", "" and "c". An empty text gives no lines.
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t ch = text[i];
        if (ch == u'\r' || ch == u'\n') {
            lines.push_back(cur);
            cur.clear();
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            cur += ch;
        }
    }
    // A trailing line end adds no empty last line: "a\r\n" gives just "a".
    if (!cur.empty()) lines.push_back(cur);
    ReplaceLines(std::move(lines));
}

bool TStringList::LoadFromFile(const std::string& utf8Path) {
    std::ifstream in(utf8Path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string bytes = ss.str();
    // Drops the UTF-8 byte order mark.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    SetText(plat::ToUtf16(bytes));
    return true;
}

// Replaces the file whole (see plat::WriteFileWhole), and raises
// EFCreateError with the system's reason when it cannot be written.
void TStringList::SaveToFile(const std::string& utf8Path) const {
    // Text() ends every line with CR LF, so the file ends with a line end. A nonzero result is
    // passed to strerror as an error number.
    if (const int error = plat::WriteFileWhole(utf8Path, plat::ToUtf8(Text()), true, 0666))
        throw EFCreateError("Cannot create file \"" + utf8Path + "\". " + std::strerror(error));
}

}  // namespace vcl
