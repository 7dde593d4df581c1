/*
 * Answers lookups over the generated schema arrays. A class is found by number through an index
 * table, or by name across the concrete classes and then the abstract bases. Within one class, a
 * field, reference or accessor is found by linear search. DerivesFrom climbs base names through
 * the abstract bases. Results point into static data that lives for the whole program, and a miss
 * gives nullptr or -1.
 */
#include "ClassTable.h"
#include "ClassTableData.h"

#include <algorithm>
#include <cstring>

namespace classtable {


const char* FieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::Integer: return "Integer";
        case FieldKind::Int64: return "Int64";
        case FieldKind::Float: return "Float";
        case FieldKind::Boolean: return "Boolean";
        case FieldKind::DateTime: return "DateTime";
        case FieldKind::TimeStamp: return "TimeStamp";
        case FieldKind::WString: return "WString";
        case FieldKind::AMemo: return "AMemo";
        case FieldKind::Reference: return "Reference";
        case FieldKind::Container: return "Container";
    }
    // A value outside the named enumerators, for example one made by a cast, falls through the
    // switch to "?".
    return "?";
}

const FieldDef* ClassDef::FindField(std::string_view fieldName) const {
    for (const FieldDef& f : fields)
        if (fieldName == f.name) return &f;
    return nullptr;
}

int32_t ClassDef::FieldNo(std::string_view fieldName) const {
    const FieldDef* f = FindField(fieldName);
    // Valid numbers start at 0, so -1 always means the class has no such field.
    return f ? f->no : -1;
}

const RefDef* ClassDef::FindRef(int32_t refNo) const {
    for (const RefDef& r : refs)
        if (r.no == refNo) return &r;
    return nullptr;
}

const AccessorDef* ClassDef::FindAccessor(std::string_view accessorName) const {
    for (const AccessorDef& a : accessors)
        if (accessorName == a.name) return &a;
    return nullptr;
}

const ClassDef* Find(int32_t classNo) {
    // The range check comes before indexing kIndexByNo, so for example 568 or -1 returns nullptr
    // without reading the table.
    if (classNo < 0 || classNo >= kClassCount) return nullptr;
    int16_t index = data::kIndexByNo[classNo];
    // A negative entry in the index table marks an empty class number.
    return index < 0 ? nullptr : &data::kClasses[index];
}

const ClassDef* FindByName(std::string_view name) {
    // Concrete classes are searched first, so a name present in both lists yields the concrete
    // class.
    for (const ClassDef& c : All())
        if (name == c.name) return &c;
    for (const ClassDef& c : AbstractBases())
        if (name == c.name) return &c;
    return nullptr;
}

std::span<const ClassDef> All() { return {data::kClasses, data::kClassDefCount}; }

std::span<const ClassDef> AbstractBases() { return {data::kAbstract, data::kAbstractCount}; }

bool DerivesFrom(const ClassDef& cls, std::string_view baseName) {
    const ClassDef* c = &cls;
    // Chains are short (at most four steps); the bound guards a broken table.
    for (int step = 0; step < 16; ++step) {
        // Example: for class X with base "AwAFunc", whose own base is "CRoRecord", asking about
        // "CRoRecord" first fails on X, then steps to AwAFunc, where the base matches and the
        // result is true.
        if (baseName == c->name || baseName == c->base) return true;
        const ClassDef* next = nullptr;
        for (const ClassDef& a : AbstractBases())
            if (std::strcmp(a.name, c->base) == 0) next = &a;
        // A base that is not an abstract base, such as "CRoRecord", ends the walk here with false.
        if (!next) return false;
        c = next;
    }
    return false;
}

std::span<const char* const> FieldNames() { return {data::kFieldNames, data::kFieldNameCount}; }

}  // namespace classtable
