// Host classes "_CRoDatabase", "_ARoObject", "_CRoRecord", "_CRoContainer",
// "_CRoObjectDef" and "_CRoCursor": the host functions of each class over the
// handle table (HostRecords) and the record store (HostStore).
#include "HostRecords.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "Host.h"
#include "HostFunctions.h"
#include "HostGuard.h"
#include "HostHome.h"
#include "files/workfiles.h"
#include "kw_records.h"
#include "kw_variant.h"
#include "text/utf.h"
#include "vcl/exception.h"
#include "vcl/sysutils.h"

namespace host {

// ---------------------------------------------------------------------------
// The host functions

namespace {

// Each host function reaches the current host, its handle table and its record store through these
// three accessors. Each call dereferences Host::Current(), so they assume a host is current
// whenever the add-in calls in.
Host& H() { return *Host::Current(); }
RecordHost& R() { return H().Records(); }
HostStore& S() { return R().Store(); }
using Kind = RecordHost::Kind;

// Logs a record-object call when the host logs or prints them; the text of
// the arguments is made only then.
void Trace(const char* fn) {
    Host& h = H();
    if (h.TracingRecordCalls()) h.Log(fn);
}
// `args` is any callable whose result can be appended to a std::string. Callers pass lambdas that
// capture by reference, so numbers are turned into text only when the trace is written.
template <class Args>
void Trace(const char* fn, Args&& args) {
    Host& h = H();
    if (h.TracingRecordCalls()) h.Log(std::string(fn) + " " + args());
}

// Runs `body` under GuardHostCall with the current host and returns whatever `body` returns. The
// same wrapper therefore serves functions that return nothing, an int, a bool or a pointer.
template <class F>
auto Guard(F&& body) -> decltype(body()) {
    return GuardHostCall(H(), std::forward<F>(body));
}

// A null result pointer is skipped without error. The length is passed along with the data, so
// text holding NUL characters is kept whole.
void Assign(KW_HostString* result, const std::u16string& text) {
    if (result) KW_StrAssign(result, text.data(), text.size());
}

// Turns one key value of the add-in into a store Value. Null becomes the empty Value, and a bool
// becomes 0 or 1 (a Bool of 5 gives 1). An int is widened, and a date-time stays a double day
// count, like a double. Byte text is copied as it stands, and UTF-16 text becomes UTF-8. A null
// Text pointer gives "" whatever Length says. Any other kind throws a StoreError.
Value FromKey(const KW_Variant& v) {
    switch (v.Kind) {
        case KW_VARIANT_NULL: return {};
        case KW_VARIANT_BOOL: return static_cast<int64_t>(v.Value.Bool != 0);
        case KW_VARIANT_INT: return static_cast<int64_t>(v.Value.Int);
        case KW_VARIANT_INT64: return v.Value.Int64;
        case KW_VARIANT_DOUBLE:
        case KW_VARIANT_DATETIME: return v.Value.Double;
        case KW_VARIANT_ASTRING:
            return std::string(v.Value.AString.Text ? v.Value.AString.Text : "",
                               v.Value.AString.Text ? static_cast<size_t>(v.Value.AString.Length) : 0);
        case KW_VARIANT_WSTRING:
            return plat::ToUtf8(std::u16string_view(v.Value.WString.Text ? v.Value.WString.Text : u"",
                                                    v.Value.WString.Text ? static_cast<size_t>(v.Value.WString.Length) : 0));
        default: throw StoreError("a key value of kind " + std::to_string(v.Kind) + " cannot be compared");
    }
}

// A count outside 0..16 throws, and so does a nonzero count with no array. A count of 0 gives an
// empty key even when `keys` is null. Values are converted in order, so one value of an unknown
// kind fails the whole key.
std::vector<Value> Keys(int32_t count, const KW_Variant* keys) {
    if (count < 0 || count > 16) throw StoreError("a key holds 0 to 16 values, not " + std::to_string(count));
    if (count && !keys) throw StoreError("no key values");
    std::vector<Value> out;
    out.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) out.push_back(FromKey(keys[i]));
    return out;
}

// Same range and null rules as Keys. The numbers are copied unchecked; whether they name real
// fields is left to the store.
std::vector<int32_t> FieldNos(int32_t count, const int32_t* fields) {
    if (count < 0 || count > 16) throw StoreError("a field list holds 0 to 16 numbers, not " + std::to_string(count));
    if (count && !fields) throw StoreError("no field numbers");
    return std::vector<int32_t>(fields, fields + count);
}

// Day count to "YYYY-MM-DD" (and " HH:MM:SS" when there is a time, the
// seconds rounded); nothing for a day count outside the years 1 to 9999.
std::optional<std::string> DateText(double days, bool withTime) {
    // floor keeps the fraction in [0, 1) even for negative day counts. For example, -0.25 gives
    // whole -1 and fraction 0.75.
    const double whole = std::floor(days);
    int y = 0, m = 0, d = 0;
    // When DecodeDate refuses the day count, there is no text; TextOf then falls back to the
    // store's own text of the value.
    if (!vcl::DecodeDate(whole, y, m, d)) return std::nullopt;
    // 96 bytes is far more than the 19 characters of the longest form.
    char buf[96];
    // The fraction of a day becomes whole seconds. For example, 0.75 × 86400 = 64800 s, printed as
    // 18:00:00.
    int64_t secs = std::llround((days - whole) * 86400.0);
    // A fraction just below 1 rounds up to 86400. It is held at 86399 (23:59:59) so the time never
    // carries into the next day, which the date part already fixed.
    if (secs >= 86400) secs = 86399;
    // A Date field whose value has a time part still gets the time, so no part of the stored value
    // is hidden.
    if (withTime || secs)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02lld:%02lld:%02lld", y, m, d,
                      static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                      static_cast<long long>(secs % 60));
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

// --- "_CRoDatabase" ---

int32_t DbNewLink(int32_t, void* proxy) {
    Trace("_CRoDatabase.NewLink");
    // The first argument is ignored. The proxy the add-in passes is registered as a database
    // object, and the new handle number goes back to the add-in.
    return R().NewHandle(Kind::Database, proxy);
}
void DbDelLink(int32_t link) {
    Trace("_CRoDatabase.DelLink");
    R().ReleaseDatabase(link);
}
// Checks only that `link` is a database handle. Callers mostly discard the result and work on the
// one store S(), whatever link they were given.
RecordHost::Obj& Db(int32_t link) {
    RecordHost::Obj& o = R().Get(link, "database");
    if (o.kind != Kind::Database) throw StoreError("link " + std::to_string(link) + " is no database");
    return o;
}
void DbGetPath(KW_HostString* result, int32_t link) {
    Trace("_CRoDatabase.GetPath");
    Guard([&] {
        Db(link);
        // The store keeps its path as UTF-8, and the add-in gets it as UTF-16.
        Assign(result, plat::ToUtf16(S().Path()));
    });
}
int32_t DbStartTransaction(int32_t link) {
    Trace("_CRoDatabase.StartTransaction");
    return Guard([&] {
        Db(link);
        S().Begin();
        // 1 means success to the add-in. A failing Begin leaves the result to GuardHostCall.
        return 1;
    });
}
int32_t DbCommit(int32_t link) {
    Trace("_CRoDatabase.Commit");
    return Guard([&] {
        Db(link);
        // With the commitStands option off, this is a plain commit.
        if (!H().Options().commitStands) {
            S().Commit();
            return 1;
        }
        // With the option on, a ResultStep is made before the commit. Stands() is called only once
        // Commit has returned, so a commit that throws leaves the step without it.
        plat::ResultStep step;
        S().Commit();
        step.Stands();
        return 1;
    });
}
int32_t DbRollback(int32_t link) {
    Trace("_CRoDatabase.Rollback");
    return Guard([&] {
        Db(link);
        S().Rollback();
        return 1;
    });
}
// Only traced. The link is not even checked, and nothing here holds a cache to clear.
void DbClearCaches(int32_t link) { Trace("_CRoDatabase.ClearCaches"); }
void DbGenCustNo(KW_HostString* result, int32_t link) {
    Trace("_CRoDatabase.GenCustNo");
    Guard([&] {
        Db(link);
        Assign(result, plat::ToUtf16(S().GenCustNo()));
    });
}
void DbGenTestReportNo(KW_HostString* result, int32_t link, int64_t deviceId) {
    // The device id is passed to the store as it stands and is shown in the trace.
    Trace("_CRoDatabase.GenTestReportNo", [&] { return std::to_string(deviceId); });
    Guard([&] {
        Db(link);
        Assign(result, plat::ToUtf16(S().GenTestReportNo(deviceId)));
    });
}
void* DbCreateRecord(int32_t link, int32_t cls) {
    Trace("_CRoDatabase.CreateRecord", [&] { return std::to_string(cls); });
    return Guard([&]() -> void* {
        Db(link);
        RowPtr row;
        // A StoreError from Create is not left to Guard. It is recorded as last error 1 with its
        // message, and the add-in gets a null record. Other exceptions still go to Guard.
        try {
            row = S().Create(cls);
        } catch (const StoreError& e) {
            H().SetLastError(1, plat::ToUtf16(e.what()));
            return nullptr;
        }
        // The new row is handed out as a record object that belongs to this database link.
        return R().HandOutRecord(link, std::move(row));
    });
}
void* DbLoadRecord(int32_t link, int32_t cls, int32_t count, const KW_Variant* keys, const int32_t* fields) {
    Trace("_CRoDatabase.LoadRecord", [&] { return std::to_string(cls) + " " + std::to_string(count); });
    return Guard([&]() -> void* {
        Db(link);
        // The same `count` sizes both lists: key value i is matched against field number i. Bad
        // lists throw before the store is asked.
        RowPtr row = S().Load(cls, Keys(count, keys), FieldNos(count, fields));
        // No matching row gives null, without setting an error.
        return row ? R().HandOutRecord(link, std::move(row)) : nullptr;
    });
}
void DbRefreshLookupDS(int32_t link, int32_t cls) {
    Trace("_CRoDatabase.RefreshLookupDS", [&] { return std::to_string(cls); });
    // The request is only recorded under the call's name with its class number; the link is not
    // used.
    R().RecordRefresh("RefreshLookupDS", cls);
}
void DbRefreshKWTable(int32_t link, int32_t table) {
    Trace("_CRoDatabase.RefreshKWTable", [&] { return std::to_string(table); });
    R().RecordRefresh("RefreshKWTable", table);
}

// --- "_ARoObject" ---

RecordHost::Obj& Object(int32_t link) { return R().Get(link, "record object"); }
// Only a record link bound to a row gives a row. A container link is refused even though it also
// carries a row.
Row& RowOf(int32_t link) {
    RecordHost::Obj& o = Object(link);
    if (o.kind != Kind::Record || !o.row) throw StoreError("link " + std::to_string(link) + " is bound to no record");
    return *o.row;
}
// A container answers with the class number kept in cls, and a record with the class of its row.
// Any other object throws.
int32_t ClassOf(RecordHost::Obj& o) {
    if (o.kind == Kind::Container) return o.cls;
    if (o.kind == Kind::Record && o.row) return o.row->cls->number;
    throw StoreError("the record object is bound to no record");
}

void ObjDelLink(int32_t link) {
    Trace("_ARoObject.DelLink");
    R().Erase(link);
}
// Not run under Guard. Any std::exception, including a bad link from RowOf or a failed save,
// becomes last error 1 with its message and a false result. `flag` is not used.
bool ObjSave(int32_t link, bool flag) {
    Trace("_ARoObject.Save");
    try {
        S().Save(RowOf(link));
        return true;
    } catch (const std::exception& e) {
        H().SetLastError(1, plat::ToUtf16(e.what()));
        return false;
    }
}
void* ObjGetObjectDef(int32_t link) {
    Trace("_ARoObject.GetObjectDef");
    return Guard([&] {
        RecordHost::Obj& o = Object(link);
        // The definition comes from the handle table, keyed by the object's database link and
        // class.
        return R().ObjectDef(o.db, ClassOf(o));
    });
}
int32_t ObjGetFieldCount(int32_t link) {
    Trace("_ARoObject.GetFieldCount");
    return Guard([&] {
        RecordHost::Obj& o = Object(link);
        // Counts the fields of the object's class as the schema lists them.
        const SchemaClass* c = S().GetSchema().Find(ClassOf(o));
        return static_cast<int32_t>(c->fields.size());
    });
}
void ObjGetFieldName(KW_HostString* result, int32_t link, int32_t field) {
    Trace("_ARoObject.GetFieldName", [&] { return std::to_string(field); });
    Guard([&] { Assign(result, R().FieldName(ClassOf(Object(link)), field)); });
}
void ObjGetTypeName(KW_HostString* result, int32_t link) {
    Trace("_ARoObject.GetTypeName");
    Guard([&] { Assign(result, R().ClassName(ClassOf(Object(link)))); });
}

// The row is handed back through `out` only when the caller asks, so callers that need the field's
// type can find it without a second lookup.
const Value& FieldValue(int32_t link, int32_t field, Row** out = nullptr) {
    Row& row = RowOf(link);
    if (out) *out = &row;
    return S().Get(row, field);
}
// The field number is used directly as an index into the class's field list.
FieldType TypeOf(const Row& row, int32_t field) { return row.cls->fields[static_cast<size_t>(field)].type; }

// A double in a Date or TimeStamp field is shown as date text: a TimeStamp always with the time, a
// Date only when it has one. Any other value, or a day count DecodeDate refuses, gets
// HostStore::Text.
std::string TextOf(const Row& row, int32_t field, const Value& v) {
    FieldType t = TypeOf(row, field);
    if (auto* d = std::get_if<double>(&v); d && (t == FieldType::Date || t == FieldType::TimeStamp))
        if (std::optional<std::string> text = DateText(*d, t == FieldType::TimeStamp)) return *text;
    return HostStore::Text(v);
}

void ObjGetVariant(KW_RoValue* result, int32_t link, int32_t field) {
    Trace("_ARoObject.GetVariant", [&] { return std::to_string(field); });
    Guard([&] {
        if (!result) throw StoreError("no result value");
        Row* row = nullptr;
        const Value& v = FieldValue(link, field, &row);
        // Whatever `result` held before is freed before it is overwritten. The add-in must
        // therefore pass a valid or zeroed value.
        KW_RoValueFree(result);
        *result = KW_RoValue{};
        // A null field leaves `result` zeroed.
        if (std::holds_alternative<std::monostate>(v)) return;
        // The kind comes from the field's declared type, and std::get takes the matching
        // alternative. A stored value of another alternative, such as text in an Int32 field,
        // makes std::get throw std::bad_variant_access.
        switch (TypeOf(*row, field)) {
            case FieldType::Bool: result->Kind = KW_RO_BOOL; result->Int = std::get<int64_t>(v); break;
            case FieldType::Int32: result->Kind = KW_RO_INT; result->Int = std::get<int64_t>(v); break;
            case FieldType::Int64: result->Kind = KW_RO_INT64; result->Int = std::get<int64_t>(v); break;
            case FieldType::Double: result->Kind = KW_RO_DOUBLE; result->Double = std::get<double>(v); break;
            case FieldType::Date:
            case FieldType::TimeStamp: result->Kind = KW_RO_DATETIME; result->Double = std::get<double>(v); break;
            case FieldType::WString:
            case FieldType::Memo: {
                result->Kind = KW_RO_WSTRING;
                std::u16string w = plat::ToUtf16(std::get<std::string>(v));
                KW_StrAssign(&result->Text, w.data(), w.size());
            }
        }
    });
}
void ObjGetAMemo(KW_RoAText* result, int32_t link, int32_t field) {
    Trace("_ARoObject.GetAMemo", [&] { return std::to_string(field); });
    Guard([&] {
        if (!result) throw StoreError("no result text");
        Row* row = nullptr;
        const Value& v = FieldValue(link, field, &row);
        // The text is held in the handle table's memo buffer, and `result` points into it. The
        // pointer stays good only while that buffer is neither changed nor freed. The bytes are
        // the store's UTF-8, with no conversion.
        std::string& buf = R().MemoBuffer();
        buf = TextOf(*row, field, v);
        result->Text = buf.c_str();
        result->Length = static_cast<int32_t>(buf.size());
    });
}
// A field as text: the host's text of its value, a date as "YYYY-MM-DD".
void GetText(const char* call, KW_HostString* result, int32_t link, int32_t field) {
    Trace(call, [&] { return std::to_string(field); });
    Guard([&] {
        Row* row = nullptr;
        const Value& v = FieldValue(link, field, &row);
        Assign(result, plat::ToUtf16(TextOf(*row, field, v)));
    });
}
void ObjGetString(KW_HostString* result, int32_t link, int32_t field) {
    // Both string getters share GetText, so each returns the same UTF-16 text.
    GetText("_ARoObject.GetString", result, link, field);
}
void ObjGetWString(KW_HostString* result, int32_t link, int32_t field) {
    GetText("_ARoObject.GetWString", result, link, field);
}

// An integer is returned as is. A double is truncated toward zero (2.9 gives 2, -2.9 gives -2),
// and NaN or infinity gives 0. Text is parsed as an Int64 by Coerce, and text that does not parse,
// such as "abc", gives 0. So does a null value.
int64_t AsInt(const Value& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) return std::isfinite(*d) ? static_cast<int64_t>(*d) : 0;
    if (auto* s = std::get_if<std::string>(&v)) {
        Value c;
        try {
            c = Coerce(*s, FieldType::Int64, "");
        } catch (const StoreError&) {
            return 0;
        }
        return std::get<int64_t>(c);
    }
    return 0;
}
// Same rules as AsInt, but the result is a double: an integer is widened, text is parsed as a
// Double, and anything that does not parse gives 0.
double AsReal(const Value& v) {
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (auto* s = std::get_if<std::string>(&v)) {
        try {
            return std::get<double>(Coerce(*s, FieldType::Double, ""));
        } catch (const StoreError&) {
            return 0;
        }
    }
    return 0;
}

