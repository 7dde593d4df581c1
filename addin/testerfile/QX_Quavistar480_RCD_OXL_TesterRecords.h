// The tester's rows in memory: plain value records of the customers, devices,
// visual checks, results, departments, manufacturers and system data of a
// tester database file, with the three match rules that the reader applies.
//
// A member that holds a tester column carries the column's name. The column
// lists below (X-macros) tie each member to its index in the schema arrays,
// so that the reader reads every member by array and index and a renamed or
// moved column is a compile error rather than a silently empty field.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace QX_Quavistar480_RCD_OXL {

// ---- Kunden -----------------------------------------------------------------

// Text columns of "Kunden" (member, index in gColumns_Kunden); "Kunden_Nummer"
// is optional and "Kunden_Name" is trimmed, so both are read on their own.
#define QX_KUNDEN_TEXT_COLUMNS(X)   \
    X(Kunden_Strasse, 3)            \
    X(Kunden_PLZ, 4)                \
    X(Kunden_Wohnort, 5)            \
    X(Kunden_Rufnummer, 6)          \
    X(Kunden_Bemerkung, 7)          \
    X(Kunden_Fax, 8)                \
    X(Kunden_Email, 9)              \
    X(Kunden_Ansprechpartner, 10)   \
    X(Ansprechpartner_Abteilung, 11) \
    X(Ansprechpartner_Rufnummer, 12) \
    X(Ansprechpartner_Email, 13)

struct CCustomer {
    int64_t Kunden_Index = 0;
    std::u16string Kunden_Nummer;
    std::u16string Kunden_Name;
#define QX_MEMBER(name, index) std::u16string name;
    QX_KUNDEN_TEXT_COLUMNS(QX_MEMBER)
#undef QX_MEMBER
};

// ---- Geraete ----------------------------------------------------------------

#define QX_GERAETE_INT64_COLUMNS(X)            \
    X(Geraete_Index, 0)                        \
    X(Geraete_Kunden_Index, 2)                 \
    X(Geraete_Pruefablauf, 6)                  \
    X(Geraete_Pruefablauf_Customer_Index, 16)  \
    X(departmentId, 22)                        \
    X(manufacturerId, 23)                      \
    X(ThresholdListID, 25)                     \
    X(Geraete_Pruefablauf_Index, 26)

#define QX_GERAETE_INT32_COLUMNS(X)         \
    X(Geraete_Pruefoptionen, 7)             \
    X(Geraete_Pruefintervall, 11)           \
    X(Geraete_Pruefablauf_Admin_Index, 15)  \
    X(Geraete_VDE, 18)                      \
    X(Geraete_SK, 19)                       \
    X(Geraete_Zusatz_Pruefungen, 21)        \
    X(Geraete_Sichtpruefung, 24)            \
    X(Geraete_Zeit_rsl, 32)                 \
    X(Geraete_Zeit_riso, 33)                \
    X(Geraete_Zeit_iabl, 34)                \
    X(Geraete_Zeit_pabl, 35)                \
    X(Geraete_Zeit_iber, 36)                \
    X(Geraete_Zeit_iberausg, 37)            \
    X(Geraete_Zeit_funkt, 38)               \
    X(Geraete_Zeit_pelv, 39)                \
    X(Geraete_Zeit_schw, 40)                \
    X(Geraete_Zeit_prcd, 41)                \
    X(Geraete_Zeit_kabel, 42)               \
    X(Geraete_Zeit_umpolung, 43)

#define QX_GERAETE_DOUBLE_COLUMNS(X)      \
    X(Geraete_Nennleistung, 12)           \
    X(Geraete_Leitungslaenge, 27)         \
    X(Geraete_Anz_Leiter, 28)             \
    X(Geraete_Leitungsquerschnitt, 29)    \
    X(Geraete_U_Ausgang, 30)

#define QX_GERAETE_DATE_COLUMNS(X)          \
    X(Geraete_Pruefdatum, 8)                \
    X(Geraete_Datum_Naechste_Pruefung, 10)  \
    X(Aenderungsdatum, 17)

