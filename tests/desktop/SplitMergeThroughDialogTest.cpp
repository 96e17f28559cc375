/*
 * Runs real splits and merges through the dialog: the tests put files in m_folder, queue the
 * picker's answers, type and click. The run takes place inside the click, so its log can be read
 * in the next line of the step. Afterwards the files made, the log and the texts shown are
 * compared with what the helpers in ExpectedLogs build. The log ends its lines with "\r\n" and the
 * pane's text with "\n", which AsShown evens out.
 */
#include "tests/desktop/DesktopTest.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include "engine/Messages.h"
#include "engine/RunFailure.h"
#include "framework/api/OpenFileName.h"
#include "res/resource.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

using SplitMergeThroughDialogTest = CDesktopTest;

namespace {

// The log as the results pane shows it: one line per line, without carriage returns.
std::string AsShown(std::string log)
{
    // The search goes on at the same place, where the "\n" now stands: "\r\n\r\n" becomes
    // "\n\r\n", and the next pair is found at 1. A "\r" without "\n" after it is kept.
    for (std::size_t found = log.find("\r\n"); found != std::string::npos; found = log.find("\r\n", found))
        log.erase(found, 1);
    return log;
}

}  // namespace

TEST_F(SplitMergeThroughDialogTest, SplitCutsThePickedFileIntoPiecesOfTheTypedSize)
{
    // The size is typed in units of 1024 bytes, so 2560 bytes at size 1 make two full pieces and a
    // last one of 512.
    const std::string source = zandrel::testing::MakeBytes(2 * 1024 + 512, 7);
    const std::string sourcePath = WriteFile("report.doc", source);
    // A piece's number takes the place of the file's extension: report.doc is cut into report.000,
    // report.001 and report.002.
    const std::string stem = (m_folder / "report.").string();
    m_picker.answers = {sourcePath};
    std::string log;
    std::shared_ptr<const std::vector<std::string>> shown;
    m_script.Then([&](CDialogProbe& main) {
        main.Focus(IDC_SIZE);
        // Typing over the selection replaces the "1400" the field opens with; otherwise the file
        // would be cut at another size.
        main.Press(CTestKey::SelectAll);
        main.Type("1");
        // The watch starts after the typing and before the click, so it holds only what the run
        // shows. It is shared, so it can still be read once the dialog is gone.
        shown = main.WatchText(IDC_RESULTS);
        main.Click(IDC_SPLIT);
        // Taken before Escape, as the dialog and its members do not outlast the run.
        log = MainDialog(main).m_results.Str();
        main.Press(CTestKey::Escape);
    });
    RunApplication();

    ASSERT_EQ(m_picker.calls.size(), 1u);
    EXPECT_EQ(m_picker.calls[0].title, "Select a file");
    EXPECT_EQ(ReadFile(stem + "000"), source.substr(0, 1024));
    EXPECT_EQ(ReadFile(stem + "001"), source.substr(1024, 1024));
    EXPECT_EQ(ReadFile(stem + "002"), source.substr(2048));
    const std::string opening = zandrel::testing::SplitLogStart(sourcePath, {});
    const std::string expected = zandrel::testing::SplitLog(sourcePath, {stem + "000", stem + "001", stem + "002"});
    EXPECT_EQ(log, expected);
    // The pane shows the opening line alone, then the whole log: the refreshes of the run.
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(*shown, (std::vector<std::string>{AsShown(opening), AsShown(expected)}));
}

