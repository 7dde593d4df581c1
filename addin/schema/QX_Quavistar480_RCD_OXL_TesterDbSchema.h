// Column names of the tester's SQLite database and the four fixed words of
// the user interface that every unit of the add-in shares.
//
// Readers and writers name a column of these tables only through its array
// and index (gColumns_Kunden[2] is "Kunden_Name"). The names are compile-time
// constants, so every unit sees the same names at the same indices without
// building anything at load time. The per-unit initialise/finalise pairs keep
// their counter so that the unit entries can call them as before.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace QX_Quavistar480_RCD_OXL {

// ---- fixed words of the user interface -------------------------------------

// Caption of the import dialog's abort button.
inline constexpr const char16_t* gText_Abbrechen = u"Abbrechen";
// Caption of the same button once the import has ended.
inline constexpr const char16_t* gText_Schliessen = u"Schließen";
// Appended, leading blank included, to a record count of exactly one.
inline constexpr const char16_t* gText_Datensatz = u" Datensatz";
// Appended to every other record count (0 included).
inline constexpr const char16_t* gText_Datensaetze = u" Datensätze";

// ---- column names, one array per tester table ------------------------------

inline constexpr std::array<const char*, 4> gColumns_Departments{
    "id",                                          // 0
    "parentId",                                    // 1
    "customerId",                                  // 2
    "name",                                        // 3
};

// Twelve names. kDbInfos declares index 0 as int and indices 1 to 11 as nvarchar(50). The queries
// that name a column and the create statement built in the tables unit use the same pointer, so
// editing a spelling here changes both at once.
inline constexpr std::array<const char*, 12> gColumns_DbInfos{
    "Datenbankversion",                            // 0
    "MindestVersion_Pc",                           // 1
    "MindestVersion_Pruefgeraet",                  // 2
    "AktuelleVersion_Pruefgeraet",                 // 3
    "AktuelleVersion_Pc",                          // 4
    "Reserver1",                                   // 5
    "Reserve2",                                    // 6
    "Reserve3",                                    // 7
    "Reserver4",                                   // 8
    "Reserver5",                                   // 9
    "UserAngezeigteGUIVersion",                    // 10
    "AktuelleVersion_Hardware",                    // 11
};

// Five names of the performed visual checks. Index 1, Geraete_ID, has the same text and the same
// nvarchar(40) type as gColumns_Geraete[1]. Index 0 is an autoincrement key, and index 4 is a bit
// that defaults to 0.
inline constexpr std::array<const char*, 5> gColumns_DurchgefuehrteSichtPruefung{
    "ID_Nr",                                       // 0
    "Geraete_ID",                                  // 1
    "Sichtpruefung_ID",                            // 2
    "Ergebnis",                                    // 3
    "Kundenspezifisch",                            // 4
};

// The nine names are in index order, which is not the column order of the created table. kPruefung
// declares them in the order 1, 2, 3, 5, 0, 4, 6, 7, 8, so Pruefung_ID (index 0) is the fifth
// column. Reach a column by its name, not by treating the index as a column position.
inline constexpr std::array<const char*, 9> gColumns_Pruefung{
    "Pruefung_ID",                                 // 0
    "Pruefung_Name",                               // 1
    "Pruefung_Ablauf",                             // 2
    "Ungueltig",                                   // 3
    "Pruefung_Nr",                                 // 4
    "Pruefung_SK",                                 // 5
    "Fest",                                        // 6
    "Grenzwerte_Index",                            // 7
    "Individuell",                                 // 8
};