bool ObjGetBoolean(int32_t link, int32_t field) {
    Trace("_ARoObject.GetBoolean", [&] { return std::to_string(field); });
    // Any nonzero integer is true. A double is truncated first, so 0.4 reads as false.
    return Guard([&] { return AsInt(FieldValue(link, field)) != 0; });
}
int32_t ObjGetInteger(int32_t link, int32_t field) {
    Trace("_ARoObject.GetInteger", [&] { return std::to_string(field); });
    // The int64 is narrowed to 32 bits, so values outside the int32 range do not come through
    // unchanged.
    return Guard([&] { return static_cast<int32_t>(AsInt(FieldValue(link, field))); });
}
int64_t ObjGetInt64(int32_t link, int32_t field) {
    Trace("_ARoObject.GetInt64", [&] { return std::to_string(field); });
    return Guard([&] { return AsInt(FieldValue(link, field)); });
}
double ObjGetFloat(int32_t link, int32_t field) {
    Trace("_ARoObject.GetFloat", [&] { return std::to_string(field); });
    return Guard([&] { return AsReal(FieldValue(link, field)); });
}
double ObjGetDateTime(int32_t link, int32_t field, int32_t kind) {
    Trace("_ARoObject.GetDateTime", [&] { return std::to_string(field) + " " + std::to_string(kind); });
    // `kind` only appears in the trace. The day count is read as a plain real number.
    return Guard([&] { return AsReal(FieldValue(link, field)); });
}

