// A generated tester file for the import benchmarks: `customers` customers,
// `devices` devices spread over them, each device of one of 20 types of 5
// makers in one of 50 departments, and `perDevice` results per device on
// as many yearly dates, with visual check, protective-conductor and
// insulation resistance. And a file of one device with many results at one
// time stamp, in the order asked for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TesterFileBuilder.h"
#include "import/QX_Quavistar480_RCD_OXL_TesterDbReader.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"

namespace benchsupport {

// The import dialog's services without a dialog: the log is counted, a red
// line noted.
class SilentDialog : public QX_Quavistar480_RCD_OXL::CImportDialogServices {
public:
    QX_Quavistar480_RCD_OXL::CImportRunState state;
    int lines = 0;
    void writeLog(const std::u16string&, QX_Quavistar480_RCD_OXL::ELogColour colour) override {
        ++lines;
        if (colour == QX_Quavistar480_RCD_OXL::ELogColour::Red) state.mRedLine = true;
    }
    void stepProgress(int) override {}
    bool checkAbort() override { return state.mAbort || state.mError; }
    void setProgressMax(int) override {}
    void processMessages() override {}
    void setWaitCursor(bool) override {}
    std::u16string getText(int) override { return u"text"; }
};

// Customers 1 to `customers`, numbered "K1", "K2", ...
inline void AddCustomers(testsupport::TesterFileBuilder& b, int customers) {
    for (int64_t i = 1; i <= customers; ++i)
        b.Insert("Kunden", {{"Kunden_Index", i},
                            {"Kunden_Nummer", "K" + std::to_string(i)},
                            {"Kunden_Name", "Kunde " + std::to_string(i)},
                            {"Kunden_Strasse", std::string("Hauptstraße 1")},
                            {"Kunden_Wohnort", std::string("Musterstadt")}});
}

// A result row with every measured value filled (1.25) and whole numbers in
// the whole-number columns, as the reader takes them; the caller sets the
// index, device, date and names.
inline testsupport::TesterRow ResultRow() {
    namespace QX = QX_Quavistar480_RCD_OXL;
    testsupport::TesterRow row;
    for (const char* column : QX::gColumns_Ergebnisse) row.emplace_back(column, testsupport::TesterValue(1.25));
#define QX_WHOLE(name, index) row[index].second = int64_t{1};
    QX_ERGEBNISSE_INT64_COLUMNS(QX_WHOLE)
    QX_ERGEBNISSE_INT32_COLUMNS(QX_WHOLE)
#undef QX_WHOLE
    row[195].second = int64_t{1};  // Ergebnisse_RCD_count
    return row;
}

inline void GenerateTesterFile(const std::filesystem::path& file, int devices, int customers, int perDevice = 5) {
    namespace QX = QX_Quavistar480_RCD_OXL;
    testsupport::TesterFileBuilder b(file);
    if (customers < 1) customers = 1;
    const int64_t results = int64_t{devices} * perDevice;
    const int64_t code = (int64_t{1} << 24) | (int64_t{1} << 21) | 1 | 4 | 16;
    AddCustomers(b, customers);
    for (int64_t i = 1; i <= devices; ++i)
        b.Insert("Geraete", {{"Geraete_Index", i},
                             {"Geraete_ID", "INV-" + std::to_string(i)},
                             {"Geraete_Kunden_Index", 1 + i % customers},
                             {"Geraete_Bezeichnung", "Gerät " + std::to_string(i % 7)},
                             {"Geraete_Typ", "Typ " + std::to_string(i % 20)},
                             {"Geraete_Hersteller", "Hersteller " + std::to_string(i % 5)},
                             {"Geraete_Abteilung", "Abteilung " + std::to_string(i % 50)},
                             {"Geraete_Pruefablauf", code},
                             {"Geraete_Pruefablauf_Name", std::string("Standard")},
                             {"Geraete_Pruefintervall", int64_t{12}},
                             {"Geraete_SN", "SN-" + std::to_string(i)},
                             {"Geraete_Datum_Naechste_Pruefung", std::string("2026-01-15 00:00:00")}});
    testsupport::TesterRow row = ResultRow();
    for (int64_t i = 1; i <= results; ++i) {
        const int64_t round = (i - 1) / devices;  // the device's n-th test
        row[0].second = i;                         // Ergebnisse_Index
        row[1].second = 1 + (i - 1) % devices;     // Ergebnisse_Geraete_Index
        row[3].second = std::to_string(2020 + round) + "-01-15 10:00:00";  // Ergebnisse_Datum
        row[4].second = std::string("Standard");
        row[5].second = code;          // Ergebnisse_Pruefablauf
        row[6].second = int64_t{0};    // Ergebnisse_Pruefablauf_Ok
        row[11].second = std::string("Prüfer");
        b.Insert("Ergebnisse", row);
    }
}

// One customer with one device and a result for each number of `values`,
// in that order, all at one time stamp: the same test but for the
// protective-conductor resistance, 0.01 Ohm times the number.
inline void GenerateStampFile(const std::filesystem::path& file, const std::vector<int>& values) {
    namespace QX = QX_Quavistar480_RCD_OXL;
    testsupport::TesterFileBuilder b(file);
    AddCustomers(b, 1);
    const int64_t code = (int64_t{1} << 24) | (int64_t{1} << 21) | 1 | 4 | 16;
    b.Insert("Geraete", {{"Geraete_Index", int64_t{1}},
                         {"Geraete_ID", std::string("INV-1")},
                         {"Geraete_Kunden_Index", int64_t{1}},
                         {"Geraete_Pruefablauf", code},
                         {"Geraete_Pruefintervall", int64_t{12}}});
    testsupport::TesterRow row = ResultRow();
    size_t resistance = 0;
    while (resistance + 1 < row.size() && row[resistance].first != "Ergebnisse_RSL_mw_rsl") ++resistance;
    int64_t index = 0;
    for (const int value : values) {
        row[0].second = ++index;  // Ergebnisse_Index
        row[1].second = int64_t{1};
        row[3].second = std::string("2026-01-15 10:00:00");
        row[4].second = std::string("Standard");
        row[5].second = code;
        row[6].second = int64_t{0};
        row[11].second = std::string("Prüfer");
        row[resistance].second = 0.01 * value;
        b.Insert("Ergebnisse", row);
    }
}

}  // namespace benchsupport
