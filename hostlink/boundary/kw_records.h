/*
 * The record-object part of the host boundary: the structures that the host
 * fills for the add-in's record objects (object definitions, field
 * definitions, field values) and the calling conventions of the host's
 * record-object functions. Included by the add-in and by the stand-in host.
 *
 * Host functions of the record-object classes (bound by class and method).
 * Every handle is a 32-bit link handle; booleans are C++ bool. A wide-string
 * result is written through a KW_HostString* passed first (the host assigns
 * it with KW_StrAssign, the add-in copies and releases it); a wide-string
 * argument passes as (const KW_WChar* text, int32_t length). Record objects
 * pass from the host to the add-in as the add-in's own object addresses, from
 * the add-in to the host as link handles (0 for none).
 *
 *  "_CRoDatabase"
 *    NewLink(int32_t context, void* proxy) -> int32_t     DelLink(int32_t link)
 *    GetPath(KW_HostString* result, int32_t link)
 *    StartTransaction(link) / Commit(link) / Rollback(link) -> int32_t
 *        Rollback with no open transaction does nothing.
 *    ClearCaches(link)                                        (optional)
 *    GenCustNo(KW_HostString* result, link)
 *    GenTestReportNo(KW_HostString* result, link, int64_t deviceId)
 *        a new test-report number for the device with that id; the empty
 *        string when the host gives none (for instance for an unknown device).
 *    CreateRecord(link, int32_t classNo) -> void* record object or null
 *        (null: the host's last error tells why)
 *    LoadRecord(link, int32_t classNo, int32_t count, const KW_Variant* keys,
 *               const int32_t* fieldNos) -> void* record object or null
 *    RefreshLookupDS(link, int32_t classNo)   RefreshKWTable(link, int32_t tableNo)
 *  "_ARoObject"
 *    DelLink(link)   Save(link, bool flag) -> bool (false: see the last error)
 *    GetObjectDef(link) -> void* (the add-in's AW::CRoObjectDef, the host's)
 *    GetFieldCount(link) -> int32_t
 *    GetFieldName / GetString / GetWString(KW_HostString* result, link, int32_t field)
 *    GetTypeName(KW_HostString* result, link)
 *    GetVariant(KW_RoValue* result, link, field)       (result released with KW_RoValueFree)
 *    GetAMemo(KW_RoAText* result, link, field)         (text valid until the next host call)
 *    GetBoolean -> bool, GetInteger -> int32_t, GetInt64 -> int64_t,
 *    GetFloat -> double (link, field)
 *    GetDateTime(link, field, int32_t kind) -> double  (kind 0 date, 2 time stamp)
 *    SetAMemo(link, field, const char* text, int32_t length)
 *    SetWString(link, field, const KW_WChar* text, int32_t length)
 *    SetBoolean(link, field, bool) SetInteger(link, field, int32_t)
 *    SetInt64(link, field, int64_t) SetFloat(link, field, double)
 *    SetDateTime(link, field, double)
 *    IsNull(link, field) -> bool   Clear(link, field)
 *  "_CRoRecord"     NewLink, _GetObject(link, int32_t ref) -> void*,
 *                   _SetObject(link, int32_t ref, int32_t objectLink)
 *  "_CRoContainer"  NewLink, GetCount(link) -> int32_t,
 *                   GetItem(link, int32_t index) -> void*, AddItem(link, int32_t objectLink)
 *  "_CRoObjectDef"  NewLink, DelLink, Init(link, KW_CRoObjectDefInit*),
 *                   GetFieldNo(link, const KW_WChar* name, int32_t length) -> int32_t,
 *                   GetFieldDef(link, int32_t field, KW_RoFieldDef* element)
 *  "_CRoCursor"     NewLink, DelLink, Init(link, int32_t dbLink, int32_t classNo),
 *                   Open1(link, int32_t number, bool flag) -> bool,
 *                   Open4(link, int32_t count, const KW_Variant* keys,
 *                         const int32_t* keyFieldNos, int32_t count2,
 *                         const int32_t* fieldNos2) -> bool,
 *                   Close(link), Next(link), isEof(link) -> bool,
 *                   getCurRecord(link) -> void*
 *
 * A failing host function sets the host's last error ("CAddIn"
 * GetLastError/GetLastErrorMessage) and raises the platform's exception
 * (vcl::Exception); "Save" answers false instead, "CreateRecord" null.
 */
#ifndef KW_RECORDS_H
#define KW_RECORDS_H

#include <stdint.h>

