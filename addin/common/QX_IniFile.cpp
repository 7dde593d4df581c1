/*
 * Keeps the add-in's settings in the host's ini file: everything is read at construction and saved
 * at destruction, and the specific keys are read into members with their defaults. Each setter
 * stores a new value, notes its key in changed_ and marks the file modified, so an ordinary save
 * writes only the changed keys. WriteAllSpecific instead writes every key into the SPECIFIC
 * section in one batch. The two task-kind keys are read and written only when the host reports
 * task kinds, and changed_ empties after a reload or after a writing pass that succeeds.
 */
#include "QX_IniFile.h"

#include <exception>
#include <string_view>

#include "AW_HostServices.h"
#include "BTL_Paths.h"
#include "BTL_TextUtil.h"
#include "msgbox/msgbox.h"
#include "profile/profile.h"
#include "text/utf.h"
#include "vcl/exception.h"
#include "QX_UnitEntry.h"

namespace QX_Quavistar480_RCD_OXL {

// Asks the host for its version information on every call, with the structure's size set to 3
// first, so every read and write pass asks anew.
bool CIniFile::UsesTaskKinds() {
    AW::CAppVersionInfo info;
    info.size = 3;
    AW::CAddIn::GetAppVersionInfo(&info);
    return info.HasTaskKinds();
}

CIniFile::CIniFile() { ReadAll(); }

CIniFile::~CIniFile() { Save(); }

// Pending changes are dropped before the reload, so a later save does not rewrite keys whose
// members the read has just replaced.
void CIniFile::ReadAll() {
    changed_.clear();
    AWU::CIniFile::ReadAll();
}

// Without task kinds, the two task-kind members keep whatever they held. Each other key falls back
// to its default when absent; for example, a missing choose key reads as 2.
void CIniFile::ReadSpecific() {
    if (UsesTaskKinds()) {
        dontUseTaskKinds_ = ReadBool(kDontUseTaskKinds, true);
        lastTaskKind_ = ReadString(kLastTaskKind, u"");
    }
    importAllMeasureValue_ = ReadBool(kImportAllMeasureValue, true);
    dataExportInNewDb_ = ReadBool(kDataExportInNewDb, true);
    dataExportInExistingDb_ = ReadBool(kDataExportInExistingDb, false);
    createTest_ = ReadBool(kCreateTest, false);
    lastExportFilePath_ = ReadString(kLastExportFilePath, u"");
    recordNextTestDateIfNegative_ = ReadBool(kRecordNextTestDate, false);
    updateDeviceAndTypeData_ = ReadBool(kUpdateDeviceData, false);
    importDepartmentAsLocation_ = ReadBool(kImportDepartmentAsLocation, true);
    exportLocationAsDepartment_ = ReadBool(kExportLocationAsDepartment, true);
    deviceDesignationIsDeviceKindDscr_ = ReadBool(kDeviceDesignation, true);
    chooseDeviceKindAndType_ = ReadInteger(kChooseDeviceKindAndType, 2);
    kindTypeOrTypeKind_ = ReadInteger(kKindTypeOrTypeKind, 0);
}

// Only keys that are both named in the set and handled here are written; the task-kind keys are
// skipped without host support even when listed.
void CIniFile::WriteKeys(const std::set<std::u16string>& keys) {
    auto want = [&](const char16_t* key) { return keys.count(key) != 0; };
    if (UsesTaskKinds()) {
        if (want(kDontUseTaskKinds)) WriteBool(kDontUseTaskKinds, dontUseTaskKinds_);
        if (want(kLastTaskKind)) WriteString(kLastTaskKind, lastTaskKind_);
    }
    if (want(kImportAllMeasureValue)) WriteBool(kImportAllMeasureValue, importAllMeasureValue_);
    if (want(kDataExportInNewDb)) WriteBool(kDataExportInNewDb, dataExportInNewDb_);
    if (want(kDataExportInExistingDb)) WriteBool(kDataExportInExistingDb, dataExportInExistingDb_);
    if (want(kCreateTest)) WriteBool(kCreateTest, createTest_);
    if (want(kLastExportFilePath)) WriteString(kLastExportFilePath, lastExportFilePath_);
    if (want(kRecordNextTestDate)) WriteBool(kRecordNextTestDate, recordNextTestDateIfNegative_);
    if (want(kUpdateDeviceData)) WriteBool(kUpdateDeviceData, updateDeviceAndTypeData_);
    if (want(kImportDepartmentAsLocation)) WriteBool(kImportDepartmentAsLocation, importDepartmentAsLocation_);
    if (want(kExportLocationAsDepartment)) WriteBool(kExportLocationAsDepartment, exportLocationAsDepartment_);
    if (want(kDeviceDesignation)) WriteBool(kDeviceDesignation, deviceDesignationIsDeviceKindDscr_);
    if (want(kChooseDeviceKindAndType)) WriteInteger(kChooseDeviceKindAndType, chooseDeviceKindAndType_);
    if (want(kKindTypeOrTypeKind)) WriteInteger(kKindTypeOrTypeKind, kindTypeOrTypeKind_);
}

// Writes just the keys set through a setter since the last read or write.
void CIniFile::WriteSpecific() { WriteKeys(changed_); }

void CIniFile::WriteAll() {
    // The changed keys stay changed until the pass that writes them stands:
    // one that fails raises, and the next save writes them again.
    AWU::CIniFile::WriteAll();
    changed_.clear();
}

// The section is switched for the batch and restored afterwards, also when a write or the commit
// raises; only a committed batch empties changed_.
void CIniFile::WriteAllSpecific() {
    std::u16string previous = CurrentSection();
    SetSection(u"SPECIFIC");
    try {
        CWriteBatch batch(*this);  // the keys in one rewrite of the file
        WriteKeys({kDontUseTaskKinds, kLastTaskKind, kImportAllMeasureValue, kDataExportInNewDb,
                   kDataExportInExistingDb, kCreateTest, kLastExportFilePath, kRecordNextTestDate,
                   kUpdateDeviceData, kImportDepartmentAsLocation, kExportLocationAsDepartment, kDeviceDesignation,
                   kChooseDeviceKindAndType, kKindTypeOrTypeKind});
        batch.Commit();
    } catch (...) {
        SetSection(previous);
        throw;
    }
    SetSection(previous);
    changed_.clear();
}

// An equal value changes nothing, so setting the current value neither records the key nor marks
// the file modified; the set holds each key once however often it changes.
void CIniFile::SetBool(bool& member, bool v, const char16_t* key) {
    if (member == v) return;
    member = v;
    changed_.insert(key);
    SetModified();
}

void CIniFile::SetText(std::u16string& member, const std::u16string& v, const char16_t* key) {
    if (member == v) return;
    member = v;
    changed_.insert(key);
    SetModified();
}

// Each setter pairs a member with its key, so WriteKeys later writes that member under that key.
void CIniFile::SetDontUseTaskKinds(bool v) { SetBool(dontUseTaskKinds_, v, kDontUseTaskKinds); }
void CIniFile::SetLastTaskKind(const std::u16string& v) { SetText(lastTaskKind_, v, kLastTaskKind); }
void CIniFile::SetImportAllMeasureValue(bool v) { SetBool(importAllMeasureValue_, v, kImportAllMeasureValue); }
void CIniFile::SetDataExportInNewDb(bool v) { SetBool(dataExportInNewDb_, v, kDataExportInNewDb); }
void CIniFile::SetDataExportInExistingDb(bool v) { SetBool(dataExportInExistingDb_, v, kDataExportInExistingDb); }
void CIniFile::SetCreateTest(bool v) { SetBool(createTest_, v, kCreateTest); }
void CIniFile::SetLastExportFilePath(const std::u16string& v) { SetText(lastExportFilePath_, v, kLastExportFilePath); }
void CIniFile::SetRecordNextTestDateIfNegative(bool v) {
    SetBool(recordNextTestDateIfNegative_, v, kRecordNextTestDate);
}
void CIniFile::SetUpdateDeviceAndTypeData(bool v) { SetBool(updateDeviceAndTypeData_, v, kUpdateDeviceData); }
void CIniFile::SetImportDepartmentAsLocation(bool v) {
    SetBool(importDepartmentAsLocation_, v, kImportDepartmentAsLocation);
}
void CIniFile::SetExportLocationAsDepartment(bool v) {
    SetBool(exportLocationAsDepartment_, v, kExportLocationAsDepartment);
}
void CIniFile::SetDeviceDesignationIsDeviceKindDscr(bool v) {
    SetBool(deviceDesignationIsDeviceKindDscr_, v, kDeviceDesignation);
}

}  // namespace QX_Quavistar480_RCD_OXL

// The unit's statics: its copy of the tester database's names.
QX_NAMES_UNIT_ENTRIES(Qx_quavistar480_rcd_oxl_file_ini)
