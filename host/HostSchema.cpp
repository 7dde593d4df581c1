/*
 * Builds the host database's schema and checks it: the Schema constructor sorts each class's
 * fields by number, indexes classes by number and rejects bad names, numbering, keys and
 * references with std::invalid_argument. FromClassTable turns the class table's definitions into
 * schema classes and derives each reference's joining fields from one-field primary keys; Default
 * builds that schema once and shares it. SchemaClass lookups scan their vectors, except Field,
 * which indexes by position.
 */
#include "HostSchema.h"

#include <algorithm>
#include <stdexcept>

#include "ClassTable.h"

namespace host {

bool IsIdentifier(std::string_view name) {
    // ASCII letters, digits and underscores, 1 to 64 of them; a 65-character name fails.
    if (name.empty() || name.size() > 64) return false;
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    return std::all_of(name.begin(), name.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

const SchemaField* SchemaClass::Field(int32_t no) const {
    // Position equals number only in a class that passed Schema's checks, where fields run 0..n-1
    // in order.
    if (no < 0 || static_cast<size_t>(no) >= fields.size()) return nullptr;
    return &fields[static_cast<size_t>(no)];
}

int32_t SchemaClass::FieldNo(std::string_view fieldName) const {
    for (const auto& f : fields)
        if (f.name == fieldName) return f.number;
    return -1;
}

const SchemaReference* SchemaClass::Reference(int32_t no) const {
    // Matches the reference's own number, not its position in refs.
    for (const auto& r : refs)
        if (r.number == no) return &r;
    return nullptr;
}

int32_t SchemaClass::IntegerKey() const {
    // Only a single-field key of Int32 or Int64 counts: a key of fields {0, 1}, or one string
    // field, gives -1.
    if (pk.size() != 1) return -1;
    const SchemaField* f = Field(pk[0]);
    if (!f || (f->type != FieldType::Int64 && f->type != FieldType::Int32)) return -1;
    return pk[0];
}

Schema::Schema(std::vector<SchemaClass> classes) : classes_(std::move(classes)) {
    auto fail = [](const std::string& what) { throw std::invalid_argument("host schema: " + what); };
    for (size_t i = 0; i < classes_.size(); ++i) {
        SchemaClass& c = classes_[i];
        const std::string id = "class " + std::to_string(c.number);
        if (!IsIdentifier(c.name) || (!c.table.empty() && !IsIdentifier(c.table))) fail(id + " has no valid name");
        // A repeated class number fails here, since emplace keeps the first.
        if (!index_.emplace(c.number, i).second) fail(id + " is defined twice");
        std::sort(c.fields.begin(), c.fields.end(),
                  [](const SchemaField& a, const SchemaField& b) { return a.number < b.number; });
        for (size_t f = 0; f < c.fields.size(); ++f) {
            // After sorting, fields numbered {0, 2} fail at position 1.
            if (c.fields[f].number != static_cast<int32_t>(f)) fail(id + ": field numbers must run from 0 without gaps");
            if (!IsIdentifier(c.fields[f].name)) fail(id + ": field " + std::to_string(f) + " has no valid name");
            // FieldNo returns the first field of that name, so a later duplicate finds a lower
            // number and fails.
            if (c.FieldNo(c.fields[f].name) != static_cast<int32_t>(f)) fail(id + ": field " + c.fields[f].name + " twice");
        }
        if (c.pk.size() > 16 || c.sk.size() > 16) fail(id + ": more than 16 key fields");
        for (int32_t k : c.pk)
            if (!c.Field(k)) fail(id + ": primary key names a missing field");
        for (int32_t k : c.sk)
            if (!c.Field(k)) fail(id + ": secondary key names a missing field");
        if (c.refs.size() > 128) fail(id + ": more than 128 references");
    }
    // A second pass, after every class is indexed, so references and item classes may name classes
    // that come later in the vector.
    for (const auto& c : classes_) {
        const std::string id = "class " + std::to_string(c.number);
        // A container with no item class (-1) passes here; a reference into it is refused below.
        if (c.IsContainer() && c.itemClass >= 0 && !Find(c.itemClass)) fail(id + ": item class missing");
        for (const auto& r : c.refs) {
            const SchemaClass* t = Find(r.target);
            if (!t) fail(id + ": reference " + std::to_string(r.number) + " targets a missing class");
            if (r.container != t->IsContainer()) fail(id + ": reference " + std::to_string(r.number) + " kind mismatch");
            if (!r.localField.empty() && c.FieldNo(r.localField) < 0) fail(id + ": reference field " + r.localField);
            // The remote field lies in the item class for a container reference and in the target
            // class for an object reference.
            const SchemaClass* holder = r.container ? Find(t->itemClass) : t;
            if (!holder) fail(id + ": reference " + std::to_string(r.number) + " leads to a list without item class");
            if (r.container && (r.localField.empty() || r.remoteField.empty()))
                fail(id + ": container reference needs both fields");
            // An object reference with no local field is not checked for a remote field.
            if (!r.localField.empty() && holder->FieldNo(r.remoteField) < 0)
                fail(id + ": reference field " + r.remoteField + " of class " + std::to_string(holder->number));
        }
    }
}

const SchemaClass* Schema::Find(int32_t number) const {
    auto it = index_.find(number);
    return it == index_.end() ? nullptr : &classes_[it->second];
}

std::shared_ptr<const Schema> Schema::FromClassTable() {
    std::vector<SchemaClass> classes;
    // Field kinds not listed map to WString.
    auto type = [](classtable::FieldKind k) {
        using K = classtable::FieldKind;
        switch (k) {
            case K::Integer: return FieldType::Int32;
            case K::Int64: return FieldType::Int64;
            case K::Float: return FieldType::Double;
            case K::Boolean: return FieldType::Bool;
            case K::DateTime: return FieldType::Date;
            case K::TimeStamp: return FieldType::TimeStamp;
            case K::AMemo: return FieldType::Memo;
            default: return FieldType::WString;
        }
    };
    for (const classtable::ClassDef& d : classtable::All()) {
        SchemaClass c;
        c.number = d.classNo;
        c.name = d.name;
        if (d.table) c.table = d.table;
        // Container classes get a kind and item class but no fields or keys.
        if (d.container) {
            c.kind = d.containerKind == classtable::ContainerKind::List ? ClassKind::List : ClassKind::Set;
            c.itemClass = d.itemClass;
        } else {
            for (const auto& f : d.fields) c.fields.push_back({f.no, f.name, type(f.kind)});
            c.pk.assign(d.key.begin(), d.key.end());
            c.sk.assign(d.secondaryKey.begin(), d.secondaryKey.end());
        }
        classes.push_back(std::move(c));
    }
    // References: an object reference follows its field to the target's
    // primary key; a container gathers the items whose field holds this
    // record's primary key. Both need a one-field primary key on the side
    // they meet.
    auto keyName = [](const classtable::ClassDef* d) -> std::string {
        // Empty for a missing class, a key of several fields, or a key naming no field.
        if (!d || d->key.size() != 1) return {};
        const classtable::FieldDef* f = nullptr;
        for (const auto& x : d->fields)
            if (x.no == d->key[0]) f = &x;
        return f ? f->name : std::string();
    };
    for (auto& c : classes) {
        const classtable::ClassDef* d = classtable::Find(c.number);
        for (const auto& r : d->refs) {
            if (r.kind == classtable::FieldKind::Reference) {
                std::string key = keyName(classtable::Find(r.target));
                // Object reference: this record's via field against the target's key; left out
                // when the target has no one-field key.
                if (!key.empty()) c.refs.push_back({r.no, false, r.target, r.via, key});
            } else if (r.kind == classtable::FieldKind::Container) {
                const classtable::ClassDef* list = classtable::Find(r.target);
                if (!list || list->itemClass < 0) continue;
                std::string key = keyName(d);
                // Container reference: this class's key against the item's via field; left out
                // when this class has no one-field key.
                if (!key.empty()) c.refs.push_back({r.no, true, r.target, key, r.via});
            }
        }
    }
    return std::make_shared<const Schema>(std::move(classes));
}

std::shared_ptr<const Schema> Schema::Default() {
    // Built on the first call under the language's thread-safe static initialisation and shared
    // after; if construction throws, the next call tries again.
    static const std::shared_ptr<const Schema> schema = FromClassTable();
    return schema;
}

}  // namespace host