// The 198 result columns, also used for Ergebnisse_ALT. The tables unit derives each column's type
// from its index alone. Indices 0 to 20 each have their own case, 21 to 32 are twelve int test
// times, 33 is a blob, 195 and 196 are int, and all others are real. Inserting a name before the
// end therefore shifts the types of every later name. For example, a new name at 30 moves
// Ergebnisse_Zeit_umpolung to 33, which makes it a blob. Appended names get real.
inline constexpr std::array<const char*, 198> gColumns_Ergebnisse{
    "Ergebnisse_Index",                            // 0
    "Ergebnisse_Geraete_Index",                    // 1
    "Ergebnisse_Grenzwerte_Index",                 // 2
    "Ergebnisse_Datum",                            // 3
    "Ergebnisse_Pruefablauf_Name",                 // 4
    "Ergebnisse_Pruefablauf",                      // 5
    "Ergebnisse_Pruefablauf_Ok",                   // 6
    "Ergebnisse_Auftragsnummer",                   // 7
    "Ergebnisse_Messgeraet",                       // 8
    "Ergebnisse_Softversion_Messgeraet",           // 9
    "Ergebnisse_Softversion_GUI",                  // 10
    "Ergebnisse_Pruefername",                      // 11
    "Ergebnisse_Prueffirma",                       // 12
    "Ergebnisse_Zusatzpruefungen",                 // 13
    "Ergebnisse_Ort",                              // 14
    "Ergebnisse_Bemerkung",                        // 15
    "Ergebnisse_Pruefablauf_Index",                // 16
    "Ergebnisse_SN_Messgerae",                     // 17
    "Ergebnisse_Pruefung",                         // 18
    "Ergebnisse_Pruefablauf_getestet",             // 19
    "Ergebnisse_Landeskenner",                     // 20
    "Ergebnisse_Zeit_rsl",                         // 21
    "Ergebnisse_Zeit_riso",                        // 22
    "Ergebnisse_Zeit_iabl",                        // 23
    "Ergebnisse_Zeit_pabl",                        // 24
    "Ergebnisse_Zeit_iber",                        // 25
    "Ergebnisse_Zeit_iberausg",                    // 26
    "Ergebnisse_Zeit_funkt",                       // 27
    "Ergebnisse_Zeit_pelv",                        // 28
    "Ergebnisse_Zeit_schw",                        // 29
    "Ergebnisse_Zeit_prcd",                        // 30
    "Ergebnisse_Zeit_kabel",                       // 31
    "Ergebnisse_Zeit_umpolung",                    // 32
    "Ergebnisse_Bild",                             // 33
    "Ergebnisse_RSL_mw_usl",                       // 34
    "Ergebnisse_RSL_mw_isl",                       // 35
    "Ergebnisse_RSL_mw_rsl",                       // 36
    "Ergebnisse_RSL_mw_rsl_peak",                  // 37
    "Ergebnisse_RSL_gw_rsl",                       // 38
    "Ergebnisse_RSL_leit_laenge",                  // 39
    "Ergebnisse_RSL_anz_mess_stellen",             // 40
    "Ergebnisse_RSL_mw_reserve1",                  // 41
    "Ergebnisse_RSL_mw_reserve2",                  // 42
    "Ergebnisse_RSL_mw_reserve3",                  // 43
    "Ergebnisse_RISO_mw_uiso",                     // 44
    "Ergebnisse_RISO_mw_iiso",                     // 45
    "Ergebnisse_RISO_mw_riso",                     // 46
    "Ergebnisse_RISO_mw_riso_peak",                // 47
    "Ergebnisse_RISO_mw_riso_peak_prim_pe",        // 48
    "Ergebnisse_RISO_mw_riso_peak_sek_pe",         // 49
    "Ergebnisse_RISO_mw_riso_peak_prim_sek",       // 50
    "Ergebnisse_RISO_gw_uiso_prim_pe",             // 51
    "Ergebnisse_RISO_gw_riso_prim_pe",             // 52
    "Ergebnisse_RISO_gw_uiso",                     // 53
    "Ergebnisse_RISO_gw_riso",                     // 54
    "Ergebnisse_RISO_gw_uiso_sek_pe",              // 55
    "Ergebnisse_RISO_gw_riso_sek_pe",              // 56
    "Ergebnisse_RISO_gw_uiso_prim_sek",            // 57
    "Ergebnisse_RISO_gw_riso_prim_sek",            // 58
    "Ergebnisse_RISO_gw_schw_prim_schw",           // 59
    "Ergebnisse_RISO_gw_schw_prim_koerp",          // 60
    "Ergebnisse_RISO_gw_schw_schw_koerp",          // 61
    "Ergebnisse_RISO_mw_reserve1",                 // 62
    "Ergebnisse_RISO_mw_reserve2",                 // 63
    "Ergebnisse_RISO_mw_reserve3",                 // 64
    "Ergebnisse_RISO_mw_reserve4",                 // 65
    "Ergebnisse_IABL_mw_iabl_rms",                 // 66
    "Ergebnisse_IABL_mw_iabl_peak",                // 67
    "Ergebnisse_IABL_mw_iabl_rms_peak",            // 68
    "Ergebnisse_IABL_mw_iabl_ac",                  // 69
    "Ergebnisse_IABL_mw_iabl_ac_peak",             // 70
    "Ergebnisse_IABL_mw_iabl_dc",                  // 71
    "Ergebnisse_IABL_mw_iabl_dc_peak",             // 72
    "Ergebnisse_IABL_gw_iabl_rms",                 // 73
    "Ergebnisse_IABL_gw_iabl_ac",                  // 74
    "Ergebnisse_IABL_gw_iabl_dc",                  // 75
    "Ergebnisse_IABL_mw_reserve1",                 // 76
    "Ergebnisse_IABL_mw_reserve2",                 // 77
    "Ergebnisse_IABL_mw_reserve3",                 // 78
    "Ergebnisse_IABL_mw_reserve4",                 // 79
    "Ergebnisse_IABL_mw_ifehler_peak",             // 80
    "Ergebnisse_IABL_mw_uvers",                    // 81
    "Ergebnisse_IB_gw_ib_ac",                      // 82
    "Ergebnisse_IB_gw_ib_dc",                      // 83
    "Ergebnisse_IB_gw_ib_rms",                     // 84
    "Ergebnisse_IB_mw_ib_ac",                      // 85
    "Ergebnisse_IB_mw_ib_ac_peak",                 // 86
    "Ergebnisse_IB_mw_ib_dc",                      // 87
    "Ergebnisse_IB_mw_ib_dc_peak",                 // 88
    "Ergebnisse_IB_mw_ib_peak",                    // 89
    "Ergebnisse_IB_mw_ib_rms",                     // 90
    "Ergebnisse_IB_mw_ib_rms_peak",                // 91
    "Ergebnisse_IB_mw_uvers",                      // 92
    "Ergebnisse_IB_mw_reserve1",                   // 93
    "Ergebnisse_IB_mw_reserve2",                   // 94
    "Ergebnisse_IB_mw_reserve3",                   // 95
    "Ergebnisse_IB_mw_reserve4",                   // 96
    "Ergebnisse_FM_mw_ufunkt",                     // 97
    "Ergebnisse_FM_mw_ifunkt",                     // 98
    "Ergebnisse_FM_mw_pfunkt",                     // 99
    "Ergebnisse_FM_mw_u_l1",                       // 100
    "Ergebnisse_FM_mw_u_l1_peak",                  // 101
    "Ergebnisse_FM_mw_u_l2",                       // 102
    "Ergebnisse_FM_mw_u_l2_peak",                  // 103
    "Ergebnisse_FM_mw_u_l3",                       // 104
    "Ergebnisse_FM_mw_u_l3_peak",                  // 105
    "Ergebnisse_FM_mw_i_l1",                       // 106
    "Ergebnisse_FM_mw_i_l1_peak",                  // 107
    "Ergebnisse_FM_mw_i_l2",                       // 108
    "Ergebnisse_FM_mw_i_l2_peak",                  // 109
    "Ergebnisse_FM_mw_i_l3",                       // 110
    "Ergebnisse_FM_mw_i_l3_peak",                  // 111
    "Ergebnisse_FM_mw_ifehler",                    // 112
    "Ergebnisse_FM_mw_ifehler_peak",               // 113
    "Ergebnisse_FM_mw_p",                          // 114
    "Ergebnisse_FM_mw_p_peak",                     // 115
    "Ergebnisse_FM_mw_s",                          // 116
    "Ergebnisse_FM_mw_s_peak",                     // 117
    "Ergebnisse_FM_gw_ifehler",                    // 118
    "Ergebnisse_FM_test_ok",                       // 119
    "Ergebnisse_FM_mw_reserve1",                   // 120
    "Ergebnisse_FM_mw_reserve2",                   // 121
    "Ergebnisse_FM_mw_reserve3",                   // 122
    "Ergebnisse_KM_mw_ileitung",                   // 123
    "Ergebnisse_KM_mw_rleitung",                   // 124
    "Ergebnisse_KM_mw_rleitung_peak",              // 125
    "Ergebnisse_KM_mw_uleitung",                   // 126
    "Ergebnisse_KM_leit_laenge",                   // 127
    "Ergebnisse_KM_gw_rleitung",                   // 128
    "Ergebnisse_KM_mw_r_l",                        // 129
    "Ergebnisse_KM_mw_r_n",                        // 130
    "Ergebnisse_KM_mw_r_pe",                       // 131
    "Ergebnisse_KM_status",                        // 132
    "Ergebnisse_KM_mw_reserve1",                   // 133
    "Ergebnisse_KM_mw_reserve2",                   // 134
    "Ergebnisse_KM_mw_reserve3",                   // 135
    "Ergebnisse_KM_mw_reserve4",                   // 136
    "Ergebnisse_Pelv_mw_upelv",                    // 137
    "Ergebnisse_Pelv_mw_upelv_peak",               // 138
    "Ergebnisse_Pelv_gw_upelv",                    // 139
    "Ergebnisse_Pelv_mw_upelv_dc",                 // 140
    "Ergebnisse_Pelv_mw_upelv_ac",                 // 141
    "Ergebnisse_Pelv_mw_ipelv",                    // 142
    "Ergebnisse_Pelv_mw_schw_upeak",               // 143
    "Ergebnisse_Pelv_gw_schw_upeak",               // 144
    "Ergebnisse_Pelv_mw_upe_peak",                 // 145
    "Ergebnisse_Pelv_mw_reserve1",                 // 146
    "Ergebnisse_Pelv_mw_reserve2",                 // 147
    "Ergebnisse_PABL_mw_pabl_rms",                 // 148
    "Ergebnisse_PABL_mw_pabl_rms_peak",            // 149
    "Ergebnisse_PABL_mw_pabl_ac",                  // 150
    "Ergebnisse_PABL_mw_pabl_ac_peak",             // 151
    "Ergebnisse_PABL_mw_pabl_dc",                  // 152
    "Ergebnisse_PABL_mw_pabl_dc_peak",             // 153
    "Ergebnisse_PABL_mw_uvers",                    // 154
    "Ergebnisse_PABL_gw_pabl_rms",                 // 155
    "Ergebnisse_PABL_gw_pabl_ac",                  // 156
    "Ergebnisse_PABL_gw_pabl_dc",                  // 157
    "Ergebnisse_PABL_mw_pabl_reserve1",            // 158
    "Ergebnisse_PABL_mw_pabl_reserve2",            // 159
    "Ergebnisse_PABL_mw_pabl_reserve3",            // 160
    "Ergebnisse_PABL_mw_pabl_reserve4",            // 161
    "Ergebnisse_AusgIBer_mw_ib_rms",               // 162
    "Ergebnisse_AusgIBer_mw_ib_rms_peak",          // 163
    "Ergebnisse_AusgIBer_mw_ib_ac",                // 164
    "Ergebnisse_AusgIBer_mw_ib_ac_peak",           // 165
    "Ergebnisse_AusgIBer_mw_ib_dc",                // 166
    "Ergebnisse_AusgIBer_mw_ib_dc_peak",           // 167
    "Ergebnisse_AusgIBer_mw_uvers",                // 168
    "Ergebnisse_AusgIBer_gw_ib_rms",               // 169
    "Ergebnisse_AusgIBer_gw_ib_ac",                // 170
    "Ergebnisse_AusgIBer_gw_ib_dc",                // 171
    "Ergebnisse_AusgIBer_mw_ib_reserve1",          // 172
    "Ergebnisse_AusgIBer_mw_ib_reserve2",          // 173
    "Ergebnisse_AusgIBer_mw_ib_reserve3",          // 174
    "Ergebnisse_AusgIBer_mw_ib_reserve4",          // 175
    "Ergebnisse_RCD_mw_irms",                      // 176
    "Ergebnisse_RCD_mw_iausl_1I_pos",              // 177
    "Ergebnisse_RCD_mw_iausl_1I_neg",              // 178
    "Ergebnisse_RCD_mw_tausl_1I_pos",              // 179
    "Ergebnisse_RCD_mw_tausl_1I_neg",              // 180
    "Ergebnisse_RCD_mw_tausl_5I_pos",              // 181
    "Ergebnisse_RCD_mw_tausl_5I_neg",              // 182
    "Ergebnisse_RCD_mw_tausl_1_2I_pos",            // 183
    "Ergebnisse_RCD_mw_tausl_1_2I_neg",            // 184
    "Ergebnisse_RCD_mw_ul_n",                      // 185
    "Ergebnisse_RCD_mw_ul_pe",                     // 186
    "Ergebnisse_RCD_mw_un_pe",                     // 187
    "Ergebnisse_RCD_mw_uber",                      // 188
    "Ergebnisse_RCD_gw_iausl_1I",                  // 189
    "Ergebnisse_RCD_gw_tausl_1I",                  // 190
    "Ergebnisse_RCD_gw_tausl_5I",                  // 191
    "Ergebnisse_RCD_gw_tausl_1_2I",                // 192
    "Ergebnisse_RCD_gw_uber",                      // 193
    "Ergebnisse_RCD_rcd_status",                   // 194
    "Ergebnisse_RCD_count",                        // 195
    "Ergebnisse_RCD_rcd_status2",                  // 196
    "Ergebnisse_RCD_reserve1",                     // 197
};