// Texts read as they are; "Geraete_ID", the trimmed texts and the optional
// "Geraete_Typ" are read on their own.
#define QX_GERAETE_TEXT_COLUMNS(X)      \
    X(Geraete_Bemerkung, 4)             \
    X(Geraete_Pruefablauf_Name, 9)      \
    X(Geraete_SN, 13)                   \
    X(Geraete_Fragen, 20)

struct CDevice {
    CCustomer customer;  // the device's customer (empty when "Kunden" has none)
    int64_t Geraete_Index = 0;
    std::u16string Geraete_ID;
    int64_t mHostDeviceId = 0;
    int64_t mHostTypeId = 0;
    int64_t Geraete_Kunden_Index = 0;
    int64_t mHostCustomerId = 0;
    std::u16string Geraete_Bezeichnung;
    std::u16string Geraete_Bemerkung;
    std::u16string Geraete_Abteilung;
    int64_t Geraete_Pruefablauf = 0;
    int32_t Geraete_Pruefoptionen = 0;
    double Geraete_Pruefdatum = 0;
    std::u16string Geraete_Pruefablauf_Name;
    double Geraete_Datum_Naechste_Pruefung = 0;
    int32_t Geraete_Pruefintervall = 0;
    double Geraete_Nennleistung = 0;
    std::u16string Geraete_SN;
    std::u16string Geraete_Hersteller;
    int32_t Geraete_Pruefablauf_Admin_Index = 0;
    int64_t Geraete_Pruefablauf_Customer_Index = 0;
    double Aenderungsdatum = 0;
    int32_t Geraete_VDE = 0;
    int32_t Geraete_SK = 0;
    std::u16string Geraete_Fragen = u"0";
    int32_t Geraete_Zusatz_Pruefungen = 0;
    int64_t departmentId = 0;
    std::u16string mDepartmentName;
    int64_t manufacturerId = 0;
    int32_t Geraete_Sichtpruefung = 1;
    int64_t ThresholdListID = 0;
    int64_t Geraete_Pruefablauf_Index = 0;
    double Geraete_Leitungslaenge = 0;
    double Geraete_Anz_Leiter = 0;
    double Geraete_Leitungsquerschnitt = 0;
    double Geraete_U_Ausgang = 0;
    std::u16string mKeyLetter;
    int32_t Geraete_Zeit_rsl = 0;
    int32_t Geraete_Zeit_riso = 0;
    int32_t Geraete_Zeit_iabl = 0;
    int32_t Geraete_Zeit_pabl = 0;
    int32_t Geraete_Zeit_iber = 0;
    int32_t Geraete_Zeit_iberausg = 0;
    int32_t Geraete_Zeit_funkt = 0;
    int32_t Geraete_Zeit_pelv = 0;
    int32_t Geraete_Zeit_schw = 0;
    int32_t Geraete_Zeit_prcd = 0;
    int32_t Geraete_Zeit_kabel = 0;
    int32_t Geraete_Zeit_umpolung = 0;
    bool AusserBetrieb = false;
    std::u16string Geraete_Typ;
};

// ---- visual checks ----------------------------------------------------------

// The visual-check answers of one device (or of one result): the device of the
// first row read, the question, answer and procedure of the last row read and
// every question text by question id.
struct CVisualTest {
    int64_t Geraete_Index = 0;
    std::u16string Geraete_ID;
    int64_t Kunden_Index = 0;
    int32_t QuestionId = 0;
    std::u16string Question;
    int32_t answerId = 0;  // 1 passed, 2 failed, 3 not performed
    int32_t Geraete_Pruefablauf = 0;
    std::map<int32_t, std::u16string> mQuestions;
    bool operator==(const CVisualTest&) const = default;
};

// ---- Ergebnisse -------------------------------------------------------------

#define QX_ERGEBNISSE_INT64_COLUMNS(X)        \
    X(Ergebnisse_Index, 0)                    \
    X(Ergebnisse_Geraete_Index, 1)            \
    X(Ergebnisse_Grenzwerte_Index, 2)         \
    X(Ergebnisse_Pruefablauf, 5)              \
    X(Ergebnisse_Pruefablauf_Ok, 6)           \
    X(Ergebnisse_Pruefablauf_Index, 16)       \
    X(Ergebnisse_Pruefablauf_getestet, 19)

#define QX_ERGEBNISSE_DATE_COLUMNS(X) X(Ergebnisse_Datum, 3)

