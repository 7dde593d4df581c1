// The rows of an SQLite file held in memory, and a plain insert of them: the
// floor that a benchmark sets beside the program it measures (one
// transaction, one prepared INSERT per table, nothing searched or mapped);
// the rows that each table of a file holds.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "BenchProcess.h"

namespace benchsupport {

using Cell = std::variant<std::monostate, int64_t, double, std::string, std::vector<unsigned char>>;

struct TableRows {
    std::string name;
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows;
};

struct DatabaseRows {
    std::vector<std::string> ddl;  // tables first, then indexes
    std::vector<TableRows> tables;
    size_t rows = 0;  // of every table but those skipped
    bool readable = false;
};

inline bool SqliteOk(int rc, sqlite3* db, const char* what) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    std::fprintf(stderr, "bench: %s: %s\n", what, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    return false;
}

// The schema and the rows of every table of `file` but SQLite's own and
// those named in `skip` (which the count leaves out too, their rows kept).
inline DatabaseRows ReadDatabase(const std::filesystem::path& file, const std::vector<std::string>& skip = {}) {
    DatabaseRows c;
    sqlite3* db = nullptr;
    if (!SqliteOk(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open")) {
        sqlite3_close(db);
        return c;
    }
    sqlite3_stmt* st = nullptr;
    bool ok = SqliteOk(sqlite3_prepare_v2(db,
                                          "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND "
                                          "name NOT LIKE 'sqlite_%' ORDER BY type = 'index', rowid",
                                          -1, &st, nullptr),
                       db, "schema");
    std::vector<std::string> tables;
    while (ok && sqlite3_step(st) == SQLITE_ROW) {
        c.ddl.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
        if (std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "table") == 0)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);
    for (const auto& name : tables) {
        if (!ok) break;
        TableRows t;
        t.name = name;
        // The names come from the file's own schema.
        const std::string sql = "SELECT * FROM \"" + name + "\" ORDER BY rowid";
        ok = SqliteOk(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, "rows");
        const int columns = ok ? sqlite3_column_count(st) : 0;
        for (int i = 0; i < columns; ++i) t.columns.emplace_back(sqlite3_column_name(st, i));
        while (ok && sqlite3_step(st) == SQLITE_ROW) {
            std::vector<Cell> row;
            row.reserve(static_cast<size_t>(columns));
            for (int i = 0; i < columns; ++i) {
                switch (sqlite3_column_type(st, i)) {
                    case SQLITE_INTEGER: row.emplace_back(int64_t{sqlite3_column_int64(st, i)}); break;
                    case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(st, i)); break;
                    case SQLITE_TEXT:
                        row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                                     static_cast<size_t>(sqlite3_column_bytes(st, i))));
                        break;
                    case SQLITE_BLOB: {
                        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
                        row.emplace_back(std::vector<unsigned char>(p, p + sqlite3_column_bytes(st, i)));
                        break;
                    }
                    default: row.emplace_back(); break;
                }
            }
            t.rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        bool skipped = false;
        for (const auto& s : skip) skipped = skipped || s == name;
        if (!skipped) c.rows += t.rows.size();
        c.tables.push_back(std::move(t));
    }
    sqlite3_close(db);
    c.readable = ok;
    return c;
}

// Inserts the rows of `content` into `file` in one transaction, one prepared
// INSERT per table naming its columns; with `createSchema` the tables and
// indexes are made first in the same transaction, otherwise the file holds
// them already. Seconds from the open to the close, negative on failure.
inline double InsertRows(const DatabaseRows& content, const std::filesystem::path& file, bool createSchema) {
    const auto start = Clock::now();
    sqlite3* db = nullptr;
    bool ok = SqliteOk(sqlite3_open(file.c_str(), &db), db, "open");
    ok = ok && SqliteOk(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    if (createSchema)
        for (const auto& sql : content.ddl)
            ok = ok && SqliteOk(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, "schema");
    for (const TableRows& t : content.tables) {
        if (!ok || t.rows.empty()) continue;
        std::string sql = "INSERT INTO \"" + t.name + "\" (";
        for (size_t i = 0; i < t.columns.size(); ++i) sql += (i ? ",\"" : "\"") + t.columns[i] + "\"";
        sql += ") VALUES (";
        for (size_t i = 0; i < t.columns.size(); ++i) sql += i ? ",?" : "?";
        sql += ")";
        sqlite3_stmt* st = nullptr;
        ok = SqliteOk(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, "insert");
        for (size_t r = 0; ok && r < t.rows.size(); ++r) {
            const auto& row = t.rows[r];
            for (int i = 0; i < static_cast<int>(row.size()); ++i) {
                const Cell& v = row[static_cast<size_t>(i)];
                if (auto* n = std::get_if<int64_t>(&v))
                    sqlite3_bind_int64(st, i + 1, *n);
                else if (auto* d = std::get_if<double>(&v))
                    sqlite3_bind_double(st, i + 1, *d);
                else if (auto* s = std::get_if<std::string>(&v))
                    sqlite3_bind_text(st, i + 1, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
                else if (auto* b = std::get_if<std::vector<unsigned char>>(&v))
                    sqlite3_bind_blob(st, i + 1, b->data(), static_cast<int>(b->size()), SQLITE_STATIC);
                else
                    sqlite3_bind_null(st, i + 1);
            }
            ok = SqliteOk(sqlite3_step(st), db, "insert");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    ok = ok && SqliteOk(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    return ok ? Seconds(start) : -1;
}

// Rows of one table of `file`; -1 when the file or the table cannot be read.
inline long long CountRows(const std::filesystem::path& file, const std::string& table) {
    sqlite3* db = nullptr;
    long long rows = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT count(*) FROM \"" + table + "\"";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            rows = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

// The number of rows of each table of `file` but SQLite's own, by table
// name; empty when the file cannot be read.
inline std::vector<std::pair<std::string, long long>> CountAllRows(const std::filesystem::path& file) {
    std::vector<std::pair<std::string, long long>> counts;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                   "ORDER BY name",
                               -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                counts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    for (auto& [table, rows] : counts) rows = CountRows(file, table);
    return counts;
}

}  // namespace benchsupport
