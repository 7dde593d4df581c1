#include "HostSchema.h"

#include <algorithm>
#include <stdexcept>

#include "ClassTable.h"

namespace host {

bool IsIdentifier(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    return std::all_of(name.begin(), name.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

const SchemaField* SchemaClass::Field(int32_t no) const {
    if (no < 0 || static_cast<size_t>(no) >= fields.size()) return nullptr;
    return &fields[static_cast<size_t>(no)];
}

int32_t SchemaClass::FieldNo(std::string_view fieldName) const {
    for (const auto& f : fields)
        if (f.name == fieldName) return f.number;
    return -1;
}

const SchemaReference* SchemaClass::Reference(int32_t no) const {
    for (const auto& r : refs)
        if (r.number == no) return &r;
    return nullptr;
}

int32_t SchemaClass::IntegerKey() const {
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
        if (!index_.emplace(c.number, i).second) fail(id + " is defined twice");
        std::sort(c.fields.begin(), c.fields.end(),
                  [](const SchemaField& a, const SchemaField& b) { return a.number < b.number; });
        for (size_t f = 0; f < c.fields.size(); ++f) {
            if (c.fields[f].number != static_cast<int32_t>(f)) fail(id + ": field numbers must run from 0 without gaps");
            if (!IsIdentifier(c.fields[f].name)) fail(id + ": field " + std::to_string(f) + " has no valid name");
            if (c.FieldNo(c.fields[f].name) != static_cast<int32_t>(f)) fail(id + ": field " + c.fields[f].name + " twice");
        }
        if (c.pk.size() > 16 || c.sk.size() > 16) fail(id + ": more than 16 key fields");
        for (int32_t k : c.pk)
            if (!c.Field(k)) fail(id + ": primary key names a missing field");
        for (int32_t k : c.sk)
            if (!c.Field(k)) fail(id + ": secondary key names a missing field");
        if (c.refs.size() > 128) fail(id + ": more than 128 references");
    }
    for (const auto& c : classes_) {
        const std::string id = "class " + std::to_string(c.number);
        if (c.IsContainer() && c.itemClass >= 0 && !Find(c.itemClass)) fail(id + ": item class missing");
        for (const auto& r : c.refs) {
            const SchemaClass* t = Find(r.target);
            if (!t) fail(id + ": reference " + std::to_string(r.number) + " targets a missing class");
            if (r.container != t->IsContainer()) fail(id + ": reference " + std::to_string(r.number) + " kind mismatch");
            if (!r.localField.empty() && c.FieldNo(r.localField) < 0) fail(id + ": reference field " + r.localField);
            const SchemaClass* holder = r.container ? Find(t->itemClass) : t;
            if (!holder) fail(id + ": reference " + std::to_string(r.number) + " leads to a list without item class");
            if (r.container && (r.localField.empty() || r.remoteField.empty()))
                fail(id + ": container reference needs both fields");
            if (!r.localField.empty() && holder->FieldNo(r.remoteField) < 0)
                fail(id + ": reference field " + r.remoteField + " of class " + std::to_string(holder->number));
        }
    }
}

const SchemaClass* Schema::Find(int32_t number) const {
    auto it = index_.find(number);
    return it == index_.end() ? nullptr : &classes_[it->second];
}

namespace {

SchemaClass Rec(int32_t no, std::string name, std::vector<std::pair<std::string, FieldType>> fields,
                std::vector<int32_t> pk, std::vector<int32_t> sk = {}, std::vector<SchemaReference> refs = {}) {
    SchemaClass c;
    c.number = no;
    c.name = std::move(name);
    for (size_t i = 0; i < fields.size(); ++i)
        c.fields.push_back({static_cast<int32_t>(i), std::move(fields[i].first), fields[i].second});
    c.pk = std::move(pk);
    c.sk = std::move(sk);
    c.refs = std::move(refs);
    return c;
}

SchemaClass Lst(int32_t no, std::string name, ClassKind kind, int32_t item) {
    SchemaClass c;
    c.number = no;
    c.name = std::move(name);
    c.kind = kind;
    c.itemClass = item;
    return c;
}

}  // namespace

std::shared_ptr<const Schema> Schema::Small() {
    using F = FieldType;
    static const std::shared_ptr<const Schema> small = std::make_shared<const Schema>(std::vector<SchemaClass>{
        Rec(1, "AwCCustomer",
            {{"CUST_ID", F::Int64}, {"F_ACRONYM", F::WString}, {"CUST_NO", F::WString}, {"NAME1", F::WString},
             {"ADDRESS_LINE1", F::WString}, {"ZIP", F::WString}, {"CITY", F::WString}, {"PHONE_NO", F::WString},
             {"FAX_NO", F::WString}, {"E_MAIL", F::WString}, {"CONTACT", F::WString}, {"MEMO", F::Memo}},
            {0}, {2}),
        Rec(4, "AwCDepartment", {{"K_ID", F::Int64}, {"K_CUST_ID", F::Int64}, {"F_NAME", F::WString}}, {0}),
        Rec(5, "AwCLocation",
            {{"LOCATION_ID", F::Int64}, {"CUST_ID", F::Int64}, {"F_CODE", F::WString}, {"LOCATION_NAME", F::WString}},
            {0}),
        Rec(6, "AwCManufacturer", {{"MANUFACTURER_ID", F::Int64}, {"F_ACRONYM", F::WString}}, {0}),
        Rec(9, "AwCDevType",
            {{"TYPE_ID", F::Int64}, {"TEST_INTERVAL", F::Int32}, {"TYPE_NAME", F::WString},
             {"MANUFACTURER_ID", F::Int64}, {"DEV_KIND_ID", F::Int64}},
            {0}, {}, {{1, false, 6, "MANUFACTURER_ID", "MANUFACTURER_ID"}}),
        Rec(10, "AwCDevice",
            {{"DEV_ID", F::Int64}, {"TYPE_ID", F::Int64}, {"LOCATION_ID", F::Int64}, {"STATUS", F::Int64},
             {"CUST_ID", F::Int64}, {"K_DEPARTMENT_ID", F::Int64}, {"SERIAL_NO", F::WString}, {"MEMO", F::Memo},
             {"DEV_NO", F::WString}, {"NEXT_SAFETY_TEST", F::Date}, {"LINE_LENGTH", F::Double},
             {"RA_INSERT_TIMESTAMP", F::TimeStamp}, {"F_HAZARD_CLASS", F::Int32}},
            {0}, {8},
            {{0, false, 1, "CUST_ID", "CUST_ID"},
             {1, false, 9, "TYPE_ID", "TYPE_ID"},
             {6, false, 25, "", ""},
             {10, false, 4, "K_DEPARTMENT_ID", "K_ID"},
             {16, true, 26, "DEV_ID", "DEV_ID"}}),
        Rec(25, "AwCTestReport",
            {{"REPORT_ID", F::Int64}, {"DEV_ID", F::Int64}, {"TEST_DATE", F::Date}, {"EDBL_TIMESTAMP_1", F::TimeStamp},
             {"FINAL_RSLT", F::Int64}, {"TESTER_NAME", F::WString}, {"LINE_LENGTH", F::Double}, {"MEMO", F::Memo},
             {"F_PROTECTED", F::Bool}, {"REPORT_NO", F::WString}},
            {0}, {9}, {{12, true, 28, "REPORT_ID", "K_REPORT_ID"}}),
        Lst(26, "AwCTestReportSet", ClassKind::Set, 25),
        Rec(27, "AwCTestReportItem",
            {{"K_ID", F::Int64}, {"K_REPORT_ID", F::Int64}, {"FUNC_NAME", F::WString}, {"WS_DSCR", F::WString}}, {0},
            {}, {{3, true, 30, "K_ID", "K_ITEM_ID"}}),
        Lst(28, "AwCTestReportItemList", ClassKind::List, 27),
        Rec(29, "AwCTestRslt",
            {{"K_ID", F::Int64}, {"K_ITEM_ID", F::Int64}, {"VALUE_TYPE", F::Int32}, {"TEST_RSLT", F::Int32},
             {"RSLT_VALUE", F::Double}, {"LIMIT_MIN", F::Double}, {"LIMIT_MAX", F::Double}, {"UNIT", F::WString},
             {"DSCR", F::WString}},
            {0}),
        Lst(30, "AwCTestRsltList", ClassKind::List, 29),
        Rec(98, "AwCLuTestKind", {{"LU_NO", F::Int64}, {"TEXT", F::WString}}, {0}),
    });
    return small;
}

std::shared_ptr<const Schema> Schema::FromClassTable() {
    std::vector<SchemaClass> classes;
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
                if (!key.empty()) c.refs.push_back({r.no, false, r.target, r.via, key});
            } else if (r.kind == classtable::FieldKind::Container) {
                const classtable::ClassDef* list = classtable::Find(r.target);
                if (!list || list->itemClass < 0) continue;
                std::string key = keyName(d);
                if (!key.empty()) c.refs.push_back({r.no, true, r.target, key, r.via});
            }
        }
    }
    return std::make_shared<const Schema>(std::move(classes));
}

std::shared_ptr<const Schema> Schema::Default() {
    static const std::shared_ptr<const Schema> schema = FromClassTable();
    return schema;
}

}  // namespace host
