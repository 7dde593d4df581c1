/*
 * Declares, at compile time, the column types of every table in the tester's SQLite database and
 * turns them into create-table SQL. The ten tables whose names the schema header lists take those
 * same name pointers, so renaming a column there renames it here too; the other tables spell their
 * names in this file. Static assertions check that each definition covers its name array and that
 * kTables follows gTesterDbRequiredTables. TesterDbTables and FindTesterDbTable expose the 22
 * table entries, and TesterDbCreateTableSql and TesterDbCreateSql build the statements from them.
 */
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbTables.h"

#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"

namespace QX_Quavistar480_RCD_OXL {

namespace {

// Declared types. Integer keys that the tester numbers itself carry an
// automatic increment; date-times hold ISO-8601 text in a "datetime" column
// (numeric affinity, so that a day count stored as a number stays a number).
constexpr const char* kKeyAuto = "integer not null primary key autoincrement";
// Both key types use the type name integer with primary key, which in SQLite makes the column the
// rowid. With autoincrement, SQLite never reuses an id and records the highest one in
// sqlite_sequence. With kKey, a new row normally gets one more than the current highest id, so an
// id freed by deleting the top row can come back.
constexpr const char* kKey = "integer not null primary key";
// int and bigint both get integer affinity in SQLite. Neither is a rowid alias, since that needs
// the exact type integer on the primary key.
constexpr const char* kInt = "int";
constexpr const char* kBigInt = "bigint";
constexpr const char* kReal = "real";
constexpr const char* kDate = "datetime";
// bit, and the bool used in kPruefung, have numeric affinity. kBit0 makes a row inserted without a
// value read 0.
constexpr const char* kBit = "bit";
constexpr const char* kBit0 = "bit default 0";
// SQLite gives nvarchar(n) text affinity and does not enforce n, so a longer string is stored as
// it is.
constexpr const char* kText10 = "nvarchar(10)";
constexpr const char* kText40 = "nvarchar(40)";
constexpr const char* kText50 = "nvarchar(50)";
constexpr const char* kText100 = "nvarchar(100)";
constexpr const char* kText250 = "nvarchar(250)";
constexpr const char* kText500 = "nvarchar(500)";

// ---- tables named by the column arrays --------------------------------------

constexpr std::array<CTesterColumn, 4> kDepartments{{
    {gColumns_Departments[0], kKey},
    {gColumns_Departments[1], kBigInt},
    {gColumns_Departments[2], kBigInt},
    {gColumns_Departments[3], kText100},
}};

// Datenbankversion is the only int column, and the other eleven are nvarchar(50). The table has no
// primary key.
constexpr std::array<CTesterColumn, 12> kDbInfos{{
    {gColumns_DbInfos[0], kInt},
    {gColumns_DbInfos[1], kText50},
    {gColumns_DbInfos[2], kText50},
    {gColumns_DbInfos[3], kText50},
    {gColumns_DbInfos[4], kText50},
    {gColumns_DbInfos[5], kText50},
    {gColumns_DbInfos[6], kText50},
    {gColumns_DbInfos[7], kText50},
    {gColumns_DbInfos[8], kText50},
    {gColumns_DbInfos[9], kText50},
    {gColumns_DbInfos[10], kText50},
    {gColumns_DbInfos[11], kText50},
}};

// Geraete_ID is nvarchar(40), the same type as Geraete_ID in kGeraete.
constexpr std::array<CTesterColumn, 5> kDurchgefuehrteSichtPruefung{{
    {gColumns_DurchgefuehrteSichtPruefung[0], kKeyAuto},
    {gColumns_DurchgefuehrteSichtPruefung[1], kText40},
    {gColumns_DurchgefuehrteSichtPruefung[2], kInt},
    {gColumns_DurchgefuehrteSichtPruefung[3], kInt},
    {gColumns_DurchgefuehrteSichtPruefung[4], kBit0},
}};

// The tester's own definition order, which differs from the array order.
constexpr std::array<CTesterColumn, 9> kPruefung{{
    {gColumns_Pruefung[1], "nvarchar(50) not null"},  // Pruefung_Name
    {gColumns_Pruefung[2], kBigInt},                  // Pruefung_Ablauf
    {gColumns_Pruefung[3], kBit0},                    // Ungueltig
    {gColumns_Pruefung[5], "integer"},                // Pruefung_SK
    {gColumns_Pruefung[0], kKey},                     // Pruefung_ID
    {gColumns_Pruefung[4], kInt},                     // Pruefung_Nr
    {gColumns_Pruefung[6], kBit},                     // Fest
    {gColumns_Pruefung[7], "integer"},                // Grenzwerte_Index
    {gColumns_Pruefung[8], "bool default 0"},         // Individuell
}};

// Chooses a result column's type from its index alone, so the type is tied to the position in
// gColumns_Ergebnisse, not to the name. Traces: 3 gives datetime; 25 falls to the default, lies in
// 21 to 32 and gives int; 33 gives blob; 120 gives real; 196 gives int; 197 gives real.
constexpr const char* ErgebnisseType(std::size_t i) {
    switch (i) {
        case 0: return kKeyAuto;                        // Ergebnisse_Index
        case 1: case 2: return kBigInt;                 // device and limit list index
        case 3: return kDate;                           // Ergebnisse_Datum
        case 4: return kText50;                         // Pruefablauf_Name
        case 5: case 6: return kBigInt;                 // procedure code, failure mask
        // Auftragsnummer, Messgeraet, both software versions and Pruefername.
        case 7: case 8: case 9: case 10: case 11: return kText50;
        case 12: return kText100;                       // Prueffirma
        case 13: return kInt;                           // Zusatzpruefungen
        case 14: return kText100;                       // Ort
        case 15: return kText500;                       // Bemerkung
        case 16: return kBigInt;                        // Pruefablauf_Index
        case 17: return kText50;                        // SN_Messgerae
        case 18: return kInt;                           // Pruefung (kind of test)
        case 19: return kBigInt;                        // Pruefablauf_getestet
        case 20: return kText10;                        // Landeskenner
        case 33: return "blob";                         // Bild
        case 195: case 196: return kInt;                // RCD_count, rcd_status2
        // Cases 33, 195 and 196 are matched before this line, so the range test only separates the
        // twelve test times from the measured values and limits. Any index past 197 would also get
        // real.
        default: return (i >= 21 && i <= 32) ? kInt : kReal;  // test times; measured values and limits
    }
}

// Pairs each result name pointer with ErgebnisseType(i) during constant evaluation. The array size
// follows gColumns_Ergebnisse, so adding a name adds a column without touching this code.
constexpr std::array<CTesterColumn, gColumns_Ergebnisse.size()> MakeErgebnisse() {
    std::array<CTesterColumn, gColumns_Ergebnisse.size()> columns{};
    for (std::size_t i = 0; i < columns.size(); ++i) columns[i] = {gColumns_Ergebnisse[i], ErgebnisseType(i)};
    return columns;
}
// A constant, so the loop runs at compile time and the static assertion below can check the
// result.
constexpr auto kErgebnisse = MakeErgebnisse();

// Written out in index order, so each column's position equals its index. Types are chosen per
// entry here, and the twelve Zeit entries are int like their counterparts in Ergebnisse.
constexpr std::array<CTesterColumn, 48> kGeraete{{
    {gColumns_Geraete[0], kKeyAuto},          // Geraete_Index
    {gColumns_Geraete[1], kText40},           // Geraete_ID
    {gColumns_Geraete[2], kBigInt},           // Geraete_Kunden_Index
    {gColumns_Geraete[3], kText100},          // Geraete_Bezeichnung
    {gColumns_Geraete[4], kText500},          // Geraete_Bemerkung
    {gColumns_Geraete[5], kText100},          // Geraete_Abteilung
    {gColumns_Geraete[6], kBigInt},           // Geraete_Pruefablauf
    {gColumns_Geraete[7], kInt},              // Geraete_Pruefoptionen
    {gColumns_Geraete[8], kDate},             // Geraete_Pruefdatum
    {gColumns_Geraete[9], kText50},           // Geraete_Pruefablauf_Name
    {gColumns_Geraete[10], kDate},            // Geraete_Datum_Naechste_Pruefung
    {gColumns_Geraete[11], kInt},             // Geraete_Pruefintervall
    {gColumns_Geraete[12], kReal},            // Geraete_Nennleistung
    {gColumns_Geraete[13], kText50},          // Geraete_SN
    {gColumns_Geraete[14], kText100},         // Geraete_Hersteller
    {gColumns_Geraete[15], kInt},             // Geraete_Pruefablauf_Admin_Index
    {gColumns_Geraete[16], kBigInt},          // Geraete_Pruefablauf_Customer_Index
    {gColumns_Geraete[17], kDate},            // Aenderungsdatum
    {gColumns_Geraete[18], kInt},             // Geraete_VDE
    {gColumns_Geraete[19], kInt},             // Geraete_SK
    {gColumns_Geraete[20], "nvarchar(50) default '0'"},  // Geraete_Fragen
    {gColumns_Geraete[21], kInt},             // Geraete_Zusatz_Pruefungen
    {gColumns_Geraete[22], kBigInt},          // departmentId
    {gColumns_Geraete[23], kBigInt},          // manufacturerId
    {gColumns_Geraete[24], "int default 1"},  // Geraete_Sichtpruefung
    {gColumns_Geraete[25], kBigInt},          // ThresholdListID
    {gColumns_Geraete[26], kBigInt},          // Geraete_Pruefablauf_Index
    {gColumns_Geraete[27], kReal},            // Geraete_Leitungslaenge
    {gColumns_Geraete[28], kReal},            // Geraete_Anz_Leiter
    {gColumns_Geraete[29], kReal},            // Geraete_Leitungsquerschnitt
    {gColumns_Geraete[30], kReal},            // Geraete_U_Ausgang
    {gColumns_Geraete[31], kText100},         // Gebaeude
    {gColumns_Geraete[32], kInt},             // twelve test times
    {gColumns_Geraete[33], kInt},
    {gColumns_Geraete[34], kInt},
    {gColumns_Geraete[35], kInt},
    {gColumns_Geraete[36], kInt},
    {gColumns_Geraete[37], kInt},
    {gColumns_Geraete[38], kInt},
    {gColumns_Geraete[39], kInt},
    {gColumns_Geraete[40], kInt},
    {gColumns_Geraete[41], kInt},
    {gColumns_Geraete[42], kInt},
    {gColumns_Geraete[43], kInt},
    {gColumns_Geraete[44], kBit0},            // AusserBetrieb
    {gColumns_Geraete[45], kText100},         // Geraete_Typ
    {gColumns_Geraete[46], kText100},         // Geraete_Modell
    {gColumns_Geraete[47], kBit0},            // Geraete_Private_Anschaffung
}};

// Kunden_PLZ is the only nvarchar(10) column. Aenderungsdatum is a datetime, as in Geraete.
constexpr std::array<CTesterColumn, 15> kKunden{{
    {gColumns_Kunden[0], kKeyAuto},   // Kunden_Index
    {gColumns_Kunden[1], kText50},    // Kunden_Nummer
    {gColumns_Kunden[2], kText100},   // Kunden_Name
    {gColumns_Kunden[3], kText100},   // Kunden_Strasse
    {gColumns_Kunden[4], kText10},    // Kunden_PLZ
    {gColumns_Kunden[5], kText100},   // Kunden_Wohnort
    {gColumns_Kunden[6], kText50},    // Kunden_Rufnummer
    {gColumns_Kunden[7], kText500},   // Kunden_Bemerkung
    {gColumns_Kunden[8], kText50},    // Kunden_Fax
    {gColumns_Kunden[9], kText100},   // Kunden_Email
    {gColumns_Kunden[10], kText100},  // Kunden_Ansprechpartner
    {gColumns_Kunden[11], kText100},  // Ansprechpartner_Abteilung
    {gColumns_Kunden[12], kText50},   // Ansprechpartner_Rufnummer
    {gColumns_Kunden[13], kText100},  // Ansprechpartner_Email
    {gColumns_Kunden[14], kDate},     // Aenderungsdatum
}};

// No column is a key, so SQLite tells these rows apart only by their hidden rowid.
constexpr std::array<CTesterColumn, 2> kGeraete2AdminQuestions{{
    {gColumns_Geraete2AdminQuestions[0], kBigInt},
    {gColumns_Geraete2AdminQuestions[1], kInt},
}};

constexpr std::array<CTesterColumn, 2> kGeraete2CustomerQuestions{{
    {gColumns_Geraete2CustomerQuestions[0], kBigInt},
    {gColumns_Geraete2CustomerQuestions[1], kInt},
}};

constexpr std::array<CTesterColumn, 2> kManufacturers{{
    {gColumns_Manufacturers[0], kKey},
    {gColumns_Manufacturers[1], kText100},
}};

// Every name of the array is defined exactly once, and nothing else.
template <std::size_t D, std::size_t N>
constexpr bool DefinesExactly(const std::array<CTesterColumn, D>& defs, const std::array<const char*, N>& names) {
    // Unequal counts fail at once, before any name is compared.
    if (D != N) return false;
    for (const char* name : names) {
        int found = 0;
        // Compares by text through string_view, not by pointer, so a definition whose name is
        // spelled as its own literal would also match.
        for (const CTesterColumn& c : defs)
            if (std::string_view(c.Name) == std::string_view(name)) ++found;
        // A count of 0 means the name has no definition, and 2 or more means it is defined twice;
        // either fails. Order is never compared, which is why kPruefung, with Pruefung_ID as its
        // fifth entry, passes.
        if (found != 1) return false;
    }
    return true;
}
// Each assertion fails the build when a table's definitions and its name array differ in count or
// in the names they hold. Column order and types are not checked.
static_assert(DefinesExactly(kDepartments, gColumns_Departments));
static_assert(DefinesExactly(kDbInfos, gColumns_DbInfos));
static_assert(DefinesExactly(kDurchgefuehrteSichtPruefung, gColumns_DurchgefuehrteSichtPruefung));
static_assert(DefinesExactly(kPruefung, gColumns_Pruefung));
static_assert(DefinesExactly(kErgebnisse, gColumns_Ergebnisse));
static_assert(DefinesExactly(kGeraete, gColumns_Geraete));
static_assert(DefinesExactly(kKunden, gColumns_Kunden));
static_assert(DefinesExactly(kGeraete2AdminQuestions, gColumns_Geraete2AdminQuestions));
static_assert(DefinesExactly(kGeraete2CustomerQuestions, gColumns_Geraete2CustomerQuestions));
static_assert(DefinesExactly(kManufacturers, gColumns_Manufacturers));

// ---- limit lists -------------------------------------------------------------

constexpr std::array<CTesterColumn, 111> kGrenzwerte{{
    {"Grenzwerte_Index", kKeyAuto},
    {"Hash", "text"},
    // protective-conductor resistance
    {"RSL_gw_rsl_701", kReal}, {"RSL_gw_rsl_751", kReal}, {"RSL_gw_rsl_544", kReal}, {"RSL_gw_rslx", kReal},
    {"RSL_gw_leit_laenge", kReal}, {"RSL_gw_leit_quersch", kReal},
    {"RSL_gw_reserve1", kReal}, {"RSL_gw_reserve2", kReal}, {"RSL_gw_reserve3", kReal}, {"RSL_gw_reserve4", kReal},
    // insulation resistance
    {"RISO1_gw_sk1_701", kReal}, {"RISO2_gw_sk1_701", kReal}, {"RISO3_gw_sk1_701", kReal}, {"RISO4_gw_sk1_701", kReal},
    {"RISO1_gw_sk2_701", kReal}, {"RISO2_gw_sk2_701", kReal}, {"RISO3_gw_sk2_701", kReal},
    {"RISO1_gw_sk3_701", kReal}, {"RISO2_gw_sk3_701", kReal}, {"RISO3_gw_sk3_701", kReal},
    {"RISO1_gw_sk1_751", kReal}, {"RISO2_gw_sk1_751", kReal}, {"RISO3_gw_sk1_751_b", kReal},
    {"RISO3_gw_sk1_751_bf", kReal}, {"RISO3_gw_sk1_751_cf", kReal}, {"RISO4_gw_sk1_751", kReal},
    {"RISO1_gw_sk2_751", kReal}, {"RISO2_gw_sk2_751", kReal}, {"RISO3_gw_sk2_751_b", kReal},
    {"RISO3_gw_sk2_751_bf", kReal}, {"RISO3_gw_sk2_751_cf", kReal},
    {"RISO1_gw_sk1_544", kReal}, {"RISO2_gw_sk1_544", kReal}, {"RISO3_gw_sk1_544", kReal}, {"RISO4_gw_sk1_544", kReal},
    {"RISO1_gw_sk2_544", kReal}, {"RISO2_gw_sk2_544", kReal}, {"RISO3_gw_sk2_544", kReal},
    {"RISO_gw_uiso", kReal}, {"RISO_gw_uiso_sek_pe", kReal}, {"RISO_gw_uiso_prim_sek", kReal},
    {"RISO_gw_reserve1", kReal}, {"RISO_gw_reserve2", kReal}, {"RISO_gw_reserve3", kReal}, {"RISO_gw_reserve4", kReal},
    // leakage and patient leakage currents
    {"IABL_gw_sk1_701", kReal}, {"IABL_gw_sk1_544", kReal}, {"IABL_gw_sk1_751", kReal}, {"IABL_gw_sk2_751", kReal},
    {"IPABL_gw_sk1_bf_ac_751", kReal}, {"IPABL_gw_sk1_cf_ac_751", kReal},
    {"IPABL_gw_sk1_bf_dc_751", kReal}, {"IPABL_gw_sk1_cf_dc_751", kReal},
    {"IPABL_gw_sk2_bf_ac_751", kReal}, {"IPABL_gw_sk2_cf_ac_751", kReal},
    {"IPABL_gw_sk2_bf_dc_751", kReal}, {"IPABL_gw_sk2_cf_dc_751", kReal},
    {"IABL_gw_reserve1", kReal}, {"IABL_gw_reserve2", kReal}, {"IABL_gw_reserve3", kReal}, {"IABL_gw_reserve4", kReal},
    // touch current
    {"IBER_gw_ib_701", kReal}, {"IBER_gw_ib_544", kReal}, {"IBER_gw_ib_544_ausg", kReal},
    {"IBER_gw_reserve1", kReal}, {"IBER_gw_reserve2", kReal}, {"IBER_gw_reserve3", kReal}, {"IBER_gw_reserve4", kReal},
    // output voltage
    {"UA_gw_701", kReal}, {"UA_gw_544_ac", kReal}, {"UA_gw_544_dc", kReal}, {"UA_gw_544_upeak", kReal},
    {"UA_gw_544_u0_ac", kReal},
    {"UA_gw_reserve1", kReal}, {"UA_gw_reserve2", kReal}, {"UA_gw_reserve3", kReal},
    // RCD
    {"RCD_gw_iausl", kReal}, {"RCD_gw_tausl_1I", kReal}, {"RCD_gw_tausl_5I", kReal}, {"RCD_gw_tausl_1_2I", kReal},
    {"RCD_gw_u_ber", kReal},
    {"RCD_gw_reserve1", kReal}, {"RCD_gw_reserve2", kReal}, {"RCD_gw_reserve3", kReal}, {"RCD_gw_reserve4", kReal},
    // cable
    {"KABEL_gw_leit_laenge", kReal}, {"KABEL_gw_leit_quersch", kReal}, {"KABEL_gw_anz_leiter", kReal},
    {"KABEL_gw_r_leit", kReal},
    {"KABEL_gw_reserve1", kReal}, {"KABEL_gw_reserve2", kReal}, {"KABEL_gw_reserve3", kReal}, {"KABEL_gw_reserve4", kReal},
    // test-time limits
    {"GW_Testzeit_rsl", "integer"}, {"GW_Testzeit_riso", "integer"}, {"GW_Testzeit_iabl", "integer"},
    {"GW_Testzeit_pabl", "integer"}, {"GW_Testzeit_iber", "integer"}, {"GW_Testzeit_iber_ausg", "integer"},
    {"GW_Testzeit_funkt", "integer"}, {"GW_Testzeit_pelv", "integer"}, {"GW_Testzeit_u_schw", "integer"},
    {"GW_Testzeit_prcd", "integer"}, {"GW_Testzeit_kabel", "integer"}, {"GW_Testzeit_umpolung", "integer"},
    {"GW_Testzeit_reserve1", "integer"}, {"GW_Testzeit_reserve2", "integer"}, {"GW_Testzeit_reserve3", "integer"},
    {"GW_Testzeit_reserve4", "integer"},
}};

// ---- tables that the add-in does not name column by column -------------------
// Their columns are those that the add-in's queries use (visual-check answers
// and questions) plus what the tester needs to keep the rows apart.

constexpr std::array<CTesterColumn, 8> kSystemdaten{{
    {"Systemdaten_Index", kKey},
    {"Sprache", kInt},
    {"Pruefintervall", kInt},
    {"Pruefername", kText50},
    {"Prueffirma", kText100},
    {"Ort", kText100},
    {"Seriennummer_Messgeraet", kText50},
    {"Softversion_Messgeraet", kText50},
}};

// Used by both the TestResult2Admin2Answers and TestResult2Customer2Answers entries of kTables, so
// a change here alters both created tables.
constexpr std::array<CTesterColumn, 4> kTestResult2Answers{{
    {"id", kKeyAuto},
    {"testResultId", kBigInt},
    {"questionId", kInt},
    {"answerId", kInt},
}};

constexpr std::array<CTesterColumn, 3> kSequences{{
    {"id", kKey},
    {"name", kText50},
    {"value", kBigInt},
}};

// Sichtpruefung_ID is a plain key here, while DurchgefuehrteSichtPruefung and
// ZuPruefendeSichtPruefung each carry a column of that name as int.
constexpr std::array<CTesterColumn, 4> kSichtPruefung{{
    {"Sichtpruefung_ID", kKey},
    {"Frage", kText250},
    {"Kundenspezifisch", kBit0},
    {"Reihenfolge", kInt},
}};

constexpr std::array<CTesterColumn, 4> kSqProcValues{{
    {"id", kKeyAuto},
    {"procedureId", kBigInt},
    {"name", kText50},
    {"value", kReal},
}};

constexpr std::array<CTesterColumn, 3> kSqProcedures{{
    {"id", kKeyAuto},
    {"name", kText50},
    {"code", kBigInt},
}};

// ThresholdListID has the same name and bigint type as gColumns_Geraete[25].
constexpr std::array<CTesterColumn, 4> kThresholds{{
    {"id", kKeyAuto},
    {"ThresholdListID", kBigInt},
    {"name", kText50},
    {"value", kReal},
}};

constexpr std::array<CTesterColumn, 3> kViewQuestions{{
    {"id", kKey},
    {"Question", kText250},
    {"Kundenspezifisch", kBit0},
}};

// The same first three names and types as DurchgefuehrteSichtPruefung, without Ergebnis and
// Kundenspezifisch.
constexpr std::array<CTesterColumn, 3> kZuPruefendeSichtPruefung{{
    {"ID_Nr", kKeyAuto},
    {"Geraete_ID", kText40},
    {"Sichtpruefung_ID", kInt},
}};

// The old results keep the columns of the results.
constexpr std::array<CTesterTable, 22> kTables{{
    {"Ergebnisse", kErgebnisse},
    {"Geraete", kGeraete},
    {"Kunden", kKunden},
    {"Pruefung", kPruefung},
    {"Systemdaten", kSystemdaten},
    {"Grenzwerte", kGrenzwerte},
    {"Manufacturers", kManufacturers},
    {"Departments", kDepartments},
    {"DurchgefuehrteSichtPruefung", kDurchgefuehrteSichtPruefung},
    {"Geraete2AdminQuestions", kGeraete2AdminQuestions},
    {"TestResult2Admin2Answers", kTestResult2Answers},
    {"Geraete2CustomerQuestions", kGeraete2CustomerQuestions},
    {"TestResult2Customer2Answers", kTestResult2Answers},
    {"Sequences", kSequences},
    {"SichtPruefung", kSichtPruefung},
    {"DbInfos", kDbInfos},
    {"Ergebnisse_ALT", kErgebnisse},
    {"SqProcValues", kSqProcValues},
    {"SqProcedures", kSqProcedures},
    {"Thresholds", kThresholds},
    {"ViewQuestions", kViewQuestions},
    {"ZuPruefendeSichtPruefung", kZuPruefendeSichtPruefung},
}};

// Requires kTables[i].Name to equal gTesterDbRequiredTables[i], by text, for each of the 22
// entries, and the required list's last name to be sqlite_sequence. That table has no entry here
// because SQLite creates it on its own together with the first autoincrement table, which is
// Ergebnisse, the first entry in kTables.
constexpr bool TablesInRequiredOrder() {
    for (std::size_t i = 0; i < kTables.size(); ++i)
        if (std::string_view(kTables[i].Name) != std::string_view(gTesterDbRequiredTables[i])) return false;
    return std::string_view(gTesterDbRequiredTables.back()) == "sqlite_sequence";
}
// Reordering kTables, or adding a table without the same change in gTesterDbRequiredTables, stops
// the build here.
static_assert(TablesInRequiredOrder());

// Wraps an identifier in double quotes and doubles each quote inside it, the SQL way of quoting
// names: Kunden becomes "Kunden", and a"b becomes "a""b".
std::string Quoted(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace

// The span views the 22 static entries of kTables, so it stays valid for the program's lifetime.
// It lists the tables in the order TesterDbCreateSql creates them.
std::span<const CTesterTable> TesterDbTables() noexcept { return kTables; }

// A linear search with an exact, case-sensitive text match that returns the first match or null.
// Ergebnisse and Ergebnisse_ALT are separate entries that share one column array, so both lookups
// yield the same Columns.
const CTesterTable* FindTesterDbTable(std::string_view name) noexcept {
    for (const CTesterTable& t : kTables)
        if (name == t.Name) return &t;
    return nullptr;
}

// Builds one statement: the quoted table name, then each quoted column name followed by its
// declared type as written. For Manufacturers the result is create table "Manufacturers" (, then
// the indented lines "id" integer not null primary key, and "name" nvarchar(100), then ); and a
// newline.
std::string TesterDbCreateTableSql(const CTesterTable& table) {
    std::string sql = "create table " + Quoted(table.Name) + " (";
    // The first column gets only a line break and indent. From then on the separator carries the
    // comma, so no comma follows the last column.
    const char* separator = "\n  ";
    for (const CTesterColumn& c : table.Columns) {
        sql += separator;
        sql += Quoted(c.Name);
        sql += ' ';
        sql += c.Type;
        separator = ",\n  ";
    }
    // The semicolon and trailing newline let TesterDbCreateSql append statements one after another
    // into a single script.
    sql += "\n);\n";
    return sql;
}

// Concatenates the 22 statements in kTables order. Plain create table fails on a table that
// already exists, so the script works only on a database that holds none of these tables yet.
std::string TesterDbCreateSql() {
    std::string sql;
    for (const CTesterTable& t : kTables) sql += TesterDbCreateTableSql(t);
    return sql;
}

}  // namespace QX_Quavistar480_RCD_OXL
