// Record objects: the add-in's side of a host record or host list. A record
// object holds no field values; every read and write goes to the host's
// "_ARoObject" functions by field number.
//
// Record objects handed out by the host (created, loaded, references,
// container items, cursor records) belong to the host, which deletes them
// through "ARoObject.DelObject"; the add-in never deletes one it received.
#pragma once

#include <cstdint>
#include <string>

#include "AW_RoKey.h"
#include "UTL_Variant.h"
#include "_AW_LinkSupport.h"

namespace BTL {
class COutStream;
}

namespace AW {

class CRoObjectDef;

class ARoObject {
public:
    // Releases the link through "_ARoObject" "DelLink" when it is not 0.
    virtual ~ARoObject();
    ARoObject(const ARoObject&) = delete;
    ARoObject& operator=(const ARoObject&) = delete;

    // Key form: "<class>[.S|.L] : {Key : [..]}".
    virtual void WriteKey(BTL::COutStream& stream);
    // Line form: "<class>[.S|.L] : {NAME:value,...}\r\n" over the field
    // definitions; fields with type codes 14 to 18 leave an empty entry.
    virtual void WriteLine(BTL::COutStream& stream);
    // "Type<type name>, <field>=<text>, <field>= NULL ..." over the host's
    // own field count and names.
    virtual std::u16string GetDescription();

    int32_t GetLink() const { return link_; }
    void ClearLinkForHost() { link_ = 0; }

    // Writes the record to the host database; false when the host refused
    // (its last error tells why). Callers pass true.
    bool Save(bool flag = true);
    // The definition of the object's class; it belongs to the host.
    CRoObjectDef* GetObjectDef();
    int32_t GetFieldCount();
    std::u16string GetFieldName(int32_t fieldNo);
    // Asks the object definition every time; an unknown name raises.
    int32_t GetFieldNo(const std::u16string& name);

    UTL::CVariant GetVariant(int32_t fieldNo);
    std::string GetAMemo(int32_t fieldNo);
    std::u16string GetString(int32_t fieldNo);
    std::u16string GetWString(int32_t fieldNo);
    bool GetBoolean(int32_t fieldNo);
    int32_t GetInteger(int32_t fieldNo);
    int64_t GetInt64(int32_t fieldNo);
    double GetFloat(int32_t fieldNo);
    // A date (kind 0) or time stamp (kind 2); a NULL field reads 0.0 without
    // asking the host for the value.
    double GetDateTime(int32_t fieldNo);
    double GetTimeStamp(int32_t fieldNo);

    void SetAMemo(int32_t fieldNo, const std::string& text);
    void SetWString(int32_t fieldNo, std::u16string text);
    void SetBoolean(int32_t fieldNo, bool value);
    void SetInteger(int32_t fieldNo, int32_t value);
    void SetInt64(int32_t fieldNo, int64_t value);
    void SetFloat(int32_t fieldNo, double value);
    // 0.0 clears the field (NULL) instead.
    void SetDateTime(int32_t fieldNo, double value);
    void SetDateTimeOrNull(int32_t fieldNo, double value);
    bool IsNull(int32_t fieldNo);
    void Clear(int32_t fieldNo);

    // One wide-string value per listed field, read with GetString (at most
    // sixteen).
    CRoKey GetKey(const CRoFieldNos& fieldNos);

    static CLinkClass& LinkClass();

protected:
    ARoObject() = default;
    void WriteHead(BTL::COutStream& stream);  // class name with kind suffix

    int32_t link_ = 0;
};

// Keys of a record object over its definition's key fields.
CRoKey GetPK(ARoObject& object);
CRoKey GetSK(ARoObject& object);

}  // namespace AW