#define QX_ERGEBNISSE_TEXT_COLUMNS(X)           \
    X(Ergebnisse_Pruefablauf_Name, 4)           \
    X(Ergebnisse_Auftragsnummer, 7)             \
    X(Ergebnisse_Messgeraet, 8)                 \
    X(Ergebnisse_Softversion_Messgeraet, 9)     \
    X(Ergebnisse_Softversion_GUI, 10)           \
    X(Ergebnisse_Pruefername, 11)               \
    X(Ergebnisse_Prueffirma, 12)                \
    X(Ergebnisse_Landeskenner, 20)              \
    X(Ergebnisse_Ort, 14)                       \
    X(Ergebnisse_Bemerkung, 15)                 \
    X(Ergebnisse_SN_Messgerae, 17)

// "Ergebnisse_RCD_count" is optional and read on its own.
#define QX_ERGEBNISSE_INT32_COLUMNS(X)        \
    X(Ergebnisse_Zusatzpruefungen, 13)        \
    X(Ergebnisse_Pruefung, 18)                \
    X(Ergebnisse_Zeit_rsl, 21)                \
    X(Ergebnisse_Zeit_riso, 22)               \
    X(Ergebnisse_Zeit_iabl, 23)               \
    X(Ergebnisse_Zeit_pabl, 24)               \
    X(Ergebnisse_Zeit_iber, 25)               \
    X(Ergebnisse_Zeit_iberausg, 26)           \
    X(Ergebnisse_Zeit_funkt, 27)              \
    X(Ergebnisse_Zeit_pelv, 28)               \
    X(Ergebnisse_Zeit_schw, 29)               \
    X(Ergebnisse_Zeit_prcd, 30)               \
    X(Ergebnisse_Zeit_kabel, 31)              \
    X(Ergebnisse_Zeit_umpolung, 32)

