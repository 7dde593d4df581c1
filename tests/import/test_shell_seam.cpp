// The import library alone (no shell linked): nothing registered the add-in
// object, so reaching it is a clear error instead of a null object.
#include <gtest/gtest.h>

#include "QX_Shell.h"
#include "vcl/exception.h"

namespace QX = QX_Quavistar480_RCD_OXL;

TEST(ShellSeam, WithoutTheShellTheAddInObjectIsAnError) {
    EXPECT_THROW(QX::ShellAddIn(), vcl::Exception);
}
