// A stand-in host in this process with an in-memory host database, wired to
// the record objects linked into the test. Each test runs in its own process
// (CTest), so every test binds its host functions afresh.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AW_AddIn.h"
#include "AW_RoDatabase.h"
#include "AW_RoObject.h"
#include "AW_RoRecord.h"
#include "AW_RoUnits.h"
#include "Host.h"
#include "HostRecords.h"
#include "HostSchema.h"
#include "SmallSchema.h"
#include "KW_HostBinding.h"
#include "msgbox/msgbox.h"
#include "test_paths.h"
#include "text/utf.h"

class RecordsTest : public ::testing::Test {
protected:
    RecordsTest() : host_(Options()) {
        AW::RegisterRecordUnits();
        host_.Record().AddInFunctions = AW::AddInFunctionTable();
        KW::SetCurrentHostRecord(&host_.Record());
        // The untyped classes, as the hand-over would give them.
        host::Host::RegisterClassFn(&host_.Record(), "AW::CRoRecord", &AW::GLinkExports<AW::CRoRecord>::Factory);
        host::Host::RegisterClassFn(&host_.Record(), "AW::CRoContainer",
                                    &AW::GLinkExports<AW::CRoContainer>::Factory);
    }
    ~RecordsTest() override {
        KW::SetCurrentHostRecord(nullptr);
        plat::SetMessageBoxHandler({});
    }

    host::HostOptions Options() {
        host::HostOptions o;
        o.home = home_.path();
        o.database = ":memory:";
        o.schema = testsupport::SmallSchema();
        o.logRecordCalls = true;  // the tests count record calls
        return o;
    }

    host::Host& H() { return host_; }
    host::RecordHost& R() { return host_.Records(); }
    host::HostStore& Store() { return host_.Records().Store(); }
    size_t Count(const std::string& prefix) const { return host_.CountCalls(prefix); }

    // Class numbers and field numbers of the small schema.
    enum { kCustomer = 1, kDevice = 10, kReport = 25, kReportItem = 27, kTestKind = 98 };
    enum { CUST_ID = 0, F_ACRONYM = 1, CUST_NO = 2, NAME1 = 3, CITY = 6, MEMO = 11 };
    enum { DEV_ID = 0, DEV_CUST_ID = 4, DEV_NO = 8, NEXT_SAFETY_TEST = 9, RA_INSERT_TIMESTAMP = 11 };
    enum { REPORT_ID = 0, REP_DEV_ID = 1, TEST_DATE = 2, EDBL_TIMESTAMP_1 = 3, REPORT_NO = 9 };

    // A saved customer with a number and a short name.
    AW::ARoObject* Customer(AW::CRoDatabase& db, const std::u16string& no, const std::u16string& name) {
        AW::ARoObject* c = db.CreateRecord(kCustomer);
        EXPECT_NE(c, nullptr);
        c->SetWString(CUST_NO, no);
        c->SetWString(F_ACRONYM, name);
        EXPECT_TRUE(c->Save(true));
        return c;
    }

    // Number of rows of a table, straight from SQLite.
    int64_t Rows(const char* table) {
        sqlite3_stmt* st = nullptr;
        std::string sql = std::string("SELECT count(*) FROM \"") + table + "\"";
        sqlite3_prepare_v2(Store().Handle(), sql.c_str(), -1, &st, nullptr);
        int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    }

private:
    testpaths::TempDir home_;
    host::Host host_;
};