// Forty-eight device columns. kGeraete lists them in this order, so here the index is also the
// column position. Indices 32 to 43 are twelve int test times with the same suffixes as Ergebnisse
// 21 to 32. A new name needs a matching kGeraete entry and a raised size there. The compile-time
// check catches a missing or doubled name but not a wrong type.
inline constexpr std::array<const char*, 48> gColumns_Geraete{
    "Geraete_Index",                               // 0
    "Geraete_ID",                                  // 1
    "Geraete_Kunden_Index",                        // 2
    "Geraete_Bezeichnung",                         // 3
    "Geraete_Bemerkung",                           // 4
    "Geraete_Abteilung",                           // 5
    "Geraete_Pruefablauf",                         // 6
    "Geraete_Pruefoptionen",                       // 7
    "Geraete_Pruefdatum",                          // 8
    "Geraete_Pruefablauf_Name",                    // 9
    "Geraete_Datum_Naechste_Pruefung",             // 10
    "Geraete_Pruefintervall",                      // 11
    "Geraete_Nennleistung",                        // 12
    "Geraete_SN",                                  // 13
    "Geraete_Hersteller",                          // 14
    "Geraete_Pruefablauf_Admin_Index",             // 15
    "Geraete_Pruefablauf_Customer_Index",          // 16
    "Aenderungsdatum",                             // 17
    "Geraete_VDE",                                 // 18
    "Geraete_SK",                                  // 19
    "Geraete_Fragen",                              // 20
    "Geraete_Zusatz_Pruefungen",                   // 21
    "departmentId",                                // 22
    "manufacturerId",                              // 23
    "Geraete_Sichtpruefung",                       // 24
    "ThresholdListID",                             // 25
    "Geraete_Pruefablauf_Index",                   // 26
    "Geraete_Leitungslaenge",                      // 27
    "Geraete_Anz_Leiter",                          // 28
    "Geraete_Leitungsquerschnitt",                 // 29
    "Geraete_U_Ausgang",                           // 30
    "Gebaeude",                                    // 31
    "Geraete_Zeit_rsl",                            // 32
    "Geraete_Zeit_riso",                           // 33
    "Geraete_Zeit_iabl",                           // 34
    "Geraete_Zeit_pabl",                           // 35
    "Geraete_Zeit_iber",                           // 36
    "Geraete_Zeit_iberausg",                       // 37
    "Geraete_Zeit_funkt",                          // 38
    "Geraete_Zeit_pelv",                           // 39
    "Geraete_Zeit_schw",                           // 40
    "Geraete_Zeit_prcd",                           // 41
    "Geraete_Zeit_kabel",                          // 42
    "Geraete_Zeit_umpolung",                       // 43
    "AusserBetrieb",                               // 44
    "Geraete_Typ",                                 // 45
    "Geraete_Modell",                              // 46
    "Geraete_Private_Anschaffung",                 // 47
};

