// The record-object layer of the real add-in library as the host sees it:
// the second entry export, the classes it hands over, the host's requests
// for record objects, and the host database behind the dump command.
#include <dlfcn.h>
#include <sqlite3.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Host.h"
#include "HostHome.h"
#include "HostRecords.h"
#include "HostRunner.h"
#include "HostStore.h"
#include "test_paths.h"

namespace {

host::HostOptions Options(const testpaths::TempDir& home) {
    host::HostOptions o;
    o.home = home.path();
    o.library = testpaths::AddInLibrary();
    o.database = ":memory:";
    o.logRecordCalls = true;  // the tests count record calls
    return o;
}

TEST(RecordsLibrary, PlesoRoWritesTheDatabaseDefinitionNumberAndNothingElse) {
    testpaths::TempDir home;
    host::Host h(Options(home));
    h.Load();
    EXPECT_EQ(h.Record().AddInDBDefNo, 11000);
    EXPECT_GE(h.CountCalls("PLESO_RO"), 1u);

    void* lib = dlopen(testpaths::AddInLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr);
    auto* ro = reinterpret_cast<KW_PLESOFn>(dlsym(lib, "PLESO_RO"));
    ASSERT_NE(ro, nullptr);
    KW_CAddInInit record;
    std::memset(&record, 0xA5, sizeof record);
    KW_CAddInInit expected;
    std::memcpy(&expected, &record, sizeof record);
    expected.AddInDBDefNo = 11000;
    ro(&record);
    EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);
    ro(nullptr);  // no record: nothing happens
    dlclose(lib);
}

TEST(RecordsLibrary, RecordObjectClassesReachTheHostInTheirOrderAfterTheFramework) {
    testpaths::TempDir home;
    host::Host h(Options(home));
    h.Load();
    std::vector<std::string> names;
    for (const auto& c : h.Classes()) names.push_back(c.typeName);
    const std::vector<std::string> records{"AW::CRoDbToDbDataCopier", "AW::CRoCursor", "AW::CRoDatabase",
                                           "AW::CRoObjectDef", "AW::CRoContainer", "AW::CRoRecord"};
    auto first = std::find(names.begin(), names.end(), records.front());
    ASSERT_NE(first, names.end());
    ASSERT_LE(static_cast<size_t>(names.end() - first), names.size());
    std::vector<std::string> got(first, first + static_cast<long>(std::min<size_t>(records.size(), names.end() - first)));
    EXPECT_EQ(got, records);
    // The framework's proxies come before them.
    EXPECT_LT(std::find(names.begin(), names.end(), "AW::CScript") - names.begin(), first - names.begin());
    for (const char* key : {"CRoDatabase.NewObject", "CRoDatabase.DelObject", "CRoDatabase.GetVersion",
                            "CRoDatabase.GetAddInDBDefNo", "CRoDatabase.NewRoObject", "ARoObject.DelObject",
                            "CRoRecord.NewObject", "CRoContainer.NewObject", "CRoObjectDef.NewObject",
                            "CRoObjectDef.DelObject", "CRoCursor.NewObject", "CRoCursor.DelObject",
                            "CRoDbToDbDataCopier.DoCopyRecord", "CRoDbToDbDataCopier.BeforeCommit"}) {
        std::string k = key;
        auto dot = k.find('.');
        EXPECT_NE(h.LookupExport(k.substr(0, dot).c_str(), k.substr(dot + 1).c_str()), nullptr) << key;
    }
}

