// Imports generated tester files of 10,000 devices with 50,000 results and
// of half that size into an empty host database through the stand-in host
// and the real add-in library, each size in a child process of its own so
// that the peak memory belongs to one size. Prints the time of the reading
// and of the writing, the host rows written per second, the peak resident
// memory, and beside them a plain SQLite insert of the same number of rows.
// Linear growth shows as roughly half the time at half the size.
//
// Usage: bench_importer [devices] [folder]   (default 10000, the temp folder)
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BTL_Paths.h"
#include "BenchHost.h"
#include "BenchTesterFile.h"
#include "Host.h"
#include "HostRecords.h"
#include "HostSchema.h"
#include "HostStore.h"
#include "QX_Driver.h"
#include "appinfo/appinfo.h"
#include "comreg/comreg.h"
#include "import/QX_Quavistar480_RCD_OXL_DataImporter.h"
#include "import/QX_Quavistar480_RCD_OXL_ImportDialog.h"
#include "import/QX_Quavistar480_RCD_OXL_TesterDbReader.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"
#include "shellfolders/shellfolders.h"
#include "text/utf.h"
#include "ui/script.h"

namespace fs = std::filesystem;
namespace QX = QX_Quavistar480_RCD_OXL;

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

using benchsupport::SilentDialog;

// Customers of ten devices each, five results per device.
void Generate(const fs::path& file, int devices) { benchsupport::GenerateTesterFile(file, devices, devices / 10); }

// The rows of every record class of the host database.
size_t HostRows(host::HostStore& store) {
    size_t rows = 0;
    for (const auto& cls : store.GetSchema().Classes())
        if (!cls.IsContainer()) rows += store.Select(cls.number, {}, {}).size();
    return rows;
}

// The same number of rows into one table of ten columns, in one transaction.
double PlainSqliteRowsPerSecond(const fs::path& file, size_t rows) {
    fs::remove(file);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE t (id INTEGER PRIMARY KEY, a INTEGER, b TEXT, c TEXT, d REAL, e REAL, f INTEGER, "
                 "g TEXT, h REAL, i INTEGER)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t (a, b, c, d, e, f, g, h, i) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &st,
                       nullptr);
    const auto start = Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (size_t n = 0; n < rows; ++n) {
        sqlite3_bind_int64(st, 1, static_cast<int64_t>(n));
        sqlite3_bind_text(st, 2, "Prüfling", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, "Hamburg", -1, SQLITE_STATIC);
        sqlite3_bind_double(st, 4, n * 0.25);
        sqlite3_bind_double(st, 5, 45000.5);
        sqlite3_bind_int64(st, 6, 1);
        sqlite3_bind_text(st, 7, "memo text", -1, SQLITE_STATIC);
        sqlite3_bind_double(st, 8, 1.25);
        sqlite3_bind_int64(st, 9, 2);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = Seconds(start);
    sqlite3_finalize(st);
    sqlite3_close(db);
    fs::remove(file);
    return static_cast<double>(rows) / seconds;
}

int ImportOnce(const fs::path& file, const fs::path& root, int devices) {
    auto h = benchsupport::StartInstalledHost(root);

    SilentDialog dialog;
    QX::CTesterDbReader reader(dialog, dialog.state);
    auto start = Clock::now();
    reader.readTesterDatabase(plat::ToUtf16(file.string()));
    const double reading = Seconds(start);

    size_t rows = 0;
    double writing = 0;
    bool failed = dialog.state.mError;
    {
        QX::CDataImporter importer(nullptr);
        importer.SetRecords(reader.getCustomers(), reader.getDevices(), reader.getResults());
        reader.clearContainers();
        start = Clock::now();
        importer.OpenHostDatabase();
        importer.StartTransaction();
        importer.ImportAll();
        failed = failed || importer.GetImportDialog()->state().mError;
        if (!failed) {
            importer.Commit();
            importer.RefreshHostCaches();
        }
        importer.CloseHostDatabase();
        writing = Seconds(start);
        rows = HostRows(h->Records().Store());
        failed = failed || rows == 0;  // an import of nothing measured nothing
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double plain = PlainSqliteRowsPerSecond(root / "plain.db", rows);
    std::printf("%6d devices %6d results: read %.2f s, wrote %zu host rows in %.2f s (%.0f rows/s; plain SQLite "
                "%.0f rows/s), peak memory %.1f MiB%s\n",
                devices, devices * 5, reading, rows, writing, static_cast<double>(rows) / writing, plain,
                static_cast<double>(usage.ru_maxrss) / 1024.0, failed ? " (FAILED)" : "");
    std::fflush(stdout);
    h.reset();
    fs::remove_all(root);
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int devices = argc > 1 ? std::atoi(argv[1]) : 10000;
    const fs::path folder = argc > 2 ? argv[2] : fs::temp_directory_path();
    int failures = 0;
    for (int size : {devices / 2, devices}) {
        const auto file = folder / ("bench_importer_" + std::to_string(::getpid()) + "_" + std::to_string(size) + ".db");
        Generate(file, size);
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0)
            _exit(ImportOnce(file, folder / ("bench_importer_root_" + std::to_string(::getpid())), size));
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
        fs::remove(file);
    }
    return failures;
}