// Fifteen customer columns. Index 0 is an autoincrement key. Index 14, Aenderungsdatum, has the
// same text as gColumns_Geraete[17] and is a datetime in both tables.
inline constexpr std::array<const char*, 15> gColumns_Kunden{
    "Kunden_Index",                                // 0
    "Kunden_Nummer",                               // 1
    "Kunden_Name",                                 // 2
    "Kunden_Strasse",                              // 3
    "Kunden_PLZ",                                  // 4
    "Kunden_Wohnort",                              // 5
    "Kunden_Rufnummer",                            // 6
    "Kunden_Bemerkung",                            // 7
    "Kunden_Fax",                                  // 8
    "Kunden_Email",                                // 9
    "Kunden_Ansprechpartner",                      // 10
    "Ansprechpartner_Abteilung",                   // 11
    "Ansprechpartner_Rufnummer",                   // 12
    "Ansprechpartner_Email",                       // 13
    "Aenderungsdatum",                             // 14
};

// Both link arrays hold the same two names, and each link table is checked against its own array.
// Neither table declares a primary key or a unique constraint, so the same device and question
// pair can be stored more than once.
inline constexpr std::array<const char*, 2> gColumns_Geraete2AdminQuestions{
    "GeraeteId",                                   // 0
    "QuestionId",                                  // 1
};

