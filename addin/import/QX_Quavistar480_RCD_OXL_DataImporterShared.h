// What the files of the importer share: the host classes and fields it
// uses, small helpers, and the step failure rule (Step) that every writing
// step runs in. Included only by the importer's own .cpp files.
#pragma once

#include "import/QX_Quavistar480_RCD_OXL_DataImporter.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>

#include "AW_HostServices.h"
#include "AW_RoCursor.h"
#include "AW_RoKey.h"
#include "AW_RoRecord.h"
#include "BTL_Paths.h"
#include "BTL_ProgressDLG.h"
#include "ClassNumbers.h"
#include "QX_IniFile.h"
#include "QX_Quavistar480_RCD_OXL_Utilities.h"
#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "QX_Shell.h"
#include "TVRX_AwCDatabase.h"
#include "TVRX_Classes.h"
#include "UTL_Assert.h"
#include "import/QX_Quavistar480_RCD_OXL_FunctionTest.h"
#include "import/QX_Quavistar480_RCD_OXL_ImportDialog.h"
#include "profile/profile.h"
#include "text/utf.h"
#include "ui/script.h"
#include "ui/vcl.h"
#include "vcl/sysutils.h"

namespace QX_Quavistar480_RCD_OXL {

namespace importer {

// Host classes of the import and the field numbers that keys and empty
// references use, from the generated class table.
namespace hc = classtable;
inline constexpr int32_t kCustomer = hc::AwCCustomer::kClass;
inline constexpr int32_t kDepartment = hc::AwCDepartment::kClass;
inline constexpr int32_t kLocation = hc::AwCLocation::kClass;
inline constexpr int32_t kManufacturer = hc::AwCManufacturer::kClass;
inline constexpr int32_t kDevKind = hc::AwCDevKind::kClass;
inline constexpr int32_t kDevType = hc::AwCDevType::kClass;
inline constexpr int32_t kDevice = hc::AwCDevice::kClass;
inline constexpr int32_t kTestReport = hc::AwCTestReport::kClass;
inline constexpr int32_t kDueDate = hc::AwCDeviceDueDate::kClass;
inline constexpr int32_t kLuTestKind = hc::AwCLuTestKind::kClass;
inline constexpr int32_t kTaskKind = hc::AwCDeviceTaskKind::kClass;
inline constexpr int32_t kCustomer_F_ACRONYM = hc::AwCCustomer::F_ACRONYM;
inline constexpr int32_t kCustomer_CUST_NO = hc::AwCCustomer::CUST_NO;
inline constexpr int32_t kDepartment_F_NAME = hc::AwCDepartment::F_NAME;
inline constexpr int32_t kLocation_LOCATION_NAME = hc::AwCLocation::LOCATION_NAME;
inline constexpr int32_t kManufacturer_F_ACRONYM = hc::AwCManufacturer::F_ACRONYM;
inline constexpr int32_t kDevKind_DSCR = hc::AwCDevKind::DSCR;
inline constexpr int32_t kDevType_TYPE_ID = hc::AwCDevType::TYPE_ID;
inline constexpr int32_t kDevType_DEV_KIND_ID = hc::AwCDevType::DEV_KIND_ID;
inline constexpr int32_t kDevType_MANUFACTURER_ID = hc::AwCDevType::MANUFACTURER_ID;
inline constexpr int32_t kDevType_TYPE_NAME = hc::AwCDevType::TYPE_NAME;
inline constexpr int32_t kDevice_DEV_ID = hc::AwCDevice::DEV_ID;
inline constexpr int32_t kDevice_LOCATION_ID = hc::AwCDevice::LOCATION_ID;
inline constexpr int32_t kDevice_CUST_ID = hc::AwCDevice::CUST_ID;
inline constexpr int32_t kDevice_DEV_NO = hc::AwCDevice::DEV_NO;
inline constexpr int32_t kDevice_LINE_LENGTH = hc::AwCDevice::LINE_LENGTH;
inline constexpr int32_t kReport_REPORT_ID = hc::AwCTestReport::REPORT_ID;
inline constexpr int32_t kReport_DEV_ID = hc::AwCTestReport::DEV_ID;
inline constexpr int32_t kReport_REPORT_NO = hc::AwCTestReport::REPORT_NO;

inline std::u16string Cut(const std::u16string& text, size_t n) { return text.size() > n ? text.substr(0, n) : text; }

inline std::u16string Decimal(int64_t value) { return plat::ToUtf16(std::to_string(value)); }

inline bool EqualsIgnoringCase(const std::u16string& a, const std::u16string& b) {
    return vcl::UpperCase(a) == vcl::UpperCase(b);
}

// The local date and time as a day count since 1899-12-30.
inline double NowDateTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    const double seconds = static_cast<double>(t) + static_cast<double>(local.tm_gmtoff) + ms / 1000.0;
    return seconds / 86400.0 + 25569.0;
}

// A date-time at the host's resolution (milliseconds), for comparing time stamps.
inline int64_t Milliseconds(double dateTime) { return std::llround(dateTime * 86400000.0); }

template <class T>
T* As(AW::ARoObject* object) {
    if (!object) return nullptr;
    T* typed = dynamic_cast<T*>(object);
    if (!typed) throw vcl::Exception(u"The host answered a record of another class.");
    return typed;
}

// Whether a reference field holds no record (empty, or an id below 1).
inline bool NoReference(AW::ARoObject& record, int32_t fieldNo) {
    return record.IsNull(fieldNo) || record.GetInt64(fieldNo) <= 0;
}

}  // namespace importer

// Runs a writing step under the failure rule (see the class comment).
template <class F>
auto CDataImporter::Step(F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const ui::EScriptFailure&) {
        throw;
    } catch (...) {
        FailStep();
    }
}

}  // namespace QX_Quavistar480_RCD_OXL
