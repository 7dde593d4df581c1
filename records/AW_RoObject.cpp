/*
 * Forwards each record-object read and write to the host's "_ARoObject" function of the same name,
 * passing the object's link and the field number. The typed getters return the host's answer
 * directly. GetVariant and the string getters receive results that the host fills; these are
 * copied out and then released. Date fields treat 0.0 as NULL in both directions. Keys and the
 * text forms are built from the host's object definition, and each field value goes back to the
 * host.
 */
#include "AW_RoObject.h"

#include "AW_RoHostText.h"
#include "AW_RoObjectDef.h"
#include "KW_HostBinding.h"
#include "UTL_TextStreams.h"
#include "kw_records.h"

namespace AW {
namespace {

constexpr const char* kHost = "_ARoObject";
constexpr int32_t kDateKind = 0;
constexpr int32_t kTimeStampKind = 2;

// Picks the variant setter by the host's kind. An int arrives as 64 bits and is narrowed to 32,
// both string kinds are read as wide Text, and an unknown kind leaves an empty variant.
UTL::CVariant ToVariant(KW_RoValue& v) {
    UTL::CVariant out;
    switch (v.Kind) {
        case KW_RO_BOOL: out.SetBool(v.Int != 0); break;
        case KW_RO_INT: out.SetInt(static_cast<int32_t>(v.Int)); break;
        case KW_RO_INT64: out.SetInt64(v.Int); break;
        case KW_RO_DOUBLE: out.SetDouble(v.Double); break;
        case KW_RO_DATETIME: out.SetDateTime(v.Double); break;
        case KW_RO_ASTRING:
        case KW_RO_WSTRING:
            // A null Text gives an empty string instead of a read through null.
            out.SetWString(std::u16string_view(v.Text ? v.Text : u"", v.Text ? KW_StrLen(v.Text) : 0));
            break;
        default: break;
    }
    return out;
}

}  // namespace

CLinkClass& ARoObject::LinkClass() {
    static CLinkClass c(kHost);
    return c;
}

ARoObject::~ARoObject() { LinkClass().Release(link_); }

bool ARoObject::Save(bool flag) { return KW_HOST(kHost, "Save", bool(int32_t, bool))(link_, flag); }

CRoObjectDef* ARoObject::GetObjectDef() {
    return static_cast<CRoObjectDef*>(KW_HOST(kHost, "GetObjectDef", void*(int32_t))(link_));
}

int32_t ARoObject::GetFieldCount() { return KW_HOST(kHost, "GetFieldCount", int32_t(int32_t))(link_); }

std::u16string ARoObject::GetFieldName(int32_t fieldNo) {
    CHostText t;
    KW_HOST(kHost, "GetFieldName", void(KW_HostString*, int32_t, int32_t))(t.Out(), link_, fieldNo);
    return t.Take();
}

int32_t ARoObject::GetFieldNo(const std::u16string& name) {
    CRoObjectDef* def = GetObjectDef();
    if (!def) throw vcl::Exception("The host gave no object definition for the field " + plat::ToUtf8(name));
    return def->GetFieldNo(name);
}

UTL::CVariant ARoObject::GetVariant(int32_t fieldNo) {
    // Zero-initialized, so v holds defined fields whether or not the host wrote to it before
    // raising. The catch releases it before the exception travels on.
    KW_RoValue v{};
    try {
        KW_HOST(kHost, "GetVariant", void(KW_RoValue*, int32_t, int32_t))(&v, link_, fieldNo);
    } catch (...) {
        KW_RoValueFree(&v);
        throw;
    }
    // Converted before the release, so the host's text is read while it is still held.
    UTL::CVariant out = ToVariant(v);
    KW_RoValueFree(&v);
    return out;
}

std::string ARoObject::GetAMemo(int32_t fieldNo) {
    KW_RoAText t{};
    KW_HOST(kHost, "GetAMemo", void(KW_RoAText*, int32_t, int32_t))(&t, link_, fieldNo);
    // A null text or a length of 0 or less gives an empty string. Otherwise exactly Length bytes
    // are copied, including any zero bytes.
    return t.Text && t.Length > 0 ? std::string(t.Text, static_cast<size_t>(t.Length)) : std::string();
}

std::u16string ARoObject::GetString(int32_t fieldNo) {
    CHostText t;
    KW_HOST(kHost, "GetString", void(KW_HostString*, int32_t, int32_t))(t.Out(), link_, fieldNo);
    return t.Take();
}

std::u16string ARoObject::GetWString(int32_t fieldNo) {
    CHostText t;
    KW_HOST(kHost, "GetWString", void(KW_HostString*, int32_t, int32_t))(t.Out(), link_, fieldNo);
    return t.Take();
}

bool ARoObject::GetBoolean(int32_t fieldNo) {
    return KW_HOST(kHost, "GetBoolean", bool(int32_t, int32_t))(link_, fieldNo);
}

int32_t ARoObject::GetInteger(int32_t fieldNo) {
    return KW_HOST(kHost, "GetInteger", int32_t(int32_t, int32_t))(link_, fieldNo);
}

int64_t ARoObject::GetInt64(int32_t fieldNo) {
    return KW_HOST(kHost, "GetInt64", int64_t(int32_t, int32_t))(link_, fieldNo);
}

double ARoObject::GetFloat(int32_t fieldNo) {
    return KW_HOST(kHost, "GetFloat", double(int32_t, int32_t))(link_, fieldNo);
}

double ARoObject::GetDateTime(int32_t fieldNo) {
    auto* fn = KW_HOST(kHost, "GetDateTime", double(int32_t, int32_t, int32_t));
    if (IsNull(fieldNo)) return 0.0;
    return fn(link_, fieldNo, kDateKind);
}

double ARoObject::GetTimeStamp(int32_t fieldNo) {
    // Uses the same host function as GetDateTime; only the kind argument differs, 2 instead of 0.
    auto* fn = KW_HOST(kHost, "GetDateTime", double(int32_t, int32_t, int32_t));
    if (IsNull(fieldNo)) return 0.0;
    return fn(link_, fieldNo, kTimeStampKind);
}

void ARoObject::SetAMemo(int32_t fieldNo, const std::string& text) {
    // The length is passed explicitly, so text containing zero bytes is sent whole.
    KW_HOST(kHost, "SetAMemo", void(int32_t, int32_t, const char*, int32_t))(link_, fieldNo, text.c_str(),
                                                                              static_cast<int32_t>(text.size()));
}

void ARoObject::SetWString(int32_t fieldNo, std::u16string text) {
    KW_HOST(kHost, "SetWString", void(int32_t, int32_t, const KW_WChar*, int32_t))(
        link_, fieldNo, text.c_str(), static_cast<int32_t>(text.size()));
}

void ARoObject::SetBoolean(int32_t fieldNo, bool value) {
    KW_HOST(kHost, "SetBoolean", void(int32_t, int32_t, bool))(link_, fieldNo, value);
}

void ARoObject::SetInteger(int32_t fieldNo, int32_t value) {
    KW_HOST(kHost, "SetInteger", void(int32_t, int32_t, int32_t))(link_, fieldNo, value);
}

void ARoObject::SetInt64(int32_t fieldNo, int64_t value) {
    KW_HOST(kHost, "SetInt64", void(int32_t, int32_t, int64_t))(link_, fieldNo, value);
}

void ARoObject::SetFloat(int32_t fieldNo, double value) {
    KW_HOST(kHost, "SetFloat", void(int32_t, int32_t, double))(link_, fieldNo, value);
}

void ARoObject::SetDateTime(int32_t fieldNo, double value) {
    auto* fn = KW_HOST(kHost, "SetDateTime", void(int32_t, int32_t, double));
    // The comparison is exact: only 0.0 clears, and a value such as 0.5 is sent to the host as it
    // is.
    if (value == 0.0) {
        Clear(fieldNo);
        return;
    }
    fn(link_, fieldNo, value);
}

void ARoObject::SetDateTimeOrNull(int32_t fieldNo, double value) {
    // Gives the same outcome as SetDateTime for every value: 0.0 clears the field and any other
    // value is passed on.
    if (value == 0.0) Clear(fieldNo);
    else SetDateTime(fieldNo, value);
}

bool ARoObject::IsNull(int32_t fieldNo) { return KW_HOST(kHost, "IsNull", bool(int32_t, int32_t))(link_, fieldNo); }

void ARoObject::Clear(int32_t fieldNo) { KW_HOST(kHost, "Clear", void(int32_t, int32_t))(link_, fieldNo); }

CRoKey ARoObject::GetKey(const CRoFieldNos& fieldNos) {
    CRoKey key;
    // Capped at sixteen, like CRoKey itself. For example, field numbers {1,4} give a key of those
    // two fields' GetString texts, numeric fields included.
    for (int32_t i = 0; i < fieldNos.GetCount() && i < CRoKey::kMaxValues; ++i) key.Add(GetString(fieldNos.GetItem(i)));
    return key;
}

CRoKey GetPK(ARoObject& object) {
    CRoObjectDef* def = object.GetObjectDef();
    // Without a definition the key is empty, and Print then writes nothing.
    return def ? object.GetKey(def->GetPKFieldNos()) : CRoKey();
}

CRoKey GetSK(ARoObject& object) {
    CRoObjectDef* def = object.GetObjectDef();
    return def ? object.GetKey(def->GetSKFieldNos()) : CRoKey();
}

void ARoObject::WriteHead(BTL::COutStream& stream) {
    // Writes nothing when the host gives no definition, so WriteKey and WriteLine then start with
    // " : ".
    if (CRoObjectDef* def = GetObjectDef()) def->WriteName(stream);
}

void ARoObject::WriteKey(BTL::COutStream& stream) {
    WriteHead(stream);
    stream << " : {Key : ";
    GetPK(*this).Print(stream);
    stream << "}";
}

void ARoObject::WriteLine(BTL::COutStream& stream) {
    WriteHead(stream);
    stream << " : ";
    stream << "{";
    if (CRoObjectDef* def = GetObjectDef()) {
        for (int32_t i = 0; i < def->GetFieldCount(); ++i) {
            if (i > 0) stream << ",";
            CRoFieldDef* field = def->GetFieldDef(i);
            // The comma is written before the skip, so such a field leaves an empty entry. For
            // example, fields A, B, C with B of type 14 give "A:x,,C:z".
            if (field->TypeCode >= 14 && field->TypeCode <= 18) continue;
            stream << field->Name << ":";
            // The same index serves as both the definition index and the host field number.
            GetVariant(i).Write(stream);
        }
    }
    stream << "}";
    stream << "\r\n";
}

std::u16string ARoObject::GetDescription() {
    CHostText type;
    KW_HOST(kHost, "GetTypeName", void(KW_HostString*, int32_t))(type.Out(), link_);
    // No separator follows "Type", so a type name X starts the text as "TypeX".
    std::u16string text = u"Type" + type.Take();
    int32_t count = GetFieldCount();
    for (int32_t i = 0; i < count; ++i) {
        text += u", " + GetFieldName(i);
        // IsNull is tested first, so GetString is never called for a NULL field.
        if (IsNull(i)) text += u"= NULL";
        else text += u"=" + GetString(i);
    }
    return text;
}

}  // namespace AW
