// The typed host database: an AW::CRoDatabase that answers the host's
// request for the record object of a class number with a new object of the
// matching typed record class.
#pragma once

#include <cstdint>

#include "AW_RoDatabase.h"
#include "TVRX_EClass.h"

namespace TVRX {

class AwCDatabase : public AW::CRoDatabase {
public:
    // Link 0: the base asks the host for a new host database object, which
    // the destructor releases.
    explicit AwCDatabase(int32_t link = 0);
    ~AwCDatabase() override;

    // A new record object of the class, owned by the caller; null for a
    // number without a class and for a number outside 0 .. 567.
    AW::ARoObject* NewRoObject(int32_t classNo) override;

    // The class registry's factory ("TVRX::AwCDatabase"): a typed database
    // around the host's link, or null when no memory is left.
    static void* RegisteredFactory(int32_t link);
};

// Adds "TVRX::AwCDatabase" to the class registry; runs once at load.
void RegisterTypedDatabase();

}  // namespace TVRX