#include "kw_boundary.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The record-object interface version and the add-in's database definition
 * number (also in kw_boundary.h). */
#define KW_RO_VERSION ((int32_t)110)

/* Kinds of a field value; the numbers are those of the add-in's variant. */
enum KW_RoValueKind {
    KW_RO_NULL = 0,
    KW_RO_BOOL = 1,
    KW_RO_INT = 2,
    KW_RO_INT64 = 3,
    KW_RO_DOUBLE = 4,
    KW_RO_DATETIME = 5,
    KW_RO_ASTRING = 6,
    KW_RO_WSTRING = 7
};

/* A field value as the host hands it out. Text (for KW_RO_WSTRING) is a
 * host string owned by the value. */
typedef struct KW_RoValue {
    int32_t Kind;
    int32_t Reserved;
    int64_t Int;   /* BOOL, INT, INT64 */
    double Double; /* DOUBLE, DATETIME */
    KW_HostString Text;
} KW_RoValue;

/* Releases the value's text and makes it null. */
static inline void KW_RoValueFree(KW_RoValue* v) {
    if (!v) return;
    KW_StrFree(v->Text);
    v->Text = 0;
    v->Kind = KW_RO_NULL;
}

/* A narrow (UTF-8) text answered by the host; valid until the next host call. */
typedef struct KW_RoAText {
    const char* Text;
    int32_t Length; /* bytes */
} KW_RoAText;

/* Field-type codes the host gives its fields (KW_RoFieldDef.TypeCode). The
 * text forms of a record skip fields whose code lies in 14..18 (large
 * values: memos and binary data). */
enum KW_RoFieldType {
    KW_RO_FT_BOOL = 1,
    KW_RO_FT_INTEGER = 3,
    KW_RO_FT_INT64 = 4,
    KW_RO_FT_FLOAT = 6,
    KW_RO_FT_DATE = 9,
    KW_RO_FT_TIMESTAMP = 11,
    KW_RO_FT_WSTRING = 12,
    KW_RO_FT_MEMO = 15
};

/* One field definition, filled by the host in place (GetFieldDef). The
 * add-in constructs it with the values in the comments; the name stays null
 * until the host fills it and belongs to the host. */
typedef struct KW_RoFieldDef {
    int32_t A;            /* 2 */
    int32_t B;            /* -1 */
    const KW_WChar* Name; /* null until filled */
    int32_t C, D, E, F;   /* 0 */
    int32_t TypeCode;     /* 0 */
    int32_t G;            /* 0 */
    uint8_t H;            /* 0 */
    int32_t I;            /* 0 */
    int32_t J;            /* -1 */
    uint32_t Flags;       /* 0 */
    KW_RoValue Default;   /* null; released by the add-in */
} KW_RoFieldDef;

#define KW_RO_MAX_KEY_FIELDS 16
#define KW_RO_MAX_REFERENCES 128
#define KW_RO_MAX_SECOND 128
#define KW_RO_MAX_THIRD 32

/* The transfer record of an object definition ("_CRoObjectDef" Init). The
 * add-in sets Size to 8 and Name6 to null; the host fills the rest. The wide
 * C strings belong to the host; Name6 is a host string the add-in releases. */
typedef struct KW_CRoObjectDefInit {
    int32_t Size;
    int32_t A;
    uint8_t B; /* when 0, the second list is not taken over */
    int32_t C;
    int32_t D;
    int32_t Kind; /* 2 a set, 3 a list, other values other kinds of class */
    uint8_t E;
    const KW_WChar* Name1;
    const KW_WChar* Name2; /* the class name the text forms write */
    const KW_WChar* Name4;
    const KW_WChar* Name3;
    const KW_WChar* Name5;
    int32_t FieldCount;
    int32_t F;
    int32_t PKCount;
    int32_t PK[KW_RO_MAX_KEY_FIELDS];
    int32_t SKCount;
    int32_t SK[KW_RO_MAX_KEY_FIELDS];
    const KW_WChar* Name7; /* may be null */
    int32_t RefCount;
    int32_t RefFirst[KW_RO_MAX_REFERENCES];
    int32_t SecondCount;
    int32_t Second[KW_RO_MAX_SECOND];
    int32_t ThirdCount;
    int32_t Third[KW_RO_MAX_THIRD];
    uint8_t G;
    int32_t RefSecond[KW_RO_MAX_REFERENCES];
    KW_HostString Name6;
} KW_CRoObjectDefInit;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* KW_RECORDS_H */
