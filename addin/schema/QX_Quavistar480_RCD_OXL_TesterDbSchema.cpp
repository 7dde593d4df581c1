/*
 * Defines the one compile-time CTesterDbSchema, which points at the header's four words and ten
 * column arrays, and keeps one counted unit for remote and one for cdetectionhandler. The global
 * Init and Free functions at the end forward to those function-local units.
 */
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"

namespace QX_Quavistar480_RCD_OXL {

namespace {

// Aggregate initialisation is positional, so these fourteen values must follow CTesterDbSchema's
// field order. Each array converts to a span of its full size.
constexpr CTesterDbSchema kSchema{
    gText_Abbrechen,
    gText_Schliessen,
    gText_Datensatz,
    gText_Datensaetze,
    gColumns_Departments,
    gColumns_DbInfos,
    gColumns_DurchgefuehrteSichtPruefung,
    gColumns_Pruefung,
    gColumns_Ergebnisse,
    gColumns_Geraete,
    gColumns_Kunden,
    gColumns_Geraete2AdminQuestions,
    gColumns_Geraete2CustomerQuestions,
    gColumns_Manufacturers,
};

}  // namespace

void CTesterDbSchemaUnit::Init() noexcept {
    // The test reads the old count, so only the first Init sets the pointer.
    if (mCount++ == 0) mSchema = &kSchema;
}

void CTesterDbSchemaUnit::Free() noexcept {
    if (mCount == 0) return;
    if (--mCount == 0) mSchema = nullptr;
}

CTesterDbSchemaUnit& TesterDbSchemaUnit_remote() noexcept {
    static CTesterDbSchemaUnit unit;
    return unit;
}

CTesterDbSchemaUnit& TesterDbSchemaUnit_cdetectionhandler() noexcept {
    static CTesterDbSchemaUnit unit;
    return unit;
}

}  // namespace QX_Quavistar480_RCD_OXL

void InitTesterDbSchema_remote() noexcept { QX_Quavistar480_RCD_OXL::TesterDbSchemaUnit_remote().Init(); }
void FreeTesterDbSchema_remote() noexcept { QX_Quavistar480_RCD_OXL::TesterDbSchemaUnit_remote().Free(); }
void InitTesterDbSchema_cdetectionhandler() noexcept {
    QX_Quavistar480_RCD_OXL::TesterDbSchemaUnit_cdetectionhandler().Init();
}
void FreeTesterDbSchema_cdetectionhandler() noexcept {
    QX_Quavistar480_RCD_OXL::TesterDbSchemaUnit_cdetectionhandler().Free();
}
