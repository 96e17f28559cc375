#include "tests/desktop/DesktopTest.h"

#include "res/resource.h"

#include <string>

using SplitMergeThroughDialogTest = CDesktopTest;

namespace {

// The log as the results pane shows it: one line per line, without carriage returns.
std::string AsShown(std::string log)
{
    for (std::size_t found = log.find("\r\n"); found != std::string::npos; found = log.find("\r\n", found))
        log.erase(found, 1);
    return log;
}

}  // namespace

TEST_F(SplitMergeThroughDialogTest, SplitCutsThePickedFileIntoPiecesOfTheTypedSize)
{
    const std::string source = PatternBytes(2 * 1024 + 512, 7);
    const std::string sourcePath = WriteFile("report.doc", source);
    const std::string stem = (m_folder / "report.").string();
    m_picker.answers = {sourcePath};
    std::string log;
    std::string shown;
    m_script.Then([&](CDialogProbe& main) {
        main.Focus(IDC_SIZE);
        main.Press(CTestKey::SelectAll);
        main.Type("1");
        main.Click(IDC_SPLIT);
        log = MainDialog(main).m_results.Str();
        shown = main.ShownText(IDC_RESULTS);
        main.Press(CTestKey::Escape);
    });
    RunApplication();

    ASSERT_EQ(m_picker.calls.size(), 1u);
    EXPECT_EQ(m_picker.calls[0].title, "Select a file");
    EXPECT_EQ(ReadFile(stem + "000"), source.substr(0, 1024));
    EXPECT_EQ(ReadFile(stem + "001"), source.substr(1024, 1024));
    EXPECT_EQ(ReadFile(stem + "002"), source.substr(2048));
    const std::string expected = "Splitting file: " + sourcePath + "\r\n" +
                                 "writing \u00AB" + stem + "000\u00BB\r\n" +
                                 "writing \u00AB" + stem + "001\u00BB\r\n" +
                                 "writing \u00AB" + stem + "002\u00BB\r\n" +
                                 "\r\nFile split successful!\r\nThank you for using Zandrel";
    EXPECT_EQ(log, expected);
    EXPECT_EQ(shown, AsShown(expected));
}

TEST_F(SplitMergeThroughDialogTest, MergeJoinsThePickedPieceAndTheOnesAfterItIntoTheTypedTarget)
{
    const std::string pieces[] = {PatternBytes(1024, 1), PatternBytes(1024, 2), PatternBytes(300, 3)};
    const std::string stem = (m_folder / "archive.").string();
    for (int index = 0; index < 3; ++index) WriteFile("archive.00" + std::to_string(index), pieces[index]);
    const std::string targetPath = (m_folder / "joined \u00E9t\u00E9.bin").string();
    m_picker.answers = {stem + "001"};
    std::string log;
    std::string shown;
    m_script.Then([&](CDialogProbe& main) {
        main.Focus(IDC_TARGET);
        main.Type(targetPath);
        main.Click(IDC_MERGE);
        log = MainDialog(main).m_results.Str();
        shown = main.ShownText(IDC_RESULTS);
        main.Press(CTestKey::Escape);
    });
    RunApplication();

    ASSERT_EQ(m_picker.calls.size(), 1u);
    EXPECT_EQ(m_picker.calls[0].title, "Select a splitted file");
    EXPECT_TRUE(m_messageBox.calls.empty());
    EXPECT_EQ(ReadFile(targetPath), pieces[1] + pieces[2]);
    const std::string expected = "Merging file: " + targetPath + "\r\n" +
                                 "reading  \u00AB" + stem + "001\u00BB\r\n" +
                                 "reading  \u00AB" + stem + "002\u00BB\r\n" +
                                 "No more input files..\r\n" +
                                 "\r\nFile merge successful!\r\nThank you for using Zandrel";
    EXPECT_EQ(log, expected);
    EXPECT_EQ(shown, AsShown(expected));
}
