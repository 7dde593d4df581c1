// A cursor over the records of one class of the host database, one record at
// a time: opened over the whole class (Open1) or over a key (Open4), walked
// with isEof / getCurRecord / Next, closed, released by the destructor.
#pragma once

#include <cstdint>

#include "AW_RoKey.h"
#include "_AW_LinkSupport.h"

namespace AW {

class ARoObject;
class CRoDatabase;

class CRoCursor {
public:
    static constexpr const char* kTypeName = "AW::CRoCursor";

    // Link support with host class "_CRoCursor".
    CRoCursor(int32_t link, int32_t mode);
    // A new host cursor over the records of classNo in the database.
    CRoCursor(CRoDatabase& db, int32_t classNo);
    ~CRoCursor();
    CRoCursor(const CRoCursor&) = delete;
    CRoCursor& operator=(const CRoCursor&) = delete;

    int32_t GetLink() const { return link_; }
    void ClearLinkForHost() { link_ = 0; }

    bool Open1(int32_t number, bool flag);
    // Opens on the records whose fields keyFieldNos hold the key's values,
    // ordered by the fields of fieldNos2. The key's value count is passed for
    // both lists: key field numbers beyond it are not used, and a list with
    // fewer numbers than the key has values is refused (false, no host call).
    bool Open4(const CRoKey& key, const CRoFieldNos& keyFieldNos, const CRoFieldNos& fieldNos2);
    void Close();
    void Next();
    bool isEof();
    // The record at the cursor (the host's), or null.
    ARoObject* getCurRecord();

    static CLinkClass& LinkClass();

private:
    int32_t link_ = 0;
};

void RegisterCRoCursorUnit();

}  // namespace AW
