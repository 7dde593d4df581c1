// Records and containers: the two concrete record-object classes on which
// every typed record class is built. A record follows references by number;
// a container lists the records that belong to a record.
#pragma once

#include "AW_RoObject.h"

namespace AW {

class CRoContainer;

class CRoRecord : public ARoObject {
public:
    // Link support with host class "_CRoRecord".
    CRoRecord(int32_t link = 0, int32_t mode = lmNew);
    static constexpr const char* kTypeName = "AW::CRoRecord";

    // "<class> : {PK : [..], SK : [..]}" (the SK part only when it has values).
    void WriteKey(BTL::COutStream& stream) override;

    // The referenced record object (the host's), or null.
    ARoObject* _GetObject(int32_t refNo);
    // Sets reference refNo to the object (null clears it).
    void _SetObject(int32_t refNo, ARoObject* object);
    CRoRecord* GetObject(int32_t refNo) { return static_cast<CRoRecord*>(_GetObject(refNo)); }
    CRoContainer* GetContainer(int32_t refNo);
    void SetObject(int32_t refNo, ARoObject* object) { _SetObject(refNo, object); }

    static CLinkClass& LinkClass();
};

class CRoContainer : public ARoObject {
public:
    // Link support with host class "_CRoContainer".
    CRoContainer(int32_t link = 0, int32_t mode = lmNew);
    static constexpr const char* kTypeName = "AW::CRoContainer";

    // "<class> : {Key : [..],Items : [<item PK>,NULL,...]}\r\n"
    void WriteLine(BTL::COutStream& stream) override;

    int32_t GetCount();
    // The item (the host's) at index from 0, or null.
    ARoObject* GetItem(int32_t index);
    // Appends a record; it is saved with the container's owner.
    void AddItem(ARoObject* object);

    static CLinkClass& LinkClass();
};

}  // namespace AW
