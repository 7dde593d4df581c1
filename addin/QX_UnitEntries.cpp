// The remote and detection-handler units: their statics are their copies of
// the tester database's names.
#include "QX_UnitEntry.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"

QX_UNIT_ENTRIES(Qx_quavistar480_rcd_oxl_remote, &InitTesterDbSchema_remote, &FreeTesterDbSchema_remote)
QX_UNIT_ENTRIES(Qx_quavistar480_rcd_oxl_cdetectionhandler, &InitTesterDbSchema_cdetectionhandler,
                &FreeTesterDbSchema_cdetectionhandler)