// Every setter goes through the store's Set on the row of a record link, so container and other
// links are refused by RowOf.
void SetField(int32_t link, int32_t field, Value v) { S().Set(RowOf(link), field, std::move(v)); }

void ObjSetAMemo(int32_t link, int32_t field, const char* text, int32_t length) {
    Trace("_ARoObject.SetAMemo", [&] { return std::to_string(field); });
    // A null text or a length of zero or less stores "". The bytes are stored as given, with no
    // conversion.
    Guard([&] { SetField(link, field, std::string(text ? text : "", text && length > 0 ? size_t(length) : 0)); });
}
void ObjSetWString(int32_t link, int32_t field, const KW_WChar* text, int32_t length) {
    Trace("_ARoObject.SetWString", [&] { return std::to_string(field); });
    Guard([&] {
        SetField(link, field,
                 plat::ToUtf8(std::u16string_view(text ? text : u"", text && length > 0 ? size_t(length) : 0)));
    });
}
void ObjSetBoolean(int32_t link, int32_t field, bool value) {
    Trace("_ARoObject.SetBoolean", [&] { return std::to_string(field); });
    // A bool is stored as the integer 0 or 1, which AsInt and GetVariant read back.
    Guard([&] { SetField(link, field, static_cast<int64_t>(value)); });
}
void ObjSetInteger(int32_t link, int32_t field, int32_t value) {
    Trace("_ARoObject.SetInteger", [&] { return std::to_string(field); });
    Guard([&] { SetField(link, field, static_cast<int64_t>(value)); });
}
void ObjSetInt64(int32_t link, int32_t field, int64_t value) {
    Trace("_ARoObject.SetInt64", [&] { return std::to_string(field); });
    Guard([&] { SetField(link, field, value); });
}
void ObjSetFloat(int32_t link, int32_t field, double value) {
    Trace("_ARoObject.SetFloat", [&] { return std::to_string(field); });
    Guard([&] { SetField(link, field, value); });
}
void ObjSetDateTime(int32_t link, int32_t field, double value) {
    Trace("_ARoObject.SetDateTime", [&] { return std::to_string(field); });
    // The day count is stored as a double, the alternative that Date and TimeStamp fields hold.
    Guard([&] { SetField(link, field, value); });
}
bool ObjIsNull(int32_t link, int32_t field) {
    Trace("_ARoObject.IsNull", [&] { return std::to_string(field); });
    return Guard([&] { return std::holds_alternative<std::monostate>(FieldValue(link, field)); });
}
void ObjClear(int32_t link, int32_t field) {
    Trace("_ARoObject.Clear", [&] { return std::to_string(field); });
    // Value{} is the null that IsNull tests for and FromKey makes of a null key.
    Guard([&] { SetField(link, field, Value{}); });
}

