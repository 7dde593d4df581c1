// Reads generated tester files of 10,000 devices with 50,000 results and of
// half that size, each in a child process of its own so that the peak memory
// belongs to one size, and prints the time of the reading and the peak
// resident memory. Linear growth shows as roughly half the time at half size.
// It also times the working copy that precedes the reading and, apart, the
// integrity check that the reading runs first, with plain SQLite on the same
// file, which gives the reading's time with and without the check.
//
// Usage: bench_import_reading [devices] [folder]   (default 10000, the temp folder)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchTesterFile.h"
#include "TesterFileBuilder.h"
#include "import/QX_Quavistar480_RCD_OXL_TesterDbReader.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbTables.h"

namespace QX = QX_Quavistar480_RCD_OXL;

namespace {

using benchsupport::SilentDialog;

void Generate(const std::filesystem::path& file, int devices) {
    testsupport::TesterFileBuilder b(file);
    const int customers = devices / 10;
    const int results = devices * 5;
    benchsupport::AddCustomers(b, customers);
    for (int64_t q = 1; q <= 10; ++q)
        b.Insert("ViewQuestions", {{"id", q}, {"Question", "Sichtprüfung Frage " + std::to_string(q)}});
    for (int64_t i = 1; i <= devices; ++i)
        b.Insert("Geraete", {{"Geraete_Index", i},
                             {"Geraete_ID", "INV-" + std::to_string(i)},
                             {"Geraete_Kunden_Index", 1 + i % customers},
                             {"Geraete_Bezeichnung", std::string("Bohrmaschine")},
                             {"Geraete_Hersteller", std::string("Hersteller")},
                             {"Geraete_Pruefablauf", int64_t{0x3F00FF}},
                             {"Geraete_Datum_Naechste_Pruefung", std::string("2026-01-15 00:00:00")}});
    // Every result row fills all of its measured values.
    testsupport::TesterRow row = benchsupport::ResultRow();
    for (int64_t i = 1; i <= results; ++i) {
        row[0].second = i;                                 // Ergebnisse_Index
        row[1].second = 1 + (i - 1) % devices;             // Ergebnisse_Geraete_Index
        row[3].second = std::string("2025-01-15 10:00:00");  // Ergebnisse_Datum
        row[4].second = std::string("Prüfablauf");
        row[11].second = std::string("Prüfer");
        b.Insert("Ergebnisse", row);
        b.Insert("TestResult2Admin2Answers", {{"testResultId", i}, {"questionId", 1 + i % 10}, {"answerId", int64_t{1}}});
        b.Insert("TestResult2Customer2Answers",
                 {{"testResultId", i}, {"questionId", 1 + (i + 3) % 10}, {"answerId", int64_t{2}}});
    }
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The integrity check alone, as plain SQLite runs it on the same file: what
// the reading spends on it, and so what it would take without it.
double QuickCheckSeconds(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    const auto start = std::chrono::steady_clock::now();
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db, "PRAGMA quick_check(1)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return Seconds(start);
}

int ReadOnce(const std::filesystem::path& file, int devices) {
    SilentDialog dialog;
    QX::CTesterDbReader reader(dialog, dialog.state);
    const std::filesystem::path copy = file.string() + ".copy";
    auto start = std::chrono::steady_clock::now();
    QX::CopyTesterFile(file, copy);  // as the import dialog does before the reading
    const double copySeconds = Seconds(start);
    const double checkSeconds = QuickCheckSeconds(copy);
    start = std::chrono::steady_clock::now();
    reader.readTesterDatabase(plat::ToUtf16(copy.string()));
    const double seconds = Seconds(start);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%6d devices %6d results: read %zu customers, %zu devices, %zu results in %.3f s "
                "(cpu %.3f s), peak memory %.1f MiB%s\n",
                devices, devices * 5, reader.mCustomerList.size(), reader.mDeviceList.size(),
                reader.mResultList.size(), seconds, cpu, static_cast<double>(usage.ru_maxrss) / 1024.0,
                dialog.state.mError ? " (FAILED)" : "");
    std::printf("%6s file of %.1f MiB: integrity check alone (plain SQLite) %.3f s = %.0f %% of the reading, "
                "reading without it about %.3f s; working copy %.3f s\n",
                "", static_cast<double>(std::filesystem::file_size(copy)) / (1024.0 * 1024.0), checkSeconds,
                100.0 * checkSeconds / seconds, seconds - checkSeconds, copySeconds);
    std::fflush(stdout);
    // A reading that took nothing measured nothing: it fails the benchmark.
    const bool failed = dialog.state.mError || reader.mDeviceList.size() != static_cast<size_t>(devices) ||
                        reader.mResultList.empty();
    reader.disconnect();
    std::filesystem::remove(copy);
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int devices = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::filesystem::path folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
    int failures = 0;
    for (int size : {devices / 2, devices}) {
        const auto file =
            folder / ("bench_tester_" + std::to_string(::getpid()) + "_" + std::to_string(size) + ".db");
        Generate(file, size);
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) _exit(ReadOnce(file, size));
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
        std::filesystem::remove(file);
    }
    return failures;
}
