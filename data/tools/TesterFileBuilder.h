// Builds tester database files for tests, benchmarks and sample files: every
// table of the tester schema (from the schema's own table definitions), with
// chosen tables or columns left out, and rows given as a table of values.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "schema/QX_Quavistar480_RCD_OXL_TesterDbTables.h"

namespace testsupport {

using TesterValue = std::variant<std::nullptr_t, int64_t, double, std::string>;
using TesterRow = std::vector<std::pair<std::string, TesterValue>>;

struct TesterFileLayout {
    std::set<std::string> missingTables;                      // tables not created
    std::map<std::string, std::set<std::string>> missingColumns;  // per table
    std::set<std::string> extraTables;                        // further empty tables (one column "x")
};

class TesterFileBuilder {
public:
    explicit TesterFileBuilder(const std::filesystem::path& file, const TesterFileLayout& layout = {}) {
        std::filesystem::remove(file);
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot create " + file.string());
        Exec("PRAGMA journal_mode = OFF");
        Exec("PRAGMA synchronous = OFF");
        Exec("BEGIN");
        using namespace QX_Quavistar480_RCD_OXL;
        for (const CTesterTable& table : TesterDbTables()) {
            if (layout.missingTables.count(table.Name)) continue;
            std::vector<CTesterColumn> columns;
            const auto dropped = layout.missingColumns.find(table.Name);
            for (const CTesterColumn& c : table.Columns)
                if (dropped == layout.missingColumns.end() || !dropped->second.count(c.Name)) columns.push_back(c);
            Exec(TesterDbCreateTableSql(CTesterTable{table.Name, columns}));
        }
        for (const std::string& name : layout.extraTables) Exec("CREATE TABLE \"" + name + "\" (x int)");
    }
    TesterFileBuilder(const TesterFileBuilder&) = delete;
    TesterFileBuilder& operator=(const TesterFileBuilder&) = delete;
    ~TesterFileBuilder() { Close(); }

    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(message + " in: " + sql.substr(0, 200));
        }
    }

    // One row; columns not named stay NULL (or take their default).
    void Insert(const std::string& table, const TesterRow& cells) { InsertRow(db_, statements_, table, cells); }

    // Inserts one row through `db`, keeping the prepared statement per table
    // and column list in `statements`.
    static void InsertRow(sqlite3* db, std::map<std::string, sqlite3_stmt*>& statements, const std::string& table,
                          const TesterRow& cells) {
        std::string key = table;
        for (const auto& [column, value] : cells) key += "|" + column;
        sqlite3_stmt*& stmt = statements[key];
        if (!stmt) {
            std::string sql = "INSERT INTO \"" + table + "\" (";
            std::string marks;
            for (std::size_t i = 0; i < cells.size(); ++i) {
                sql += (i ? ", \"" : "\"") + cells[i].first + "\"";
                marks += i ? ", ?" : "?";
            }
            sql += ") VALUES (" + marks + ")";
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
                throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in: " + sql);
        }
        sqlite3_reset(stmt);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const int n = static_cast<int>(i + 1);
            const TesterValue& v = cells[i].second;
            if (std::holds_alternative<int64_t>(v))
                sqlite3_bind_int64(stmt, n, std::get<int64_t>(v));
            else if (std::holds_alternative<double>(v))
                sqlite3_bind_double(stmt, n, std::get<double>(v));
            else if (std::holds_alternative<std::string>(v))  // all of it, an embedded NUL included
                sqlite3_bind_text(stmt, n, std::get<std::string>(v).data(),
                                  static_cast<int>(std::get<std::string>(v).size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(stmt, n);
        }
        if (sqlite3_step(stmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    }

    void Insert(const std::string& table, std::initializer_list<std::pair<std::string, TesterValue>> cells) {
        Insert(table, TesterRow(cells));
    }

    // Commits and closes the file.
    void Close() {
        if (!db_) return;
        for (auto& [key, stmt] : statements_) sqlite3_finalize(stmt);
        statements_.clear();
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

    // Adds rows to a tester file built before so that they are committed but
    // still sit in the file's write-ahead log beside it ("-wal"), as a tester
    // leaves its file when it is switched off before it folded the log in:
    // the file is switched to WAL mode, the rows are written without a
    // checkpoint, and the file and its log are taken as they are at that
    // moment.
    static void AddRowsLeftInWriteAheadLog(const std::filesystem::path& file,
                                           const std::vector<std::pair<std::string, TesterRow>>& rows) {
        namespace fs = std::filesystem;
        const fs::path wal = file.string() + "-wal";
        const fs::path keptFile = file.string() + ".kept", keptWal = file.string() + ".kept-wal";
        sqlite3* db = nullptr;
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + file.string());
        std::map<std::string, sqlite3_stmt*> statements;
        const auto exec = [db](const char* sql) {
            if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
                throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in: " + sql);
        };
        try {
            exec("PRAGMA journal_mode = WAL");
            exec("PRAGMA wal_autocheckpoint = 0");
            exec("BEGIN");
            for (const auto& [table, cells] : rows) InsertRow(db, statements, table, cells);
            for (auto& [key, stmt] : statements) sqlite3_finalize(stmt);
            statements.clear();
            exec("COMMIT");
            fs::copy_file(file, keptFile, fs::copy_options::overwrite_existing);
            fs::copy_file(wal, keptWal, fs::copy_options::overwrite_existing);
        } catch (...) {
            for (auto& [key, stmt] : statements) sqlite3_finalize(stmt);
            sqlite3_close(db);
            throw;
        }
        sqlite3_close(db);  // folds the log in and removes it: the kept pair replaces the file
        fs::rename(keptFile, file);
        fs::rename(keptWal, wal);
        fs::remove(file.string() + "-shm");
    }

private:
    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace testsupport
