// End to end: `addin-host import` of generated tester files of 5,000 and
// 10,000 devices (5 results each, 200 customers) into fresh host homes, each
// run a child process of its own, and the same file imported again into the
// same home (which adds nothing: each result is found among the reports the
// host holds). Beside it, in the same run, a plain SQLite insert of the same
// host rows (read back from the imported host database) into a fresh file
// with the same tables, indexes and journal mode, in one transaction, and the
// reading stage of the add-in alone (with the time an integrity check of the
// file would add). Prints the times, their ratios, the growth for doubling
// the file and the peak resident memory of the import and of the import
// again, also per host row above the peak of the reading stage alone (the
// tester records as read). Each import and its plain insert run `--runs`
// times, the hosts taking turns round after round, so that load from
// elsewhere on the machine falls on all of them alike; each round's first
// import is printed with its wall and user CPU time, then the best times
// count, and the largest peak memory.
//
// Then one device with `--stamp` results at one time stamp (default 1,500; 0
// leaves it out): imported in one order, then the file again in the same
// order, in the reverse order and shuffled, each adding nothing; the times of
// each.
//
// Usage: bench_import_e2e [--host PATH]... [--devices N] [--runs R] [--stamp N] [--folder DIR]
//        bench_import_e2e --make-file DEVICES OUT.db
// Several --host options compare builds of addin-host in one run (default:
// the one built beside this benchmark). --devices N runs N/2 and N.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "BenchSqlite.h"
#include "BenchTesterFile.h"
#include "import/QX_Quavistar480_RCD_OXL_TesterDbReader.h"

namespace fs = std::filesystem;
namespace QX = QX_Quavistar480_RCD_OXL;

namespace {

using benchsupport::Clock;
using benchsupport::Seconds;

constexpr int kCustomers = 200;
constexpr int kResultsPerDevice = 5;

using benchsupport::SilentDialog;

// The add-in's reading stage alone, in a child process: seconds (negative
// when the reading failed) and the peak memory of the tester records read.
double ReadingSeconds(const fs::path& file, double& peakMiB) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        SilentDialog dialog;
        QX::CTesterDbReader reader(dialog, dialog.state);
        const auto start = Clock::now();
        double s = -1;
        try {
            reader.readTesterDatabase(std::u16string(file.u16string()));
            if (!dialog.state.mError && !reader.mResultList.empty()) s = Seconds(start);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench: reading %s: %s\n", file.c_str(), e.what());
        } catch (...) {
            std::fprintf(stderr, "bench: reading %s failed\n", file.c_str());
        }
        if (::write(pipeFds[1], &s, sizeof s) != sizeof s) _exit(1);
        _exit(0);
    }
    ::close(pipeFds[1]);
    double s = -1;
    if (::read(pipeFds[0], &s, sizeof s) != sizeof s) s = -1;
    ::close(pipeFds[0]);
    rusage usage{};
    ::wait4(child, nullptr, 0, &usage);
    peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return s;
}

// A full integrity check of the tester file ("PRAGMA integrity_check"), as a
// careful reader runs it before reading: seconds (negative when it fails).
double IntegrityCheckSeconds(const fs::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    const auto start = Clock::now();
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
              sqlite3_step(st) == SQLITE_ROW &&
              std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
    sqlite3_finalize(st);
    const double s = Seconds(start);
    sqlite3_close(db);
    return ok ? s : -1;
}

// The same rows into a fresh file with the same tables, indexes and journal
// mode (the host's write-ahead log, which the file keeps once set), made in
// the same transaction as the rows (one prepared insert per table).
double PlainInsertSeconds(const benchsupport::DatabaseRows& c, const fs::path& file) {
    fs::remove(file);
    sqlite3* db = nullptr;
    const bool wal = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                     sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!wal) return -1;
    const double s = benchsupport::InsertRows(c, file, true);
    fs::remove(file);
    return s;
}

struct Result {
    std::string host;
    int devices = 0;
    benchsupport::ProgramRun import;
    benchsupport::ProgramRun again;  // the same file imported again
    double reading = 0;
    double plain = 0;
    size_t rows = 0;
};

// Imports `file` into `home` as `addin-host import` does for a user (the
// tester's name given).
benchsupport::ProgramRun Import(const std::string& host, const fs::path& home, const fs::path& file) {
    return benchsupport::RunProgram({host, "--home", home.string(), "import", file.string(), "--tester-name", "Prüfer"});
}

