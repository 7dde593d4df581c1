#include "QX_UnitEntries.h"

#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"

void Qx_quavistar480_rcd_oxl_remoteInitialize() { InitTesterDbSchema_remote(); }
void Qx_quavistar480_rcd_oxl_remoteFinalize() { FreeTesterDbSchema_remote(); }
void Qx_quavistar480_rcd_oxl_cdetectionhandlerInitialize() { InitTesterDbSchema_cdetectionhandler(); }
void Qx_quavistar480_rcd_oxl_cdetectionhandlerFinalize() { FreeTesterDbSchema_cdetectionhandler(); }