TEST_F(SplitMergeThroughDialogTest, MergeJoinsThePickedPieceAndTheOnesAfterItIntoTheTypedTarget)
{
    const std::string pieces[] = {zandrel::testing::MakeBytes(1024, 1), zandrel::testing::MakeBytes(1024, 2),
                                  zandrel::testing::MakeBytes(300, 3)};
    // All three pieces are written, but the merge is started at 001: piece 000 must be left out
    // although it lies beside the others.
    const std::string stem = (m_folder / "archive.").string();
    for (int index = 0; index < 3; ++index)
        WriteFile("archive.00" + std::to_string(index), pieces[index]);
    // The name has letters outside ASCII, so it has to come unharmed from the keyboard to the file
    // system.
    const std::string targetPath = (m_folder / "joined \u00E9t\u00E9.bin").string();
    m_picker.answers = {stem + "001"};
    std::string log;
    std::shared_ptr<const std::vector<std::string>> shown;
    m_script.Then([&](CDialogProbe& main) {
        main.Focus(IDC_TARGET);
        main.Type(targetPath);
        shown = main.WatchText(IDC_RESULTS);
        main.Click(IDC_MERGE);
        log = MainDialog(main).m_results.Str();
        main.Press(CTestKey::Escape);
    });
    RunApplication();

    ASSERT_EQ(m_picker.calls.size(), 1u);
    EXPECT_EQ(m_picker.calls[0].title, "Select a splitted file");
    EXPECT_TRUE(m_messageBox.calls.empty());
    // 1024 and 300 bytes, in the order of their numbers.
    EXPECT_EQ(ReadFile(targetPath), pieces[1] + pieces[2]);
    const std::string opening = zandrel::testing::MergeLogStart(targetPath, {});
    const std::string throughLastPiece =
        zandrel::testing::MergeLogStart(targetPath, {stem + "001", stem + "002"}) + zandrel::testing::NoMoreInput();
    const std::string expected = zandrel::testing::MergeLog(targetPath, {stem + "001", stem + "002"});
    EXPECT_EQ(log, expected);
    ASSERT_NE(shown, nullptr);
    // A merge refreshes the pane three times: after the opening line, once no further piece is
    // found, and at the end.
    EXPECT_EQ(*shown, (std::vector<std::string>{AsShown(opening), AsShown(throughLastPiece), AsShown(expected)}));
}

TEST_F(SplitMergeThroughDialogTest, AFailedRunShowsWhyOnTheLineBeforeItsErrorLine)
{
    const std::string piece = WriteFile("photo.000", zandrel::testing::MakeBytes(500, 9));
    // The folder in the target's path is never made, so opening the target for writing has to
    // fail.
    const std::string target = (m_folder / "no such folder" / "joined.jpg").string();
    m_picker.answers = {piece};
    std::string log;
    m_script.Then([&](CDialogProbe& main) {
        main.Focus(IDC_TARGET);
        main.Type(target);
        main.Click(IDC_MERGE);
        log = main.ShownText(IDC_RESULTS);
        main.Press(CTestKey::Escape);
    });
    RunApplication();

    // The reason is in the system's own words: Windows says that a file or a path was not found.
#ifdef _WIN32
    const int missing[] = {2, 3};  // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND
#else
    const int missing[] = {ENOENT};
#endif
    // One expected log for each error the system may give. The pane's text has to equal one of
    // them in full, so the reason must stand right before the error line.
    std::vector<std::string> expected;
    for (const int error : missing) {
        expected.push_back(AsShown(zandrel::testing::MergeLogStart(target, {}) +
                                   zandrel::testing::CannotOpenForWriting(target, zandrel::DescribeSystemError(error)) +
                                   zandrel::testing::kErrorOpeningOutput));
    }
    EXPECT_NE(std::find(expected.begin(), expected.end(), log), expected.end()) << log;
}

