-- Fixed test procedures delivered with the add-in ("Pruefablauf_fest.DB").
-- Run after the tester schema has been created. Every code is built from the
-- bits of the test-procedure code: exactly one norm, one protection class, at
-- most one item of every exclusive group; bits 62 and 63 are never set.
--
-- Bits used here:
--   0 visual check            1 connection test        2 RPE 600 mA
--   4 RISO-1 prim.-PE         5 IPE differential       6 IPE direct
--   7 IPE substitute         10 IBer direct           14 IAbl direct
--  17 function test diff.    19 cable test            20 PELV / SELV
--  21 class I                22 class II              23 class III
--  24 VDE 0701/0702          25 VDE 0751              26 IPAbl direct
--  28 applied part BF        30 RISO-2 sek.-PE        32 VDE 0544-4
--  33 welding voltage        34 PRCD type A           45 PRCD 30 mA
--  49 IBer welding direct

insert into "Grenzwerte" ("Grenzwerte_Index", "Hash",
  "RSL_gw_rsl_701", "RSL_gw_rsl_751", "RSL_gw_rsl_544",
  "RISO1_gw_sk1_701", "RISO1_gw_sk2_701", "RISO1_gw_sk3_701", "RISO1_gw_sk1_751", "RISO1_gw_sk1_544",
  "RISO2_gw_sk1_544", "RISO_gw_uiso",
  "IABL_gw_sk1_701", "IABL_gw_sk1_751", "IPABL_gw_sk1_bf_ac_751", "IBER_gw_ib_701", "IBER_gw_ib_544",
  "UA_gw_701", "UA_gw_544_upeak",
  "RCD_gw_iausl", "RCD_gw_tausl_1I", "RCD_gw_tausl_5I", "RCD_gw_tausl_1_2I", "RCD_gw_u_ber",
  "KABEL_gw_r_leit",
  "GW_Testzeit_rsl", "GW_Testzeit_riso", "GW_Testzeit_iabl", "GW_Testzeit_pabl", "GW_Testzeit_iber",
  "GW_Testzeit_funkt", "GW_Testzeit_pelv", "GW_Testzeit_prcd", "GW_Testzeit_kabel")
values (1, 'Standardgrenzwerte',
  0.3, 0.3, 0.3,
  1.0, 2.0, 0.25, 2.0, 2.5,
  2.5, 500.0,
  3.5, 0.5, 0.1, 0.5, 0.5,
  50.0, 113.0,
  30.0, 300.0, 40.0, 300.0, 50.0,
  0.3,
  5, 5, 5, 5, 5,
  5, 5, 5, 5);

insert into "Pruefung" ("Pruefung_ID", "Pruefung_Nr", "Pruefung_Name", "Pruefung_Ablauf", "Ungueltig",
                        "Pruefung_SK", "Fest", "Grenzwerte_Index", "Individuell")
values
  (1, 1, 'SK I Ersatzableitstrom',
   (1 << 24) | (1 << 21) | (1 << 0) | (1 << 2) | (1 << 4) | (1 << 7), 0, 1, 1, 1, 0),
  (2, 2, 'SK I Differenzstrom mit Funktionstest',
   (1 << 24) | (1 << 21) | (1 << 0) | (1 << 2) | (1 << 4) | (1 << 5) | (1 << 17), 0, 1, 1, 1, 0),
  (3, 3, 'SK I Direktmessung',
   (1 << 24) | (1 << 21) | (1 << 0) | (1 << 1) | (1 << 2) | (1 << 4) | (1 << 6), 0, 1, 1, 1, 0),
  (4, 4, 'SK II Beruehrungsstrom direkt',
   (1 << 24) | (1 << 22) | (1 << 0) | (1 << 4) | (1 << 10), 0, 2, 1, 1, 0),
  (5, 5, 'SK III PELV / SELV',
   (1 << 24) | (1 << 23) | (1 << 0) | (1 << 20), 0, 3, 1, 1, 0),
  (6, 6, 'Verlaengerungsleitung',
   (1 << 24) | (1 << 21) | (1 << 0) | (1 << 2) | (1 << 4) | (1 << 19), 0, 1, 1, 1, 0),
  (7, 7, 'PRCD Typ A 30 mA',
   (1 << 24) | (1 << 21) | (1 << 0) | (1 << 2) | (1 << 4) | (1 << 34) | (1 << 45), 0, 1, 1, 1, 0),
  (8, 8, 'ME-Geraet SK I Typ BF',
   (1 << 25) | (1 << 21) | (1 << 0) | (1 << 2) | (1 << 4) | (1 << 14) | (1 << 26) | (1 << 28), 0, 1, 1, 1, 0),
  (9, 9, 'Schweissgeraet VDE 0544-4',
   (1 << 32) | (1 << 21) | (1 << 0) | (1 << 2) | (1 << 4) | (1 << 30) | (1 << 33) | (1 << 49), 0, 1, 1, 1, 0),
  (10, 10, 'SK I Ersatzableitstrom (alt)',
   (1 << 24) | (1 << 21) | (1 << 2) | (1 << 4) | (1 << 7), 1, 1, 1, 1, 0);
