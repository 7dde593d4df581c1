// The add-in's settings: section SPECIFIC of the add-in's settings file with
// the import and export options, on the library's settings file. A settings
// object reads the file when it is made and, when destroyed, saves it when
// a value changed. Of section SPECIFIC only the keys this object changed are
// written, each into the file as it stands then, so two settings objects
// alive at the same time never undo each other's changes. The export's pass
// over every key writes, as any write does (AWU's ini file keeps what it
// read), only the values this object changed and the keys the file lacks.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "AWU_IniFile.h"

namespace QX_Quavistar480_RCD_OXL {

class CIniFile : public AWU::CIniFile {
public:
    CIniFile();
    ~CIniFile() override;
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    // Whether the host offers task kinds (asked of the host on every call).
    static bool UsesTaskKinds();

    void ReadAll() override;
    void ReadSpecific() override;
    // Writes the keys of SPECIFIC that this object changed.
    void WriteSpecific() override;
    // The write pass; the keys it wrote are changed no more once it stands.
    void WriteAll() override;
    // Offers every key of SPECIFIC (the export run at its end): the values
    // this object changed are written, the keys the file lacks added.
    void WriteAllSpecific();

    // SPECIFIC
    bool DontUseTaskKinds() const { return dontUseTaskKinds_; }
    const std::u16string& LastTaskKind() const { return lastTaskKind_; }
    bool ImportAllMeasureValue() const { return importAllMeasureValue_; }
    bool DataExportInNewDb() const { return dataExportInNewDb_; }
    bool DataExportInExistingDb() const { return dataExportInExistingDb_; }
    bool CreateTest() const { return createTest_; }
    const std::u16string& LastExportFilePath() const { return lastExportFilePath_; }
    bool RecordNextTestDateIfNegative() const { return recordNextTestDateIfNegative_; }
    bool UpdateDeviceAndTypeData() const { return updateDeviceAndTypeData_; }
    bool ImportDepartmentAsLocation() const { return importDepartmentAsLocation_; }
    bool ExportLocationAsDepartment() const { return exportLocationAsDepartment_; }
    bool DeviceDesignationIsDeviceKindDscr() const { return deviceDesignationIsDeviceKindDscr_; }
    int32_t ChooseDeviceKindAndType() const { return chooseDeviceKindAndType_; }
    int32_t KindTypeOrTypeKind() const { return kindTypeOrTypeKind_; }

    // Each setter marks its key changed only when the value differs.
    void SetDontUseTaskKinds(bool v);
    void SetLastTaskKind(const std::u16string& v);
    void SetImportAllMeasureValue(bool v);
    void SetDataExportInNewDb(bool v);
    void SetDataExportInExistingDb(bool v);
    void SetCreateTest(bool v);
    void SetLastExportFilePath(const std::u16string& v);
    void SetRecordNextTestDateIfNegative(bool v);
    void SetUpdateDeviceAndTypeData(bool v);
    void SetImportDepartmentAsLocation(bool v);
    void SetExportLocationAsDepartment(bool v);
    void SetDeviceDesignationIsDeviceKindDscr(bool v);

    // Key texts of section SPECIFIC.
    static constexpr const char16_t* kDontUseTaskKinds = u"Don't use task kinds";
    static constexpr const char16_t* kLastTaskKind = u"Last task kind";
    static constexpr const char16_t* kImportAllMeasureValue = u"Import all measure value";
    static constexpr const char16_t* kDataExportInNewDb = u"DataExportinNewDb";
    static constexpr const char16_t* kDataExportInExistingDb = u"DataExportinexistingDb";
    static constexpr const char16_t* kCreateTest = u"Create Test";
    static constexpr const char16_t* kLastExportFilePath = u"Last export file path";
    static constexpr const char16_t* kRecordNextTestDate = u"Record the next test-date also if test is negative";
    static constexpr const char16_t* kUpdateDeviceData = u"Update Device-Data and Typedata";
    static constexpr const char16_t* kImportDepartmentAsLocation = u"Import department as location";
    static constexpr const char16_t* kExportLocationAsDepartment = u"Export location as department";
    static constexpr const char16_t* kDeviceDesignation = u"Device designation is DeviceKindDscr";
    static constexpr const char16_t* kChooseDeviceKindAndType = u"choose devicekind and type";
    static constexpr const char16_t* kKindTypeOrTypeKind = u"Kind-Type or Type-Kind";

private:
    void SetBool(bool& member, bool v, const char16_t* key);
    void SetText(std::u16string& member, const std::u16string& v, const char16_t* key);
    void WriteKeys(const std::set<std::u16string>& keys);

    std::set<std::u16string> changed_;

    bool dontUseTaskKinds_ = true;
    std::u16string lastTaskKind_;
    bool importAllMeasureValue_ = true;
    bool dataExportInNewDb_ = true;
    bool dataExportInExistingDb_ = false;
    bool createTest_ = false;
    std::u16string lastExportFilePath_;
    bool recordNextTestDateIfNegative_ = false;
    bool updateDeviceAndTypeData_ = false;
    bool importDepartmentAsLocation_ = true;
    bool exportLocationAsDepartment_ = true;
    bool deviceDesignationIsDeviceKindDscr_ = true;
    int32_t chooseDeviceKindAndType_ = 2;
    int32_t kindTypeOrTypeKind_ = 0;
};

}  // namespace QX_Quavistar480_RCD_OXL
