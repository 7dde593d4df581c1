// The host database's schema: its record classes with their fields, keys and
// references, and its list classes. Table and column names come only from
// here (never from data) and are checked to be plain identifiers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace host {

enum class FieldType { Bool, Int32, Int64, Double, Date, TimeStamp, WString, Memo };

struct SchemaField {
    int32_t number = 0;  // position in the class, counted from 0
    std::string name;
    FieldType type = FieldType::WString;
};

enum class ClassKind : int32_t { Record = 1, Set = 2, List = 3 };

// A reference of a record by number: to one record (object) or to a list of
// records (container).
//  object:    the target record whose `remoteField` equals this record's
//             `localField`; without a local field the link is kept in the
//             host's own link table.
//  container: the records of the container's item class whose `remoteField`
//             equals this record's `localField`.
struct SchemaReference {
    int32_t number = 0;
    bool container = false;
    int32_t target = 0;  // class of the record, or of the container
    std::string localField;
    std::string remoteField;
};

struct SchemaClass {
    int32_t number = 0;
    std::string name;
    std::string table;  // empty: the class name
    ClassKind kind = ClassKind::Record;
    int32_t itemClass = -1;  // for a set or list: the class of its items
    std::vector<SchemaField> fields;
    std::vector<int32_t> pk;
    std::vector<int32_t> sk;
    std::vector<SchemaReference> refs;

    bool IsContainer() const { return kind != ClassKind::Record; }
    const SchemaField* Field(int32_t number) const;
    int32_t FieldNo(std::string_view fieldName) const;  // -1 when absent
    const SchemaReference* Reference(int32_t number) const;
    // The one integer field that is the primary key, or -1.
    int32_t IntegerKey() const;
    const std::string& Table() const { return table.empty() ? name : table; }
};

class Schema {
public:
    // Validates names (identifiers), field numbering (0..n-1), keys and
    // references; throws std::invalid_argument naming the fault.
    explicit Schema(std::vector<SchemaClass> classes);

    const SchemaClass* Find(int32_t number) const;
    const std::vector<SchemaClass>& Classes() const { return classes_; }

    // The host's schema: the class table.
    static std::shared_ptr<const Schema> Default();
    static std::shared_ptr<const Schema> FromClassTable();

private:
    std::vector<SchemaClass> classes_;
    std::unordered_map<int32_t, size_t> index_;
};

// Letters, digits and underscores only (1 to 64 of them): safe inside a
// quoted SQL identifier.
bool IsIdentifier(std::string_view name);

}  // namespace host
