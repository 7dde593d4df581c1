// The import writer driven through the stand-in host with the real add-in
// library: tester files built by code, the import started by its menu
// command with the dialogs scripted, and the host's records read back from
// its record store.
#pragma once

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "HostRecords.h"
#include "HostSchema.h"
#include "HostStore.h"
#include "QX_IniFile.h"
#include "ShellFixture.h"
#include "TesterFileBuilder.h"
#include "import/QX_Quavistar480_RCD_OXL_DataImporter.h"
#include "import/QX_Quavistar480_RCD_OXL_ImportDialog.h"

struct LogLine {
    std::string text;
    vcl::TColor colour;
};

// One host record read from the store, with its fields by name.
struct HostRecord {
    const host::SchemaClass* cls = nullptr;
    host::RowPtr row;

    const host::Value& V(const char* field) const {
        if (!cls) throw std::runtime_error(std::string("no record for ") + field);
        const int32_t n = cls->FieldNo(field);
        if (n < 0) throw std::runtime_error(std::string("no field ") + field);
        return row->values[static_cast<size_t>(n)];
    }
    bool Null(const char* field) const { return std::holds_alternative<std::monostate>(V(field)); }
    std::string S(const char* field) const {
        const auto& v = V(field);
        return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
    }
    int64_t I(const char* field) const {
        const auto& v = V(field);
        if (std::holds_alternative<int64_t>(v)) return std::get<int64_t>(v);
        if (std::holds_alternative<double>(v)) return static_cast<int64_t>(std::get<double>(v));
        return 0;
    }
    double D(const char* field) const {
        const auto& v = V(field);
        if (std::holds_alternative<double>(v)) return std::get<double>(v);
        if (std::holds_alternative<int64_t>(v)) return static_cast<double>(std::get<int64_t>(v));
        return 0;
    }
    int64_t Id() const { return row->rowid; }
};

class ImporterTest : public ShellTest {
protected:
    host::HostStore& Store() { return H().Records().Store(); }

    std::vector<HostRecord> Records(int32_t classNo) {
        host::HostStore& s = Store();
        const host::SchemaClass* cls = s.GetSchema().Find(classNo);
        std::vector<HostRecord> out;
        for (int64_t id : s.Select(classNo, {}, {})) out.push_back(HostRecord{cls, s.LoadRow(*cls, id)});
        return out;
    }
    // The record of the class whose text field holds the text.
    HostRecord Find(int32_t classNo, const char* field, const std::string& text) {
        for (auto& r : Records(classNo))
            if (r.S(field) == text) return r;
        ADD_FAILURE() << "no record of class " << classNo << " with " << field << " = " << text;
        return {};
    }
    // Every record of every record class, as the host's dump writes them.
    std::string DumpAll() {
        std::ostringstream out;
        for (const auto& cls : Store().GetSchema().Classes()) {
            if (cls.IsContainer()) continue;
            out << "#" << cls.number << "\n";
            Store().Dump(cls.number, out);
        }
        return out.str();
    }

    // Changes the add-in's settings (written when the object goes).
    void Settings(const std::function<void(CIniFile&)>& change) {
        CIniFile settings;
        change(settings);
    }

    fs::path TesterFile(const std::string& name = "tester.db") { return root_ / name; }

    // Starts the import by its menu command: the options are confirmed, the
    // file is chosen and started, the log is read and the dialog closed.
    // `prompts`: the steps of each tester-name prompt, in order.
    std::vector<LogLine> RunImport(const fs::path& file,
                                   std::vector<ui::Step> options = {ui::Click("fBtn_OK")},
                                   const std::vector<std::vector<ui::Step>>& prompts = {}) {
        std::vector<LogLine> log;
        ConfirmOptionsAlways();
        ui::User().OnModal(
            "TDLG_Import",
            {ui::SetText("fEdit_ImportFile", plat::ToUtf16(file.string())), ui::Click("fBitBtn_Start"),
             ui::Do("read the log",
                    [&log](vcl::TForm& f) {
                        const auto& d = static_cast<TDLG_Import&>(f);
                        for (int i = 0; i < d.fRichEdit->LineCount(); ++i)
                            log.push_back({plat::ToUtf8(d.fRichEdit->Line(i)), d.fRichEdit->LineColor(i)});
                    }),
             ui::Click("fBitBtn_Abort")});
        for (const auto& prompt : prompts) ui::User().OnModal("TDLG_Import", prompt);
        ui::User().OnModal("TDLG_Import_Options", std::move(options));
        Click(204);
        return log;
    }

    static std::vector<std::string> RedLines(const std::vector<LogLine>& log) {
        std::vector<std::string> out;
        for (const auto& l : log)
            if (l.colour == vcl::clRed) out.push_back(l.text);
        return out;
    }
    static std::string Text(int n) { return plat::ToUtf8(getText(n)); }
};

// Day counts of the dates the tester files use.
inline double Day(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0, int ms = 0) {
    // Days from 1899-12-30 (civil-from-days arithmetic).
    const int a = (14 - m) / 12, yy = y + 4800 - a, mo = m + 12 * a - 3;
    const long jdn = d + (153 * mo + 2) / 5 + 365L * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
    return static_cast<double>(jdn - 2415019) + (hh * 3600 + mm * 60 + ss) / 86400.0 + ms / 86400000.0;
}
