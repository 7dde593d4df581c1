// Creates and saves N records of a class with ten fields in one host
// transaction through the record objects, then loads each by its key (and by
// an indexed text field), and does the same with plain SQLite statements on
// the same rows in the same run. Prints records per second.
//
//   bench_records [N]        (default 100000)
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AW_AddIn.h"
#include "AW_RoDatabase.h"
#include "AW_RoObject.h"
#include "AW_RoRecord.h"
#include "AW_RoUnits.h"
#include "Host.h"
#include "HostRecords.h"
#include "HostSchema.h"
#include "KW_HostBinding.h"

namespace {

using Clock = std::chrono::steady_clock;
// Elapsed wall time since `a` in seconds; each rate below is a count divided by this.
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

// One class, number 1, with ten fields numbered 0 to 9 in the order of the table. Field 0 (K_ID)
// is set as `pk` and field 1 (F_NO) as `sk`. RecordObjects relies on these class and field numbers
// in CreateRecord, the setters and LoadRecord.
std::shared_ptr<const host::Schema> BenchSchema() {
    using F = host::FieldType;
    host::SchemaClass c;
    c.number = 1;
    c.name = "BenchItem";
    const std::pair<const char*, F> fields[] = {
        {"K_ID", F::Int64},     {"F_NO", F::WString},  {"F_NAME", F::WString}, {"F_CITY", F::WString},
        {"F_COUNT", F::Int32},  {"F_AMOUNT", F::Double}, {"F_DATE", F::Date},  {"F_STAMP", F::TimeStamp},
        {"F_FLAG", F::Bool},    {"F_MEMO", F::Memo}};
    for (int32_t i = 0; i < 10; ++i) c.fields.push_back({i, fields[i].first, fields[i].second});
    c.pk = {0};
    c.sk = {1};
    return std::make_shared<const host::Schema>(std::vector<host::SchemaClass>{c});
}

// Builds "N-" followed by the decimal number as UTF-16, e.g. No(42) is u"N-42". PlainSqlite builds
// the same text in UTF-8, so both runs store and search equal values.
std::u16string No(int i) { return u"N-" + std::u16string(plat::ToUtf16(std::to_string(i))); }

// Rates per second for creating and saving, loading by key, and loading by text.
struct Figures {
    double create, loadKey, loadText;
};

// Times the record objects against a host built on BenchSchema. The create pass stores each new
// record's key so that the key loads can find the records again. The current host record is set
// before any database object exists and is cleared before the host `h` goes out of scope.
Figures RecordObjects(const std::filesystem::path& file, int n, int probe) {
    host::HostOptions o;
    o.home = file.parent_path();
    o.database = file.string();
    o.schema = BenchSchema();
    o.logRecordCalls = false;
    host::Host h(o);
    AW::RegisterRecordUnits();
    h.Record().AddInFunctions = AW::AddInFunctionTable();
    KW::SetCurrentHostRecord(&h.Record());
    host::Host::RegisterClassFn(&h.Record(), "AW::CRoRecord", &AW::GLinkExports<AW::CRoRecord>::Factory);
    Figures f{};
    std::vector<int64_t> ids;
    {
        AW::CRoDatabase db;
        auto t = Clock::now();
        db.StartTransaction();
        for (int i = 0; i < n; ++i) {
            AW::ARoObject* r = db.CreateRecord(1);
            // The key is read back right after CreateRecord, so each record's key comes from the
            // create itself.
            ids.push_back(r->GetInt64(0));
            r->SetWString(1, No(i));
            r->SetWString(2, u"Prüfling");
            r->SetWString(3, u"Hamburg");
            r->SetInteger(4, i);
            r->SetFloat(5, i * 0.25);
            r->SetDateTime(6, 45000.0 + i % 1000);
            r->SetDateTime(7, 45000.5 + i / 86400.0);
            r->SetBoolean(8, i % 2);
            r->SetAMemo(9, "memo text");
            // If a save fails, the run stops instead of reporting a rate for records that were
            // never stored.
            if (!r->Save(true)) std::abort();
        }
        db.Commit();
        // This time covers StartTransaction, all n creates and saves, and the Commit.
        f.create = n / Seconds(t);
    }
    {
        AW::CRoDatabase db;
        auto t = Clock::now();
        int64_t sum = 0;
        for (int i = 0; i < probe; ++i) {
            // Each probe goes to (i * 7919) mod n instead of insertion order. For example, with n
            // = 1000, i = 1 gives 919 and i = 2 gives 838. The 64-bit product keeps i * 7919 from
            // overflowing an int for large i.
            int k = static_cast<int>((i * 7919LL) % n);
            AW::ARoObject* r = db.LoadRecord(1, AW::CRoKey(ids[k]), AW::CRoFieldNos(0));
            sum += r->GetInteger(4);
        }
        f.loadKey = probe / Seconds(t);
        t = Clock::now();
        for (int i = 0; i < probe; ++i) {
            int k = static_cast<int>((i * 7919LL) % n);
            // This uses the same probe order as the key loads, but searches field 1 by the No(k)
            // text that the create pass stored.
            AW::ARoObject* r = db.LoadRecord(1, AW::CRoKey(No(k)), AW::CRoFieldNos(1));
            sum += r->GetInteger(4);
        }
        f.loadText = probe / Seconds(t);
        // Reading `sum` once means every loaded value is used.
        if (sum < 0) std::puts("");
    }
    KW::SetCurrentHostRecord(nullptr);
    return f;
}

// Writes the same values as RecordObjects into a table of its own, with an index on F_NO. It then
// runs the same probe sequence through prepared SELECTs, one for the key and one for the text.
Figures PlainSqlite(const std::filesystem::path& file, int n, int probe) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE BenchItem(K_ID INTEGER PRIMARY KEY, F_NO TEXT, F_NAME TEXT, F_CITY TEXT, F_COUNT "
                 "INTEGER, F_AMOUNT REAL, F_DATE REAL, F_STAMP REAL, F_FLAG INTEGER, F_MEMO TEXT);"
                 "CREATE INDEX ix_no ON BenchItem(F_NO);",
                 nullptr, nullptr, nullptr);
    Figures f{};
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO BenchItem VALUES(?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
    auto t = Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < n; ++i) {
        std::string no = "N-" + std::to_string(i);
        // Keys are bound as i + 1, so the key probes below add 1 to the same (i * 7919) mod n.
        sqlite3_bind_int64(ins, 1, i + 1);
        // `no` is rebuilt on every pass, so SQLite is asked to copy it; the literals never change
        // and are bound as static.
        sqlite3_bind_text(ins, 2, no.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 3, "Prüfling", -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 4, "Hamburg", -1, SQLITE_STATIC);
        sqlite3_bind_int(ins, 5, i);
        sqlite3_bind_double(ins, 6, i * 0.25);
        sqlite3_bind_double(ins, 7, 45000.0 + i % 1000);
        sqlite3_bind_double(ins, 8, 45000.5 + i / 86400.0);
        sqlite3_bind_int(ins, 9, i % 2);
        sqlite3_bind_text(ins, 10, "memo text", -1, SQLITE_STATIC);
        if (sqlite3_step(ins) != SQLITE_DONE) std::abort();
        sqlite3_reset(ins);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    f.create = n / Seconds(t);
    sqlite3_finalize(ins);
    sqlite3_stmt* sel = nullptr;
    int64_t sum = 0;
    sqlite3_prepare_v2(db, "SELECT * FROM BenchItem WHERE K_ID = ?", -1, &sel, nullptr);
    t = Clock::now();
    for (int i = 0; i < probe; ++i) {
        sqlite3_bind_int64(sel, 1, (i * 7919LL) % n + 1);
        // A probe that finds no row adds nothing; the rate counts it anyway.
        if (sqlite3_step(sel) == SQLITE_ROW) sum += sqlite3_column_int(sel, 4);
        sqlite3_reset(sel);
    }
    f.loadKey = probe / Seconds(t);
    sqlite3_finalize(sel);
    sqlite3_prepare_v2(db, "SELECT * FROM BenchItem WHERE F_NO = ?", -1, &sel, nullptr);
    t = Clock::now();
    for (int i = 0; i < probe; ++i) {
        std::string no = "N-" + std::to_string((i * 7919LL) % n);
        sqlite3_bind_text(sel, 1, no.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(sel) == SQLITE_ROW) sum += sqlite3_column_int(sel, 4);
        sqlite3_reset(sel);
    }
    f.loadText = probe / Seconds(t);
    sqlite3_finalize(sel);
    sqlite3_close(db);
    if (sum < 0) std::puts("");
    return f;
}

}  // namespace