TEST(RecordsLibrary, TheHostGetsRecordObjectsFromTheLibraryAndReleasesThemWithTheDatabaseLink) {
    testpaths::TempDir home;
    host::Host h(Options(home));
    h.Load();
    // The host makes a database proxy through the registered factory.
    KW_ClassFactory dbFactory = nullptr;
    for (const auto& c : h.Classes())
        if (c.typeName == "AW::CRoDatabase") dbFactory = c.factory;
    ASSERT_NE(dbFactory, nullptr);
    void* proxy = dbFactory(0);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(h.CountCalls("_CRoDatabase.NewLink"), 1u);
    int32_t link = h.Records().LastNewLink();
    ASSERT_NE(h.Records().Find(link), nullptr);
    EXPECT_EQ(h.Records().Find(link)->addIn, proxy);

    // As the add-in would: create and load through the host functions.
    auto* create = reinterpret_cast<void* (*)(int32_t, int32_t)>(h.Resolve("_CRoDatabase", "CreateRecord"));
    auto* save = reinterpret_cast<bool (*)(int32_t, bool)>(h.Resolve("_ARoObject", "Save"));
    auto* release = reinterpret_cast<void (*)(int32_t)>(h.Resolve("_CRoDatabase", "DelLink"));
    void* rec = create(link, 1);
    ASSERT_NE(rec, nullptr);  // an untyped record of the library
    EXPECT_TRUE(save(h.Records().LastHandOut(), true));
    EXPECT_EQ(h.Records().HandedOut(), 1u);
    release(link);  // the record object goes back to the library
    EXPECT_EQ(h.Records().HandedOut(), 0u);
    auto* del = h.Export<void(void*)>("CRoDatabase", "DelObject");
    del(proxy);
    EXPECT_EQ(h.Records().LiveObjects(), 0u);
}

// The rows' memory goes with the last of the store and its rows: a record
// object kept after its store closed still holds what it held (the
// sanitizer build sees any use of memory given back).
TEST(RecordsLibrary, RecordsKeptAfterTheirStoreClosedStayWhole) {
    auto schema = host::Schema::Default();
    host::RowPtr made, loaded;
    {
        host::HostStore store(schema, ":memory:");
        for (const char* name : {"Acme", "Nordwerk", "Gone"}) {
            host::RowPtr c = store.Create(1);
            store.Set(*c, 1, std::string(name));
            store.Save(*c);
            if (!made) made = c;
        }
        store.Set(*made, 2, std::string("K1"));  // changed and not saved: kept in memory
        loaded = store.LoadRow(*made->cls, 2);
        ASSERT_TRUE(loaded);
    }
    EXPECT_EQ(made->rowid, 1);
    EXPECT_TRUE(made->stored);
    ASSERT_TRUE(made->loaded);
    EXPECT_EQ(std::get<std::string>(made->values[1]), "Acme");
    EXPECT_EQ(std::get<std::string>(made->values[2]), "K1");
    EXPECT_EQ(loaded->rowid, 2);
    ASSERT_TRUE(loaded->loaded);
    EXPECT_EQ(std::get<std::string>(loaded->values[1]), "Nordwerk");
    made.reset();
    EXPECT_EQ(std::get<std::string>(loaded->values[1]), "Nordwerk");
}

// The store's reads outside a transaction share one read transaction;
// nothing the store writes waits in it: another connection sees each write
// at once, whichever way it was made after a read.
TEST(RecordsLibrary, WritesAfterReadsAreCommittedAtOnce) {
    testpaths::TempDir tmp;
    const std::string path = (tmp.path() / "host.db").string();
    host::HostStore store(host::Schema::Default(), path);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    const auto customers = [&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(other, "SELECT count(*) FROM Customer", -1, &st, nullptr);
        const int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        if (n < 0) ADD_FAILURE() << sqlite3_errmsg(other);
        sqlite3_finalize(st);
        return n;
    };
    const auto add = [&](const char* name) {
        host::RowPtr c = store.Create(1);
        store.Set(*c, 1, std::string(name));
        store.Save(*c);
        return c;
    };
    const host::RowPtr first = add("Acme");
    struct Case {
        const char* how;
        std::function<void()> write;
    } cases[] = {
        {"a save", [&] { add("Nord"); }},
        {"a statement of the caller's", [&] {
             sqlite3_exec(store.Handle(), "INSERT INTO Customer(CUST_ID, F_ACRONYM) VALUES(1000, 'Sued')", nullptr, nullptr, nullptr);
         }},
        {"a transaction", [&] {
             store.Begin();
             add("West");
             store.Commit();
         }},
    };
    int64_t expected = 1;
    for (const Case& c : cases) {
        ASSERT_TRUE(store.LoadRow(*first->cls, first->rowid)) << c.how;  // a read first
        EXPECT_EQ(store.Count(1), static_cast<size_t>(expected)) << c.how;
        c.write();
        EXPECT_EQ(customers(), ++expected) << c.how;
    }
    EXPECT_EQ(store.Count(1), static_cast<size_t>(expected));
    sqlite3_close(other);
}

