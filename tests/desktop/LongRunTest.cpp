// A split or merge runs on a thread of its own: the dialog's input stays blocked meanwhile, Escape,
// Alt+F4 and the close box ask whether to stop it, and a stopped run leaves nothing of what it wrote.

#include "framework/api/JobContext.h"
#include "framework/testing/MessageBoxProbe.h"
#include "framework/testing/MessageBoxWatch.h"
#include "tests/desktop/DesktopTest.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include "res/resource.h"

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The names of the files in a folder.
std::set<std::string> FileNames(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

struct StopWay {
    const char* name;
    std::function<void(CDialogProbe&)> ask;
};

// The text with its line ends as the results pane shows them.
std::string AsShown(std::string text)
{
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

const StopWay kStopWays[] = {
    {"Escape", [](CDialogProbe& main) { main.Press(CTestKey::Escape); }},
    {"Alt+F4", [](CDialogProbe& main) { main.Press(CTestKey::F4, kAlt); }},
    {"close box", [](CDialogProbe& main) { main.CloseWindow(); }},
};

}  // namespace

using LongRunTest = CDesktopTest;

TEST_F(LongRunTest, EveryWayOfClosingAsksToStopTheSplitAndYesRemovesEveryPiece)
{
    const std::string source = zandrel::testing::MakeBytes(5 * 1024 + 7, 11);
    const std::string sourcePath = WriteFile("movie.bin", source);
    for (const StopWay& way : kStopWays) {
        SCOPED_TRACE(way.name);
        m_picker.answers = {sourcePath};
        m_messageBox.calls.clear();
        m_messageBox.answers = {IDYES};
        std::string log;
        m_script
            .Then([&](CDialogProbe& main) {
                main.Focus(IDC_SIZE);
                main.Press(CTestKey::SelectAll);
                main.Type("1");
                main.Click(IDC_SPLIT);
                EXPECT_FALSE(main.Dialog().IsEnding()) << "stopping the run closed the dialog";
                EXPECT_EQ(main.Title(), "Zandrel");
                log = MainDialog(main).m_results.Str();
                EXPECT_EQ(main.ShownText(IDC_RESULTS), "Splitting file: " + sourcePath + "\nSplit cancelled..\n");
                main.Press(CTestKey::Escape);
            })
            .DuringJob([&](CDialogProbe& main) { way.ask(main); });
        RunApplication();

        ASSERT_EQ(m_messageBox.calls.size(), 1u);
        const CMessageBoxCall& question = m_messageBox.calls[0];
        EXPECT_EQ(question.text, "Stop the split?");
        // No is the default answer.
        EXPECT_EQ(question.type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
        EXPECT_EQ(question.caption, TestProgramTitle());
        EXPECT_FALSE(question.ownerEnabled);
        EXPECT_EQ(log, "Splitting file: " + sourcePath + "\r\nSplit cancelled..\r\n");
        EXPECT_EQ(FileNames(m_folder), std::set<std::string>{"movie.bin"});
        EXPECT_EQ(ReadFile(sourcePath), source);
    }
}

TEST_F(LongRunTest, NoLetsTheSplitFinish)
{
    const std::string sourcePath = WriteFile("movie.bin", zandrel::testing::MakeBytes(3000, 5));
    m_picker.answers = {sourcePath};
    m_messageBox.answers = {IDNO};
    std::string log;
    m_script
        .Then([&](CDialogProbe& main) {
            main.Click(IDC_SPLIT);
            log = MainDialog(main).m_results.Str();
            main.Press(CTestKey::Escape);
        })
        .DuringJob([](CDialogProbe& main) { main.Press(CTestKey::Escape); });
    RunApplication();

    ASSERT_EQ(m_messageBox.calls.size(), 1u);
    EXPECT_EQ(log, zandrel::testing::SplitLog(sourcePath, {(m_folder / "movie.000").string()}));
    EXPECT_EQ(FileNames(m_folder), (std::set<std::string>{"movie.bin", "movie.000"}));
}

TEST_F(LongRunTest, YesStopsTheMergeAndRemovesThePartialTarget)
{
    const std::string pieces[] = {zandrel::testing::MakeBytes(2048, 1), zandrel::testing::MakeBytes(100, 2)};
    const std::string first = WriteFile("song.000", pieces[0]);
    WriteFile("song.001", pieces[1]);
    const std::string target = (m_folder / "joined.bin").string();
    m_picker.answers = {first};
    m_messageBox.answers = {IDYES};
    std::string log;
    m_script
        .Then([&](CDialogProbe& main) {
            main.Focus(IDC_TARGET);
            main.Type(target);
            main.Click(IDC_MERGE);
            log = MainDialog(main).m_results.Str();
            main.Press(CTestKey::Escape);
        })
        .DuringJob([](CDialogProbe& main) { main.Press(CTestKey::Escape); });
    RunApplication();

    ASSERT_EQ(m_messageBox.calls.size(), 1u);
    EXPECT_EQ(m_messageBox.calls[0].text, "Stop the merge?");
    EXPECT_EQ(log.substr(0, log.find("\r\n") + 2), "Merging file: " + target + "\r\n");
    EXPECT_TRUE(log.ends_with("Merge cancelled..\r\n")) << log;
    EXPECT_EQ(log.find("successful"), std::string::npos) << log;
    EXPECT_EQ(FileNames(m_folder), (std::set<std::string>{"song.000", "song.001"}));
    EXPECT_EQ(ReadFile(first), pieces[0]);
}

TEST_F(LongRunTest, InputOtherThanStoppingIsBlockedWhileTheRunLasts)
{
    const std::string sourcePath = WriteFile("movie.bin", zandrel::testing::MakeBytes(3000, 5));
    m_picker.answers = {sourcePath};
    m_script
        .Then([&](CDialogProbe& main) {
            main.Click(IDC_SPLIT);
            // Once the run has ended, the dialog takes input again.
            main.Focus(IDC_SIZE);
            main.Press(CTestKey::SelectAll);
            main.Type("7");
            EXPECT_EQ(MainDialog(main).m_size, "7");
            main.Press(CTestKey::Escape);
        })
        .DuringJob([&](CDialogProbe& main) {
            main.Click(IDC_MERGE);
            main.Click(IDC_SPLIT);
            main.Press(CTestKey::Enter);
            main.Focus(IDC_SIZE);
            main.Type("9");
            main.Press(CTestKey::F1);
            EXPECT_EQ(MainDialog(main).m_size, "1400");
            EXPECT_EQ(main.ShownText(IDC_SIZE), "1400");
        });
    RunApplication();

    EXPECT_EQ(m_picker.calls.size(), 1u) << "a second run started while the first lasted";
    EXPECT_TRUE(m_messageBox.calls.empty());
    for (const CHelpCall& call : m_helpEngine.calls)
        EXPECT_EQ(call.command, HELP_QUIT) << "F1 asked for help";
}

// No is the question's default answer: Escape then Enter from habit lets the run go on, and only a move
// to Yes stops it.
TEST_F(LongRunTest, ThePlatformsQuestionLetsTheRunGoOnOnEnterOrEscapeAndStopsOnYes)
{
    UseThePlatformsMessageBox();
    const std::string sourcePath = WriteFile("movie.bin", zandrel::testing::MakeBytes(3000, 5));
    const struct {
        const char* what;
        std::vector<CTestKey> answer;
        const char* logEnd;
    } cases[] = {
        {"Enter", {CTestKey::Enter}, "Thank you for using Zandrel"},
        {"Escape", {CTestKey::Escape}, "Thank you for using Zandrel"},
        {"Tab to Yes, Enter", {CTestKey::Tab, CTestKey::Enter}, "Split cancelled..\r\n"},
    };
    for (const auto& answerCase : cases) {
        SCOPED_TRACE(answerCase.what);
        m_picker.answers = {sourcePath};
        std::string question;
        std::string caption;
        std::string log;
        m_script
            .Then([&](CDialogProbe& main) {
                main.Click(IDC_SPLIT);
                log = MainDialog(main).m_results.Str();
                main.Press(CTestKey::Escape);
            })
            .DuringJob([&](CDialogProbe& main) {
                // The run waits for this step, so the answer comes before the run's first byte.
                CMessageBoxProbe::WhenOpen([&](CMessageBoxProbe& box) {
                    question = box.Text();
                    caption = box.Title();
                    for (const CTestKey key : answerCase.answer)
                        box.Press(key);
                });
                main.Press(CTestKey::Escape);
            });
        RunApplication();
        EXPECT_EQ(question, "Stop the split?");
        EXPECT_EQ(caption, TestProgramTitle());
        EXPECT_TRUE(log.ends_with(answerCase.logEnd)) << log;
    }
}

// A run that ends while its stop question is open closes the question as No would: the run's end goes
// on, the title and the input come back, and the log is the finished run's.
TEST_F(LongRunTest, TheStopQuestionClosesByItselfWhenTheRunEndsWhileItIsOpen)
{
    UseThePlatformsMessageBox();
    const std::string sourceBytes = zandrel::testing::MakeBytes(3000, 5);
    const std::string source = WriteFile("movie.bin", sourceBytes);
    const std::string pieceBytes[] = {zandrel::testing::MakeBytes(2048, 1), zandrel::testing::MakeBytes(100, 2)};
    const std::string firstPiece = WriteFile("song.000", pieceBytes[0]);
    const std::string secondPiece = WriteFile("song.001", pieceBytes[1]);
    const std::string piece = (m_folder / "movie.000").string();
    const std::string target = (m_folder / "joined.bin").string();
    const struct {
        const char* question;
        std::string picked;
        std::string target;  // typed before the run; empty for none
        int button;
        std::string log;
        std::string written;  // the file that the run writes, and its bytes
        std::string bytes;
    } cases[] = {
        {"Stop the split?", source, "", IDC_SPLIT, zandrel::testing::SplitLog(source, {piece}), piece, sourceBytes},
        {"Stop the merge?", firstPiece, target, IDC_MERGE,
         zandrel::testing::MergeLog(target, {firstPiece, secondPiece}), target, pieceBytes[0] + pieceBytes[1]},
    };
    for (const auto& runCase : cases) {
        SCOPED_TRACE(runCase.question);
        m_picker.answers = {runCase.picked};
        CMessageBoxWatch watch;
        bool questionOpenAfterTheRun = true;
        std::string title;
        std::string log;
        std::string shownLog;
        std::string typed;
        m_script
            .Then([&](CDialogProbe& main) {
                if (!runCase.target.empty()) {
                    main.Focus(IDC_TARGET);
                    main.Type(runCase.target);
                }
                main.Click(runCase.button);
                questionOpenAfterTheRun = CMessageBoxWatch::IsAnyOpen();
                title = main.Title();
                log = MainDialog(main).m_results.Str();
                shownLog = main.ShownText(IDC_RESULTS);
                // Once the run has ended, the dialog takes input again.
                main.Focus(IDC_SIZE);
                main.Press(CTestKey::SelectAll);
                main.Type("7");
                typed = MainDialog(main).m_size.Str();
                main.Press(CTestKey::Escape);
            })
            .DuringJob([](CDialogProbe& main) {
                // The run waits for this step, so Escape comes before anything the run posts, its end too:
                // the question opens while the run goes on, and the run ends with it open.
                main.PressLater(CTestKey::Escape);
            });
        RunApplication();

        EXPECT_EQ(watch.Texts(), std::vector<std::string>{runCase.question});
        EXPECT_EQ(watch.BoxesLeftOpen(), 0) << "the question stayed open after the run had ended";
        EXPECT_FALSE(questionOpenAfterTheRun);
        EXPECT_EQ(title, "Zandrel");
        EXPECT_EQ(log, runCase.log);
        EXPECT_EQ(shownLog, AsShown(runCase.log));
        EXPECT_EQ(typed, "7");
        EXPECT_EQ(ReadFile(runCase.written), runCase.bytes);
    }
}