// The measured values and limits of the ten test groups, in group order.
#define QX_ERGEBNISSE_DOUBLE_COLUMNS(X)                  \
    X(Ergebnisse_RSL_mw_usl, 34)                         \
    X(Ergebnisse_RSL_mw_isl, 35)                         \
    X(Ergebnisse_RSL_mw_rsl, 36)                         \
    X(Ergebnisse_RSL_mw_rsl_peak, 37)                    \
    X(Ergebnisse_RSL_gw_rsl, 38)                         \
    X(Ergebnisse_RSL_leit_laenge, 39)                    \
    X(Ergebnisse_RSL_anz_mess_stellen, 40)               \
    X(Ergebnisse_RSL_mw_reserve1, 41)                    \
    X(Ergebnisse_RSL_mw_reserve2, 42)                    \
    X(Ergebnisse_RSL_mw_reserve3, 43)                    \
    X(Ergebnisse_RISO_mw_uiso, 44)                       \
    X(Ergebnisse_RISO_mw_iiso, 45)                       \
    X(Ergebnisse_RISO_mw_riso, 46)                       \
    X(Ergebnisse_RISO_mw_riso_peak_prim_pe, 48)          \
    X(Ergebnisse_RISO_mw_riso_peak_sek_pe, 49)           \
    X(Ergebnisse_RISO_mw_riso_peak_prim_sek, 50)         \
    X(Ergebnisse_RISO_gw_uiso_prim_pe, 51)               \
    X(Ergebnisse_RISO_gw_riso_prim_pe, 52)               \
    X(Ergebnisse_RISO_gw_uiso_sek_pe, 55)                \
    X(Ergebnisse_RISO_gw_riso_sek_pe, 56)                \
    X(Ergebnisse_RISO_gw_uiso_prim_sek, 57)              \
    X(Ergebnisse_RISO_gw_riso_prim_sek, 58)              \
    X(Ergebnisse_RISO_gw_schw_prim_schw, 59)             \
    X(Ergebnisse_RISO_gw_schw_prim_koerp, 60)            \
    X(Ergebnisse_RISO_gw_schw_schw_koerp, 61)            \
    X(Ergebnisse_RISO_mw_reserve1, 62)                   \
    X(Ergebnisse_RISO_mw_reserve2, 63)                   \
    X(Ergebnisse_RISO_mw_reserve3, 64)                   \
    X(Ergebnisse_RISO_mw_reserve4, 65)                   \
    X(Ergebnisse_IABL_mw_iabl_peak, 67)                  \
    X(Ergebnisse_IABL_mw_ifehler_peak, 80)               \
    X(Ergebnisse_IABL_mw_uvers, 81)                      \
    X(Ergebnisse_IABL_mw_iabl_rms, 66)                   \
    X(Ergebnisse_IABL_mw_iabl_rms_peak, 68)              \
    X(Ergebnisse_IABL_mw_iabl_ac, 69)                    \
    X(Ergebnisse_IABL_mw_iabl_ac_peak, 70)               \
    X(Ergebnisse_IABL_mw_iabl_dc, 71)                    \
    X(Ergebnisse_IABL_mw_iabl_dc_peak, 72)               \
    X(Ergebnisse_IABL_gw_iabl_rms, 73)                   \
    X(Ergebnisse_IABL_gw_iabl_ac, 74)                    \
    X(Ergebnisse_IABL_gw_iabl_dc, 75)                    \
    X(Ergebnisse_IABL_mw_reserve1, 76)                   \
    X(Ergebnisse_IABL_mw_reserve2, 77)                   \
    X(Ergebnisse_IABL_mw_reserve3, 78)                   \
    X(Ergebnisse_IABL_mw_reserve4, 79)                   \
    X(Ergebnisse_IB_gw_ib_ac, 82)                        \
    X(Ergebnisse_IB_gw_ib_dc, 83)                        \
    X(Ergebnisse_IB_gw_ib_rms, 84)                       \
    X(Ergebnisse_IB_mw_ib_ac, 85)                        \
    X(Ergebnisse_IB_mw_ib_ac_peak, 86)                   \
    X(Ergebnisse_IB_mw_ib_dc, 87)                        \
    X(Ergebnisse_IB_mw_ib_dc_peak, 88)                   \
    X(Ergebnisse_IB_mw_ib_peak, 89)                      \
    X(Ergebnisse_IB_mw_ib_rms, 90)                       \
    X(Ergebnisse_IB_mw_ib_rms_peak, 91)                  \
    X(Ergebnisse_IB_mw_uvers, 92)                        \
    X(Ergebnisse_IB_mw_reserve1, 93)                     \
    X(Ergebnisse_IB_mw_reserve2, 94)                     \
    X(Ergebnisse_IB_mw_reserve3, 95)                     \
    X(Ergebnisse_IB_mw_reserve4, 96)                     \
    X(Ergebnisse_FM_mw_ufunkt, 97)                       \
    X(Ergebnisse_FM_mw_pfunkt, 99)                       \
    X(Ergebnisse_FM_mw_u_l1, 100)                        \
    X(Ergebnisse_FM_mw_u_l1_peak, 101)                   \
    X(Ergebnisse_FM_mw_u_l2, 102)                        \
    X(Ergebnisse_FM_mw_u_l2_peak, 103)                   \
    X(Ergebnisse_FM_mw_u_l3, 104)                        \
    X(Ergebnisse_FM_mw_u_l3_peak, 105)                   \
    X(Ergebnisse_FM_mw_ifunkt, 98)                       \
    X(Ergebnisse_FM_mw_ifehler, 112)                     \
    X(Ergebnisse_FM_mw_ifehler_peak, 113)                \
    X(Ergebnisse_FM_mw_p, 114)                           \
    X(Ergebnisse_FM_mw_p_peak, 115)                      \
    X(Ergebnisse_FM_gw_ifehler, 118)                     \
    X(Ergebnisse_FM_mw_i_l1, 106)                        \
    X(Ergebnisse_FM_mw_i_l1_peak, 107)                   \
    X(Ergebnisse_FM_mw_i_l2, 108)                        \
    X(Ergebnisse_FM_mw_i_l2_peak, 109)                   \
    X(Ergebnisse_FM_mw_i_l3, 110)                        \
    X(Ergebnisse_FM_mw_i_l3_peak, 111)                   \
    X(Ergebnisse_FM_mw_s, 116)                           \
    X(Ergebnisse_FM_mw_s_peak, 117)                      \
    X(Ergebnisse_FM_test_ok, 119)                        \
    X(Ergebnisse_FM_mw_reserve1, 120)                    \
    X(Ergebnisse_FM_mw_reserve2, 121)                    \
    X(Ergebnisse_FM_mw_reserve3, 122)                    \
    X(Ergebnisse_KM_mw_ileitung, 123)                    \
    X(Ergebnisse_KM_mw_rleitung, 124)                    \
    X(Ergebnisse_KM_mw_rleitung_peak, 125)               \
    X(Ergebnisse_KM_mw_uleitung, 126)                    \
    X(Ergebnisse_KM_leit_laenge, 127)                    \
    X(Ergebnisse_KM_gw_rleitung, 128)                    \
    X(Ergebnisse_KM_mw_r_l, 129)                         \
    X(Ergebnisse_KM_mw_r_n, 130)                         \
    X(Ergebnisse_KM_mw_r_pe, 131)                        \
    X(Ergebnisse_KM_status, 132)                         \
    X(Ergebnisse_Pelv_mw_upelv, 137)                     \
    X(Ergebnisse_Pelv_mw_upelv_peak, 138)                \
    X(Ergebnisse_Pelv_gw_upelv, 139)                     \
    X(Ergebnisse_Pelv_mw_upelv_dc, 140)                  \
    X(Ergebnisse_Pelv_mw_upelv_ac, 141)                  \
    X(Ergebnisse_Pelv_mw_ipelv, 142)                     \
    X(Ergebnisse_Pelv_mw_schw_upeak, 143)                \
    X(Ergebnisse_Pelv_gw_schw_upeak, 144)                \
    X(Ergebnisse_Pelv_mw_upe_peak, 145)                  \
    X(Ergebnisse_Pelv_mw_reserve1, 146)                  \
    X(Ergebnisse_Pelv_mw_reserve2, 147)                  \
    X(Ergebnisse_PABL_mw_pabl_rms, 148)                  \
    X(Ergebnisse_PABL_mw_pabl_rms_peak, 149)             \
    X(Ergebnisse_PABL_mw_pabl_ac, 150)                   \
    X(Ergebnisse_PABL_mw_pabl_ac_peak, 151)              \
    X(Ergebnisse_PABL_mw_pabl_dc, 152)                   \
    X(Ergebnisse_PABL_mw_pabl_dc_peak, 153)              \
    X(Ergebnisse_PABL_mw_uvers, 154)                     \
    X(Ergebnisse_PABL_gw_pabl_rms, 155)                  \
    X(Ergebnisse_PABL_gw_pabl_ac, 156)                   \
    X(Ergebnisse_PABL_gw_pabl_dc, 157)                   \
    X(Ergebnisse_PABL_mw_pabl_reserve1, 158)             \
    X(Ergebnisse_PABL_mw_pabl_reserve2, 159)             \
    X(Ergebnisse_PABL_mw_pabl_reserve3, 160)             \
    X(Ergebnisse_PABL_mw_pabl_reserve4, 161)             \
    X(Ergebnisse_AusgIBer_mw_ib_rms, 162)                \
    X(Ergebnisse_AusgIBer_mw_ib_rms_peak, 163)           \
    X(Ergebnisse_AusgIBer_mw_ib_ac, 164)                 \
    X(Ergebnisse_AusgIBer_mw_ib_ac_peak, 165)            \
    X(Ergebnisse_AusgIBer_mw_ib_dc, 166)                 \
    X(Ergebnisse_AusgIBer_mw_ib_dc_peak, 167)            \
    X(Ergebnisse_AusgIBer_mw_uvers, 168)                 \
    X(Ergebnisse_AusgIBer_gw_ib_rms, 169)                \
    X(Ergebnisse_AusgIBer_gw_ib_ac, 170)                 \
    X(Ergebnisse_AusgIBer_gw_ib_dc, 171)                 \
    X(Ergebnisse_AusgIBer_mw_ib_reserve1, 172)           \
    X(Ergebnisse_AusgIBer_mw_ib_reserve2, 173)           \
    X(Ergebnisse_AusgIBer_mw_ib_reserve3, 174)           \
    X(Ergebnisse_AusgIBer_mw_ib_reserve4, 175)           \
    X(Ergebnisse_RCD_mw_irms, 176)                       \
    X(Ergebnisse_RCD_mw_iausl_1I_pos, 177)               \
    X(Ergebnisse_RCD_mw_iausl_1I_neg, 178)               \
    X(Ergebnisse_RCD_mw_tausl_1I_pos, 179)               \
    X(Ergebnisse_RCD_mw_tausl_1I_neg, 180)               \
    X(Ergebnisse_RCD_mw_tausl_5I_pos, 181)               \
    X(Ergebnisse_RCD_mw_tausl_5I_neg, 182)               \
    X(Ergebnisse_RCD_mw_tausl_1_2I_pos, 183)             \
    X(Ergebnisse_RCD_mw_tausl_1_2I_neg, 184)             \
    X(Ergebnisse_RCD_mw_ul_n, 185)                       \
    X(Ergebnisse_RCD_mw_ul_pe, 186)                      \
    X(Ergebnisse_RCD_mw_un_pe, 187)                      \
    X(Ergebnisse_RCD_mw_uber, 188)                       \
    X(Ergebnisse_RCD_gw_iausl_1I, 189)                   \
    X(Ergebnisse_RCD_gw_tausl_1I, 190)                   \
    X(Ergebnisse_RCD_gw_tausl_5I, 191)                   \
    X(Ergebnisse_RCD_gw_tausl_1_2I, 192)                 \
    X(Ergebnisse_RCD_gw_uber, 193)                       \
    X(Ergebnisse_RCD_rcd_status, 194)                    \
    X(Ergebnisse_RCD_reserve1, 197)

