// Writes a small, plausible tester database file: three customers, five
// devices and six test results of a repair workshop's yearly inspection,
// with the answers of the visual check and the measured values of the
// protective-conductor resistance, insulation resistance (secondary side
// against PE), protective-conductor current and function test, each where
// the tester saves it for its step (SampleMeasurement.h). One device was
// tested twice, one test failed its insulation resistance (0.6 against at
// least 1 megaohm), and one result was saved on the tester without a
// tester's name (the import asks for it).
//
// Usage: make_sample_tester_file <output.db>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "SampleMeasurement.h"
#include "TesterFileBuilder.h"
#include "ToolArgs.h"

namespace {

using testsupport::TesterFileBuilder;
// The one test-procedure code shared by every device and every result in the file; it is the bit
// set from SampleMeasurement.h, so the steps that MeasuredValues fills are exactly the steps this
// code lists.
constexpr int64_t kProcedure = testsupport::sampleprocedure::kCode;

// Writes the three customers; their indexes 1 to 3 are the keys that the customer column of
// AddDevices points to.
void AddCustomers(TesterFileBuilder& b) {
    struct Customer {
        int64_t index;
        const char *number, *name, *street, *postcode, *town, *phone, *contact;
    };
    const Customer customers[] = {
        {1, "K-1001", "Stadtwerke Lindenau", "Am Wasserturm 3", "04177", "Lindenau", "0341 555 0100", "Frau Roth"},
        {2, "K-1002", "Bäckerei Sommerfeld", "Marktstraße 12", "04109", "Lindenau", "0341 555 0200", "Herr Sommerfeld"},
        {3, "K-1003", "Tischlerei Holm & Söhne", "Gewerbering 8", "04159", "Lindenau", "0341 555 0300", "Frau Holm"},
    };
    for (const Customer& c : customers)
        b.Insert("Kunden", {{"Kunden_Index", c.index},
                            {"Kunden_Nummer", std::string(c.number)},
                            {"Kunden_Name", std::string(c.name)},
                            {"Kunden_Strasse", std::string(c.street)},
                            {"Kunden_PLZ", std::string(c.postcode)},
                            {"Kunden_Wohnort", std::string(c.town)},
                            {"Kunden_Rufnummer", std::string(c.phone)},
                            {"Kunden_Ansprechpartner", std::string(c.contact)}});
}

// Writes devices 10 to 14, each pointing to a customer from AddCustomers; the results of
// AddResults refer to these indexes, so device 12 gets two results.
void AddDevices(TesterFileBuilder& b) {
    struct Device {
        int64_t index;
        const char* ident;
        int64_t customer;
        const char *name, *maker, *type, *serial, *department, *nextTest;
        // Written as Geraete_Leitungslaenge, in metres as the 25 m in the extension cable's name
        // and its value 25.0 show.
        double cable;
    };
    const Device devices[] = {
        {10, "INV-0001", 1, "Bohrmaschine", "Kraftwerk", "BM 650", "SN-44120", "Werkstatt", "2027-03-02", 3.0},
        {11, "INV-0002", 1, "Verlängerungskabel 25 m", "Kabelmeister", "VK 25", "SN-90211", "Lager", "2027-03-02", 25.0},
        {12, "INV-0003", 2, "Knetmaschine", "Teigwerk", "KM 40", "SN-70031", "Backstube", "2027-03-03", 2.0},
        {13, "INV-0004", 3, "Kreissäge", "Holzfix", "KS 315", "SN-31500", "Halle 1", "2027-03-04", 5.0},
        {14, "INV-0005", 3, "Schleifmaschine", "Holzfix", "SM 125", "SN-12577", "Halle 2", "2027-03-04", 3.0},
    };
    // Every device shares kProcedure, its name and a twelve-month interval; only identity, owner,
    // maker, department, next test and cable differ.
    for (const Device& d : devices)
        b.Insert("Geraete", {{"Geraete_Index", d.index},
                             {"Geraete_ID", std::string(d.ident)},
                             {"Geraete_Kunden_Index", d.customer},
                             {"Geraete_Bezeichnung", std::string(d.name)},
                             {"Geraete_Hersteller", std::string(d.maker)},
                             {"Geraete_Typ", std::string(d.type)},
                             {"Geraete_SN", std::string(d.serial)},
                             {"Geraete_Abteilung", std::string(d.department)},
                             {"Geraete_Pruefablauf", kProcedure},
                             {"Geraete_Pruefablauf_Name", std::string("VDE 0701-0702 SK I")},
                             {"Geraete_Pruefintervall", int64_t{12}},
                             {"Geraete_Datum_Naechste_Pruefung", std::string(d.nextTest)},
                             {"Geraete_Leitungslaenge", d.cable}});
}

// Each result row holds fixed bookkeeping columns followed by the cells of MeasuredValues; the
// names come from testsupport::ergebnisse, so a misspelt column fails to compile rather than fail
// at insert.
void AddResults(TesterFileBuilder& b) {
    struct Result {
        int64_t index, device;
        const char *date, *tester;
        testsupport::SampleMeasurement measured;
        // Written to Ergebnisse_Pruefablauf_Ok: zero for a pass, while result 3 sets only the
        // insulation bit to mark that step as the failed one.
        int64_t failed;  // failure mask: the steps that failed
        const char* memo;
    };
    // The long cable's protective conductor may have 0.5 ohm, the others 0.3.
    const Result results[] = {
        {1, 10, "2026-03-02 09:12:40", "M. Berger", {0.08, 0.3, 250.0, 0.21, 0.64}, 0, ""},
        {2, 11, "2026-03-02 09:31:05", "M. Berger", {0.41, 0.5, 180.0, 0.02, 0.0}, 0, "Kabel geprüft"},
        {3, 12, "2026-03-03 07:48:19", "M. Berger", {0.12, 0.3, 0.6, 0.35, 1.10},
         testsupport::sampleprocedure::kInsulationSecondaryToPE,
         "Isolation zu gering"},
        {4, 12, "2026-03-10 08:05:52", "M. Berger", {0.11, 0.3, 120.0, 0.33, 1.12}, 0, "nach Reparatur"},
        {5, 13, "2026-03-04 13:20:00", "", {0.15, 0.3, 310.0, 0.48, 2.05}, 0, ""},
        {6, 14, "2026-03-04 13:41:27", "S. Kaya", {0.09, 0.3, 275.0, 0.27, 0.74}, 0, ""},
    };
    using namespace testsupport::ergebnisse;
    for (const Result& r : results) {
        // Every result names the same columns in the same order, and an empty tester name or memo
        // is bound as empty text, not NULL, so InsertRow builds one key and prepares one statement
        // for all six rows.
        testsupport::TesterRow row{{Ergebnisse_Index, r.index},
                                   {Ergebnisse_Geraete_Index, r.device},
                                   {Ergebnisse_Datum, std::string(r.date)},
                                   {Ergebnisse_Pruefablauf_Name, std::string("VDE 0701-0702 SK I")},
                                   {Ergebnisse_Pruefablauf, kProcedure},
                                   {Ergebnisse_Pruefablauf_Ok, r.failed},
                                   {Ergebnisse_Messgeraet, std::string("QX480")},
                                   {Ergebnisse_SN_Messgerae, std::string("480-0042")},
                                   {Ergebnisse_Pruefername, std::string(r.tester)},
                                   {Ergebnisse_Bemerkung, std::string(r.memo)},
                                   {Ergebnisse_Pruefung, int64_t{1}}};
        // For result 3, riso 0.6 goes into riso_peak_sek_pe against the limit 1.0, and power 1.10
        // kW gives a current of 1100 / (230.4 × 0.9) ≈ 5.30 A and an apparent power of about 1222
        // VA; result 2, with power 0.0, gets zero current and power.
        const testsupport::TesterRow measured = testsupport::MeasuredValues(r.measured);
        // The measured cells go after the bookkeeping ones, which keeps the column order and thus
        // the statement key fixed.
        row.insert(row.end(), measured.begin(), measured.end());
        b.Insert("Ergebnisse", row);
    }
}

// The visual check: four questions, answered for every result (1 passed,
// 2 failed); the failed insulation test also had a damaged cable sleeve.
void AddVisualChecks(TesterFileBuilder& b) {
    const char* questions[] = {"Gehäuse unbeschädigt", "Anschlussleitung unbeschädigt", "Knickschutz vorhanden",
                               "Aufschriften lesbar"};
    // Question ids 1 to 4 follow the array order, so questions[q - 1] is the text of id q.
    for (int64_t q = 1; q <= 4; ++q)
        b.Insert("ViewQuestions", {{"id", q}, {"Question", std::string(questions[q - 1])}});
    // The loop bounds repeat the six result indexes of AddResults and the four questions, so a
    // result added there also needs this bound raised; only question 3 of result 3 is answered 2.
    for (int64_t result = 1; result <= 6; ++result)
        for (int64_t q = 1; q <= 4; ++q)
            b.Insert("TestResult2Admin2Answers", {{"testResultId", result},
                                                  {"questionId", q},
                                                  {"answerId", int64_t{result == 3 && q == 3 ? 2 : 1}}});
}

}  // namespace