// A run of many pieces writes more lines than the pane holds: once it ends, the pane shows the last
// lines of its log, the success or error line among them.
TEST_F(SplitMergeThroughDialogTest, ThePaneShowsTheEndOfALogLongerThanItHolds)
{
    constexpr int kPieces = 30;
    const std::string source = WriteFile("movie.bin", zandrel::testing::MakeBytes(kPieces * 1024, 4));
    const std::string firstPiece = (m_folder / "movie.000").string();
    const std::string target = (m_folder / "joined.bin").string();
    // The order matters: the merge joins the pieces that the first split left in the folder,
    // movie.000 to movie.029.
    const struct {
        const char* what;
        int button;
        std::string picked;
        std::string blockedPiece;  // a piece name taken by a folder before the run, "" for none
        const char* outcome;       // the last line of the log that holds text
    } cases[] = {
        {"split", IDC_SPLIT, source, "", "Thank you for using Zandrel"},
        {"merge", IDC_MERGE, firstPiece, "", "Thank you for using Zandrel"},
        // Last: the pieces after the blocked name are left from the first split, a gap for a merge.
        {"failed split", IDC_SPLIT, source, "movie.020", "Error opening output file.."},
    };
    for (const auto& runCase : cases) {
        SCOPED_TRACE(runCase.what);
        if (!runCase.blockedPiece.empty()) {
            // The first split left a file of this name, which has to go before a folder can take
            // it. The folder then makes the split fail at its 21st piece, after 20 were written.
            std::filesystem::remove(m_folder / runCase.blockedPiece);
            ASSERT_TRUE(std::filesystem::create_directory(m_folder / runCase.blockedPiece));
        }
        m_picker.answers = {runCase.picked};
        std::string log;
        std::vector<std::string> shownLines;
        m_script.Then([&](CDialogProbe& main) {
            main.Focus(IDC_SIZE);
            main.Press(CTestKey::SelectAll);
            main.Type("1");
            main.Focus(IDC_TARGET);
            main.Type(target);
            main.Click(runCase.button);
            log = main.ShownText(IDC_RESULTS);
            // ShownText gives the whole text of the pane, ShownLines only the lines in sight.
            shownLines = main.ShownLines(IDC_RESULTS);
            main.Press(CTestKey::Escape);
        });
        RunApplication();
        if (!runCase.blockedPiece.empty())
            std::filesystem::remove(m_folder / runCase.blockedPiece);

        std::vector<std::string> logLines;
        // Cuts the log at each "\n" and keeps what follows the last one, even when empty: "a\nb\n"
        // gives "a", "b" and "". The pane shows such a last empty line too, so it has to be
        // counted.
        for (std::size_t start = 0;;) {
            const std::size_t end = log.find('\n', start);
            logLines.push_back(log.substr(start, end == std::string::npos ? end : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        // The bound is 2 * 30 / 3 = 20 lines, low enough for the failed split, which stops early.
        ASSERT_GT(logLines.size(), 2u * kPieces / 3) << log;
        ASSERT_GE(shownLines.size(), 2u) << log;
        // Were the whole log in sight, the comparison below would say nothing about which end is
        // shown. It also keeps the iterator below within logLines.
        ASSERT_LT(shownLines.size(), logLines.size()) << "the pane holds the whole log";
        EXPECT_EQ(shownLines, std::vector<std::string>(logLines.end() - static_cast<std::ptrdiff_t>(shownLines.size()),
                                                       logLines.end()))
            << "the pane shows other lines than the log's last ones";
        EXPECT_TRUE(std::find(shownLines.begin(), shownLines.end(), runCase.outcome) != shownLines.end())
            << "\"" << runCase.outcome << "\" is out of sight";
    }
}

TEST_F(SplitMergeThroughDialogTest, ACancelledPickerLeavesThePreviousRunsLogAsItWas)
{
    const std::string previous = "Splitting file: /data/old.bin\r\nwriting \u00AB/data/old.000\u00BB\r\n";
    // One cancelled answer for each of the two buttons.
    m_picker.answers = {"", ""};
    m_script.Then([&](CDialogProbe& main) {
        CSplitMergeDlg& dialog = MainDialog(main);
        dialog.Replace(previous);
        // Done before the watch starts, so that this refresh is not taken for one made by a click.
        dialog.Refresh();
        main.Focus(IDC_TARGET);
        // Without a target Merge would stop at its alert, and the second picker would never open.
        main.Type("joined.bin");
        const auto shown = main.WatchText(IDC_RESULTS);
        main.Click(IDC_SPLIT);
        main.Click(IDC_MERGE);
        EXPECT_EQ(m_picker.calls.size(), 2u);
        EXPECT_EQ(dialog.m_results, previous);
        EXPECT_EQ(main.ShownText(IDC_RESULTS), AsShown(previous));
        // Comparing the text alone would miss a refresh that writes the same log again.
        EXPECT_TRUE(shown->empty()) << "the pane was refreshed";
        main.Press(CTestKey::Escape);
    });
    RunApplication();
}

TEST_F(SplitMergeThroughDialogTest, ARelativeTargetLandsBesideThePickedPiece)
{
    std::filesystem::create_directory(m_folder / "pieces");
    WriteFile("pieces/photo.000", zandrel::testing::MakeBytes(500, 9));
    // As the system's picker gives it: with the platform's own separators throughout.
    m_picker.answers = {(m_folder / "pieces" / "photo.000").string()};
    m_script.Then([&](CDialogProbe& main) {
        main.Focus(IDC_TARGET);
        main.Type("joined.jpg");
        main.Click(IDC_MERGE);
        main.Press(CTestKey::Escape);
    });
    RunApplication();

    // Choosing the piece made its folder the current one, and the relative name was resolved from
    // there rather than from the folder the test started in.
    EXPECT_EQ(std::filesystem::current_path(), m_folder / "pieces");
    EXPECT_EQ(ReadFile((m_folder / "pieces/joined.jpg").string()), zandrel::testing::MakeBytes(500, 9));
    EXPECT_FALSE(std::filesystem::exists(m_startFolder / "joined.jpg"));
}

TEST_F(SplitMergeThroughDialogTest, ThePickerKeepsTheCurrentFolderWhenToldToOrWhenNothingIsChosen)
{
    const std::string file = WriteFile("chosen.txt", "x");
    // The two cases in which the current folder must stay: a chosen file with the flag that
    // forbids the move, and no choice at all. The picker is called directly here, without a
    // dialog.
    const struct {
        const char* what;
        std::string answer;
        DWORD flags;
    } cases[] = {{"OFN_NOCHANGEDIR", file, OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR}, {"cancelled", "", OFN_FILEMUSTEXIST}};
    for (const auto& pickerCase : cases) {
        SCOPED_TRACE(pickerCase.what);
        m_picker.answers = {pickerCase.answer};
        // Filled with NULs, so no file name is suggested. The settings only point to this buffer,
        // so it has to outlive the call.
        std::string path(4096, '\0');
        OPENFILENAME settings;
        settings.lpstrFile = path.data();
        settings.nMaxFile = static_cast<DWORD>(path.size());
        settings.Flags = pickerCase.flags;
        EXPECT_EQ(GetOpenFileName(&settings), pickerCase.answer.empty() ? FALSE : TRUE);
        EXPECT_EQ(std::filesystem::current_path(), m_startFolder);
    }
}

#ifdef _WIN32
// A target typed in the dialog is taken as Windows takes a name: one that the system keeps for a device
// is refused before anything is written, and final dots and spaces are dropped as Windows drops them.
TEST_F(SplitMergeThroughDialogTest, ATypedTargetIsTakenAsWindowsTakesTheName)
{
    const std::string bytes = zandrel::testing::MakeBytes(500, 9);
    const std::string piece = WriteFile("photo.000", bytes);
    // A device name is refused with an extension ("con.bin") and with final blanks or dots ("COM1
    // ."), in small letters as well. The last two both end up as "joined".
    const struct {
        const char* typed;
        const char* made;  // the file that the merge makes, nullptr when it is refused
    } cases[] = {{"NUL", nullptr},    {"con.bin", nullptr},  {"COM1 .", nullptr},
                 {"lpt9.x", nullptr}, {"joined.", "joined"}, {"joined. .", "joined"}};
    for (const auto& targetCase : cases) {
        SCOPED_TRACE(targetCase.typed);
        m_picker.answers = {piece};
        std::string log;
        m_script.Then([&](CDialogProbe& main) {
            main.Focus(IDC_TARGET);
            main.Type(targetCase.typed);
            main.Click(IDC_MERGE);
            log = MainDialog(main).m_results.Str();
            main.Press(CTestKey::Escape);
        });
        RunApplication();

        // The folder is listed to show that a refused target left no file behind, under whatever
        // name.
        std::vector<std::string> names;
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        if (!targetCase.made) {
            EXPECT_TRUE(log.ends_with(std::string(" for writing: ") + zandrel::messages::kReasonDeviceName + "\r\n" +
                                      zandrel::testing::kErrorOpeningOutput))
                << log;
            EXPECT_EQ(names, std::vector<std::string>{"photo.000"});
            continue;
        }
        EXPECT_TRUE(log.ends_with(zandrel::testing::MergeSuccess())) << log;
        EXPECT_EQ(ReadFile((m_folder / targetCase.made).string()), bytes);
        // The next case may make the same name, and a file left from this one would hide that it
        // made none.
        std::filesystem::remove(m_folder / targetCase.made);
    }
}
#endif