struct CResult {
    CResult() { resetToDefaults(); }

    // Every member back to its default; the visual checks emptied.
    void resetToDefaults();

#define QX_INT64(name, index) int64_t name;
#define QX_INT32(name, index) int32_t name;
#define QX_DOUBLE(name, index) double name;
#define QX_TEXT(name, index) std::u16string name;
    QX_ERGEBNISSE_INT64_COLUMNS(QX_INT64)
    std::u16string mDeviceIdent;
    int32_t mTestInterval;
    double mLineLength;
    double Ergebnisse_Datum;
    QX_ERGEBNISSE_TEXT_COLUMNS(QX_TEXT)
    double mNextTestDate;
    QX_ERGEBNISSE_INT32_COLUMNS(QX_INT32)
    QX_ERGEBNISSE_DOUBLE_COLUMNS(QX_DOUBLE)
    int32_t Ergebnisse_RCD_count;
#undef QX_INT64
#undef QX_INT32
#undef QX_DOUBLE
#undef QX_TEXT
    bool mMatched;  // set by the import run when a device claimed the result
    // A digest of the row's columns that no member holds (the picture among
    // them), so that rows alike in every member still differ where those do.
    uint64_t mOtherColumns;
    // The visual check of the result's device, keyed by the device index; at
    // most one entry. It holds the answers given in this result only.
    std::map<int64_t, CVisualTest> mVisualChecks;
};

