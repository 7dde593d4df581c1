/*
 * Binds CRoRecord and CRoContainer objects to host-side objects through an integer link, and
 * forwards each read and write to a named host function through KW_HOST with that link as its
 * first argument. Each class keeps one static CLinkClass for its host class name, and its
 * constructor registers the new object there. Records follow references by number and print their
 * keys. Containers count, fetch and append items and print one line each. Objects pass to the host
 * as their links, with 0 standing for null.
 */
#include "AW_RoRecord.h"

#include "KW_HostBinding.h"
#include "UTL_TextStreams.h"

namespace AW {

CLinkClass& CRoRecord::LinkClass() {
    static CLinkClass c("_CRoRecord");
    return c;
}

// The link that CLinkClass returns for (link, mode, this) is the one every later host call of this
// object passes.
CRoRecord::CRoRecord(int32_t link, int32_t mode) { link_ = LinkClass().Link(link, mode, this); }

void CRoRecord::WriteKey(BTL::COutStream& stream) {
    WriteHead(stream);
    stream << " : {PK : ";
    GetPK(*this).Print(stream);
    // The secondary key is printed only when it has at least one value, so a record without one
    // prints just "{PK : ...}".
    CRoKey sk = GetSK(*this);
    if (sk.GetCount() > 0) {
        stream << ", SK : ";
        sk.Print(stream);
    }
    stream << "}";
}

ARoObject* CRoRecord::_GetObject(int32_t refNo) {
    return static_cast<ARoObject*>(KW_HOST("_CRoRecord", "_GetObject", void*(int32_t, int32_t))(link_, refNo));
}

void CRoRecord::_SetObject(int32_t refNo, ARoObject* object) {
    // A null object is sent as link 0.
    KW_HOST("_CRoRecord", "_SetObject", void(int32_t, int32_t, int32_t))(link_, refNo, object ? object->GetLink() : 0);
}

// The result is cast without a type check, so refNo must name a container reference.
CRoContainer* CRoRecord::GetContainer(int32_t refNo) { return static_cast<CRoContainer*>(_GetObject(refNo)); }

CLinkClass& CRoContainer::LinkClass() {
    static CLinkClass c("_CRoContainer");
    return c;
}

CRoContainer::CRoContainer(int32_t link, int32_t mode) { link_ = LinkClass().Link(link, mode, this); }

int32_t CRoContainer::GetCount() { return KW_HOST("_CRoContainer", "GetCount", int32_t(int32_t))(link_); }

ARoObject* CRoContainer::GetItem(int32_t index) {
    return static_cast<ARoObject*>(KW_HOST("_CRoContainer", "GetItem", void*(int32_t, int32_t))(link_, index));
}

void CRoContainer::AddItem(ARoObject* object) {
    KW_HOST("_CRoContainer", "AddItem", void(int32_t, int32_t))(link_, object ? object->GetLink() : 0);
}

void CRoContainer::WriteLine(BTL::COutStream& stream) {
    WriteHead(stream);
    stream << " : {Key : ";
    GetPK(*this).Print(stream);
    stream << ",Items : [";
    int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i) {
        // The comma goes before every item but the first, so three items print as "a,b,c".
        if (i > 0) stream << ",";
        ARoObject* item = GetItem(i);
        if (!item) stream << "NULL";
        else GetPK(*item).Print(stream);
    }
    stream << "]}";
    // Each container ends its own line, so repeated WriteLine calls give one container per line.
    stream << "\r\n";
}

}  // namespace AW