// --- "_CRoRecord" / "_CRoContainer" ---

int32_t RecNewLink(int32_t, void* obj) {
    Trace("_CRoRecord.NewLink");
    // Record and container proxies are registered under their own kinds. Both are released through
    // _ARoObject.DelLink.
    return R().NewHandle(Kind::Record, obj);
}
int32_t ConNewLink(int32_t, void* obj) {
    Trace("_CRoContainer.NewLink");
    return R().NewHandle(Kind::Container, obj);
}
// Looks up reference `no` on the row's class. A class without it throws, naming both numbers.
const SchemaReference& RefOf(const Row& row, int32_t no) {
    const SchemaReference* r = row.cls->Reference(no);
    if (!r)
        throw StoreError("class " + std::to_string(row.cls->number) + " has no reference " + std::to_string(no));
    return *r;
}
void* RecGetObject(int32_t link, int32_t refNo) {
    Trace("_CRoRecord._GetObject", [&] { return std::to_string(refNo); });
    return Guard([&]() -> void* {
        RecordHost::Obj& o = Object(link);
        RowPtr owner = o.row;
        // A reference is only followed from a record link bound to a row.
        if (o.kind != Kind::Record || !owner) throw StoreError("link " + std::to_string(link) + " is bound to no record");
        int32_t db = o.db;
        const SchemaReference& ref = RefOf(*owner, refNo);
        // For a list reference, the record's containers form a chain: the record's `list` names
        // the first container handle, and each container's `list` names the next. The walk stops
        // at a missing handle or one that is not a container. An existing container for the same
        // reference is returned, so repeated calls give the add-in one container object.
        if (ref.container) {
            for (RecordHost::Obj* c = R().Find(o.list); c && c->kind == Kind::Container; c = R().Find(c->list))
                if (c->Ref() == &ref) return c->addIn;
            // owner and db were copied before this call, and the record is looked up again after
            // it. The reference `o` may not survive HandOutContainer adding to the table.
            void* made = R().HandOutContainer(db, owner, &ref);
            const int32_t handle = R().LastHandOut();
            RecordHost::Obj& record = Object(link);
            // The new container is put at the head of the record's chain.
            R().Find(handle)->list = record.list;
            record.list = handle;
            return made;
        }
        // For a reference to one record, the store finds the target row. No target gives null.
        RowPtr target = S().GetReference(*owner, ref);
        return target ? R().HandOutRecord(db, std::move(target)) : nullptr;
    });
}
void RecSetObject(int32_t link, int32_t refNo, int32_t objLink) {
    Trace("_CRoRecord._SetObject", [&] { return std::to_string(refNo) + " " + std::to_string(objLink); });
    Guard([&] {
        Row& row = RowOf(link);
        // objLink 0 clears the reference; any other link must be a record bound to a row.
        Row* target = objLink ? &RowOf(objLink) : nullptr;
        S().SetReference(row, RefOf(row, refNo), target);
    });
}
// Accepts any object bound to a list reference.
RecordHost::Obj& Container(int32_t link) {
    RecordHost::Obj& o = Object(link);
    if (!o.Ref())
        throw StoreError("link " + std::to_string(link) + " is bound to no list");
    return o;
}
int32_t ConGetCount(int32_t link) {
    Trace("_CRoContainer.GetCount");
    return Guard([&] {
        RecordHost::Obj& c = Container(link);
        // The item list is reloaded from the store on every count, so GetItem afterwards works on
        // the same list the count came from.
        c.List().items = S().ContainerItems(*c.row, *c.Ref());
        c.haveItems = true;
        return static_cast<int32_t>(c.List().items.size());
    });
}
void* ConGetItem(int32_t link, int32_t index) {
    Trace("_CRoContainer.GetItem", [&] { return std::to_string(index); });
    return Guard([&]() -> void* {
        RecordHost::Obj& c = Container(link);
        auto& items = c.List().items;
        // Items are loaded only when no list has been loaded since the last add.
        if (!c.haveItems) {
            items = S().ContainerItems(*c.row, *c.Ref());
            c.haveItems = true;
        }
        // An index out of range gives null, without an error.
        if (index < 0 || static_cast<size_t>(index) >= items.size()) return nullptr;
        RowPtr item = items[static_cast<size_t>(index)];
        return R().HandOutRecord(c.db, std::move(item));
    });
}
void ConAddItem(int32_t link, int32_t objLink) {
    Trace("_CRoContainer.AddItem", [&] { return std::to_string(objLink); });
    Guard([&] {
        RecordHost::Obj& c = Container(link);
        if (!objLink) throw StoreError("no record to add to the list");
        RecordHost::Obj& item = Object(objLink);
        if (item.kind != Kind::Record || !item.row) throw StoreError("only records can be added to a list");
        S().AddItem(*c.row, *c.Ref(), item.row);
        // Dropping the loaded list makes the next GetItem reload it, so the added record shows.
        // c.part is reset with it.
        c.haveItems = false;
        c.part.reset();
    });
}