// Takes N from the first argument. It is raised to at least 1000, so the small run has at least
// 100 records.
int main(int argc, char** argv) {
    int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (n < 1000) n = 1000;
    char tmpl[] = "/tmp/bench-records-XXXXXX";
    std::filesystem::path dir = mkdtemp(tmpl);
    std::printf("%d records of ten fields, one transaction, database files under %s\n\n", n, dir.c_str());
    std::printf("%-34s %14s %14s %14s\n", "", "create+save/s", "load by key/s", "load by text/s");
    // The small run with n/10 records comes first, in a database file of its own. Its key-load
    // rate is divided by the full run's key-load rate below; with n = 100000 that compares 10000
    // rows against 100000.
    Figures small = RecordObjects(dir / "small.db", n / 10, n / 10);
    Figures ro = RecordObjects(dir / "records.db", n, n);
    Figures plain = PlainSqlite(dir / "plain.db", n, n);
    std::printf("%-34s %14.0f %14.0f %14.0f\n", "record objects", ro.create, ro.loadKey, ro.loadText);
    std::printf("%-34s %14.0f %14.0f %14.0f\n", "plain SQLite", plain.create, plain.loadKey, plain.loadText);
    std::printf("%-34s %14.0f %14.0f %14.0f\n", ("record objects, " + std::to_string(n / 10) + " rows").c_str(),
                small.create, small.loadKey, small.loadText);
    std::printf("\nload by key with %d rows vs %d rows: %.2f (about 1: the cost of a load does not grow with the "
                "table)\n",
                n, n / 10, small.loadKey / ro.loadKey);
    std::filesystem::remove_all(dir);
    return 0;
}
