// The units of the add-in whose statics are only their copies of the tester
// database's names: the remote and detection-handler units (which carry
// library code besides), the test-procedure unit and the port unit.
#include "QX_UnitEntry.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"

QX_NAMES_UNIT_ENTRIES(Qx_quavistar480_rcd_oxl_prcd_test)
QX_NAMES_UNIT_ENTRIES(Qx_quavistar480_rcd_oxl_com_port)
QX_UNIT_ENTRIES(Qx_quavistar480_rcd_oxl_remote, &InitTesterDbSchema_remote, &FreeTesterDbSchema_remote)
QX_UNIT_ENTRIES(Qx_quavistar480_rcd_oxl_cdetectionhandler, &InitTesterDbSchema_cdetectionhandler,
                &FreeTesterDbSchema_cdetectionhandler)