// --- "_CRoObjectDef" ---

int32_t DefNewLink(int32_t, void* obj) {
    Trace("_CRoObjectDef.NewLink");
    return R().NewHandle(Kind::ObjectDef, obj);
}
void DefDelLink(int32_t link) {
    Trace("_CRoObjectDef.DelLink");
    R().Erase(link);
}
// The link must be an object definition whose cls names a class in the schema.
const SchemaClass& DefClass(int32_t link) {
    RecordHost::Obj& o = R().Get(link, "object definition");
    if (o.kind != Kind::ObjectDef) throw StoreError("link " + std::to_string(link) + " is no object definition");
    const SchemaClass* c = S().GetSchema().Find(o.cls);
    if (!c) throw StoreError("the object definition is bound to no class");
    return *c;
}
void DefInit(int32_t link, KW_CRoObjectDefInit* init) {
    Trace("_CRoObjectDef.Init");
    Guard([&] {
        if (!init) throw StoreError("no transfer record");
        const SchemaClass& c = DefClass(link);
        const std::u16string& name = R().ClassName(c.number);
        // The five name slots all point into the one class name string held by the handle table.
        // Name6 instead gets its own copy through KW_StrAssign.
        init->A = c.number;
        init->B = 0;
        init->Kind = static_cast<int32_t>(c.kind);
        init->Name1 = name.c_str();
        init->Name2 = name.c_str();
        init->Name3 = name.c_str();
        init->Name4 = name.c_str();
        init->Name5 = name.c_str();
        init->FieldCount = static_cast<int32_t>(c.fields.size());
        init->PKCount = static_cast<int32_t>(c.pk.size());
        // Primary and secondary key field numbers are copied in schema order, with the counts set
        // first.
        for (size_t i = 0; i < c.pk.size(); ++i) init->PK[i] = c.pk[i];
        init->SKCount = static_cast<int32_t>(c.sk.size());
        for (size_t i = 0; i < c.sk.size(); ++i) init->SK[i] = c.sk[i];
        init->Name7 = nullptr;
        init->RefCount = static_cast<int32_t>(c.refs.size());
        for (size_t i = 0; i < c.refs.size(); ++i) {
            // Each reference gives its number and its target.
            init->RefFirst[i] = c.refs[i].number;
            init->RefSecond[i] = c.refs[i].target;
        }
        // B, SecondCount and ThirdCount are set to 0, and Name7 is left null.
        init->SecondCount = 0;
        init->ThirdCount = 0;
        KW_StrAssign(&init->Name6, name.data(), name.size());
    });
}
int32_t DefGetFieldNo(int32_t link, const KW_WChar* name, int32_t length) {
    // The name is converted before the trace so the trace can show it. A null name or a
    // non-positive length looks for "".
    std::string n = plat::ToUtf8(std::u16string_view(name ? name : u"", name && length > 0 ? size_t(length) : 0));
    Trace("_CRoObjectDef.GetFieldNo", [&] { return n; });
    return Guard([&] {
        const SchemaClass& c = DefClass(link);
        int32_t no = c.FieldNo(n);
        // A negative FieldNo means no such field. The error names it as class.field.
        if (no < 0) throw StoreError(c.name + "." + n + ": the field was not found");
        return no;
    });
}
// Maps the store's field types to the add-in's type codes. A value outside the enumeration gives
// 0.
uint32_t TypeCode(FieldType t) {
    switch (t) {
        case FieldType::Bool: return KW_RO_FT_BOOL;
        case FieldType::Int32: return KW_RO_FT_INTEGER;
        case FieldType::Int64: return KW_RO_FT_INT64;
        case FieldType::Double: return KW_RO_FT_FLOAT;
        case FieldType::Date: return KW_RO_FT_DATE;
        case FieldType::TimeStamp: return KW_RO_FT_TIMESTAMP;
        case FieldType::WString: return KW_RO_FT_WSTRING;
        case FieldType::Memo: return KW_RO_FT_MEMO;
    }
    return 0;
}
void DefGetFieldDef(int32_t link, int32_t field, KW_RoFieldDef* element) {
    Trace("_CRoObjectDef.GetFieldDef", [&] { return std::to_string(field); });
    Guard([&] {
        if (!element) throw StoreError("no field definition to fill");
        const SchemaClass& c = DefClass(link);
        // Name points at the text returned by the handle table's FieldName.
        element->Name = R().FieldName(c.number, field).c_str();
        element->TypeCode = static_cast<int32_t>(TypeCode(c.fields[static_cast<size_t>(field)].type));
    });
}

