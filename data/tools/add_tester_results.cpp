// Plays the tester's part after an export: every device of a tester file is
// measured once and passes, so the file gets one result per device in
// "Ergebnisse", with the device's own test procedure, the protective-
// conductor resistance, insulation resistance, protective-conductor current
// and the function test, as the tester saves them. An exported file holds no
// results and the import refuses such a file; after this it can be
// imported.
//
// Usage: add_tester_results <tester.db> [YYYY-MM-DD]   (default: today)
// The results are taken on that day from 08:00 on, one every four minutes.
// Every value is a bound parameter; the file is changed in one transaction.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>
#include <filesystem>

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
    sqlite3_stmt* insert = db.Prepare(
        "INSERT INTO Ergebnisse (Ergebnisse_Index, Ergebnisse_Geraete_Index, Ergebnisse_Datum, "
        "Ergebnisse_Pruefablauf_Name, Ergebnisse_Pruefablauf, Ergebnisse_Pruefablauf_Ok, Ergebnisse_Messgeraet, "
        "Ergebnisse_SN_Messgerae, Ergebnisse_Pruefername, Ergebnisse_Bemerkung, Ergebnisse_Pruefung, "
        "Ergebnisse_RSL_mw_rsl, Ergebnisse_RSL_mw_isl, Ergebnisse_RSL_gw_rsl, Ergebnisse_RISO_mw_uiso, "
        "Ergebnisse_RISO_mw_riso, Ergebnisse_RISO_gw_riso, Ergebnisse_IABL_mw_iabl_rms, "
        "Ergebnisse_IABL_gw_iabl_rms, Ergebnisse_FM_mw_ufunkt, Ergebnisse_FM_mw_pfunkt, Ergebnisse_FM_mw_ifunkt) "
        "VALUES (?1, ?2, ?3, ?4, ?5, 0, 'QX480', '480-0042', 'A. Neumann', 'nach Export geprüft', 1, "
        "?6, 0.2, 0.3, 505.0, ?7, 1.0, ?8, 3.5, 230.4, ?9, ?10)");
    int n = 0;
    for (const Device& d : devices) {
        const std::string when = TimeOfResult(day, n);
        // Plausible passing values that differ a little from device to device.
        const double spread = (n % 7) / 100.0;
        const double power = 0.5 + (n % 5) * 0.25;
        sqlite3_reset(insert);
        sqlite3_bind_int64(insert, 1, next + n);
        sqlite3_bind_int64(insert, 2, d.index);
        sqlite3_bind_text(insert, 3, when.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, d.procedure.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 5, d.code);
        sqlite3_bind_double(insert, 6, 0.08 + spread);
        sqlite3_bind_double(insert, 7, 250.0 + 10 * (n % 9));
        sqlite3_bind_double(insert, 8, 0.2 + spread);
        sqlite3_bind_double(insert, 9, power);
        sqlite3_bind_double(insert, 10, power / 0.23);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            sqlite3_finalize(insert);
            db.Fail("INSERT INTO Ergebnisse");
        }
        ++n;
    }
    sqlite3_finalize(insert);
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
