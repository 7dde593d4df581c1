// A stand-in host in this process with a host database in memory, a test
// report to convert into, tester results built in code, and the items and
// results of the report read back from the host's record store.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AW_RoKey.h"
#include "AW_RoRecord.h"
#include "ClassTable.h"
#include "Host.h"
#include "KW_FunctionExportMap.h"
#include "KW_HostBinding.h"
#include "TVRX_AwCDatabase.h"
#include "TVRX_Classes.h"
#include "import/QX_Quavistar480_RCD_OXL_FunctionTest.h"
#include "text/utf.h"

namespace QX = QX_Quavistar480_RCD_OXL;

struct InProcessHost {
    static host::HostOptions Options() {
        host::HostOptions o;
        o.home = std::filesystem::temp_directory_path() / "functest-home";
        o.database = ":memory:";
        return o;
    }
    host::Host host;
    KW_CAddInFunctions functions{&KW_LookupExport};
    InProcessHost() : host(Options()) {
        host.Record().AddInFunctions = &functions;
        KW::SetCurrentHostRecord(&host.Record());
    }
    ~InProcessHost() { KW::SetCurrentHostRecord(nullptr); }
};

inline int32_t FieldOf(int32_t cls, const char* name) { return classtable::Find(cls)->FieldNo(name); }

// One result (class 29) as the host stored it.
struct StoredResult {
    int32_t valueType = -1;
    double value = 0;
    std::optional<double> limitMin, limitMax;
    std::u16string unit, dscr;
    int32_t verdict = 0;
};

// One item (class 27) with its results.
struct StoredItem {
    std::u16string funcName, description;
    std::vector<StoredResult> results;
};

// The texts of the conversion: text N reads "T<N>".
inline std::u16string TestText(int number) { return plat::ToUtf16("T" + std::to_string(number)); }

// A code with the given positions of the 62-character rendering set.
inline int64_t CodeOf(std::initializer_list<int> positions) {
    int64_t code = 0;
    for (int p : positions) code |= int64_t(1) << (62 - p);
    return code;
}

// A result whose measured values and limits all differ: each column holds
// its column index plus 0.125 (three decimals, so rounding keeps it).
inline QX::CResult MakeResult(int64_t code, int64_t failureMask = 0) {
    QX::CResult r;
#define QX_FILL(name, index) r.name = (index) + 0.125;
    QX_ERGEBNISSE_DOUBLE_COLUMNS(QX_FILL)
#undef QX_FILL
    r.Ergebnisse_RCD_count = 7;
    r.Ergebnisse_Pruefablauf = code;
    r.Ergebnisse_Pruefablauf_Ok = failureMask;
    return r;
}

class FunctionTestFixture : public ::testing::Test {
protected:
    InProcessHost host;
    TVRX::AwCDatabase db;
    TVRX::AwCTestReport* report = nullptr;
    std::unique_ptr<QX::CFunctionTest> converter;

    void SetUp() override {
        QX::SetFunctionTestTexts(&TestText);
        db.StartTransaction();
        report = NewReport();
    }
    void TearDown() override {
        QX::SetFunctionTestTexts(nullptr);
        db.Rollback();
    }

    TVRX::AwCTestReport* NewReport() {
        auto* r = dynamic_cast<TVRX::AwCTestReport*>(db.CreateRecord(TVRX::ecAwCTestReport));
        EXPECT_NE(r, nullptr);
        return r;
    }

    // Converts results[index] into `target` (the fixture's report when null),
    // saves the report and reads its items back.
    std::vector<StoredItem> Convert(const QX::CResultList& results, int index, bool allMeasures, bool* ran = nullptr,
                                    TVRX::AwCTestReport* target = nullptr) {
        if (!target) target = report;
        const bool any = QX::ConvertFunctionTests(converter, db, *target, results, index, allMeasures);
        if (ran) *ran = any;
        EXPECT_TRUE(target->Save(true));
        return ReadItems(target->GetREPORT_ID());
    }
    std::vector<StoredItem> Convert(const QX::CResult& result, bool allMeasures, bool* ran = nullptr) {
        return Convert(QX::CResultList{result}, 0, allMeasures, ran);
    }

    std::vector<StoredItem> ReadItems(int64_t reportId) {
        AW::CRoKey key(reportId);
        AW::CRoFieldNos fields(0);
        auto* loaded = dynamic_cast<TVRX::AwCTestReport*>(db.LoadRecord(TVRX::ecAwCTestReport, key, fields));
        EXPECT_NE(loaded, nullptr);
        std::vector<StoredItem> items;
        if (!loaded) return items;
        AW::CRoContainer* list = loaded->GetContainer12();
        for (int32_t i = 0; list && i < list->GetCount(); ++i) {
            auto* item = dynamic_cast<TVRX::AwCTestReportItem*>(list->GetItem(i));
            if (!item) continue;
            StoredItem s;
            s.funcName = item->GetWString(FieldOf(27, "FUNC_NAME"));
            s.description = item->GetWString(FieldOf(27, "WS_DSCR"));
            AW::CRoContainer* results = item->GetContainer3();
            for (int32_t j = 0; results && j < results->GetCount(); ++j) {
                AW::ARoObject* r = results->GetItem(j);
                if (!r) continue;
                StoredResult x;
                x.valueType = r->GetInteger(FieldOf(29, "VALUE_TYPE"));
                x.value = r->GetFloat(FieldOf(29, "RSLT_VALUE"));
                if (!r->IsNull(FieldOf(29, "LIMIT_MIN"))) x.limitMin = r->GetFloat(FieldOf(29, "LIMIT_MIN"));
                if (!r->IsNull(FieldOf(29, "LIMIT_MAX"))) x.limitMax = r->GetFloat(FieldOf(29, "LIMIT_MAX"));
                if (!r->IsNull(FieldOf(29, "UNIT"))) x.unit = r->GetWString(FieldOf(29, "UNIT"));
                if (!r->IsNull(FieldOf(29, "DSCR"))) x.dscr = r->GetWString(FieldOf(29, "DSCR"));
                x.verdict = r->GetInteger(FieldOf(29, "TEST_RSLT"));
                s.results.push_back(std::move(x));
            }
            items.push_back(std::move(s));
        }
        return items;
    }
};