// A value that a row holds as another kind than its field's (written by
// another program) reads as the field's type where it fits and as it is
// where it does not.
TEST(RecordsLibrary, ValuesStoredAsAnotherKindReadAsTheFieldsType) {
    auto schema = host::Schema::Default();
    host::HostStore store(schema, ":memory:");
    // A field of the type in the first record class that has one.
    const auto fieldOf = [&](host::FieldType type) -> std::pair<const host::SchemaClass*, const host::SchemaField*> {
        for (const auto& c : schema->Classes())
            if (!c.IsContainer())
                for (const auto& f : c.fields)
                    if (f.type == type && f.number != c.IntegerKey() && c.IntegerKey() >= 0) return {&c, &f};
        return {nullptr, nullptr};
    };
    using FT = host::FieldType;
    struct Case {
        FT type;
        const char* stored;  // SQL literal
        host::Value expected;
    } cases[] = {
        {FT::Int64, "'12'", int64_t{12}},          {FT::Int64, "3.0", int64_t{3}},
        {FT::Int64, "'abc'", std::string("abc")},  {FT::Int32, "5000000000", int64_t{5000000000}},
        {FT::Int32, "-7", int64_t{-7}},            {FT::Bool, "7", int64_t{1}},
        {FT::Bool, "0", int64_t{0}},               {FT::Date, "45000", 45000.0},
        {FT::Double, "'1.5'", 1.5},                {FT::Double, "2.25", 2.25},
        {FT::WString, "42", std::string("42")},    {FT::WString, "'Prüfung'", std::string("Prüfung")},
        {FT::Memo, "NULL", host::Value{}},
    };
    int64_t rowid = 100;
    for (const Case& c : cases) {
        const auto [cls, f] = fieldOf(c.type);
        ASSERT_TRUE(f) << "the host's classes have a field of every type";
        const std::string sql = "INSERT INTO \"" + cls->Table() + "\"(rowid, \"" + f->name + "\") VALUES(" +
                                std::to_string(++rowid) + ", " + c.stored + ")";
        ASSERT_EQ(sqlite3_exec(store.Handle(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        host::RowPtr row = store.LoadRow(*cls, rowid);
        ASSERT_TRUE(row) << sql;
        EXPECT_EQ(store.Get(*row, f->number), c.expected) << f->name << " <- " << c.stored;
    }
}

using testsupport::HostRun;
using testsupport::RunHost;

TEST(RecordsLibrary, DumpPrintsTheRecordsOfAClassAsJsonLines) {
    testpaths::TempDir tmp;
    auto home = tmp.path() / "home";
    host::InitHome(home);
    {
        host::HostStore store(host::Schema::Default(), host::HostDatabasePath(home).string());
        for (const char* name : {"Acme", "Ölwerk \"Nord\""}) {
            host::RowPtr c = store.Create(1);
            store.Set(*c, 1, std::string(name));
            store.Set(*c, 2, std::string("K1"));
            store.Save(*c);
        }
    }
    HostRun r = RunHost({"--home", testsupport::InitialisedHome(home), "dump", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::istringstream lines(r.out);
    std::vector<nlohmann::json> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["CUST_ID"], 1);
    EXPECT_EQ(rows[0]["F_ACRONYM"], "Acme");
    EXPECT_EQ(rows[1]["F_ACRONYM"], "Ölwerk \"Nord\"");
    EXPECT_TRUE(rows[1]["MEMO"].is_null());

    HostRun list = RunHost({"--home", testsupport::InitialisedHome(home), "dump", "26"});
    EXPECT_NE(list.exitCode, 0);
    EXPECT_NE(list.err.find("is a list"), std::string::npos) << list.err;
    HostRun unknown = RunHost({"--home", testsupport::InitialisedHome(home), "dump", "34"});
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_NE(unknown.err.find("no class 34"), std::string::npos) << unknown.err;
}

}  // namespace