// --- "_CRoCursor" ---

int32_t CurNewLink(int32_t, void* obj) {
    Trace("_CRoCursor.NewLink");
    return R().NewHandle(Kind::Cursor, obj);
}
void CurDelLink(int32_t link) {
    Trace("_CRoCursor.DelLink");
    R().Erase(link);
}
RecordHost::Obj& Cursor(int32_t link) {
    RecordHost::Obj& o = R().Get(link, "cursor");
    if (o.kind != Kind::Cursor) throw StoreError("link " + std::to_string(link) + " is no cursor");
    return o;
}
// Binds the cursor to a database link and a class. The database link must be valid, and the class
// must exist and not be a container class.
void CurInit(int32_t link, int32_t db, int32_t cls) {
    Trace("_CRoCursor.Init", [&] { return std::to_string(cls); });
    Guard([&] {
        RecordHost::Obj& c = Cursor(link);
        Db(db);
        const SchemaClass* k = S().GetSchema().Find(cls);
        if (!k || k->IsContainer()) throw StoreError("a cursor cannot walk class " + std::to_string(cls));
        c.db = db;
        c.cls = cls;
    });
}
bool CurOpen(RecordHost::Obj& c, std::vector<int64_t> ids) {
    // cls below 0 means the cursor has no class, so there is nothing to select.
    if (c.cls < 0) throw StoreError("the cursor has no class");
    c.Cursor().ids = std::move(ids);
    c.Cursor().pos = 0;
    c.Cursor().open = true;
    // SIZE_MAX is a position the cursor never reaches. No record object handed out before this
    // open can be taken for the current one.
    c.Cursor().currentPos = SIZE_MAX;
    return true;
}
bool CurOpen1(int32_t link, int32_t number, bool flag) {
    Trace("_CRoCursor.Open1");
    return Guard([&] {
        RecordHost::Obj& c = Cursor(link);
        // `number` and `flag` are not used. With no key and no fields, Select gives the ids of
        // every row of the class.
        return CurOpen(c, S().Select(c.cls, {}, {}));
    });
}
bool CurOpen4(int32_t link, int32_t count, const KW_Variant* keys, const int32_t* keyFields, int32_t count2,
              const int32_t* fields2) {
    Trace("_CRoCursor.Open4", [&] { return std::to_string(count) + " " + std::to_string(count2); });
    return Guard([&] {
        RecordHost::Obj& c = Cursor(link);
        // Key value i is matched against keyFields[i]. The second field list goes to Select as its
        // last argument.
        return CurOpen(c, S().Select(c.cls, Keys(count, keys), FieldNos(count, keyFields), FieldNos(count2, fields2)));
    });
}
void CurClose(int32_t link) {
    Trace("_CRoCursor.Close");
    Guard([&] {
        RecordHost::Obj& c = Cursor(link);
        // pos is left where it was. Closing alone makes isEof true and getCurRecord return null.
        c.Cursor().open = false;
        c.Cursor().ids.clear();
    });
}
void CurNext(int32_t link) {
    Trace("_CRoCursor.Next");
    Guard([&] {
        RecordHost::Obj& c = Cursor(link);
        // pos stops at the end of the ids, so Next past the end, or on a closed cursor, does
        // nothing.
        if (c.Cursor().open && c.Cursor().pos < c.Cursor().ids.size()) ++c.Cursor().pos;
    });
}
bool CurIsEof(int32_t link) {
    Trace("_CRoCursor.isEof");
    return Guard([&] {
        RecordHost::Obj& c = Cursor(link);
        // An open cursor whose select found no ids is at its end at once.
        return !c.Cursor().open || c.Cursor().pos >= c.Cursor().ids.size();
    });
}
void* CurGetCurRecord(int32_t link) {
    Trace("_CRoCursor.getCurRecord");
    return Guard([&]() -> void* {
        RecordHost::Obj& c = Cursor(link);
        if (!c.Cursor().open || c.Cursor().pos >= c.Cursor().ids.size()) return nullptr;
        // While pos has not moved, the record object handed out for it is returned again, as long
        // as its handle still exists.
        if (c.Cursor().currentPos == c.Cursor().pos)
            if (RecordHost::Obj* cur = R().Find(c.Cursor().current)) return cur->addIn;
        // The row is loaded by the id the select found. A row that is gone by now gives null.
        RowPtr row = S().LoadRow(*S().GetSchema().Find(c.cls), c.Cursor().ids[c.Cursor().pos]);
        if (!row) return nullptr;
        size_t pos = c.Cursor().pos;
        int32_t db = c.db;
        void* obj = R().HandOutRecord(db, std::move(row));
        // The cursor is looked up again after HandOutRecord, which adds to the handle table. The
        // position and the new handle are then remembered for the next call.
        RecordHost::Obj& again = Cursor(link);
        again.Cursor().currentPos = pos;
        again.Cursor().current = R().LastHandOut();
        return obj;
    });
}

}  // namespace

