// The tester-file writer moved by the export's progress window: the maximum,
// the steps, and a Cancel in the window that rolls the whole write back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "QX_Quavistar480_RCD_OXL_ExportProgress.h"
#include "ShellFixture.h"
#include "TesterFileBuilder.h"

namespace {

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(ShellTest, TesterFileWriterMovesTheProgressWindowAndCancelRollsBack) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("shell_export_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "tester.db";
    { testsupport::TesterFileBuilder b(file); }
    const std::string before = Bytes(file);

    CExportData data;
    for (int i = 0; i < 12; ++i) {
        CCustomer c;
        c.Kunden_Index = 100 + i;
        c.Kunden_Name = u"Kunde " + plat::ToUtf16(std::to_string(i));
        data.customers.push_back(c);
    }
    CExportWriteOptions options;
    options.placeholderProcedureName = getText(242);

    TDLG_PROGRESSBAR dlg(nullptr);
    dlg.SetupExport();
    dlg.Start();
    CProgressBarExportProgress progress(dlg);
    dlg.fBtn_Cancel->Click();
    EXPECT_THROW(writeTesterFile(file, EExportTarget::ExistingFile, std::filesystem::path(ADDIN_DATA_DIR) /
                                     "TemplateDataBase.db", data, options, progress),
                 EProgressException);
    EXPECT_EQ(Bytes(file), before);

    dlg.Start();  // clears the cancel
    writeTesterFile(file, EExportTarget::ExistingFile, std::filesystem::path(ADDIN_DATA_DIR) / "TemplateDataBase.db",
                    data, options, progress);
    EXPECT_EQ(dlg.GetMax(), 12 + 50);
    EXPECT_EQ(dlg.GetPosition(), 12);
    EXPECT_NE(Bytes(file), before);
    dlg.Finish();
    std::filesystem::remove_all(dir);
}

}  // namespace
