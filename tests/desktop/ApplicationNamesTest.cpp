/*
 * Checks how an executable's path becomes the program name, title, help file and profile name. The
 * first test works on paths that need not exist. The others build a bin and share tree in a
 * temporary folder, because the help file chosen depends on which pages are on disk. Each test
 * passes a path and the ".html" extension to CApplicationNames::FromExecutable and compares the
 * fields it gives back.
 */
#include "framework/platform/ApplicationNames.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

// On Linux programs are named in lower case: the title is the name with its first letter in upper case,
// while the help file and the program name keep the file's own name.
TEST(ApplicationNamesTest, TitleAndHelpFileComeFromTheExecutableFileNameOnly)
{
    // Only the last extension is dropped, and dots in folder names do not count: /a.b/c.d.e gives
    // the name c.d, the title C.d and the help file /a.b/c.d.html. Only the first character
    // changes in a title, so zANDREL becomes ZANDREL, and 7split stays as it is. A bare name gives
    // a help file without a folder.
    const struct {
        const char* executable;
        const char* programName;
        const char* title;
        const char* helpFile;
    } cases[] = {
        {"/nowhere/bin/zandrel", "zandrel", "Zandrel", "/nowhere/bin/zandrel.html"},
        {"/opt/split.tools/zandrel", "zandrel", "Zandrel", "/opt/split.tools/zandrel.html"},
        {"/home/user/pieces", "pieces", "Pieces", "/home/user/pieces.html"},
        {"/home/user/Pieces.exe", "Pieces", "Pieces", "/home/user/Pieces.html"},
        {"/home/user/zANDREL", "zANDREL", "ZANDREL", "/home/user/zANDREL.html"},
        {"/a.b/c.d.e", "c.d", "C.d", "/a.b/c.d.html"},
        {"/usr/bin/7split", "7split", "7split", "/usr/bin/7split.html"},
        {"zandrel", "zandrel", "Zandrel", "zandrel.html"},
    };
    for (const auto& nameCase : cases) {
        SCOPED_TRACE(nameCase.executable);
        const CApplicationNames names = CApplicationNames::FromExecutable(nameCase.executable, ".html");
        EXPECT_EQ(names.programName, nameCase.programName);
        EXPECT_EQ(names.title, nameCase.title);
        EXPECT_EQ(names.helpFilePath, nameCase.helpFile);
        // The profile name is built on the title, not on the program name: zandrel gives
        // Zandrel.INI.
        EXPECT_EQ(names.profileName, std::string(nameCase.title) + ".INI");
    }
}

// An installed copy keeps its help page in ../share/TITLE/; a page beside the executable still comes first.
TEST(ApplicationNamesTest, HelpFileBesideTheExecutableElseWhereTheInstalledCopyKeepsIt)
{
    // With no page in either place the path beside the executable is still expected, so the help
    // file path is not left empty.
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
        // A new folder for each case keeps the page of one case from being found by the next.
        const zandrel::testing::CTemporaryFolder folder;
        const std::filesystem::path prefix = folder.Path();
        std::filesystem::create_directories(prefix / "bin");
        // The folder is there in every case, so the choice must rest on the page itself and not on
        // its folder.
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

// The installed page is looked up by the executable's own name without its extension:
// bin/Pieces.exe leads to share/Pieces/Pieces.html.
TEST(ApplicationNamesTest, InstalledHelpFileFollowsARenamedExecutable)
{
    const zandrel::testing::CTemporaryFolder folder;
    const std::filesystem::path prefix = folder.Path();
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "share" / "zandrel");
    std::filesystem::create_directories(prefix / "share" / "Pieces");
    // A lookup under a fixed name would find this page and fail the comparison below.
    zandrel::testing::WriteFile((prefix / "share" / "zandrel" / "zandrel.html").string(), "other program's page");
    zandrel::testing::WriteFile((prefix / "share" / "Pieces" / "Pieces.html").string(), "own page");

    const CApplicationNames names =
        CApplicationNames::FromExecutable((prefix / "bin" / "Pieces.exe").string(), ".html");
    EXPECT_EQ(names.helpFilePath, (prefix / "share" / "Pieces" / "Pieces.html").string());
}

// A copy saved under a lower-case name looks for its installed page under that name, not under its title.
TEST(ApplicationNamesTest, InstalledHelpFileKeepsTheLowerCaseName)
{
    const struct {
        const char* executable;
        const char* title;
        const char* expected;
    } cases[] = {
        {"zandrel", "Zandrel", "share/zandrel/zandrel.html"},
        {"pieces", "Pieces", "share/pieces/pieces.html"},
    };
    for (const auto& nameCase : cases) {
        SCOPED_TRACE(nameCase.executable);
        const zandrel::testing::CTemporaryFolder folder;
        const std::filesystem::path prefix = folder.Path();
        std::filesystem::create_directories(prefix / "bin");
        // Pages stand ready under both spellings, so a lookup by title would find
        // share/Pieces/Pieces.html for pieces and be caught, where a lone page could not tell the
        // two apart.
        for (const char* name : {"zandrel", "Zandrel", "pieces", "Pieces"}) {
            std::filesystem::create_directories(prefix / "share" / name);
            zandrel::testing::WriteFile((prefix / "share" / name / (std::string(name) + ".html")).string(), name);
        }
        const CApplicationNames names =
            CApplicationNames::FromExecutable((prefix / "bin" / nameCase.executable).string(), ".html");
        EXPECT_EQ(names.title, nameCase.title);
        EXPECT_EQ(names.helpFilePath, (prefix / nameCase.expected).string());
    }
}
