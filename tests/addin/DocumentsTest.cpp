// The add-in's documents (the manual's groff source, the read-me and the
// hints) quote the add-in's captions: every text a document sets in quotation
// marks must be one the add-in shows, on a form, in a menu or as one of its
// numbered texts, so that a renamed caption cannot leave them behind.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AWU_DLG_FirstUseInfo.h"
#include "AWU_DLG_Info.h"
#include "AWU_DLG_ReadMe.h"
#include "QX_AddInOptions.h"
#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "ShellFixture.h"
#include "export/QX_Quavistar480_RCD_OXL_CreateTest.h"
#include "schema/QX_Quavistar480_RCD_OXL_TesterDbSchema.h"
#include "export/QX_Quavistar480_RCD_OXL_DeviceList2.h"
#include "export/QX_Quavistar480_RCD_OXL_Export.h"
#include "export/QX_Quavistar480_RCD_OXL_Filter.h"
#include "import/QX_Quavistar480_RCD_OXL_DataImporter.h"
#include "import/QX_Quavistar480_RCD_OXL_ImportDialog.h"
#include "import/QX_Quavistar480_RCD_OXL_ImportOptions.h"
#include "ui/tableview.h"

namespace {

std::string ReadSource(const std::string& name) {
    std::ifstream in(fs::path(ADDIN_SOURCE_DIR) / "data" / "docs" / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A caption as a person reads it: no accelerator marks, no blanks around it.
std::string Shown(std::string text) {
    std::erase(text, '&');
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The texts between an opening and a closing mark.
std::vector<std::string> Between(const std::string& text, const std::string& open, const std::string& close) {
    std::vector<std::string> quoted;
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        const size_t end = text.find(close, at + open.size());
        if (end == std::string::npos) {
            quoted.push_back("(unclosed quotation at byte " + std::to_string(at) + ")");
            break;
        }
        quoted.push_back(text.substr(at + open.size(), end - at - open.size()));
        at = end + close.size();
    }
    return quoted;
}

// An RTF source's text: its \'xx escapes (Windows-1252) as UTF-8.
std::string RtfText(const std::string& rtf) {
    static const std::map<int, std::string> high{{0x84, "\xE2\x80\x9E"}, {0x85, "\xE2\x80\xA6"}, {0x93, "\xE2\x80\x9C"},
                                                 {0x96, "\xE2\x80\x93"}};
    std::string out;
    for (size_t i = 0; i < rtf.size(); ++i) {
        if (rtf.compare(i, 2, "\\'") == 0 && i + 3 < rtf.size()) {
            const int code = std::stoi(rtf.substr(i + 2, 2), nullptr, 16);
            if (auto it = high.find(code); it != high.end())
                out += it->second;
            else if (code >= 0xA0)
                out += plat::ToUtf8(std::u16string(1, char16_t(code)));  // Latin-1 and Windows-1252 agree here
            else
                out += "?";
            i += 3;
        } else {
            out += rtf[i];
        }
    }
    return out;
}

struct Quote {
    std::string document, text;
};

std::vector<Quote> DocumentQuotes() {
    std::vector<Quote> quotes;
    for (std::string q : Between(ReadSource("Manual_ger.ms"), "\\(Fo", "\\(Fc")) {
        // groff's thin and zero-width spaces set nothing a reader sees.
        for (const char* mark : {"\\|", "\\^", "\\&"})
            for (size_t at = q.find(mark); at != std::string::npos; at = q.find(mark)) q.erase(at, 2);
        quotes.push_back({"Manual_ger.ms", Shown(q)});
    }
    for (const char* rtf : {"Readme_ger.rtf", "Hints_ger.rtf"})
        for (const std::string& q : Between(RtfText(ReadSource(rtf)), "\xE2\x80\x9E", "\xE2\x80\x9C"))
            quotes.push_back({rtf, Shown(q)});
    return quotes;
}

void AddCaptions(vcl::TComponent& parent, std::set<std::string>& shown) {
    const auto add = [&shown](const std::u16string& text) {
        if (std::string s = Shown(plat::ToUtf8(text)); !s.empty()) shown.insert(s);
    };
    if (auto* control = dynamic_cast<vcl::TControl*>(&parent)) add(control->Caption());
    if (auto* item = dynamic_cast<vcl::TMenuItem*>(&parent)) add(item->Caption);
    if (auto* group = dynamic_cast<vcl::TRadioGroup*>(&parent))
        for (int i = 0; i < group->Items.Count(); ++i) add(group->Items[i]);
    if (auto* combo = dynamic_cast<vcl::TComboBox*>(&parent))
        for (int i = 0; i < combo->Items.Count(); ++i) add(combo->Items[i]);
    if (auto* column = dynamic_cast<vcl::TTableViewColumn*>(&parent)) add(column->Caption);
    for (int i = 0; i < parent.ComponentCount(); ++i) AddCaptions(*parent.Components(i), shown);
}

class Documents : public ShellTest {
protected:
    // The documents the add-in ships (no compiled help).
    std::vector<std::string> DocsFiles() const override { return {"Manual_ger.pdf", "Hints_ger.rtf", "Readme_ger.rtf"}; }

    // Every caption of the add-in's forms and menus and every numbered text.
    std::set<std::string> ShownTexts() {
        std::set<std::string> shown;
        CAddInImportEnvironment import;  // what the import's dialogs take from the add-in
        const std::vector<std::function<vcl::TForm*()>> forms = {
            [] { return new TDLG_AddIn_Options(nullptr); },
            [&] { return new TDLG_Import(nullptr, import); },
            [&] { return new TDLG_Import_Options(nullptr, import); },
            [] { return new TDLG_Device_List2(nullptr); },
            [] { return new TDLG_Export(nullptr); },         [] { return new TDLG_Filter(nullptr); },
            [] { return new TDLG_CreateTest(nullptr); },     [] { return new TINFO_DLG(nullptr); },
            [] { return new AWU::TDLG_FirstUseInfo(nullptr); }, [] { return new AWU::TDLG_ReadMe(nullptr); },
        };
        for (const auto& make : forms) {
            std::unique_ptr<vcl::TForm> form(make());
            AddCaptions(*form, shown);
        }
        for (const auto& [handle, item] : H().Links().MenuItems())
            if (item.visible) shown.insert(Shown(plat::ToUtf8(item.caption)));
        for (int n = 0; n < gTextCount; ++n) shown.insert(Shown(plat::ToUtf8(getText(n))));
        // The import dialog's abort button after a run.
        shown.insert(plat::ToUtf8(gText_Schliessen));
        return shown;
    }
};

TEST_F(Documents, QuoteOnlyCaptionsTheAddInShows) {
    const std::set<std::string> shown = ShownTexts();
    ASSERT_TRUE(shown.count("Neue Prüfabläufe erstellen"));  // the options dialog is among them
    const std::vector<Quote> quotes = DocumentQuotes();
    std::set<std::string> documents;
    for (const Quote& q : quotes) {
        documents.insert(q.document);
        EXPECT_TRUE(shown.count(q.text)) << q.document << " quotes \"" << q.text << "\", which the add-in does not show";
    }
    // Each document quotes captions or texts (the hints the import log's
    // closing line).
    EXPECT_TRUE(documents.count("Manual_ger.ms"));
    EXPECT_TRUE(documents.count("Readme_ger.rtf"));
    EXPECT_TRUE(documents.count("Hints_ger.rtf"));
}

// The reader of the quotations itself: a quotation in each form the
// documents use, and one that names no caption.
TEST(DocumentQuotes, AreReadFromBothSourceForms) {
    EXPECT_EQ(Between("a \\(Fo Start \\(Fc b \\(Fo OK\\(Fc", "\\(Fo", "\\(Fc"),
              (std::vector<std::string>{" Start ", " OK"}));
    EXPECT_EQ(Between(RtfText("\\'84Handbuch\\'85\\'93 und \\'84Pr\\'fcfen\\'93"), "\xE2\x80\x9E", "\xE2\x80\x9C"),
              (std::vector<std::string>{"Handbuch\xE2\x80\xA6", "Pr\xC3\xBC" "fen"}));
    EXPECT_EQ(Shown(" &Export starten "), "Export starten");
}

}  // namespace
