// End to end: `addin-host export` of N and 2N host devices (10,000 and
// 20,000 by default) into a new tester file, each run a child process of its
// own, beside a plain SQLite insert of the same tester rows in the same run.
//
// The host home of each size is filled once, by `addin-host import` of a
// generated tester file (N devices of 200 customers, 20 types of 5 makers,
// 50 departments, one result each), and every host measured exports a copy
// of that same home, so all of them export the same rows. The plain insert
// reads back the rows the first host's export wrote and inserts them into a
// copy of the template tester file (the copy included in its time), one
// prepared INSERT per table in one transaction: what a program that only
// writes those rows would spend. Each export and insert runs `--runs` times
// (default 3), taking turns: one export of each host, then one plain insert,
// round after round, so that load from elsewhere on the machine falls on all
// of them alike. The best time counts, and the largest peak memory.
//
// Prints per host and size the export's time and peak resident memory, the
// tester rows written, the ratio to the plain insert, and the growth for
// doubling the devices. Exits non-zero when an import or an export fails,
// when an export writes no devices or not as many as the host holds, or
// when the plain insert fails.
//
// Usage: bench_export_e2e [--host PATH]... [--fill-host PATH] [--devices N]
//                         [--runs R] [--folder DIR]
// Several --host options compare builds of addin-host in one run (default:
// the one built beside this benchmark); --fill-host is the addin-host that
// imports the generated file (default: the first --host).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "BenchSqlite.h"
#include "BenchTesterFile.h"

namespace fs = std::filesystem;
using namespace benchsupport;

namespace {

constexpr int kCustomers = 200;
constexpr int kResultsPerDevice = 1;

const fs::path kTemplate = fs::path(ADDIN_DATA_DIR) / "TemplateDataBase.db";

struct Measured {
    double seconds = -1;
    double peakMiB = 0;
};

struct Result {
    std::string host;
    int devices = 0;
    Measured exported;
    Measured plain;
    size_t testerRows = 0;
};

// A fresh host home holding the devices of a generated tester file, filled
// by `host import`. False (with the reason on stderr) when the import fails.
bool FillHome(const std::string& host, const fs::path& home, const fs::path& work, int devices) {
    const fs::path file = work / ("tester_" + std::to_string(devices) + ".db");
    GenerateTesterFile(file, devices, kCustomers, kResultsPerDevice);
    fs::remove_all(home);
    const fs::path log = work / "import.log";
    const ProgramRun init = RunProgram({host, "--home", home.string(), "init"}, log);
    const ProgramRun run =
        init.exitCode == 0
            ? RunProgram({host, "--home", home.string(), "import", file.string(), "--tester-name", "Prüfer"}, log)
            : init;
    fs::remove(file);
    if (run.exitCode != 0) {
        std::fprintf(stderr, "bench: filling the host home with %d devices: %s exited %d (log %s)\n", devices,
                     host.c_str(), run.exitCode, log.c_str());
        return false;
    }
    std::printf("host home of %d devices filled by %s import in %.2f s\n", devices, host.c_str(), run.seconds);
    return true;
}

// One export of the home's devices into a new tester file, kept in `m` (the
// best time, the largest peak). False (with the reason on stderr) when it
// fails.
bool Export(const std::string& host, const fs::path& home, const fs::path& out, const fs::path& log, Measured& m) {
    fs::remove(out);
    const ProgramRun run = RunProgram({host, "--home", home.string(), "export", out.string()}, log);
    if (run.exitCode != 0) {
        std::fprintf(stderr, "bench: %s export exited %d (log %s)\n", host.c_str(), run.exitCode, log.c_str());
        return false;
    }
    if (m.seconds < 0 || run.seconds < m.seconds) m.seconds = run.seconds;
    m.peakMiB = std::max(m.peakMiB, run.peakMiB);
    return true;
}

// One plain insert of the rows into a copy of the template, kept in `m`.
bool PlainInsert(const DatabaseRows& rows, const fs::path& file, Measured& m) {
    fs::remove(file);
    const auto start = Clock::now();
    fs::copy_file(kTemplate, file);
    const double insert = InsertRows(rows, file, false);
    const double seconds = Seconds(start);
    fs::remove(file);
    if (insert < 0) return false;
    if (m.seconds < 0 || seconds < m.seconds) m.seconds = seconds;
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_export_e2e [--host PATH]... [--fill-host PATH] [--devices N] [--runs R] "
                 "[--folder DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> hosts;
    std::string fillHost;
    int devices = 10000;
    int runs = 3;
    fs::path folder = fs::temp_directory_path();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        if (a == "--host") hosts.emplace_back(argv[++i]);
        else if (a == "--fill-host") fillHost = argv[++i];
        else if (a == "--devices") devices = std::atoi(argv[++i]);
        else if (a == "--runs") runs = std::atoi(argv[++i]);
        else if (a == "--folder") folder = argv[++i];
        else return Usage();
    }
    if (devices < 1 || runs < 1) return Usage();
    if (hosts.empty()) hosts.emplace_back(ADDIN_HOST_PROGRAM);
    if (fillHost.empty()) fillHost = hosts.front();
    const fs::path work = folder / ("bench_export_e2e_" + std::to_string(::getpid()));
    fs::create_directories(work);

