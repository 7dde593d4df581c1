// The exported initialise and finalise entries of the add-in's remote and
// detection-handler units. Each pair works on its own unit's copy of the
// tester-database names: the first initialise makes the names available,
// the finalise that balances it releases them, calls in between only count.
// A finalise without an initialise before it does nothing, so it cannot leave
// a later initialise without names.
#pragma once

#define QX_UNIT_ENTRY extern "C" __attribute__((visibility("default")))

QX_UNIT_ENTRY void Qx_quavistar480_rcd_oxl_remoteInitialize();
QX_UNIT_ENTRY void Qx_quavistar480_rcd_oxl_remoteFinalize();
QX_UNIT_ENTRY void Qx_quavistar480_rcd_oxl_cdetectionhandlerInitialize();
QX_UNIT_ENTRY void Qx_quavistar480_rcd_oxl_cdetectionhandlerFinalize();
