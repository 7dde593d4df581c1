/*
 * Builds a small fixed `host::Schema` for tests, made once and shared. `Rec` makes record classes
 * whose fields are numbered by their position. `Lst` makes Set or List classes that only name
 * their item class. Class numbers are not contiguous (1, 4, 5, 6, 9, 10, 25 to 30, 98), and
 * references name other classes by number. For example, device 10 refers to 1, 9, 25, 4 and 26,
 * and the report chain runs 25 → list 28 of 27 → list 30 of 29.
 */
#include "SmallSchema.h"

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using host::ClassKind;
using host::FieldType;
using host::SchemaClass;
using host::SchemaReference;

namespace {

// The field number is the field's index in `fields`. In the calls, `pk` and `sk` hold such
// indices: `{0}` is the first field, and AwCCustomer's `{2}` is CUST_NO. `sk` and `refs` default
// to empty.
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

// A collection class carries no fields, keys or references, only its kind and the number of the
// class it holds, e.g. 26 is a Set of 25.
SchemaClass Lst(int32_t no, std::string name, ClassKind kind, int32_t item) {
    SchemaClass c;
    c.number = no;
    c.name = std::move(name);
    c.kind = kind;
    c.itemClass = item;
    return c;
}

}  // namespace

std::shared_ptr<const host::Schema> SmallSchema() {
    using F = FieldType;
    // The function-local static is built once, on the first call, with initialisation that C++
    // makes thread-safe. Every later call returns the same pointer to a const schema, so tests
    // share it and cannot change it.
    static const std::shared_ptr<const host::Schema> small = std::make_shared<const host::Schema>(std::vector<SchemaClass>{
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
    // Returns a copy of the shared pointer, which adds an owner of the one schema rather than
    // copying the schema.
    return small;
}


}  // namespace testsupport