    int failures = 0;
    std::vector<Result> results;
    const int sizes[] = {devices, 2 * devices};
    for (const int size : sizes) {
        const fs::path filled = work / "home";
        if (!FillHome(fillHost, filled, work, size)) {
            ++failures;
            continue;
        }
        // Each host exports a copy of the same home: a run may write its
        // settings and log there.
        const size_t n = hosts.size();
        std::vector<Result> sized(n);
        std::vector<bool> failed(n, false);
        const auto home = [&](size_t k) { return work / ("home_" + std::to_string(k)); };
        const auto out = [&](size_t k) { return work / ("exported_" + std::to_string(k) + ".db"); };
        for (size_t k = 0; k < n; ++k) {
            fs::remove_all(home(k));
            fs::copy(filled, home(k), fs::copy_options::recursive);
            sized[k].host = hosts[k];
            sized[k].devices = size;
        }
        DatabaseRows rows;
        Measured plain;
        bool plainFailed = false;
        for (int r = 0; r < runs; ++r) {
            for (size_t k = 0; k < n; ++k)
                if (!failed[k])
                    failed[k] = !Export(hosts[k], home(k), out(k), work / ("export_" + std::to_string(k) + ".log"),
                                        sized[k].exported);
            // The floor, once per size: the rows of the first export written.
            for (size_t k = 0; k < n && rows.rows == 0; ++k)
                if (!failed[k]) rows = ReadDatabase(out(k));
            if (rows.rows != 0 && !plainFailed) plainFailed = !PlainInsert(rows, work / "plain.db", plain);
        }
        for (size_t k = 0; k < n; ++k) {
            Result& r = sized[k];
            const long long written = failed[k] ? -1 : CountRows(out(k), "Geraete");
            if (failed[k] || written != size) {
                std::fprintf(stderr, "bench: %s exported %lld of %d devices\n", hosts[k].c_str(), written, size);
                ++failures;
                continue;
            }
            r.testerRows = ReadDatabase(out(k)).rows;
            r.plain = plain;
            if (plainFailed || r.plain.seconds < 0 || rows.rows == 0) {
                std::fprintf(stderr, "bench: the plain insert of %zu tester rows failed\n", rows.rows);
                ++failures;
                continue;
            }
            std::printf("%-44s %6d devices: export %6.3f s, %zu tester rows, plain SQLite %.3f s, ratio %5.1f, "
                        "peak %4.0f MiB (%.1f KiB per tester row)\n",
                        r.host.c_str(), size, r.exported.seconds, r.testerRows, r.plain.seconds,
                        r.exported.seconds / r.plain.seconds, r.exported.peakMiB,
                        r.exported.peakMiB * 1024.0 / static_cast<double>(r.testerRows));
            std::fflush(stdout);
            results.push_back(r);
        }
        for (size_t k = 0; k < n; ++k) {
            fs::remove_all(home(k));
            fs::remove(out(k));
        }
        fs::remove_all(filled);
    }
    // Growth for doubling, per host.
    for (const Result& small : results) {
        if (small.devices != sizes[0]) continue;
        for (const Result& big : results)
            if (big.devices == sizes[1] && big.host == small.host)
                std::printf("%-44s doubling: export x%.2f, plain x%.2f; peak %.0f -> %.0f MiB\n", small.host.c_str(),
                            big.exported.seconds / small.exported.seconds, big.plain.seconds / small.plain.seconds,
                            small.exported.peakMiB, big.exported.peakMiB);
    }
    fs::remove_all(work);
    return failures == 0 ? 0 : 1;
}
