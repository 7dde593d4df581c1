// The export's device list with N devices (10,000, 20,000 and 40,000 by
// default) through the real add-in library and the stand-in host: each size
// runs in a child process of its own, so that its peak memory is its own.
// The steps, each timed:
//   open      the list filled from the devices and procedures (until the
//             user's first step)
//   select    every row selected (Ctrl+A)
//   selected  one procedure given to every selected row through the
//             procedure cell's editor (the value-changed handler)
//   visible   another procedure given to every visible row ("&Prüfablauf
//             zuordnen", picked in the filter dialog)
//   start     Start export: every device's assignment stored in its host
//             record in one host transaction
// Beside them: plain SQLite updating the same three text fields of N rows
// found by the same two key columns, in one transaction. Linear work shows
// as about double the time at double the size.
//
// Usage: bench_device_list [--devices N]... [--editor-up-to N] [--folder DIR]
//   --devices N       a size to run (repeatable; default 10000 20000 40000)
//   --editor-up-to N  run the "selected" step only for sizes up to N
//                     (default: every size)
// Exits non-zero when a size failed or did not assign and store every device.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchHost.h"
#include "ClassNumbers.h"
#include "Host.h"
#include "HostRecords.h"
#include "HostStore.h"
#include "appinfo/appinfo.h"
#include "comreg/comreg.h"
#include "export/QX_Quavistar480_RCD_OXL_DeviceList2.h"
#include "shellfolders/shellfolders.h"
#include "testerfile/QX_Quavistar480_RCD_OXL_ProcedureAssignment.h"
#include "text/utf.h"
#include "ui/script.h"
#include "ui/tableview.h"

namespace fs = std::filesystem;
namespace QX = QX_Quavistar480_RCD_OXL;

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

namespace Device = classtable::AwCDevice;
constexpr int32_t kCustomerClass = classtable::AwCCustomer::kClass, kDeviceClass = Device::kClass;
constexpr int32_t kDev_CUST_ID = Device::CUST_ID, kDev_NO = Device::DEV_NO, kDev_KEY = Device::EDBL_S_KEY,
                  kDev_VALUE_1 = Device::EDBL_S_VALUE_1, kDev_VALUE_2 = Device::EDBL_S_VALUE_2;
constexpr int kProcedures = 30;
const std::u16string kBySelection = u"Ablauf 3", kByButton = u"Ablauf 7";

std::u16string U(const std::string& s) { return plat::ToUtf16(s); }

std::unique_ptr<host::Host> StartHost(const fs::path& root) { return benchsupport::StartInstalledHost(root); }

// N host devices of one customer, and the devices as the export run
// gathers them: five designations, three protection classes, no procedure.
QX::CDeviceList HostDevices(host::HostStore& s, int n) {
    s.Begin();
    host::RowPtr customer = s.Create(kCustomerClass);
    s.Save(*customer);
    const int64_t customerId = std::get<int64_t>(s.Get(*customer, 0));
    QX::CDeviceList devices;
    for (int i = 1; i <= n; ++i) {
        const std::string number = "INV-" + std::to_string(i);
        host::RowPtr d = s.Create(kDeviceClass);
        s.Set(*d, kDev_CUST_ID, customerId);
        s.Set(*d, kDev_NO, number);
        s.Save(*d);
        QX::CDevice device;
        device.Geraete_ID = U(number);
        device.Geraete_Bezeichnung = U("Bohrmaschine " + std::to_string(i % 5));
        device.Geraete_SK = 1 + i % 3;
        device.mHostCustomerId = customerId;
        device.mHostDeviceId = std::get<int64_t>(s.Get(*d, 0));
        devices.push_back(std::move(device));
    }
    s.Commit();
    return devices;
}

QX::CTestProcedureList Procedures() {
    QX::CTestProcedureList procedures;
    for (int i = 1; i <= kProcedures; ++i) {
        QX::CTestProcedure p;
        p.Pruefung_ID = i;
        p.Pruefung_Name = U("Ablauf " + std::to_string(i));
        p.Pruefung_Ablauf = 0x1200000 + i;
        p.mKeyLetter = u"F";
        procedures.push_back(std::move(p));
    }
    return procedures;
}

// The stored procedure name of a host device, empty when it has none.
std::u16string StoredName(host::HostStore& s, int64_t customerId, const std::u16string& number) {
    host::RowPtr d = s.Load(kDeviceClass, {customerId, plat::ToUtf8(number)}, {kDev_CUST_ID, kDev_NO});
    if (!d) return u"";
    auto text = [&](int32_t f) { return U(host::HostStore::Text(s.Get(*d, f))); };
    auto a = QX::ReadProcedureAssignment(text(kDev_VALUE_1), text(kDev_VALUE_2), text(kDev_KEY));
    return a ? a->name : u"";
}