// Registers each host function under the class and method names the add-in calls. _ARoObject has
// no NewLink: record and container links come from their own classes' NewLink and are all released
// by _ARoObject.DelLink.
void InstallRecordObjects(Host& h) {
    const char* db = "_CRoDatabase";
    h.Add(db, "NewLink", &DbNewLink);
    h.Add(db, "DelLink", &DbDelLink);
    h.Add(db, "GetPath", &DbGetPath);
    h.Add(db, "StartTransaction", &DbStartTransaction);
    h.Add(db, "Commit", &DbCommit);
    h.Add(db, "Rollback", &DbRollback);
    h.Add(db, "ClearCaches", &DbClearCaches);
    h.Add(db, "GenCustNo", &DbGenCustNo);
    h.Add(db, "GenTestReportNo", &DbGenTestReportNo);
    h.Add(db, "CreateRecord", &DbCreateRecord);
    h.Add(db, "LoadRecord", &DbLoadRecord);
    h.Add(db, "RefreshLookupDS", &DbRefreshLookupDS);
    h.Add(db, "RefreshKWTable", &DbRefreshKWTable);

    const char* ob = "_ARoObject";
    h.Add(ob, "DelLink", &ObjDelLink);
    h.Add(ob, "Save", &ObjSave);
    h.Add(ob, "GetObjectDef", &ObjGetObjectDef);
    h.Add(ob, "GetFieldCount", &ObjGetFieldCount);
    h.Add(ob, "GetFieldName", &ObjGetFieldName);
    h.Add(ob, "GetTypeName", &ObjGetTypeName);
    h.Add(ob, "GetVariant", &ObjGetVariant);
    h.Add(ob, "GetAMemo", &ObjGetAMemo);
    h.Add(ob, "GetString", &ObjGetString);
    h.Add(ob, "GetWString", &ObjGetWString);
    h.Add(ob, "GetBoolean", &ObjGetBoolean);
    h.Add(ob, "GetInteger", &ObjGetInteger);
    h.Add(ob, "GetInt64", &ObjGetInt64);
    h.Add(ob, "GetFloat", &ObjGetFloat);
    h.Add(ob, "GetDateTime", &ObjGetDateTime);
    h.Add(ob, "SetAMemo", &ObjSetAMemo);
    h.Add(ob, "SetWString", &ObjSetWString);
    h.Add(ob, "SetBoolean", &ObjSetBoolean);
    h.Add(ob, "SetInteger", &ObjSetInteger);
    h.Add(ob, "SetInt64", &ObjSetInt64);
    h.Add(ob, "SetFloat", &ObjSetFloat);
    h.Add(ob, "SetDateTime", &ObjSetDateTime);
    h.Add(ob, "IsNull", &ObjIsNull);
    h.Add(ob, "Clear", &ObjClear);

    h.Add("_CRoRecord", "NewLink", &RecNewLink);
    h.Add("_CRoRecord", "_GetObject", &RecGetObject);
    h.Add("_CRoRecord", "_SetObject", &RecSetObject);
    h.Add("_CRoContainer", "NewLink", &ConNewLink);
    h.Add("_CRoContainer", "GetCount", &ConGetCount);
    h.Add("_CRoContainer", "GetItem", &ConGetItem);
    h.Add("_CRoContainer", "AddItem", &ConAddItem);

    h.Add("_CRoObjectDef", "NewLink", &DefNewLink);
    h.Add("_CRoObjectDef", "DelLink", &DefDelLink);
    h.Add("_CRoObjectDef", "Init", &DefInit);
    h.Add("_CRoObjectDef", "GetFieldNo", &DefGetFieldNo);
    h.Add("_CRoObjectDef", "GetFieldDef", &DefGetFieldDef);

    const char* cu = "_CRoCursor";
    h.Add(cu, "NewLink", &CurNewLink);
    h.Add(cu, "DelLink", &CurDelLink);
    h.Add(cu, "Init", &CurInit);
    h.Add(cu, "Open1", &CurOpen1);
    h.Add(cu, "Open4", &CurOpen4);
    h.Add(cu, "Close", &CurClose);
    h.Add(cu, "Next", &CurNext);
    h.Add(cu, "isEof", &CurIsEof);
    h.Add(cu, "getCurRecord", &CurGetCurRecord);
}

}  // namespace host
