/*
 * Copies a file's version strings into fixed slots of a CVersionTable. It builds the query prefix
 * from the language and code page that VerQueryTranslation returns, then reads each named entry
 * under it. Some entries have their ampersands doubled before they are stored. Any exception while
 * reading resets the table to the defaults from SetDefaults.
 */
#include "BTL_VersionInfo.h"

#include <cstdio>
#include <optional>

#include "BTL_TextUtil.h"
#include "msgbox/msgbox.h"
#include "text/utf.h"
#include "version/version.h"
#include "vcl/sysutils.h"

namespace BTL {
namespace {

void SetDefaults(CVersionTable& t) {
    // Slots 0 to 13 only: the file path in slot 14 and the value field survive a reset.
    for (int i = 0; i <= 13; ++i) t[i].clear();
    t[kVerDateidatum] = vcl::FormatDateTime(vcl::FormatSettings().ShortDateFormat, vcl::EncodeDate(1900, 1, 1));
    t[kVerCompanyName] = u"VANTOR";
    t[kVerComments] = u"No Versioninfo available!";
    t[kVerLegalCopyright] = u"VANTOR";
    t[kVerLegalTrademarks] = u"VANTOR";
}

}  // namespace

bool ReadFileVersionInfo(const std::u16string& path, CVersionTable& table, int32_t value) {
    if (plat::GetFileVersionInfoSize(path) == 0) return false;
    // Value and path are written before any reading, so they stay in the table on every later
    // failure.
    table.value = value;
    table[kVerFilePath] = path;
    try {
        auto block = plat::GetFileVersionInfo(path);
        if (!block) {
            // This path returns without SetDefaults, so the other slots keep whatever they held.
            plat::ApplicationMessageBox(u"Failed to retrieve file version info", u"", plat::MB_OK, plat::IDOK);
            return false;
        }
        auto [language, codePage] = plat::VerQueryTranslation(*block);
        char prefix[40];
        // Both numbers are written as four hex digits: language 0x1 with code page 0x2 gives
        // StringFileInfo\00010002\, 24 characters, within the buffer.
        std::snprintf(prefix, sizeof prefix, "StringFileInfo\\%04X%04X\\", language, codePage);
        auto query = [&](const char* name) -> std::optional<std::u16string> {
            auto text = plat::VerQueryString(*block, std::string(prefix) + name);
            if (!text) return std::nullopt;
            return plat::ToUtf16(*text);
        };
        auto store = [&](const char* name, int index, bool doubled) {
            // A missing entry is stored as an empty text.
            std::u16string text = query(name).value_or(u"");
            table[index] = doubled ? DoubleAmpersands(text) : text;
        };
        store("ProductName", kVerProductName, true);
        store("OriginalFilename", kVerOriginalFilename, false);
        store("InternalName", kVerInternalName, false);
        store("Autor", kVerAutor, false);
        store("FileVersion", kVerFileVersion, false);
        store("Dateidatum", kVerDateidatum, false);
        store("Builder", kVerBuilder, false);
        store("FileDescription", kVerFileDescription, false);
        store("LegalCopyright", kVerLegalCopyright, true);
        store("CompanyName", kVerCompanyName, true);
        store("ProductVersion", kVerProductVersion, false);
        auto trademarks = query("LegalTrademarks");
        // Unlike the other entries, a missing trademark text is stored as "Not available!" rather
        // than as an empty text.
        table[kVerLegalTrademarks] = trademarks ? DoubleAmpersands(*trademarks) : u"Not available!";
        store("Comments", kVerComments, true);
        return true;
    } catch (...) {
        SetDefaults(table);
        return false;
    }
}

}  // namespace BTL
