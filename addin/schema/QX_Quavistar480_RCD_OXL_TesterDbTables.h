// The tables of the tester's SQLite database with their declared column types.
//
// The ten tables whose columns the add-in names take their column names from
// the arrays of QX_Quavistar480_RCD_OXL_TesterDbSchema.h (a compile-time check
// makes sure that every array name is defined exactly once), so the template
// database, the test fixtures and the readers and writers cannot drift apart.
// Date-time columns hold ISO-8601 text ("YYYY-MM-DD HH:MM:SS").
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace QX_Quavistar480_RCD_OXL {

struct CTesterColumn {
    const char* Name;
    const char* Type;  // declared type with constraints, as written in the table definition
};

struct CTesterTable {
    const char* Name;
    std::span<const CTesterColumn> Columns;
};

// The 23 tables that make a file a tester database, in the order in which
// they are checked. "sqlite_sequence" is SQLite's own table; it exists as soon
// as a table with an automatic increment exists.
inline constexpr std::array<const char*, 23> gTesterDbRequiredTables{
    "Ergebnisse",
    "Geraete",
    "Kunden",
    "Pruefung",
    "Systemdaten",
    "Grenzwerte",
    "Manufacturers",
    "Departments",
    "DurchgefuehrteSichtPruefung",
    "Geraete2AdminQuestions",
    "TestResult2Admin2Answers",
    "Geraete2CustomerQuestions",
    "TestResult2Customer2Answers",
    "Sequences",
    "SichtPruefung",
    "DbInfos",
    "Ergebnisse_ALT",
    "SqProcValues",
    "SqProcedures",
    "Thresholds",
    "ViewQuestions",
    "ZuPruefendeSichtPruefung",
    "sqlite_sequence",
};

// Every table of a tester database except "sqlite_sequence", in the order of
// gTesterDbRequiredTables.
std::span<const CTesterTable> TesterDbTables() noexcept;

// The table of that name (exact, case-sensitive), or null.
const CTesterTable* FindTesterDbTable(std::string_view name) noexcept;

// The SQL text that creates one table, or all tables of TesterDbTables() in
// their order (one statement per table, each ended by ";\n").
std::string TesterDbCreateTableSql(const CTesterTable& table);
std::string TesterDbCreateSql();

}  // namespace QX_Quavistar480_RCD_OXL