// One device with `count` results at one time stamp: the first import of the
// file, then the same results again in the same order, reversed and
// shuffled. Answers the number of failures (a run that failed, or an import
// again that changed the host's rows).
int StampCase(const std::vector<std::string>& hosts, int count, const fs::path& work) {
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 1);
    const struct {
        const char* name;
        fs::path file;
    } files[] = {{"same order", work / "stamp_same.db"},
                 {"reversed", work / "stamp_reversed.db"},
                 {"shuffled", work / "stamp_shuffled.db"}};
    benchsupport::GenerateStampFile(files[0].file, order);
    std::reverse(order.begin(), order.end());
    benchsupport::GenerateStampFile(files[1].file, order);
    std::shuffle(order.begin(), order.end(), std::mt19937(480));
    benchsupport::GenerateStampFile(files[2].file, order);
    int failures = 0;
    for (size_t k = 0; k < hosts.size(); ++k) {
        const fs::path home = work / ("stamp_home_" + std::to_string(k));
        fs::remove_all(home);
        benchsupport::RunProgram({hosts[k], "--home", home.string(), "init"});
        const benchsupport::ProgramRun first = Import(hosts[k], home, files[0].file);
        const long long reports = benchsupport::CountRows(home / "host.db", "TestReport");
        if (first.exitCode != 0 || reports != count) {
            std::fprintf(stderr, "bench: %s exited %d with %lld reports of %d results at one stamp\n", hosts[k].c_str(),
                         first.exitCode, reports, count);
            ++failures;
        }
        std::printf("%-50s %6d results at one stamp: import %.2f s (peak %.0f MiB); again:", hosts[k].c_str(), count,
                    first.seconds, first.peakMiB);
        const auto rows = benchsupport::CountAllRows(home / "host.db");
        for (const auto& f : files) {
            const benchsupport::ProgramRun again = Import(hosts[k], home, f.file);
            std::printf(" %s %.2f s (peak %.0f MiB)%s", f.name, again.seconds, again.peakMiB,
                        &f == &files[2] ? "\n" : ",");
            if (again.exitCode != 0 || benchsupport::CountAllRows(home / "host.db") != rows) {
                std::fprintf(stderr, "bench: %s exited %d or changed the host's rows importing the results %s again\n",
                             hosts[k].c_str(), again.exitCode, f.name);
                ++failures;
            }
        }
        std::fflush(stdout);
        fs::remove_all(home);
    }
    for (const auto& f : files) fs::remove(f.file);
    return failures;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> hosts;
    int devices = 10000;
    int runs = 1;
    int stampResults = 1500;
    fs::path folder = fs::temp_directory_path();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--make-file" && i + 2 < argc) {
            benchsupport::GenerateTesterFile(argv[i + 2], std::atoi(argv[i + 1]), kCustomers, kResultsPerDevice);
            return 0;
        }
        if (a == "--host" && i + 1 < argc) hosts.emplace_back(argv[++i]);
        else if (a == "--devices" && i + 1 < argc) devices = std::atoi(argv[++i]);
        else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--stamp" && i + 1 < argc) stampResults = std::max(0, std::atoi(argv[++i]));
        else if (a == "--folder" && i + 1 < argc) folder = argv[++i];
        else {
            std::fprintf(stderr, "usage: bench_import_e2e [--host PATH]... [--devices N] [--runs R] [--stamp N] "
                                 "[--folder DIR]\n"
                                 "       bench_import_e2e --make-file DEVICES OUT.db\n");
            return 2;
        }
    }
    if (hosts.empty()) hosts.emplace_back(ADDIN_HOST_PROGRAM);
    const fs::path work = folder / ("bench_import_e2e_" + std::to_string(::getpid()));
    fs::create_directories(work);

    std::vector<Result> results;
    std::vector<double> readings, readingPeaks;
    int failures = 0;
    // The files and the reading stage first, while this process is small: a
    // child's peak memory counts the pages it shares with this one.
    const int sizes[] = {devices / 2, devices};
    for (int size : sizes) {
        const fs::path file = work / ("tester_" + std::to_string(size) + ".db");
        benchsupport::GenerateTesterFile(file, size, kCustomers, kResultsPerDevice);
        double readingPeak = 0;
        readings.push_back(ReadingSeconds(file, readingPeak));
        readingPeaks.push_back(readingPeak);
        if (readings.back() < 0) {
            std::fprintf(stderr, "bench: the reading stage read no results from %s\n", file.c_str());
            ++failures;
        }
        std::printf("%d devices: reading stage %.2f s, peak %.0f MiB; an integrity check of the file would add %.2f s\n",
                    size, readings.back(), readingPeak, IntegrityCheckSeconds(file));
    }
    for (size_t n = 0; n < 2; ++n) {
        const int size = sizes[n];
        const fs::path file = work / ("tester_" + std::to_string(size) + ".db");
        const double reading = readings[n];
        std::vector<Result> best(hosts.size());
        for (int round = 0; round < runs; ++round) {
            for (size_t k = 0; k < hosts.size(); ++k) {
                const fs::path home = work / ("home_" + std::to_string(k));
                fs::remove_all(home);
                // Only init creates a home; its time is not the import's.
                benchsupport::RunProgram({hosts[k], "--home", home.string(), "init"});
                const benchsupport::ProgramRun import = Import(hosts[k], home, file);
                if (import.exitCode != 0) {
                    std::fprintf(stderr, "bench: %s exited %d at %d devices\n", hosts[k].c_str(), import.exitCode,
                                 size);
                    ++failures;
                }
                // Each round's first import, the hosts side by side: the
                // user CPU time compares builds on a machine under load.
                std::printf("%-50s %6d devices, round %d: import %.2f s, user CPU %.2f s\n", hosts[k].c_str(), size,
                            round + 1, import.seconds, import.userSeconds);
                // The same file again, while this process is small (see
                // above): it must add nothing.
                const auto rowsFirst = benchsupport::CountAllRows(home / "host.db");
                const benchsupport::ProgramRun again = Import(hosts[k], home, file);
                if (again.exitCode != 0 || benchsupport::CountAllRows(home / "host.db") != rowsFirst) {
                    std::fprintf(stderr, "bench: %s exited %d or changed the host's rows importing %d devices again\n",
                                 hosts[k].c_str(), again.exitCode, size);
                    ++failures;
                }
                const benchsupport::DatabaseRows content = benchsupport::ReadDatabase(home / "host.db", {"host_info"});
                const double plain = PlainInsertSeconds(content, work / "plain.db");
                if (content.rows == 0 || plain < 0) {
                    std::fprintf(stderr, "bench: %s left %zu host rows at %d devices\n", hosts[k].c_str(),
                                 content.rows, size);
                    ++failures;
                }
                Result& r = best[k];
                if (round == 0) {
                    r.host = hosts[k];
                    r.devices = size;
                    r.reading = reading;
                    r.import = import;
                    r.again = again;
                    r.plain = plain;
                    r.rows = content.rows;
                } else {
                    if (content.rows != r.rows) {
                        std::fprintf(stderr, "bench: %s left %zu host rows, %zu before, at %d devices\n",
                                     hosts[k].c_str(), content.rows, r.rows, size);
                        ++failures;
                    }
                    for (auto [best, run] : {std::pair{&r.import, &import}, std::pair{&r.again, &again}}) {
                        const double peak = std::max(best->peakMiB, run->peakMiB);
                        if (run->seconds < best->seconds) *best = *run;
                        best->peakMiB = peak;
                    }
                    r.plain = std::min(r.plain, plain);
                }
                fs::remove_all(home);
            }
        }
        for (const Result& r : best) {
            std::printf("%-50s %6d devices: import %7.2f s (reading %.2f s, host side %7.2f s), %zu host rows, "
                        "plain SQLite %.3f s, ratio %.1f (host side %.1f), peak %.0f MiB; again %7.2f s, peak %.0f MiB\n",
                        r.host.c_str(), r.devices, r.import.seconds, r.reading, r.import.seconds - r.reading, r.rows,
                        r.plain, r.import.seconds / r.plain, (r.import.seconds - r.reading) / r.plain,
                        r.import.peakMiB, r.again.seconds, r.again.peakMiB);
            results.push_back(r);
        }
        std::fflush(stdout);
        fs::remove(file);
    }
    // Growth for doubling and the memory each further host row costs.
    for (size_t k = 0; k < hosts.size(); ++k) {
        const Result& small = results[k];
        const Result& big = results[hosts.size() + k];
        const double perRowKiB = (big.import.peakMiB - small.import.peakMiB) * 1024.0 /
                                 static_cast<double>(big.rows > small.rows ? big.rows - small.rows : 1);
        const double aboveRecordsKiB =
            (big.import.peakMiB - readingPeaks.back()) * 1024.0 / static_cast<double>(big.rows ? big.rows : 1);
        std::printf("%-50s doubling: import x%.2f, plain x%.2f; peak %.0f -> %.0f MiB, %.2f KiB per further host row, "
                    "%.2f KiB per host row above the tester records at %d devices\n",
                    hosts[k].c_str(), big.import.seconds / small.import.seconds, big.plain / small.plain,
                    small.import.peakMiB, big.import.peakMiB, perRowKiB, aboveRecordsKiB, big.devices);
    }
    if (stampResults > 0) failures += StampCase(hosts, stampResults, work);
    fs::remove_all(work);
    // A run that imported nothing or failed measures nothing.
    return failures ? 1 : 0;
}
