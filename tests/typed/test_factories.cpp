// The typed database's factories: every class number gives an object of its
// own typed class (or null), made with a new host link of the right kind.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "AW_RegisteredClasses.h"
#include "ClassTable.h"
#include "TVRX_AwCDatabase.h"
#include "TVRX_Classes.h"
#include "fake_host.h"

using typedtest::FakeHost;

namespace {

// Demangles the object's dynamic type. __cxa_demangle returns a malloc'd buffer, hence std::free
// as the deleter, and the function gives "?" when the status is nonzero.
std::string TypeName(const AW::ARoObject& object) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status), &std::free);
    return status == 0 ? name.get() : "?";
}

}  // namespace

// Walks each class number below kClassCount. A number with no class-table entry must give null and
// no host call; any other must give the typed class the table names, with the right base, over
// exactly one new host object.
TEST(TypedDatabase, NewRoObjectOverEveryClassNumber) {
    FakeHost host;
    TVRX::AwCDatabase db;  // link 0: a new host database object
    EXPECT_EQ(FakeHost::Count("_CRoDatabase.NewLink"), 1u);

    size_t made = 0;
    for (int32_t no = 0; no < classtable::kClassCount; ++no) {
        const classtable::ClassDef* def = classtable::Find(no);
        FakeHost::calls.clear();
        std::unique_ptr<AW::ARoObject> object(db.NewRoObject(no));
        if (!def) {
            EXPECT_EQ(object, nullptr) << no;
            EXPECT_TRUE(FakeHost::calls.empty()) << no;
            continue;
        }
        ASSERT_NE(object, nullptr) << no;
        ++made;
        EXPECT_EQ(TypeName(*object), std::string("TVRX::") + def->name) << no;
        const bool isContainer = dynamic_cast<AW::CRoContainer*>(object.get()) != nullptr;
        EXPECT_EQ(isContainer, def->container) << def->name;
        EXPECT_EQ(dynamic_cast<AW::CRoRecord*>(object.get()) != nullptr, !def->container) << def->name;
        // One new host object, of the container or the record class.
        ASSERT_EQ(FakeHost::calls.size(), 1u) << def->name;
        EXPECT_EQ(FakeHost::calls[0].function, def->container ? "_CRoContainer.NewLink" : "_CRoRecord.NewLink");
        // 42 is the HostContext that FakeHost puts in the record.
        EXPECT_EQ(FakeHost::calls[0].args[0], 42);
        // The add-in's own object releases its link when destroyed.
        const int32_t link = object->GetLink();
        EXPECT_NE(link, 0);
        object.reset();
        ASSERT_EQ(FakeHost::calls.size(), 2u);
        // The release goes through "_ARoObject.DelLink", whichever class's NewLink made the link.
        EXPECT_EQ(FakeHost::calls[1].function, "_ARoObject.DelLink");
        EXPECT_EQ(FakeHost::calls[1].args[0], link);
    }
    // Only numbers with a table entry are counted, so a change to the table or to the factories
    // shows up as a different total.
    EXPECT_EQ(made, 532u);
    // Numbers outside the table: -1, 568 (one past 567, which the next test creates), and a far
    // value.
    EXPECT_EQ(db.NewRoObject(-1), nullptr);
    EXPECT_EQ(db.NewRoObject(568), nullptr);
    EXPECT_EQ(db.NewRoObject(1 << 30), nullptr);
}

