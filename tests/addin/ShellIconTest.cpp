// The add-in's icon through the real library: the add-in object answers the
// library's icon resource "ADDINICON", and each form that carries an icon
// holds it once its creator has made it (the about dialog's icon is tested
// with the about dialog).
#include <fstream>
#include <functional>
#include <iterator>

#include "ShellFixture.h"
#include "export/QX_Quavistar480_RCD_OXL_CreateTest.h"
#include "export/QX_Quavistar480_RCD_OXL_DeviceList.h"
#include "export/QX_Quavistar480_RCD_OXL_Export.h"
#include "export/QX_Quavistar480_RCD_OXL_Filter.h"
#include "icons/icons.h"
#include "import/QX_Quavistar480_RCD_OXL_DataImporter.h"
#include "import/QX_Quavistar480_RCD_OXL_ImportDialog.h"
#include "import/QX_Quavistar480_RCD_OXL_ImportOptions.h"

namespace {

template <class Form>
intptr_t IconOfCreatedForm() {
    BTL::GAuto_FormPtr<Form> form;
    return form->Icon.Handle;
}

TEST_F(ShellTest, TheAddInsIconIsTheLibrarysOwnAndTheFormsTakeIt) {
    const intptr_t icon = AddIn().GetAddInIcon();
    ASSERT_NE(icon, 0);
    EXPECT_EQ(AddIn().GetAddInIcon(), icon);  // one shared icon
    // The handle gives back the icon file compiled into the library: one
    // 32 x 32 image.
    std::ifstream in(fs::path(ADDIN_SOURCE_DIR) / "addin/resources/addin_icon.ico", std::ios::binary);
    const std::vector<unsigned char> expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(expected.empty());
    const auto file = plat::IconFile(icon);
    EXPECT_EQ(std::vector<unsigned char>(file.begin(), file.end()), expected);
    EXPECT_EQ(plat::IconFileSize(file).width, 32);
    EXPECT_EQ(plat::IconFileSize(file).height, 32);

    // The import's windows are made inside an import run, on the add-in's
    // side of the import.
    CAddInImportEnvironment environment;
    CImportEnvironmentScope scope(environment);
    struct Case {
        const char* form;
        std::function<intptr_t()> created;
        intptr_t expected;
    } cases[] = {
        {"TDLG_Import", IconOfCreatedForm<TDLG_Import>, icon},
        {"TDLG_Import_Options", IconOfCreatedForm<TDLG_Import_Options>, icon},
        {"TDLG_CreateTest", IconOfCreatedForm<TDLG_CreateTest>, icon},
        {"TDLG_Filter", IconOfCreatedForm<TDLG_Filter>, icon},
        {"TDLG_Device_List", IconOfCreatedForm<TDLG_Device_List>, icon},
        // The export form and the options dialog carry no icon of their own.
        {"TDLG_Export", IconOfCreatedForm<TDLG_Export>, 0},
        {"TDLG_AddIn_Options", IconOfCreatedForm<TDLG_AddIn_Options>, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.created(), c.expected) << c.form;
}

}  // namespace
