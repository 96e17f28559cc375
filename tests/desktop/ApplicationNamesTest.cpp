#include "framework/ApplicationNames.h"

#include <gtest/gtest.h>

TEST(ApplicationNamesTest, TitleAndHelpFileComeFromTheExecutableFileNameOnly)
{
    const struct {
        const char* executable;
        const char* title;
        const char* helpFile;
    } cases[] = {
        {"/usr/bin/zandrel", "zandrel", "/usr/bin/zandrel.html"},
        {"/opt/split.tools/zandrel", "zandrel", "/opt/split.tools/zandrel.html"},
        {"/home/user/Pieces.exe", "Pieces", "/home/user/Pieces.html"},
        {"/a.b/c.d.e", "c.d", "/a.b/c.d.html"},
    };
    for (const auto& nameCase : cases) {
        SCOPED_TRACE(nameCase.executable);
        const CApplicationNames names = CApplicationNames::FromExecutable(nameCase.executable, ".html");
        EXPECT_EQ(names.title, nameCase.title);
        EXPECT_EQ(names.helpFilePath, nameCase.helpFile);
    }
}