// Takes exactly one argument, the output file; --help and usage errors return through Parse's exit
// code.
int main(int argc, char** argv) {
    std::vector<std::string> args;
    if (auto rc = toolargs::Parse(argc, argv, "make_sample_tester_file", "make_sample_tester_file <output.db>",
                                  "Writes a small tester database file (3 customers, 5 devices, 6 test results,\n"
                                  "one without a tester's name) for addin-host import. An existing file is\n"
                                  "replaced; the folder must exist. Prints the file's name.\n",
                                  1, 1, args))
        return *rc;
    // The builder's open, create and insert calls throw on failure, so any such error ends here
    // with code 1 and a message.
    try {
        const std::filesystem::path output = args[0];
        // Checked before the builder runs, because the builder removes any existing file and then
        // creates it; the tool makes no folder itself.
        if (std::string why = toolargs::FolderMissing(output); !why.empty()) {
            std::cerr << "make_sample_tester_file: " << why << "\n";
            return 1;
        }
        // Creates every schema table inside one open transaction, with journaling and syncing off.
        TesterFileBuilder builder(output);
        AddCustomers(builder);
        AddDevices(builder);
        AddResults(builder);
        AddVisualChecks(builder);
        // Commits and closes the file before its name is printed; the destructor calls Close
        // again, which then does nothing because the handle is already null.
        builder.Close();
        std::cout << output.string() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "make_sample_tester_file: " << e.what() << "\n";
        return 1;
    }
    // Reached only after the file was closed and its name printed.
    return 0;
}