// Declared with the same types as the admin link table, bigint then int. Only the table name
// differs.
inline constexpr std::array<const char*, 2> gColumns_Geraete2CustomerQuestions{
    "GeraeteId",                                   // 0
    "QuestionId",                                  // 1
};

// As in gColumns_Departments, the id column is declared integer primary key without autoincrement.
inline constexpr std::array<const char*, 2> gColumns_Manufacturers{
    "id",                                          // 0
    "name",                                        // 1
};
// Number of names in all ten arrays together.
inline constexpr std::size_t gColumnNameCount =
    gColumns_Departments.size() + gColumns_DbInfos.size() + gColumns_DurchgefuehrteSichtPruefung.size() +
    gColumns_Pruefung.size() + gColumns_Ergebnisse.size() + gColumns_Geraete.size() + gColumns_Kunden.size() +
    gColumns_Geraete2AdminQuestions.size() + gColumns_Geraete2CustomerQuestions.size() +
    gColumns_Manufacturers.size();
// 4 + 12 + 5 + 9 + 198 + 48 + 15 + 2 + 2 + 2 = 297. A name added with a raised array size but an
// unchanged total stops the build here.
static_assert(gColumnNameCount == 297);

// One unit's view of the shared names: the four words and the ten arrays in
// header order. A unit holds it between its initialise and finalise request.
struct CTesterDbSchema {
    // The four text fields hold the pointers of the header's UTF-16 constants, not copies of the
    // text.
    const char16_t* Abbrechen;
    const char16_t* Schliessen;
    const char16_t* Datensatz;
    const char16_t* Datensaetze;
    // Each span covers its whole array, so Departments.size() is 4 and Ergebnisse.size() is 198.
    // kSchema fills these fields by position, and all ten have the same type. Reordering fields
    // here without reordering kSchema's initialisers would give readers the wrong array with no
    // compile error.
    std::span<const char* const> Departments;
    std::span<const char* const> DbInfos;
    std::span<const char* const> DurchgefuehrteSichtPruefung;
    // Uses index order, not the created table's column order.
    std::span<const char* const> Pruefung;
    // Indexed like gColumns_Ergebnisse: Ergebnisse[3] is Ergebnisse_Datum.
    std::span<const char* const> Ergebnisse;
    // Geraete[1] is Geraete_ID, the same text as DurchgefuehrteSichtPruefung[1].
    std::span<const char* const> Geraete;
    // Kunden[2] is Kunden_Name.
    std::span<const char* const> Kunden;
    std::span<const char* const> Geraete2AdminQuestions;
    std::span<const char* const> Geraete2CustomerQuestions;
    std::span<const char* const> Manufacturers;
};