// Spot checks: the first and last numbers, a container, a gap (34), and classes whose typed class
// derives from the abstract bases cast to here.
TEST(TypedDatabase, NamedClassesAndTheirBases) {
    FakeHost host;
    TVRX::AwCDatabase db;
    std::unique_ptr<AW::ARoObject> luClass(db.NewRoObject(0));
    EXPECT_NE(dynamic_cast<TVRX::AwCLuClass*>(luClass.get()), nullptr);
    std::unique_ptr<AW::ARoObject> last(db.NewRoObject(567));
    EXPECT_NE(dynamic_cast<TVRX::AwCRplConflictLog*>(last.get()), nullptr);
    std::unique_ptr<AW::ARoObject> docLinks(db.NewRoObject(128));
    EXPECT_NE(dynamic_cast<TVRX::AwADocLinks*>(docLinks.get()), nullptr);
    EXPECT_NE(dynamic_cast<AW::CRoContainer*>(docLinks.get()), nullptr);
    EXPECT_EQ(db.NewRoObject(34), nullptr);

    std::unique_ptr<AW::ARoObject> circuit(db.NewRoObject(TVRX::ecAwCEI_Circuit));
    EXPECT_NE(dynamic_cast<TVRX::AwAEI_Circuit*>(circuit.get()), nullptr);
    EXPECT_NE(dynamic_cast<TVRX::AwAEI_Object*>(circuit.get()), nullptr);
    EXPECT_NE(dynamic_cast<TVRX::AwAEI_FacilityTreePart*>(circuit.get()), nullptr);
    std::unique_ptr<AW::ARoObject> locationType(db.NewRoObject(165));
    EXPECT_NE(dynamic_cast<TVRX::AwAEI_ObjectType*>(locationType.get()), nullptr);
    EXPECT_NE(dynamic_cast<TVRX::AwAEI_Type*>(locationType.get()), nullptr);
    std::unique_ptr<AW::ARoObject> dueDate(db.NewRoObject(TVRX::ecAwCDeviceDueDate));
    EXPECT_NE(dynamic_cast<TVRX::AwADueDate*>(dueDate.get()), nullptr);
    std::unique_ptr<AW::ARoObject> func(db.NewRoObject(68));
    EXPECT_NE(dynamic_cast<TVRX::AwAFunc*>(func.get()), nullptr);
}

// A database made with no handle releases, on destruction, the handle it got from NewLink; the
// last logged call carries that handle.
TEST(TypedDatabase, DestroyingTheDatabaseReleasesItsHostLink) {
    FakeHost host;
    int32_t link = 0;
    {
        TVRX::AwCDatabase db;
        link = db.GetLink();
        EXPECT_NE(link, 0);
    }
    ASSERT_EQ(FakeHost::Count("_CRoDatabase.DelLink"), 1u);
    EXPECT_EQ(FakeHost::calls.back().args[0], link);

    // A second database answers from the same factories.
    TVRX::AwCDatabase again;
    std::unique_ptr<AW::ARoObject> customer(again.NewRoObject(1));
    EXPECT_NE(dynamic_cast<TVRX::AwCCustomer*>(customer.get()), nullptr);
}

// HandOverRegisteredClasses passes each class through the record's RegisterClass, which FakeHost
// collects by name. The factory found for "TVRX::AwCDatabase" is called with 77, which the
// database keeps without a NewLink, and deleting it sends one "_CRoDatabase.DelLink".
TEST(TypedDatabase, RegisteredUnderItsTypeNameWithAFactoryThatKeepsTheHostLink) {
    FakeHost host;
    ASSERT_TRUE(AW::HasRegisteredClasses());
    AW::HandOverRegisteredClasses(&host.record);
    KW_ClassFactory factory = nullptr;
    for (size_t i = 0; i < FakeHost::registered.size(); ++i)
        if (FakeHost::registered[i] == "TVRX::AwCDatabase") factory = FakeHost::factories[i];
    ASSERT_NE(factory, nullptr);
    FakeHost::calls.clear();
    auto* db = static_cast<TVRX::AwCDatabase*>(factory(77));
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->GetLink(), 77);
    EXPECT_EQ(FakeHost::Count("_CRoDatabase.NewLink"), 0u);
    std::unique_ptr<AW::ARoObject> device(db->NewRoObject(10));
    EXPECT_NE(dynamic_cast<TVRX::AwCDevice*>(device.get()), nullptr);
    delete db;
    EXPECT_EQ(FakeHost::Count("_CRoDatabase.DelLink"), 1u);
}
