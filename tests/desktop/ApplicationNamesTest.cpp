#include "framework/platform/ApplicationNames.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ApplicationNamesTest, TitleAndHelpFileComeFromTheExecutableFileNameOnly)
{
    const struct {
        const char* executable;
        const char* title;
        const char* helpFile;
    } cases[] = {
        {"/nowhere/bin/zandrel", "zandrel", "/nowhere/bin/zandrel.html"},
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

// An installed copy keeps its help page in ../share/TITLE/; a page beside the executable still comes first.
TEST(ApplicationNamesTest, HelpFileBesideTheExecutableElseWhereTheInstalledCopyKeepsIt)
{
    const struct {
        const char* name;
        bool beside;
        bool installed;
        const char* expected;
    } cases[] = {
        {"only beside", true, false, "bin/zandrel.html"},
        {"only installed", false, true, "share/zandrel/zandrel.html"},
        {"both", true, true, "bin/zandrel.html"},
        {"neither", false, false, "bin/zandrel.html"},
    };
    for (const auto& helpCase : cases) {
        SCOPED_TRACE(helpCase.name);
        const zandrel::testing::CTemporaryFolder folder;
        const std::filesystem::path prefix = folder.Path();
        std::filesystem::create_directories(prefix / "bin");
        std::filesystem::create_directories(prefix / "share" / "zandrel");
        zandrel::testing::WriteFile((prefix / "bin" / "zandrel").string(), "program");
        if (helpCase.beside)
            zandrel::testing::WriteFile((prefix / "bin" / "zandrel.html").string(), "beside");
        if (helpCase.installed)
            zandrel::testing::WriteFile((prefix / "share" / "zandrel" / "zandrel.html").string(), "installed");

        const CApplicationNames names =
            CApplicationNames::FromExecutable((prefix / "bin" / "zandrel").string(), ".html");
        EXPECT_EQ(names.helpFilePath, (prefix / helpCase.expected).string());
    }
}

TEST(ApplicationNamesTest, InstalledHelpFileFollowsARenamedExecutable)
{
    const zandrel::testing::CTemporaryFolder folder;
    const std::filesystem::path prefix = folder.Path();
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "share" / "zandrel");
    std::filesystem::create_directories(prefix / "share" / "Pieces");
    zandrel::testing::WriteFile((prefix / "share" / "zandrel" / "zandrel.html").string(), "other program's page");
    zandrel::testing::WriteFile((prefix / "share" / "Pieces" / "Pieces.html").string(), "own page");

    const CApplicationNames names =
        CApplicationNames::FromExecutable((prefix / "bin" / "Pieces.exe").string(), ".html");
    EXPECT_EQ(names.helpFilePath, (prefix / "share" / "Pieces" / "Pieces.html").string());
}