// The shared names of one unit, guarded by a request counter: the first
// initialise request makes the names available, further requests only count;
// a finalise request counts back and releases the names only when the count
// returns to 0. A finalise without a matching initialise does nothing.
class CTesterDbSchemaUnit {
public:
    // Increments the count on every call. Only the call that raises it from 0 to 1 stores the
    // schema pointer, so after Init, Init the count is 2 and the schema is set once.
    void Init() noexcept;
    // Otherwise decrements, and clears the pointer when the count reaches 0. After Init, Init,
    // Free, Free the count is 0 and Schema() is null.
    void Free() noexcept;
    // The unit's names, or null while the unit is not initialised.
    const CTesterDbSchema* Schema() const noexcept { return mSchema; }
    // The number of Init calls not yet matched by Free. It is 0 exactly when Schema() is null,
    // because the pointer is set only on the step from 0 to 1 and cleared only on the step back to
    // 0.
    int RequestCount() const noexcept { return mCount; }

private:
    // Never negative, since Free returns early at 0.
    int mCount = 0;
    // Either points at the file-local constant in the schema source or is null. The unit neither
    // allocates nor frees what it points to.
    const CTesterDbSchema* mSchema = nullptr;
};

// The two units that carry library code besides the names.
CTesterDbSchemaUnit& TesterDbSchemaUnit_remote() noexcept;
// Each accessor returns its own function-local static unit, created on first call. The two units
// count separately, so Init on one leaves the other's Schema() null.
CTesterDbSchemaUnit& TesterDbSchemaUnit_cdetectionhandler() noexcept;

}  // namespace QX_Quavistar480_RCD_OXL

// Static initialiser and finaliser of the shared names in the add-in's remote
// and cdetectionhandler units; the units' exported initialise and finalise
// entries call them.
void InitTesterDbSchema_remote() noexcept;
// Each of these functions forwards to the matching unit's Init or Free. A unit's names stay
// available until every Init of that suffix has been answered by a Free of the same suffix.
void FreeTesterDbSchema_remote() noexcept;
// The cdetectionhandler pair never touches the remote unit's counter, and the reverse holds too.
void InitTesterDbSchema_cdetectionhandler() noexcept;
void FreeTesterDbSchema_cdetectionhandler() noexcept;
