// The seed corpus of the tester-reader fuzzer: small tester files built by the
// project's own tester-file builder, each showing one part of the reading
// (plain rows, visual-check answers, rejected devices, optional columns left
// out, an empty result table, odd values). The pages are made small (512
// bytes) so that the mutations reach every structure of the file.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "TesterFileBuilder.h"

namespace fuzzseeds {

using testsupport::TesterFileBuilder;
using testsupport::TesterFileLayout;

// Rows 1..n, numbered "K<i>" and named "Kunde <i>".
inline void Customers(TesterFileBuilder& b, int n) {
    for (int64_t i = 1; i <= n; ++i)
        b.Insert("Kunden", {{"Kunden_Index", i},
                            {"Kunden_Nummer", "K" + std::to_string(i)},
                            {"Kunden_Name", "Kunde " + std::to_string(i)}});
}

// Device i belongs to customer 1 + (i - 1) % customers, so 3 devices over 2 customers go to 1, 2,
// 1; the description keeps its leading and trailing spaces.
inline void Devices(TesterFileBuilder& b, int n, int customers) {
    for (int64_t i = 1; i <= n; ++i)
        b.Insert("Geraete", {{"Geraete_Index", i},
                             {"Geraete_ID", "D-" + std::to_string(i)},
                             {"Geraete_Kunden_Index", 1 + (i - 1) % customers},
                             {"Geraete_Bezeichnung", std::string(" Bohrmaschine ")},
                             {"Geraete_Pruefablauf", int64_t{0x3F00FF}},
                             {"Geraete_Datum_Naechste_Pruefung", std::string("2026-01-15 00:00:00")}});
}

// Result i belongs to device 1 + (i - 1) % devices, so 4 results over 3 devices go to 1, 2, 3, 1.
inline void Results(TesterFileBuilder& b, int n, int devices) {
    for (int64_t i = 1; i <= n; ++i)
        b.Insert("Ergebnisse", {{"Ergebnisse_Index", i},
                                {"Ergebnisse_Geraete_Index", 1 + (i - 1) % devices},
                                {"Ergebnisse_Datum", std::string("2025-01-15 10:00:00")},
                                {"Ergebnisse_Pruefername", std::string("Prüfer")},
                                {"Ergebnisse_Pruefablauf", int64_t{4}},
                                {"Ergebnisse_RSL_mw_rsl", 0.12},
                                {"Ergebnisse_RCD_count", int64_t{2}}});
}

// Writes the seeds into `folder` (created when missing); returns their paths.
inline std::vector<std::filesystem::path> WriteSeedCorpus(const std::filesystem::path& folder) {
    // No error when the folder is already there.
    std::filesystem::create_directories(folder);
    // Each entry pairs a file name with the lambda that fills that file through TesterFileBuilder.
    const std::vector<std::pair<std::string, std::function<void(const std::filesystem::path&)>>> seeds{
        {"plain.db",
         [](const std::filesystem::path& f) {
             TesterFileBuilder b(f);
             Customers(b, 2);
             Devices(b, 3, 2);
             Results(b, 4, 3);
         }},
        {"visual_checks.db",
         [](const std::filesystem::path& f) {
             TesterFileBuilder b(f);
             Customers(b, 1);
             Devices(b, 2, 1);
             Results(b, 3, 2);
             // Three questions; result r gets the admin answer to question r and the customer
             // answer to question 1 + r % 3, so r = 1, 2, 3 give 2, 3, 1.
             for (int64_t q = 1; q <= 3; ++q)
                 b.Insert("ViewQuestions", {{"id", q}, {"Question", "Frage " + std::to_string(q)}});
             for (int64_t r = 1; r <= 3; ++r) {
                 b.Insert("TestResult2Admin2Answers", {{"testResultId", r}, {"questionId", r}, {"answerId", int64_t{1}}});
                 b.Insert("TestResult2Customer2Answers",
                          {{"testResultId", r}, {"questionId", 1 + r % 3}, {"answerId", int64_t{2}}});
             }
         }},
        {"rejected_devices.db",
         [](const std::filesystem::path& f) {
             TesterFileBuilder b(f);
             Customers(b, 1);
             // A second customer with no number and the name "0".
             b.Insert("Kunden", {{"Kunden_Index", int64_t{2}}, {"Kunden_Name", std::string("0")}});
             // Beside plain D-1, the devices carry the same identification with a leading space, a
             // 41-character identification, a customer index 9 with no customer row, and customer
             // 2, the one without a number.
             for (const auto& [index, ident, customer] :
                  std::vector<std::tuple<int64_t, std::string, int64_t>>{{1, "D-1", 1},
                                                                         {2, " D-1", 1},
                                                                         {3, std::string(41, 'X'), 1},
                                                                         {4, "D-4", 9},
                                                                         {5, "D-5", 2}})
                 b.Insert("Geraete", {{"Geraete_Index", index}, {"Geraete_ID", ident}, {"Geraete_Kunden_Index", customer}});
             // Six results over six indexes go one per device, so the sixth points to device 6,
             // which has no row.
             Results(b, 6, 6);
         }},
        {"optional_columns_missing.db",
         [](const std::filesystem::path& f) {
             TesterFileLayout layout;
             // The builder leaves these columns out of their tables.
             layout.missingColumns = {{"Kunden", {"Kunden_Nummer"}},
                                      {"Geraete", {"Geraete_Typ", "AusserBetrieb"}},
                                      {"Ergebnisse", {"Ergebnisse_RCD_count"}}};
             TesterFileBuilder b(f, layout);
             b.Insert("Kunden", {{"Kunden_Index", int64_t{1}}, {"Kunden_Name", std::string("Alpha")}});
             b.Insert("Geraete", {{"Geraete_Index", int64_t{1}}, {"Geraete_ID", std::string("D-1")},
                                  {"Geraete_Kunden_Index", int64_t{1}}});
             // Only key columns are filled; every other column stays unset.
             b.Insert("Ergebnisse", {{"Ergebnisse_Index", int64_t{1}}, {"Ergebnisse_Geraete_Index", int64_t{1}}});
         }},
        {"empty_results.db",
         [](const std::filesystem::path& f) {
             // No Results call, so the result table exists with no rows.
             TesterFileBuilder b(f);
             Customers(b, 1);
             Devices(b, 1, 1);
         }},
        {"odd_values.db",
         [](const std::filesystem::path& f) {
             TesterFileBuilder b(f);
             Customers(b, 1);
             b.Insert("Geraete", {{"Geraete_Index", int64_t{1}}, {"Geraete_ID", std::string("D-1")},
                                  {"Geraete_Kunden_Index", std::string("1abc")},
                                  {"Geraete_Datum_Naechste_Pruefung", 1e300}});
             b.Insert("Ergebnisse", {{"Ergebnisse_Index", int64_t{1}}, {"Ergebnisse_Geraete_Index", int64_t{1}},
                                     {"Ergebnisse_RSL_mw_rsl", std::string("NaN")},
                                     {"Ergebnisse_Bemerkung", std::string("vor\0nach", 8)}});
         }},
    };
    std::vector<std::filesystem::path> written;
    for (const auto& [name, build] : seeds) {
        const std::filesystem::path f = folder / name;
        build(f);
        // Small pages: the same content on more, smaller pages.
        sqlite3* db = nullptr;
        // page_size only takes hold on an existing database through VACUUM, so both run in one
        // call.
        if (sqlite3_open(f.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "PRAGMA page_size = 512; VACUUM;", nullptr, nullptr, nullptr) != SQLITE_OK) {
            // db stays null only when sqlite3_open could not allocate a handle.
            const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            throw std::runtime_error("seed " + name + ": " + message);
        }
        sqlite3_close(db);
        // A path is listed only after its seed was built and repacked.
        written.push_back(f);
    }
    return written;
}

}  // namespace fuzzseeds
