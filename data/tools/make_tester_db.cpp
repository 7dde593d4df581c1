// Builds an SQLite tester database at build time: creates every table of the
// tester's schema and then runs the given SQL files (fixed contents) in one
// transaction. The file is written under a temporary name and renamed when
// complete, so an interrupted build never leaves a half-built database.
//
// Usage: make_tester_db <output.db> [contents.sql ...]
#include "ToolArgs.h"
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "schema/QX_Quavistar480_RCD_OXL_TesterDbTables.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes into text; false when it cannot be opened or the read left the
// stream failed before its end.
bool ReadFile(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return static_cast<bool>(in) || in.eof();
}

// Runs every statement of sql; on failure it prints the message SQLite gave, or the connection's
// message when none was given, prefixed with what.
bool Exec(sqlite3* db, const std::string& sql, const std::string& what) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    std::cerr << "make_tester_db: " << what << ": " << (error ? error : sqlite3_errmsg(db)) << '\n';
    sqlite3_free(error);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    if (auto rc = toolargs::Parse(argc, argv, "make_tester_db", "make_tester_db <output.db> [contents.sql ...]",
                                  "Builds a tester database with every table of the tester schema, then runs\n"
                                  "the SQL files in one transaction; the file appears only when all went well.\n",
                                  1, size_t(-1), args))
        return *rc;
    // Parse was given a minimum of one argument, so args[0] exists and the rest are SQL files.
    const fs::path output = args[0];
    // FolderMissing answers an empty string when the output's folder is there.
    if (std::string why = toolargs::FolderMissing(output); !why.empty()) {
        std::cerr << "make_tester_db: " << why << "\n";
        return 1;
    }
    fs::path temporary = output;
    temporary += ".part";
    std::error_code ec;
    // A leftover .part from an interrupted run is removed so SQLite creates a new file instead of
    // opening old tables; ec swallows the error when there is none.
    fs::remove(temporary, ec);

    // The schema and every file run inside one begin/commit; a failing statement stops
    // sqlite3_exec before the commit, and the partial file is then removed.
    std::string script = "begin;\n" + QX_Quavistar480_RCD_OXL::TesterDbCreateSql();
    for (size_t i = 1; i < args.size(); ++i) {
        std::string contents;
        if (!ReadFile(args[i], contents)) {
            std::cerr << "make_tester_db: cannot read " << args[i] << '\n';
            return 1;
        }
        script += contents;
        // The newline keeps a trailing line comment of one file from swallowing the first line of
        // the next.
        script += '\n';
    }
    script += "commit;\n";

    sqlite3* db = nullptr;
    // On failure db may still hold a handle carrying the error message, so it is read and then
    // closed.
    if (sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::cerr << "make_tester_db: cannot create " << temporary << ": " << sqlite3_errmsg(db) << '\n';
        sqlite3_close(db);
        return 1;
    }
    const bool ok = Exec(db, script, output.string());
    // A failed close counts like a failed script: no output is produced.
    if (sqlite3_close(db) != SQLITE_OK || !ok) {
        fs::remove(temporary, ec);
        return 1;
    }
    // The rename happens only after a clean close, so output appears only complete.
    fs::rename(temporary, output, ec);
    if (ec) {
        std::cerr << "make_tester_db: cannot rename to " << output << ": " << ec.message() << '\n';
        fs::remove(temporary, ec);
        return 1;
    }
    return 0;
}
