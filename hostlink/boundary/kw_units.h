/*
 * The add-in's units that export an initialise and a finalise entry, in the
 * order in which they are linked into the add-in library. Each unit's
 * entries are "<unit>Initialize" and "<unit>Finalize", plain C functions
 * without arguments. The library's load runs every unit's initialiser in this
 * order; a host that loads the library calls the initialise entries in this
 * order after loading it and the finalise entries in the reverse order before
 * unloading it.
 *
 * KW_ADDIN_UNITS(X) expands X(unit) once per unit.
 */
#ifndef KW_UNITS_H
#define KW_UNITS_H

#define KW_ADDIN_UNITS(X)                              \
    X(Qx_quavistar480_rcd_oxl_addin)                   \
    X(U_qx_quavistar480_rcd_oxl_measuretriplevalue)    \
    X(Qx_quavistar480_rcd_oxl_stester)                 \
    X(Qx_quavistar480_rcd_oxl_remote)                  \
    X(Qx_quavistar480_rcd_oxl_cdetectionhandler)       \
    X(Qx_quavistar480_rcd_oxl_dataimporter)            \
    X(Qx_quavistar480_rcd_oxl_cfunctiontest)           \
    X(U_qx_quavistar480_rcd_oxl_import)                \
    X(U_qx_quavistar480_rcd_oxl_import_options)        \
    X(Qx_quavistar480_rcd_oxl_dataexporter)            \
    X(U_qx_quavistar480_rcd_oxl_device_list)           \
    X(U_qx_quavistar480_rcd_oxl_device_list2)          \
    X(U_qx_quavistar480_rcd_oxl_filter)

#endif
