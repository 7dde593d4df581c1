// The add-in's side of a copy of records from one host database into
// another. The host runs the copy and calls six steps through named
// functions; each step's default hands the work back to the host's own
// "_CRoDbToDbDataCopier" function with link handles in place of objects.
#pragma once

#include <cstdint>
#include <string>

#include "_AW_LinkSupport.h"

namespace AW {

class ARoObject;

class CRoDbToDbDataCopier {
public:
    static constexpr const char* kTypeName = "AW::CRoDbToDbDataCopier";

    CRoDbToDbDataCopier(int32_t link = 0, int32_t mode = lmNew);
    virtual ~CRoDbToDbDataCopier();
    CRoDbToDbDataCopier(const CRoDbToDbDataCopier&) = delete;
    CRoDbToDbDataCopier& operator=(const CRoDbToDbDataCopier&) = delete;

    virtual int32_t DoCopyRecord(ARoObject* record, bool flag);
    virtual int64_t DoAfterCopyRecord(ARoObject* first, ARoObject* second);
    virtual int32_t DoCopyFields(ARoObject* first, ARoObject* second);
    virtual int32_t DoCopyReferences(ARoObject* first, ARoObject* second);
    virtual int32_t DoCopyReference(ARoObject* first, ARoObject* second, int32_t number);
    virtual int32_t BeforeCommit();

    int32_t GetLink() const { return link_; }
    void ClearLinkForHost() { link_ = 0; }

    static CLinkClass& LinkClass();

private:
    int32_t link_ = 0;
    std::u16string text1_, text2_;
};

void RegisterCRoDbToDbDataCopierUnit();

}  // namespace AW
