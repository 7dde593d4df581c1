// The driver of one import or one export: probes the database runtime,
// shows the options on the run's page, hands the work to the import or
// export run and turns every failure of the run into a numbered message,
// the installer offer, or nothing. It also serves the month arithmetic of
// next test dates and the tester object's port, function and PC-mode
// questions.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "AWU_Driver.h"
#include "AW_Devices.h"
#include "BTL_AFC_AAuto_FormCreator.h"
#include "QX_Quavistar480_RCD_OXL_ProgressBar.h"

namespace QX_Quavistar480_RCD_OXL {

enum class E_Measure : int32_t { None = 0 };
using CStrEMMap = std::map<std::string, E_Measure>;

// The driver overrides none of the base's operations: the tester search and
// the base's defaults are never used by this add-in, apart from the
// device-information entry and the third flag that the tester object reaches.
class CDriver : public AWU::ADriver {
public:
    CDriver();
    ~CDriver() override;
    CDriver(const CDriver&) = delete;
    CDriver& operator=(const CDriver&) = delete;

    // One import or export; true only when the run answers true.
    bool importData();
    bool exportData();

    // Raises vcl::Exception "sqlceoledb35.dll is not registered" when the
    // database runtime is missing.
    static void checkSqlCeProvider();
    // Offers to install the database runtime.
    void installSqlCeRuntime();
    // The options dialog on the import (1) or export (2) page; true when the
    // user confirmed it and the settings were saved.
    bool showAddInOptions(int mode);
    // The date advanced by the months, without time of day.
    static double calcNextTestDate(int16_t months, double date);

    std::string getPortName() const;
    bool isFunctionAvailable(const std::u16string& functionName) const;
    bool setPCMode(bool on);

    // What the tester object reaches of the driver besides the base's
    // device-information entry and third flag.
    bool Opened() const { return opened_; }
    void SetOpened(bool v) { opened_ = v; }
    bool Multimeter() const { return multimeter_; }
    void SetMultimeter(bool v) { multimeter_ = v; }

    // The import and export runs (tests install their own). Without one the
    // driver runs the importer, respectively the exporter.
    using Run = std::function<bool(CDriver&)>;
    static void SetImportRun(Run run);
    static void SetExportRun(Run run);

    // The two installer command lines for this data folder.
    static std::vector<std::u16string> InstallerCommand(bool x64);

private:
    std::string* port_ = nullptr;  // nothing opens a port
    CStrEMMap functions_;
    bool opened_ = false;
    bool multimeter_ = false;
    // The progress window, created on first use, destroyed with the driver.
    BTL::GAuto_FormPtr<TDLG_PROGRESSBAR> progress_;
};

// The tester information that the tester object answers from: empty, built
// by the driver's unit when the library loads; throws vcl::Exception while
// that unit is not initialised.
const AW::CTesterInfo& TesterInfo();

}  // namespace QX_Quavistar480_RCD_OXL
