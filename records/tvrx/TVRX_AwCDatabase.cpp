/*
 * Creates typed record objects for the host. NewRoObject maps a class number to the generated
 * factory in detail::kFactories. Registration adds this database class to the registry after the
 * record units, once per load.
 */
#include "TVRX_AwCDatabase.h"

#include <new>

#include "AW_RegisteredClasses.h"
#include "AW_RoUnits.h"
#include "TVRX_Factories.h"

namespace TVRX {

AwCDatabase::AwCDatabase(int32_t link) : AW::CRoDatabase(link, AW::lmNew) {}

AwCDatabase::~AwCDatabase() = default;

AW::ARoObject* AwCDatabase::NewRoObject(int32_t classNo) {
    // Out-of-range numbers return null before the factory table is read.
    if (classNo < 0 || classNo >= kClassNumberCount) return nullptr;
    detail::FRoObjectFactory factory = detail::kFactories[classNo];
    // A null table entry marks a number without a class.
    return factory ? factory() : nullptr;
}

void* AwCDatabase::RegisteredFactory(int32_t link) {
    // The nothrow form of new gives null instead of throwing when memory runs out.
    return static_cast<void*>(new (std::nothrow) AwCDatabase(link));
}

void RegisterTypedDatabase() {
    static bool done = false;
    if (done) return;
    done = true;
    // The record-object layer's classes reach the host before the family's.
    AW::RegisterRecordUnits();
    AW::RegisterClass("TVRX::AwCDatabase", &AwCDatabase::RegisteredFactory);
}

namespace {
const bool registered = (RegisterTypedDatabase(), true);
}

}  // namespace TVRX
