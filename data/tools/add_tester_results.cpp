// Plays the tester's part after an export: every device of a tester file is
// measured once and passes, so the file gets one result per device in
// "Ergebnisse", with the device's own test procedure and the measured values
// of the protective-conductor resistance, insulation resistance (secondary
// side against PE), protective-conductor current and the function test, each
// where the tester saves it for its step (SampleMeasurement.h). An exported
// file holds no results and the import refuses such a file; after this it
// can be imported.
//
// Usage: add_tester_results <tester.db> [YYYY-MM-DD]   (default: today)
// The results are taken on that day from 08:00 on, one every four minutes.
// Every value is a bound parameter; the file is changed in one transaction.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>
#include <filesystem>

#include "SampleMeasurement.h"
#include "ToolArgs.h"

namespace {

class Database {
public:
    explicit Database(const std::string& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("cannot open " + file + ": " + why);
        }
    }
    ~Database() { sqlite3_close(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
    }
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) Fail(sql);
        return stmt;
    }
    [[noreturn]] void Fail(const char* sql) { throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql); }
    sqlite3* Handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

struct Device {
    int64_t index;
    int64_t code;
    std::string procedure;
};

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::string TimeOfResult(const std::string& day, int n) {
    const int minutes = 8 * 60 + 4 * n;
    char text[32];
    std::snprintf(text, sizeof text, " %02d:%02d:00", (minutes / 60) % 24, minutes % 60);
    return day + text;
}

bool IsDay(const std::string& text) {
    int y = 0, m = 0, d = 0;
    char rest = 0;
    return text.size() == 10 && std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &rest) == 3 && m >= 1 &&
           m <= 12 && d >= 1 && d <= 31;
}

int Run(const std::string& file, const std::string& day) {
    if (!IsDay(day)) throw std::runtime_error("not a day (YYYY-MM-DD): " + day);
    Database db(file);
    db.Exec("BEGIN IMMEDIATE");
    std::vector<Device> devices;
    {
        sqlite3_stmt* read = db.Prepare(
            "SELECT Geraete_Index, Geraete_Pruefablauf, Geraete_Pruefablauf_Name FROM Geraete ORDER BY rowid");
        while (sqlite3_step(read) == SQLITE_ROW) {
            const unsigned char* name = sqlite3_column_text(read, 2);
            devices.push_back({sqlite3_column_int64(read, 0), sqlite3_column_int64(read, 1),
                               name ? reinterpret_cast<const char*>(name) : ""});
        }
        sqlite3_finalize(read);
    }
    int64_t next = 1;
    {
        sqlite3_stmt* largest = db.Prepare("SELECT max(Ergebnisse_Index) FROM Ergebnisse");
        if (sqlite3_step(largest) == SQLITE_ROW && sqlite3_column_type(largest, 0) != SQLITE_NULL)
            next = sqlite3_column_int64(largest, 0) + 1;
        sqlite3_finalize(largest);
    }
    // The insert's prepared statements, finalised however the run ends.
    struct Statements {
        std::map<std::string, sqlite3_stmt*> byColumns;
        ~Statements() {
            for (auto& [key, stmt] : byColumns) sqlite3_finalize(stmt);
        }
    } statements;
    using namespace testsupport::ergebnisse;
    int n = 0;
    for (const Device& d : devices) {
        // Plausible passing values that differ a little from device to device.
        const double spread = (n % 7) / 100.0;
        testsupport::TesterRow row{{Ergebnisse_Index, next + n},
                                   {Ergebnisse_Geraete_Index, d.index},
                                   {Ergebnisse_Datum, TimeOfResult(day, n)},
                                   {Ergebnisse_Pruefablauf_Name, d.procedure},
                                   {Ergebnisse_Pruefablauf, d.code},
                                   {Ergebnisse_Pruefablauf_Ok, int64_t{0}},
                                   {Ergebnisse_Messgeraet, std::string("QX480")},
                                   {Ergebnisse_SN_Messgerae, std::string("480-0042")},
                                   {Ergebnisse_Pruefername, std::string("A. Neumann")},
                                   {Ergebnisse_Bemerkung, std::string("nach Export geprüft")},
                                   {Ergebnisse_Pruefung, int64_t{1}}};
        const testsupport::TesterRow measured = testsupport::MeasuredValues(
            {.rpe = 0.08 + spread, .rpeLimit = 0.3, .riso = 250.0 + 10 * (n % 9), .ipe = 0.2 + spread,
             .power = 0.5 + (n % 5) * 0.25});
        row.insert(row.end(), measured.begin(), measured.end());
        testsupport::TesterFileBuilder::InsertRow(db.Handle(), statements.byColumns, "Ergebnisse", row);
        ++n;
    }
    db.Exec("COMMIT");
    std::cout << file << ": " << n << " results added\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    if (auto rc = toolargs::Parse(argc, argv, "add_tester_results", "add_tester_results <tester.db> [YYYY-MM-DD]",
                                  "Plays the tester's part after an export: every device of the existing tester\n"
                                  "file gets one passed result on that day (default: today) from 08:00 on, one\n"
                                  "every four minutes, in one transaction. Prints how many were added.\n",
                                  1, 2, args))
        return *rc;
    const std::string day = args.size() == 2 ? args[1] : Today();
    int y = 0, m = 0, d = 0;
    char rest = 0;
    if (day.size() != 10 || std::sscanf(day.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &rest) != 3 || m < 1 || m > 12 ||
        d < 1 || d > 31) {
        std::cerr << "add_tester_results: " << day << " is no date of the form YYYY-MM-DD\n";
        return 2;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(args[0], ec)) {
        std::cerr << "add_tester_results: " << args[0] << " is no tester file (it does not exist or is no file)\n";
        return 1;
    }
    try {
        return Run(args[0], day);
    } catch (const std::exception& e) {
        std::cerr << "add_tester_results: " << e.what() << "\n";
        return 1;
    }
}
