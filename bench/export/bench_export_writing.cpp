// Writes the tester file of an export of N host devices of N/50 customers
// (10,000 devices of 200 customers by default, and half that), with N/200
// manufacturers and two departments per customer, every tenth device with a
// procedure of the user's own. The data are built in memory as the export
// run hands them to the writer; each measurement runs in a child process of
// its own, so that its peak memory is its own, and the best of three runs
// counts. Per size:
//   new file        a copy of the template, put in place after the commit
//   existing file   a tester file of the same size holding the tester's own
//                   rows under the ids 1..N (every row appended, every id
//                   of the host taken)
//   same file again the export once more into the file it just wrote (every
//                   row found and updated)
//   plain SQLite    the same rows inserted into a copy of the template with
//                   prepared statements in one transaction, nothing searched
// Linear growth shows as about double the time at double the size.
//
// Usage: bench_export_writing [devices] [devices per customer] [folder]
//        (default 10000, 50, the temp folder; fewer devices per customer make
//        the customer, department and name searches weigh more)
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSqlite.h"
#include "TesterFileBuilder.h"
#include "export/QX_Quavistar480_RCD_OXL_TesterDbWriter.h"
#include "text/utf.h"

namespace fs = std::filesystem;
namespace QX = QX_Quavistar480_RCD_OXL;

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

const fs::path kTemplate = fs::path(ADDIN_DATA_DIR) / "TemplateDataBase.db";

class NoProgress : public QX::CExportProgress {
public:
    void SetMax(int) override {}
    void Step() override {}
    void StepBy(int) override {}
};

std::u16string U(const std::string& text) { return plat::ToUtf16(text); }

int gDevicesPerCustomer = 50;

int Customers(int devices) { return std::max(1, devices / gDevicesPerCustomer); }
int Manufacturers(int devices) { return std::max(1, devices / 200); }

// What the export run hands to the writer for N host devices.
QX::CExportData HostData(int devices) {
    QX::CExportData data;
    const int customers = Customers(devices);
    for (int c = 1; c <= customers; ++c) {
        QX::CCustomer k;
        k.Kunden_Index = c;
        k.Kunden_Nummer = U("K" + std::to_string(c));
        k.Kunden_Name = U("Kunde " + std::to_string(c));
        k.Kunden_Strasse = u"Hauptstraße 1";
        k.Kunden_PLZ = u"12345";
        k.Kunden_Wohnort = u"Musterstadt";
        k.Kunden_Rufnummer = u"0123 456789";
        k.Kunden_Ansprechpartner = u"Frau Beispiel";
        data.customers.push_back(k);
        for (int d = 0; d < 2; ++d)
            data.departments.push_back(QX::CDepartment{2 * c + d, 0, c, U("Abteilung " + std::to_string(2 * c + d))});
    }
    for (int m = 1; m <= Manufacturers(devices); ++m) data.manufacturers[m] = U("Hersteller " + std::to_string(m));
    for (int i = 1; i <= devices; ++i) {
        QX::CDevice d;
        const int customer = 1 + (i - 1) % customers;
        d.Geraete_Index = i;
        d.Geraete_ID = U("INV-" + std::to_string(i));
        d.mHostCustomerId = customer;
        d.Geraete_Typ = U("Typ " + std::to_string(i % 40));
        d.Geraete_Bezeichnung = U("Bohrmaschine " + std::to_string(i % 7));
        d.Geraete_Bemerkung = u"geprüft ohne Befund";
        d.Geraete_Pruefablauf = 0x1200000;
        d.Geraete_Pruefablauf_Name = u"<kein Prüfablauf>";
        d.Geraete_Pruefdatum = 45000.5 + i % 365;
        d.Geraete_Datum_Naechste_Pruefung = 45365.5 + i % 365;
        d.Geraete_Pruefintervall = 12;
        d.Geraete_Nennleistung = 750;
        d.Geraete_SN = U("SN-" + std::to_string(i));
        d.manufacturerId = 1 + i % Manufacturers(devices);
        d.Geraete_Hersteller = U("Hersteller " + std::to_string(d.manufacturerId));
        d.Geraete_SK = 1;
        d.departmentId = 2 * customer + i % 2;
        d.mDepartmentName = U("Abteilung " + std::to_string(d.departmentId));
        d.Geraete_Leitungslaenge = 5;
        d.Geraete_Leitungsquerschnitt = 1.5;
        if (i % 10 == 0) {
            d.mKeyLetter = u"V";
            d.Geraete_Pruefablauf = 0x1200000 + 16 * (i % 20);
            d.Geraete_Pruefablauf_Name = U("Eigener Ablauf " + std::to_string(i % 20));
        }
        data.devices.push_back(d);
    }
    return data;
}

