/*
 * The add-in's units, in the order in which they are linked into the add-in
 * library. Each unit exports an initialise and a finalise entry,
 * "<unit>Initialize" and "<unit>Finalize", plain C functions without
 * arguments. The library's load runs every unit's initialiser in this order
 * and its unload the finalisers in the reverse order; a host that loads the
 * library calls the initialise entries in this order after loading it and the
 * finalise entries in the reverse order before unloading it.
 *
 * The short names of the link order, where the entry's name says it
 * otherwise: measuresingle is the triple-value measuring dialog's unit
 * (measuretriplevalue), import the import dialog's unit, and the main unit
 * (the library's own) carries the library's name alone.
 *
 * KW_ADDIN_UNITS(X) expands X(unit) once per unit.
 */
#ifndef KW_UNITS_H
#define KW_UNITS_H

#define KW_ADDIN_UNITS(X)                                 \
    X(Qx_quavistar480_rcd_oxl_i18n)                       \
    X(Qx_quavistar480_rcd_oxl_utilities)                  \
    X(Qx_quavistar480_rcd_oxl_prcd_test)                  \
    X(U_qx_quavistar480_rcd_oxl_measuretriplevalue)       \
    X(Qx_quavistar480_rcd_oxl_com_port)                   \
    X(Qx_quavistar480_rcd_oxl_remote)                     \
    X(U_qx_quavistar480_rcd_oxl_progressbar)              \
    X(U_qx_quavistar480_rcd_oxl_export)                   \
    X(Qx_quavistar480_rcd_oxl_cfunctiontest)              \
    X(U_qx_quavistar480_rcd_oxl_create_testprocedure)     \
    X(U_qx_quavistar480_rcd_oxl_filter)                   \
    X(U_qx_quavistar480_rcd_oxl_device_list)              \
    X(U_qx_quavistar480_rcd_oxl_device_list2)             \
    X(Qx_quavistar480_rcd_oxl_dataexporter)               \
    X(Qx_quavistar480_rcd_oxl_dataimporter)               \
    X(U_qx_quavistar480_rcd_oxl_addin_options)            \
    X(Qx_quavistar480_rcd_oxl_driver)                     \
    X(Qx_quavistar480_rcd_oxl_cdetectionhandler)          \
    X(Qx_quavistar480_rcd_oxl_file_ini)                   \
    X(U_qx_quavistar480_rcd_oxl_import_options)           \
    X(U_qx_quavistar480_rcd_oxl_import)                   \
    X(Qx_quavistar480_rcd_oxl_cmdreceiver)                \
    X(Qx_quavistar480_rcd_oxl_addin)                      \
    X(Qx_quavistar480_rcd_oxl_stester_modul)              \
    X(Qx_quavistar480_rcd_oxl)                            \
    X(Qx_quavistar480_rcd_oxl_safetytester)

#endif
