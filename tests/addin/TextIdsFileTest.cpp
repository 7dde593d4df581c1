// The add-in's text-id file in the data folder and its key table.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "QX_Quavistar480_RCD_OXL_i18n.h"
#include "vcl/exception.h"

using namespace QX_Quavistar480_RCD_OXL;

namespace {

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Section "IDS" of the file as the profile functions read it: keys and values
// trimmed, one pair of enclosing quotation marks removed. Duplicate keys are
// counted so that the test can reject them.
struct IdsFile {
    std::map<std::string, std::string> Values;
    int Duplicates = 0;
    int Sections = 0;
};

IdsFile ReadIds(const std::filesystem::path& path) {
    IdsFile file;
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::string line, section;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            ++file.Sections;
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos || section != "IDS") continue;
        std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (!file.Values.emplace(key, value).second) ++file.Duplicates;
    }
    return file;
}

const std::filesystem::path kIdsFile =
    std::filesystem::path(ADDIN_DATA_DIR) / "AddIn_QX_Quavistar_480_RCD_OXL_German.ids";

}  // namespace

TEST(TextIdsFile, HasExactlyTheKeysOfTextNumbersZeroTo301) {
    const IdsFile file = ReadIds(kIdsFile);
    EXPECT_EQ(file.Sections, 1);
    EXPECT_EQ(file.Duplicates, 0);
    ASSERT_EQ(file.Values.size(), 302u);
    for (int n = 0; n < gTextCount; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "%09d", TextId(n));
        const auto it = file.Values.find(key);
        ASSERT_NE(it, file.Values.end()) << "text " << n << " key " << key;
        EXPECT_FALSE(it->second.empty()) << "text " << n;
    }
    EXPECT_EQ(file.Values.count("210000132"), 0u);
}

TEST(TextIdsFile, TextsKeepWhatTheirUsesNeed) {
    const IdsFile file = ReadIds(kIdsFile);
    auto text = [&](int n) {
        char key[16];
        std::snprintf(key, sizeof key, "%09d", TextId(n));
        return file.Values.count(key) ? file.Values.at(key) : std::string("<missing>");
    };
    // Asked with the device name put in.
    EXPECT_NE(text(294).find("%TESTDEVICE%"), std::string::npos);
    // Method and kind texts are appended directly to another text: they bring
    // their own leading blank (kept by the quotation marks).
    for (int n : {32, 33, 34, 35, 95, 96, 97, 98, 99, 100, 142, 143}) EXPECT_EQ(text(n).front(), ' ') << n;
    // Texts followed directly by a path or a message end in a line break.
    for (int n : {269, 273, 293}) EXPECT_EQ(text(n).substr(text(n).size() - 2), "\\n") << n;
}

TEST(TextIds, NumberSelectsTheKeyOfTheTable) {
    EXPECT_EQ(TextId(0), 100000001);
    EXPECT_EQ(TextId(3), 100000004);
    EXPECT_EQ(TextId(4), 200000000);
    EXPECT_EQ(TextId(57), 200000053);
    EXPECT_EQ(TextId(58), 210000000);
    EXPECT_EQ(TextId(189), 210000131);
    EXPECT_EQ(TextId(190), 210000133);
    EXPECT_EQ(TextId(243), 210000186);
    EXPECT_EQ(TextId(244), 300000000);
    EXPECT_EQ(TextId(300), 300000056);
    EXPECT_EQ(TextId(301), 300000057);
    EXPECT_EQ(gTextIds.back(), -1);
}

TEST(TextIds, NumberOutsideTheTableIsAnError) {
    for (int n : {-1, 302, 303, 100000001}) EXPECT_THROW(TextId(n), vcl::Exception) << n;
}