// A tester file of the same size with the tester's own rows under the ids 1..N.
void TesterFile(const fs::path& file, int devices) {
    testsupport::TesterFileBuilder b(file);
    const int customers = Customers(devices);
    for (int64_t c = 1; c <= customers; ++c) {
        b.Insert("Kunden", {{"Kunden_Index", c}, {"Kunden_Name", "Tester-Kunde " + std::to_string(c)}});
        for (int64_t d = 0; d < 2; ++d)
            b.Insert("Departments", {{"id", 2 * c + d}, {"parentId", int64_t{0}}, {"customerId", c},
                                     {"name", "Tester-Abteilung " + std::to_string(2 * c + d)}});
    }
    for (int64_t m = 1; m <= Manufacturers(devices); ++m)
        b.Insert("Manufacturers", {{"id", m}, {"name", "Tester-Hersteller " + std::to_string(m)}});
    for (int64_t i = 1; i <= devices; ++i)
        b.Insert("Geraete", {{"Geraete_Index", i},
                             {"Geraete_ID", "T-" + std::to_string(i)},
                             {"Geraete_Kunden_Index", 1 + (i - 1) % customers},
                             {"Geraete_Bezeichnung", std::string("Leuchte")},
                             {"Geraete_SN", "TSN-" + std::to_string(i)}});
}