// The same three text fields of N rows updated by two key columns.
double PlainSqlite(const fs::path& file, int n) {
    fs::remove(file);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE d (id INTEGER PRIMARY KEY, cust INTEGER, no TEXT, k TEXT, v1 TEXT, v2 TEXT);"
                 "CREATE INDEX d_key ON d (cust, no)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO d (cust, no) VALUES (1, ?)", -1, &ins, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 1; i <= n; ++i) {
        const std::string no = "INV-" + std::to_string(i);
        sqlite3_bind_text(ins, 1, no.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(ins);
    sqlite3_stmt* up = nullptr;
    sqlite3_prepare_v2(db, "UPDATE d SET k = 'H[9]F18874375', v1 = 'H[8]Ablauf 7', v2 = 'H[1]7' WHERE cust = 1 AND no = ?",
                       -1, &up, nullptr);
    const auto start = Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 1; i <= n; ++i) {
        const std::string no = "INV-" + std::to_string(i);
        sqlite3_bind_text(up, 1, no.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(up);
        sqlite3_reset(up);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = Seconds(start, Clock::now());
    sqlite3_finalize(up);
    sqlite3_close(db);
    fs::remove(file);
    return seconds;
}

int RunOnce(const fs::path& root, int n, bool editor) {
    auto h = StartHost(root);
    host::HostStore& store = h->Records().Store();
    const QX::CDeviceList devices = HostDevices(store, n);
    const QX::CTestProcedureList procedures = Procedures();

    std::vector<Clock::time_point> marks;
    auto mark = [&marks](const char* what) { return ui::Do(what, [&marks](vcl::TForm&) { marks.push_back(Clock::now()); }); };
    size_t bySelection = 0;
    bool ok = false;
    {
        auto dlg = std::make_unique<QX::TDLG_Device_List2>(nullptr);
        // The dialog's view selects one row; several rows take multi-selection.
        dlg->TableView->OptionsSelection.MultiSelect = true;
        QX::TDLG_Device_List2& d = *dlg;
        std::vector<ui::Step> steps{mark("open"), ui::SelectAllRows("TableView"), mark("select")};
        if (editor)
            steps.push_back(ui::Do("the procedure cell's editor", [&](vcl::TForm&) {
                vcl::TTableView& v = *d.TableView;
                vcl::TCellEditor cell(v, v.FocusedRow(), *d.TableViewTestProcedure);
                cell.SetText(kBySelection);
                d.TableViewTestProcedurePropertiesEditValueChanged(&cell);
                for (const QX::CDevice& x : d.Devices()) bySelection += x.Geraete_Pruefablauf_Name == kBySelection;
            }));
        steps.push_back(mark("selected"));
        steps.push_back(ui::Click("fBtn_TestProcedure"));
        steps.push_back(mark("visible"));
        steps.push_back(ui::Click("fBtn_startexport"));
        ui::User().OnModal("TDLG_Filter", {ui::SelectText("fCB_TestProcedure", kByButton), ui::Click("fBtn_Ok")});
        ui::User().OnModal("TDLG_Device_List2", steps);
        const auto start = Clock::now();
        ok = d.Execute(devices, procedures);
        marks.insert(marks.begin(), start);
        marks.push_back(Clock::now());
        for (const QX::CDevice& x : d.Devices()) ok = ok && x.Geraete_Pruefablauf_Name == kByButton;
    }
    const int64_t customerId = devices.front().mHostCustomerId;
    ok = ok && StoredName(store, customerId, devices.front().Geraete_ID) == kByButton &&
         StoredName(store, customerId, devices.back().Geraete_ID) == kByButton;
    if (editor && bySelection != devices.size()) ok = false;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double plain = PlainSqlite(root / "plain.db", n);
    // marks: call, open, select, selected, visible, closed
    char selected[32] = "skipped";
    if (editor) std::snprintf(selected, sizeof selected, "%.3f s", Seconds(marks[2], marks[3]));
    std::printf("%6d devices: open %.3f s, select all %.3f s, selected %s, visible %.3f s, start export %.3f s "
                "(plain SQLite %.3f s), peak memory %.1f MiB%s\n",
                n, Seconds(marks[0], marks[1]), Seconds(marks[1], marks[2]),
                selected,
                Seconds(marks[3], marks[4]), Seconds(marks[4], marks[5]), plain,
                static_cast<double>(usage.ru_maxrss) / 1024.0, ok ? "" : " (FAILED: not every device assigned and stored)");
    std::fflush(stdout);
    h.reset();
    fs::remove_all(root);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    long editorUpTo = LONG_MAX;
    fs::path folder = fs::temp_directory_path();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--devices" && hasValue) {
            sizes.push_back(std::atoi(argv[++i]));
        } else if (a == "--editor-up-to" && hasValue) {
            editorUpTo = std::atol(argv[++i]);
        } else if (a == "--folder" && hasValue) {
            folder = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--devices N]... [--editor-up-to N] [--folder DIR]\n", argv[0]);
            return 2;
        }
    }
    if (sizes.empty()) sizes = {10000, 20000, 40000};
    int failures = 0;
    for (int n : sizes) {
        if (n < 1) {
            std::fprintf(stderr, "bench_device_list: %d devices is no size to measure\n", n);
            ++failures;
            continue;
        }
        const fs::path root = folder / ("bench_device_list_" + std::to_string(::getpid()) + "_" + std::to_string(n));
        const pid_t child = fork();
        if (child == 0) _exit(RunOnce(root, n, n <= editorUpTo));
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
