// The host schema's record classes as data: class numbers, names, bases,
// fields with their numbers and kinds, keys, references and the accessors of
// the typed record classes. Generated from records/classtable/classes.txt;
// both the add-in's typed record classes and the stand-in host's database
// are built from it, so that their idea of the schema is the same.
//
// Library class_table: no dependencies, usable from the host and the add-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace classtable {

// All class numbers lie in 0 .. kClassCount - 1; some are empty.
inline constexpr int32_t kClassCount = 568;

enum class FieldKind : int32_t {
    Integer,    // 32-bit signed integer
    Int64,      // 64-bit signed integer (ids, references by id, codes)
    Float,      // double
    Boolean,
    DateTime,   // a date: day count since 1899-12-30 (read with kind 0)
    TimeStamp,  // date and time: day count with the time as fraction (kind 2)
    WString,    // wide text
    AMemo,      // narrow memo text
    Reference,  // a reference to one record of another class
    Container,  // a reference to a container of another class's records
};

const char* FieldKindName(FieldKind kind);

struct FieldDef {
    int32_t no;        // the host's field number within the class, from 0
    const char* name;  // upper-case field name
    FieldKind kind;    // Integer .. AMemo
    int32_t target;    // -1 (fields carry no class)
};

// A reference of a record: reference number `no` leads to one record of
// class `target` whose primary key is held in this record's field `via`
// (kind Reference), or to the container `target` whose items are the records
// of the container's item class with this record's key in their field `via`
// (kind Container).
struct RefDef {
    int32_t no;
    FieldKind kind;  // Reference or Container
    int32_t target;  // class number of the record or the container
    const char* via;
    int32_t viaNo;   // number of `via` in the class that holds it
};

enum class AccessorKind : int32_t {
    Get,           // Get<FIELD>()
    Set,           // Set<FIELD>(value)
    GetIndexed,    // Get<GROUP>(index): field `fieldNo` + index, index 0..7
    SetIndexed,    // Set<GROUP>(index, value)
    GetObject,     // GetObject<n>(): referenced record of class `target`
    SetObject,     // SetObject<n>(record of class `target`)
    GetContainer,  // GetContainer<n>(): referenced container of class `target`
    GetItem,       // GetItem(index): item of a container, of class `target`
};

struct AccessorDef {
    const char* name;     // C++ name: GetDEV_ID, SetF_INTERVAL, GetObject6, GetItem
    AccessorKind kind;
    const char* field;    // field name (the group's first field), or nullptr
    int32_t fieldNo;      // its number, or -1
    FieldKind valueKind;  // the field's kind; Reference/Container for references
    int32_t refNo;        // reference number, or -1
    int32_t target;       // class number of the result or argument, or -1
    bool int16;           // the write takes a 16-bit signed value
};

enum class ContainerKind : int32_t { None = 0, Set = 2, List = 3 };

struct ClassDef {
    int32_t classNo;        // -1 for an abstract base
    const char* name;       // AwCCustomer, AwADocLinks, AwLU_100_LEITER, AwAFunc...
    const char* table;      // host table of a record class; nullptr otherwise
    const char* base;       // "CRoRecord", "CRoContainer" or an abstract base's name
    bool isAbstract;
    bool container;
    ContainerKind containerKind;
    int32_t itemClass;      // class number of a container's items, or -1
    std::span<const FieldDef> fields;       // all fields, inherited ones first
    std::span<const int32_t> key;           // primary-key field numbers
    std::span<const int32_t> secondaryKey;  // secondary-key field numbers
    std::span<const RefDef> refs;
    std::span<const AccessorDef> accessors;  // declared by this class itself

    const FieldDef* FindField(std::string_view fieldName) const;
    // The field's number, or -1 when the class has no such field.
    int32_t FieldNo(std::string_view fieldName) const;
    const RefDef* FindRef(int32_t refNo) const;
    const AccessorDef* FindAccessor(std::string_view accessorName) const;
};

// The concrete class of a number; nullptr for an empty number or one outside
// 0 .. kClassCount - 1.
const ClassDef* Find(int32_t classNo);
// A concrete class or an abstract base by name; nullptr when unknown.
const ClassDef* FindByName(std::string_view name);
// The 532 concrete classes in class-number order.
std::span<const ClassDef> All();
// The abstract bases, each after its own base.
std::span<const ClassDef> AbstractBases();
// True when `cls` is `baseName` or derives from it (through abstract bases,
// down to "CRoRecord" or "CRoContainer").
bool DerivesFrom(const ClassDef& cls, std::string_view baseName);
// Every field name of the schema, sorted with the underscore below letters
// and digits.
std::span<const char* const> FieldNames();

}  // namespace classtable