// The same rows with plain prepared INSERTs, nothing searched or mapped.
void PlainInsert(const fs::path& file, const QX::CExportData& data) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    auto prepare = [&](const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        return s;
    };
    auto text = [](sqlite3_stmt* s, int i, const std::u16string& t) {
        const std::string u = plat::ToUtf8(t);
        sqlite3_bind_text(s, i, u.data(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
    };
    auto run = [](sqlite3_stmt* s) {
        sqlite3_step(s);
        sqlite3_reset(s);
    };
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* k = prepare(
        "INSERT INTO Kunden (Kunden_Index, Kunden_Name, Kunden_Nummer, Kunden_Strasse, Kunden_PLZ, Kunden_Wohnort, "
        "Kunden_Rufnummer, Kunden_Bemerkung, Kunden_Fax, Kunden_Email, Kunden_Ansprechpartner, "
        "Ansprechpartner_Abteilung, Ansprechpartner_Rufnummer, Ansprechpartner_Email) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const QX::CCustomer& c : data.customers) {
        sqlite3_bind_int64(k, 1, c.Kunden_Index);
        int i = 2;
        for (const std::u16string* t : {&c.Kunden_Name, &c.Kunden_Nummer, &c.Kunden_Strasse, &c.Kunden_PLZ,
                                        &c.Kunden_Wohnort, &c.Kunden_Rufnummer, &c.Kunden_Bemerkung, &c.Kunden_Fax,
                                        &c.Kunden_Email, &c.Kunden_Ansprechpartner, &c.Ansprechpartner_Abteilung,
                                        &c.Ansprechpartner_Rufnummer, &c.Ansprechpartner_Email})
            text(k, i++, *t);
        run(k);
    }
    sqlite3_stmt* m = prepare("INSERT INTO Manufacturers (id, name) VALUES (?, ?)");
    for (const auto& [id, name] : data.manufacturers) {
        sqlite3_bind_int64(m, 1, id);
        text(m, 2, name);
        run(m);
    }
    sqlite3_stmt* d = prepare("INSERT INTO Departments (id, parentId, customerId, name) VALUES (?, ?, ?, ?)");
    for (const QX::CDepartment& x : data.departments) {
        sqlite3_bind_int64(d, 1, x.id);
        sqlite3_bind_int64(d, 2, x.parentId);
        sqlite3_bind_int64(d, 3, x.customerId);
        text(d, 4, x.name);
        run(d);
    }
    sqlite3_stmt* g = prepare(
        "INSERT INTO Geraete (Geraete_Index, Geraete_ID, Geraete_Kunden_Index, Geraete_Typ, Geraete_Bezeichnung, "
        "Geraete_Bemerkung, Geraete_Pruefablauf, Geraete_Pruefoptionen, Geraete_Pruefdatum, "
        "Geraete_Datum_Naechste_Pruefung, Geraete_Pruefintervall, Geraete_Nennleistung, Geraete_SN, "
        "Geraete_Hersteller, manufacturerId, Geraete_Pruefablauf_Index, Geraete_Leitungslaenge, Geraete_Anz_Leiter, "
        "Geraete_Leitungsquerschnitt, Geraete_U_Ausgang, departmentId, Geraete_Abteilung, Gebaeude, "
        "Geraete_Pruefablauf_Name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '2023-03-15 12:00:00', '2024-03-15 12:00:00', "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const QX::CDevice& x : data.devices) {
        sqlite3_bind_int64(g, 1, x.Geraete_Index);
        text(g, 2, x.Geraete_ID);
        sqlite3_bind_int64(g, 3, x.mHostCustomerId);
        text(g, 4, x.Geraete_Typ);
        text(g, 5, x.Geraete_Bezeichnung);
        text(g, 6, x.Geraete_Bemerkung);
        sqlite3_bind_int64(g, 7, x.Geraete_Pruefablauf);
        sqlite3_bind_int64(g, 8, x.Geraete_Pruefoptionen);
        sqlite3_bind_int64(g, 9, x.Geraete_Pruefintervall);
        sqlite3_bind_double(g, 10, x.Geraete_Nennleistung);
        text(g, 11, x.Geraete_SN);
        text(g, 12, x.Geraete_Hersteller);
        sqlite3_bind_int64(g, 13, x.manufacturerId);
        sqlite3_bind_int64(g, 14, x.Geraete_Pruefablauf_Index);
        sqlite3_bind_double(g, 15, x.Geraete_Leitungslaenge);
        sqlite3_bind_int64(g, 16, static_cast<int64_t>(x.Geraete_Anz_Leiter));
        sqlite3_bind_double(g, 17, x.Geraete_Leitungsquerschnitt);
        sqlite3_bind_double(g, 18, x.Geraete_U_Ausgang);
        sqlite3_bind_int64(g, 19, x.departmentId);
        text(g, 20, x.mDepartmentName);
        text(g, 21, x.Geraete_Abteilung);
        text(g, 22, x.Geraete_Pruefablauf_Name);
        run(g);
    }
    for (sqlite3_stmt* s : {k, m, d, g}) sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

enum class Mode { NewFile, ExistingFile, Again, Plain };

const char* Name(Mode mode) {
    switch (mode) {
        case Mode::NewFile: return "new file";
        case Mode::ExistingFile: return "existing file";
        case Mode::Again: return "same file again";
        case Mode::Plain: return "plain SQLite insert";
    }
    return "?";
}

// One measurement in this (child) process: the time of the write alone; the
// data are built before the clock starts.
int Measure(Mode mode, const fs::path& file, int devices) {
    QX::CExportData data = HostData(devices);
    NoProgress progress;
    QX::CExportWriteOptions options;
    options.placeholderProcedureName = u"<kein Prüfablauf>";
    const auto start = Clock::now();
    try {
        if (mode == Mode::Plain)
            PlainInsert(file, data);
        else
            QX::writeTesterFile(file, mode == Mode::NewFile ? QX::EExportTarget::NewFile
                                                            : QX::EExportTarget::ExistingFile,
                                kTemplate, std::move(data), options, progress);
    } catch (const std::exception& e) {
        std::printf("  %-20s FAILED: %s\n", Name(mode), e.what());
        return 1;
    }
    const double seconds = Seconds(start);
    std::printf("%s %.4f\n", "time", seconds);
    return 0;
}

struct Result {
    double seconds = -1;
    double peakMiB = 0;
};

Result RunChild(Mode mode, const fs::path& file, int devices) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDOUT_FILENO);
        const int rc = Measure(mode, file, devices);
        std::fflush(stdout);
        _exit(rc);
    }
    close(pipeEnds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Result r;
    r.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    const auto at = out.find("time ");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && at != std::string::npos)
        r.seconds = std::atof(out.c_str() + at + 5);
    else
        std::printf("%s", out.c_str());
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const int devices = argc > 1 ? std::atoi(argv[1]) : 10000;
    gDevicesPerCustomer = std::max(1, argc > 2 ? std::atoi(argv[2]) : 50);
    const fs::path folder = argc > 3 ? argv[3] : fs::temp_directory_path();
    const fs::path file = folder / ("bench_export_" + std::to_string(::getpid()) + ".db");
    const fs::path written = folder / ("bench_export_" + std::to_string(::getpid()) + "_new.db");
    const Mode modes[] = {Mode::NewFile, Mode::ExistingFile, Mode::Again, Mode::Plain};
    int failures = 0;
    std::vector<std::vector<Result>> results;
    std::vector<int> sizes = {devices / 2, devices};
    for (int size : sizes) {
        std::printf("%d host devices of %d customers, %d manufacturers, %d departments:\n", size, Customers(size),
                    Manufacturers(size), 2 * Customers(size));
        std::vector<Result> row;
        for (Mode mode : modes) {
            Result r;
            for (int run = 0; run < 3; ++run) {
                fs::remove(file);
                if (mode == Mode::ExistingFile) TesterFile(file, size);
                if (mode == Mode::Again) {
                    if (!fs::exists(written)) break;  // the new file failed
                    fs::copy_file(written, file);
                }
                if (mode == Mode::Plain) fs::copy_file(kTemplate, file);
                const Result one = RunChild(mode, file, size);
                if (one.seconds < 0) {
                    r = one;
                    break;
                }
                if (r.seconds < 0 || one.seconds < r.seconds) r.seconds = one.seconds;
                r.peakMiB = std::max(r.peakMiB, one.peakMiB);
            }
            // Every host device is in the file; the existing file keeps the
            // tester's own beside them.
            const long long devicesInFile = benchsupport::CountRows(file, "Geraete");
            if (r.seconds < 0 || devicesInFile != (mode == Mode::ExistingFile ? 2 * size : size)) ++failures;
            if (mode == Mode::NewFile && r.seconds >= 0) {
                fs::remove(written);
                fs::copy_file(file, written);
            }
            std::printf("  %-20s %7.3f s  %8.0f devices/s  peak %6.1f MiB  (file: %lld devices, %lld customers)\n",
                        Name(mode), r.seconds, r.seconds > 0 ? size / r.seconds : 0.0, r.peakMiB, devicesInFile,
                        benchsupport::CountRows(file, "Kunden"));
            row.push_back(r);
        }
        results.push_back(row);
        std::fflush(stdout);
    }
    std::printf("time at %d / time at %d:\n", sizes[1], sizes[0]);
    for (size_t m = 0; m < std::size(modes); ++m)
        std::printf("  %-20s %.2f\n", Name(modes[m]), results[1][m].seconds / results[0][m].seconds);
    fs::remove(file);
    fs::remove(written);
    return failures == 0 ? 0 : 1;
}
