// The host's copy of records from its database into a second host database,
// with the add-in taking part: at each of the six steps of a copy the host
// calls the add-in's copier ("CRoDbToDbDataCopier"), whose default hands the
// step back to the host's "_CRoDbToDbDataCopier" functions served here.
//
// A copy writes the target in one transaction: every record or nothing.
// Records keep their field values, keys included; a reference kept in the
// link table follows when its target was copied in the same run, otherwise
// the copy has none. The source database is only read.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

class Host;
class HostStore;

struct CopyRequest {
    int32_t classNo = 0;
    std::vector<int64_t> rowids;  // records of the class in the host database, in copy order
};

// Runs one copy of the requested records (requests in order) into `target`,
// a store of the same schema. Answers the row ids of the copies, in order.
// Throws StoreError (after rolling the target back) when a step fails or
// the add-in answers a step with 0; the host's last error names it.
std::vector<int64_t> CopyRecords(Host& host, HostStore& target, const std::vector<CopyRequest>& requests,
                                 bool withReferences = true);

}  // namespace host