// ---- Departments, Manufacturers, Systemdaten --------------------------------

struct CDepartment {
    int64_t id = 0;
    int64_t parentId = 0;
    int64_t customerId = 0;
    std::u16string name;
};

struct CManufacturer {
    int64_t id = 0;
    std::u16string name;
};

// Nothing fills or reads system data; the import dialog keeps an empty list.
struct CSystemData {
    int64_t id = 0;
    std::u16string text1, text2, text3, text4, text5;
};

using CCustomerList = std::deque<CCustomer>;
using CDeviceList = std::deque<CDevice>;
using CResultList = std::deque<CResult>;
using CDepartmentList = std::deque<CDepartment>;
using CManufacturerList = std::deque<CManufacturer>;
using CSystemDataList = std::deque<CSystemData>;

// ---- match rules ------------------------------------------------------------

// The text with blanks removed at both ends.
std::u16string TrimBlanks(const std::u16string& text);

// Whether the read customer c is the customer of device d: equal trimmed names;
// when either name is "0", the customer numbers must be equal as well.
bool isCustomerOfDevice(const CCustomer& c, const CDevice& d);

// Whether the new device y duplicates the accepted device x: same trimmed
// identification number and same customer index; never when either customer
// name is empty.
bool isSameDevice(const CDevice& x, const CDevice& y);

// Whether the result was taken on the device.
bool isDeviceOfResult(const CDevice& d, const CResult& r);

}  // namespace QX_Quavistar480_RCD_OXL
