/*
 * Drives the main dialog and its About box as a user would, through steps queued on m_script
 * before the run. RunApplication then opens the dialogs, and each one that opens is handed the
 * next step, so a box opened from within a step has its own step run before the call that opened
 * it returns. Pickers, message boxes and help requests are recorded in m_picker, m_messageBox and
 * m_helpEngine, which the tests read during or after the run. Tests that check exact lists of
 * calls more than once clear the records in between.
 */
#include "tests/desktop/DesktopTest.h"

#include "framework/api/WinApp.h"
#include "framework/testing/MessageBoxProbe.h"
#include "res/resource.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The centre of a rectangle, doubled to stay in whole numbers.
std::pair<int, int> DoubleCentre(const CRect& rect)
{
    // The sum of two opposite edges is twice their middle: edges 0 and 5 give 5, where halving
    // would have to round 2.5.
    return {rect.left + rect.right, rect.top + rect.bottom};
}

}  // namespace

using MainDialogTest = CDesktopTest;

TEST_F(MainDialogTest, OpensWithSizeFocusHelpButtonAndAboutEntry)
{
    m_script.Then([](CDialogProbe& main) {
        CSplitMergeDlg& dialog = MainDialog(main);
        EXPECT_EQ(main.Title(), "Zandrel");
        EXPECT_EQ(main.ShownText(IDC_SIZE), "1400");
        // The control and the member behind it are compared separately, since either could be
        // filled without the other.
        EXPECT_EQ(dialog.m_size, "1400");
        EXPECT_EQ(main.ShownText(IDC_TARGET), "");
        EXPECT_EQ(dialog.m_target, "");
        EXPECT_EQ(main.ShownText(IDC_RESULTS), "");
        EXPECT_EQ(dialog.m_results, "");
        EXPECT_EQ(main.FocusedControl(), IDC_SPLIT);
        EXPECT_TRUE(main.IsVisible(ID_HELP));
        EXPECT_FALSE(main.IsEnabled(ID_HELP));
        const std::vector<std::string> items = main.SystemMenuItems();
        // Guards the index size() - 2 below. A failed ASSERT leaves only this step, not the whole
        // test.
        ASSERT_GE(items.size(), 2u);
        EXPECT_EQ(items[items.size() - 2], "");
        EXPECT_EQ(items.back(), "&About Zandrel...");
        const auto [x, y] = DoubleCentre(main.Frame());
        const auto [areaX, areaY] = DoubleCentre(main.WorkArea());
        // Both centres are doubled, so a difference of 2 allows the dialog to be one pixel off.
        EXPECT_NEAR(x, areaX, 2);
        EXPECT_NEAR(y, areaY, 2);
        main.Press(CTestKey::Escape);
    });

    // What the run leaves behind can only be checked here: the dialog is gone, and the application
    // no longer points to it as its main window.
    EXPECT_EQ(RunApplication(), FALSE);
    EXPECT_EQ(m_script.DialogsOpened(), std::vector<UINT>{IDD_MAIN});
    EXPECT_EQ(AfxGetApp()->m_pMainWnd, nullptr);
}

TEST_F(MainDialogTest, EveryKeystrokeReachesItsField)
{
    // The pointer to member lets one loop check both fields, each against its own member of the
    // dialog.
    struct Field {
        int control;
        CString CSplitMergeDlg::*member;
        std::string typed;
    };
    // The size text holds letters, a blank and a minus, so the field must take more than digits.
    // The target text holds two-byte characters, so bytes and keystrokes are not the same in
    // number.
    const Field fields[] = {
        {IDC_SIZE, &CSplitMergeDlg::m_size, "12abc -x"},
        {IDC_TARGET, &CSplitMergeDlg::m_target, "/tmp/r\xC3\xA9sum\xC3\xA9 1.doc"},
    };
    m_script.Then([&](CDialogProbe& main) {
        CSplitMergeDlg& dialog = MainDialog(main);
        for (const Field& field : fields) {
            SCOPED_TRACE(field.typed);
            main.Focus(field.control);
            // The size field opens with "1400"; typing without emptying it first would mix that
            // text into every comparison below.
            main.Press(CTestKey::SelectAll);
            main.Press(CTestKey::Backspace);
            EXPECT_EQ(dialog.*field.member, "");
            for (std::size_t typed = 0; typed < field.typed.size();) {
                std::size_t length = 1;
                // Bytes after the first of a UTF-8 character have 10 as their top bits. At \xC3
                // the next byte gives 0xA9 & 0xC0 = 0x80, so length becomes 2; the "s" after it
                // gives 0x40 and ends the character.
                while (typed + length < field.typed.size() && (field.typed[typed + length] & 0xC0) == 0x80)
                    ++length;
                main.Type(field.typed.substr(typed, length));
                typed += length;
                // The member must follow at once, without a button being pressed: after "1" it is
                // "1", after the next key "12".
                EXPECT_EQ(dialog.*field.member, field.typed.substr(0, typed));
                EXPECT_EQ(main.ShownText(field.control), field.typed.substr(0, typed));
            }
            main.Press(CTestKey::SelectAll);
            main.Press(CTestKey::Backspace);
            EXPECT_EQ(dialog.*field.member, "");
        }
        EXPECT_EQ(dialog.m_results, "");
        // Typing alone must start nothing: no log text and no picker.
        EXPECT_TRUE(m_picker.calls.empty());
        main.Press(CTestKey::Escape);
    });
    RunApplication();
}

TEST_F(MainDialogTest, RefreshCallsNoHandlerAndLeavesEqualFieldsAlone)
{
    m_script.Then([](CDialogProbe& main) {
        CSplitMergeDlg& dialog = MainDialog(main);
        main.Focus(IDC_TARGET);
        // Puts "old" in both the field and its member, so that a member read back too early can be
        // told from "new".
        main.Type("old");

        // Writing the size field makes an edit-change notification; were it handled, the target member
        // would be read back from its field ("old") before the refresh writes it.
        dialog.m_size = "999";
        dialog.m_target = "new";
        dialog.Replace("log line\r\n");
        dialog.Refresh();
        EXPECT_EQ(main.ShownText(IDC_SIZE), "999");
        EXPECT_EQ(main.ShownText(IDC_TARGET), "new");
        EXPECT_EQ(dialog.m_target, "new");
        // The log's lines end in "\r\n", while the probe gives the pane's text with "\n" alone.
        EXPECT_EQ(main.ShownText(IDC_RESULTS), "log line\n");

        // The caret tells whether a field was written: writing its text sets the caret back to {0,
        // 0}, as the 256-byte case below shows, so a caret that stays put means an untouched
        // field.
        main.SetCaret(IDC_SIZE, {3, 1});
        main.SetCaret(IDC_TARGET, {2, 2});
        dialog.Refresh();
        EXPECT_EQ(main.Caret(IDC_SIZE), (CCaret{3, 1}));
        EXPECT_EQ(main.Caret(IDC_TARGET), (CCaret{2, 2}));

        // Up to 255 bytes an equal text is left alone; a longer one is written every time.
        const struct {
            std::size_t length;
            CCaret after;
        } cases[] = {{255, {100, 100}}, {256, {0, 0}}};
        for (const auto& lengthCase : cases) {
            SCOPED_TRACE(lengthCase.length);
            dialog.m_target = std::string(lengthCase.length, 'a');
            // This first refresh brings the new text into the field. Only the second one, after
            // the caret is set, meets a field that already holds an equal text.
            dialog.Refresh();
            main.SetCaret(IDC_TARGET, {100, 100});
            dialog.Refresh();
            // With 255 bytes the caret stays at {100, 100}; with 256 the field is written again
            // and the caret falls back to {0, 0}.
            EXPECT_EQ(main.Caret(IDC_TARGET), lengthCase.after);
            EXPECT_EQ(dialog.m_target, std::string(lengthCase.length, 'a'));
        }
        main.Press(CTestKey::Escape);
    });
    RunApplication();
}

TEST_F(MainDialogTest, EnterPressesSplitUnlessAnotherButtonHasTheFocus)
{
    // Split answers Enter from the edit fields and the results pane too; only the focus on Merge
    // changes which button is pressed. The picker's title tells which of the two ran.
    const struct {
        int focus;
        const char* pickerTitle;
    } cases[] = {
        {IDC_TARGET, "Select a file"}, {IDC_SIZE, "Select a file"},           {IDC_RESULTS, "Select a file"},
        {IDC_SPLIT, "Select a file"},  {IDC_MERGE, "Select a splitted file"},
    };
    m_script.Then([&](CDialogProbe& main) {
        main.Focus(IDC_TARGET);
        // Merge needs a target: with an empty one it would show its alert and never reach the
        // picker.
        main.Type("target");
        for (const auto& enterCase : cases) {
            SCOPED_TRACE(enterCase.focus);
            // Leaves just this pass's call in the list, so that index 0 below is the right one.
            m_picker.calls.clear();
            main.Focus(enterCase.focus);
            main.Press(CTestKey::Enter);
            ASSERT_EQ(m_picker.calls.size(), 1u);
            EXPECT_EQ(m_picker.calls[0].title, enterCase.pickerTitle);
        }
        // No answer was queued for the picker, so no file was chosen in any pass and no run wrote
        // to the log.
        EXPECT_EQ(MainDialog(main).m_results, "");
        main.Press(CTestKey::Escape);
    });
    RunApplication();

    // The list was cleared before each pass, so this is the call made by the last one, Merge.
    const CPickerCall& call = m_picker.calls.at(0);
    EXPECT_EQ(call.structSize, 76u);
    EXPECT_EQ(call.owner, nullptr);
    // The filter has NUL characters inside, so its length must be given: 13 for the first text, 1,
    // 3 for the pattern, 1 and 1 make 19. Without it the string would end at the first NUL.
    EXPECT_EQ(call.filter, std::string("All files *.*\0*.*\0\0", 19));
    EXPECT_EQ(call.filterIndex, 1u);
    EXPECT_EQ(call.fileShownFirst, "");
    EXPECT_EQ(call.fileSize, 32768u);
    EXPECT_EQ(call.titleSize, 99u);
    EXPECT_FALSE(call.initialFolderGiven);
    // OFN_NOCHANGEDIR is not among the flags, so choosing a file may move the current folder; a
    // relative target then lands beside the chosen piece.
    EXPECT_EQ(call.flags, static_cast<DWORD>(OFN_FILEMUSTEXIST));
}

TEST_F(MainDialogTest, EveryWayOfClosingEndsTheProgramAndQuitsHelp)
{
    const struct {
        const char* way;
        std::function<void(CDialogProbe&)> close;
    } ways[] = {
        {"Escape", [](CDialogProbe& main) { main.Press(CTestKey::Escape); }},
        {"Alt+F4", [](CDialogProbe& main) { main.Press(CTestKey::F4, kAlt); }},
        {"close box", [](CDialogProbe& main) { main.CloseWindow(); }},
        {"Close command", [](CDialogProbe& main) { main.Dialog().SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    const std::string helpFile = CDesktopTest::ExpectedHelpFile();
    // The application is run once per way within one test, so the calls are cleared and a new step
    // is queued each time.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        m_helpEngine.calls.clear();
        m_script.Then(way.close);
        EXPECT_EQ(RunApplication(), FALSE);
        // The whole list is compared: a second HELP_QUIT, or any other help request during the
        // closing, fails the test as well.
        EXPECT_EQ(m_helpEngine.calls, (std::vector<CHelpCall>{{helpFile, HELP_QUIT, 0}}));
        EXPECT_EQ(AfxGetApp()->m_pMainWnd, nullptr);
    }
}

TEST_F(MainDialogTest, SystemCommandsSixteenToThirtyOneOpenTheAboutBox)
{
    // Windows keeps the low four bits of a system command for itself, so commands are told apart
    // without them: 24 & 0xFFF0 and 31 & 0xFFF0 are both 16, while 32 stays 32 and must open
    // nothing.
    const struct {
        UINT command;
        bool opensAbout;
    } cases[] = {{16, true}, {24, true}, {31, true}, {32, false}};
    for (const auto& commandCase : cases) {
        SCOPED_TRACE(commandCase.command);
        // A script for each pass, so that DialogsOpened lists the dialogs of one run only.
        CDialogScript script;
        // Lets the About step look at its owner. The main step is still waiting in SendMessage at
        // that time, so the probe it points to is alive.
        CDialogProbe* mainProbe = nullptr;
        script.Then([&](CDialogProbe& main) {
            mainProbe = &main;
            // Returns only once the About box is closed. The two checks after it therefore see the
            // owner enabled again and not closed along with the box.
            main.Dialog().SendMessage(WM_SYSCOMMAND, commandCase.command, 0);
            EXPECT_TRUE(main.Dialog().IsWindowEnabled());
            EXPECT_FALSE(main.Dialog().IsEnding());
            main.Press(CTestKey::Escape);
        });
        // Command 32 gets no second step, as no second dialog is expected to ask for one.
        if (commandCase.opensAbout) {
            script.Then([&](CDialogProbe& about) {
                EXPECT_EQ(about.Title(), "About Zandrel");
                EXPECT_EQ(about.FocusedControl(), IDOK);
                EXPECT_FALSE(mainProbe->Dialog().IsWindowEnabled());
                const auto [x, y] = DoubleCentre(about.Frame());
                const auto [mainX, mainY] = DoubleCentre(mainProbe->Frame());
                EXPECT_NEAR(x, mainX, 2);
                EXPECT_NEAR(y, mainY, 2);
                // The owner is disabled while the box is open, so a click on its Split button must
                // not open a picker.
                mainProbe->Click(IDC_SPLIT);
                EXPECT_TRUE(m_picker.calls.empty());
                about.Press(CTestKey::Escape);
            });
        }
        RunApplication();
        EXPECT_EQ(script.DialogsOpened(),
                  commandCase.opensAbout ? (std::vector<UINT>{IDD_MAIN, IDD_ABOUTBOX}) : (std::vector<UINT>{IDD_MAIN}));
    }
}

TEST_F(MainDialogTest, MergeWithAnEmptyTargetOnlyShowsTheAlert)
{
    m_script.Then([&](CDialogProbe& main) {
        CSplitMergeDlg& dialog = MainDialog(main);
        // A log from before makes it visible if the refused merge clears or rewrites the pane.
        dialog.Replace("the last run's log");
        dialog.Refresh();
        main.Click(IDC_MERGE);
        ASSERT_EQ(m_messageBox.calls.size(), 1u);
        const CMessageBoxCall& alert = m_messageBox.calls[0];
        EXPECT_EQ(alert.owner, &main.Dialog());
        EXPECT_EQ(alert.text, "Alert!! you must enter a target filename.");
        EXPECT_EQ(alert.caption, CDesktopTest::TestProgramTitle());
        EXPECT_EQ(alert.type, static_cast<UINT>(MB_OK));
        // This was noted while the alert was open; the next check is made after it closed. The
        // owner must be disabled for the first and enabled for the second.
        EXPECT_FALSE(alert.ownerEnabled);
        EXPECT_TRUE(main.Dialog().IsWindowEnabled());
        // The target is checked before a piece is asked for, so the user never gets to choose one
        // in vain.
        EXPECT_TRUE(m_picker.calls.empty());
        EXPECT_EQ(dialog.m_results, "the last run's log");
        EXPECT_EQ(main.ShownText(IDC_RESULTS), "the last run's log");
        main.Press(CTestKey::Escape);
    });
    RunApplication();
}

TEST_F(MainDialogTest, F1AsksForTheTopicOfTheDialogInUse)
{
    const std::string helpFile = CDesktopTest::ExpectedHelpFile();
    const int controls[] = {IDC_SPLIT, IDC_MERGE, IDC_SIZE, IDC_TARGET, IDC_RESULTS};
    const unsigned modifiers[] = {kShift, kControl, kAlt};
    m_script
        .Then([&](CDialogProbe& main) {
            // The topic belongs to the dialog, not to the control: each of the five controls must
            // ask for the same number.
            for (int control : controls) {
                SCOPED_TRACE(control);
                m_helpEngine.calls.clear();
                main.Focus(control);
                main.Press(CTestKey::F1);
                EXPECT_EQ(m_helpEngine.calls, (std::vector<CHelpCall>{{helpFile, HELP_CONTEXT, 0x20066}}));
            }
            for (unsigned modifier : modifiers) {
                SCOPED_TRACE(modifier);
                m_helpEngine.calls.clear();
                // F1 together with Shift, Control or Alt is another key and must ask for nothing.
                main.Press(CTestKey::F1, modifier);
                EXPECT_TRUE(m_helpEngine.calls.empty());
            }
            // The About step runs inside the next call and compares the whole list, so earlier
            // requests must be gone by then.
            m_helpEngine.calls.clear();
            main.Dialog().SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);

            m_helpEngine.calls.clear();
            // Makes the help engine fail, so that F1 ends in the framework's own message box
            // instead.
            m_helpEngine.starts = false;
            main.Press(CTestKey::F1);
            ASSERT_EQ(m_messageBox.calls.size(), 1u);
            EXPECT_EQ(m_messageBox.calls[0].text, "Failed to launch help.");
            EXPECT_EQ(m_messageBox.calls[0].caption, CDesktopTest::TestProgramTitle());
            EXPECT_EQ(m_messageBox.calls[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
            // Closing the dialog calls the help engine once more, with HELP_QUIT, so it must work
            // again before Escape.
            m_helpEngine.starts = true;
            main.Press(CTestKey::Escape);
        })
        .Then([&](CDialogProbe& about) {
            // Runs while the main dialog is still in its SendMessage; the topic must be that of
            // the box, 0x20064, and not its owner's 0x20066.
            about.Press(CTestKey::F1);
            EXPECT_EQ(m_helpEngine.calls, (std::vector<CHelpCall>{{helpFile, HELP_CONTEXT, 0x20064}}));
            about.Press(CTestKey::Escape);
        });
    RunApplication();
}

// Qt's offscreen platform lets the test paint the dialog as if minimised; on Windows the system draws a
// minimised window, which no longer shows its client area.
#ifndef _WIN32
TEST_F(MainDialogTest, MinimisedDialogDrawsItsIconCentred)
{
    // The position follows (size - 32 + 1) / 2 in whole numbers, rounded towards zero: 36 gives 2,
    // 35 gives 2, 30 gives 0 and 28 gives -1. An area smaller than the icon thus cuts it off on
    // both sides.
    const struct {
        int width;
        int height;
        int x;
        int y;
    } cases[] = {{36, 36, 2, 2}, {30, 36, 0, 2}, {28, 35, -1, 2}, {40, 29, 4, -1}};
    m_script.Then([&](CDialogProbe& main) {
        const HICON icon = reinterpret_cast<HICON>(main.Dialog().SendMessage(WM_GETICON, ICON_BIG));
        ASSERT_NE(icon, nullptr);
        // One icon serves for all three requests, so the small and the drag icon must be the very
        // same handle.
        EXPECT_EQ(main.Dialog().SendMessage(WM_GETICON, ICON_SMALL), reinterpret_cast<LRESULT>(icon));
        EXPECT_EQ(main.Dialog().SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(icon));
        const CPixels image = CDialogProbe::IconPixels(icon);
        ASSERT_EQ(image.width, 32);
        for (const auto& paintCase : cases) {
            SCOPED_TRACE(testing::Message() << paintCase.width << "x" << paintCase.height);
            const CPixels painted = main.PaintMinimised(paintCase.width, paintCase.height);
            int iconPixels = 0;
            for (int y = 0; y < painted.height; ++y) {
                for (int x = 0; x < painted.width; ++x) {
                    const int iconX = x - paintCase.x;
                    const int iconY = y - paintCase.y;
                    // Maps a painted pixel back to the icon. With x = -1, painted column 0 shows
                    // icon column 1, and icon column 0 is never seen.
                    const bool onIcon = iconX >= 0 && iconX < 32 && iconY >= 0 && iconY < 32;
                    if (!onIcon)
                        continue;
                    ++iconPixels;
                    // ASSERT stops at the first wrong pixel, where EXPECT could report hundreds
                    // for one shifted icon.
                    ASSERT_EQ(painted.At(x, y), image.At(iconX, iconY)) << "at " << x << "," << y;
                }
            }
            // Without this an empty picture would pass, as the loops would compare nothing.
            EXPECT_GT(iconPixels, 0);
            // Picks a pixel of column 0 that the icon does not cover. Where y is 2 the top row
            // lies above the icon; for 40x29, where y is -1, the bottom row is used, and column 0
            // is left of the icon, which starts at x = 4.
            const int outsideY = paintCase.y > 0 ? 0 : painted.height - 1;
            EXPECT_NE(painted.At(0, outsideY), image.At(0, 0));
            EXPECT_NE(painted.At(0, outsideY), 0xFFFF00FFu) << "the background was not erased";
        }
        // Only the painting was done as if minimised; the dialog itself must not have changed its
        // state.
        EXPECT_FALSE(main.Dialog().IsIconic());
        main.Press(CTestKey::Escape);
    });
    RunApplication();
}
#endif

TEST_F(MainDialogTest, ClicksOnTheOwnerOfAnOpenBoxChangeNeitherItsFocusNorItsDefaultButton)
{
    CDialogProbe* mainProbe = nullptr;
    m_script
        .Then([&](CDialogProbe& main) {
            mainProbe = &main;
            main.Focus(IDC_TARGET);
            // With a target, Merge goes on to the picker; an empty one would bring up the alert
            // and run the clicks below.
            main.Type("joined.bin");
            main.Focus(IDC_SPLIT);
            m_messageBox.whileOpen = [&](CWnd*) {
                main.Click(IDC_SPLIT);
                main.Click(IDC_SIZE);
            };
            main.Click(IDC_MERGE);
            EXPECT_EQ(m_messageBox.calls.size(), 0u) << "the target is not empty";
            EXPECT_EQ(main.FocusedControl(), IDC_MERGE);

            // Opens the first About box, whose step clicks on this dialog before closing. The
            // focus and default button are compared with what they were before the call.
            main.Dialog().SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
            EXPECT_EQ(main.FocusedControl(), IDC_MERGE);
            EXPECT_EQ(main.DefaultButton(), IDC_MERGE);
            main.Focus(IDC_SPLIT);
            // The second box does the same with the focus on Split, so that neither result can
            // come from a fixed button.
            main.Dialog().SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
            EXPECT_EQ(main.FocusedControl(), IDC_SPLIT);
            EXPECT_EQ(main.DefaultButton(), IDC_SPLIT);
            main.Press(CTestKey::Escape);
        })
        .Then([&](CDialogProbe& about) {
            mainProbe->Click(IDC_SPLIT);
            mainProbe->Click(IDC_SIZE);
            EXPECT_EQ(about.FocusedControl(), IDOK);
            about.Press(CTestKey::Escape);
        })
        .Then([&](CDialogProbe& about) {
            // Merge is clicked while Split had the focus, and the box is closed with Enter this
            // time, which must not press a button of the owner either.
            mainProbe->Click(IDC_MERGE);
            about.Press(CTestKey::Enter);
        });
    // An empty answer stands for a cancelled picker, so the one real click on Merge starts no run.
    m_picker.answers = {""};
    RunApplication();
    // The single call is from that click; those made on the disabled dialog added none.
    ASSERT_EQ(m_picker.calls.size(), 1u);
    EXPECT_EQ(m_picker.calls[0].title, "Select a splitted file");
}

TEST_F(MainDialogTest, AlertKeepsTheFocusOnMergeAndItsOwnerDisabled)
{
    m_script.Then([&](CDialogProbe& main) {
        // Runs while the alert is open. Were the owner still in use, the click would open a picker
        // and Enter would press a button of it.
        m_messageBox.whileOpen = [&](CWnd* owner) {
            EXPECT_FALSE(owner->IsWindowEnabled());
            main.Click(IDC_SPLIT);
            main.Press(CTestKey::Enter);
        };
        main.Focus(IDC_MERGE);
        // Enter presses Merge, which has the focus, and the empty target leads to the alert. The
        // call returns after the alert is gone.
        main.Press(CTestKey::Enter);
        EXPECT_EQ(m_messageBox.calls.size(), 1u);
        EXPECT_TRUE(m_picker.calls.empty()) << "a click or key reached the alert's owner";
        EXPECT_EQ(main.FocusedControl(), IDC_MERGE);
        EXPECT_EQ(main.DefaultButton(), IDC_MERGE);
        main.Press(CTestKey::Escape);
    });
    RunApplication();
}

// The Win32 backend leaves the arrow keys to the system's dialog manager, and Wine's moves onto group
// boxes and labels, which that of Windows passes over: on Qt only.
#ifndef _WIN32
TEST_F(MainDialogTest, ArrowKeysMoveTheFocusWithinTheGroupFromAButton)
{
    // From Split and Merge the arrows go to the neighbouring control of the group, also when that
    // is not a button. In the size and target fields the focus stays where it is.
    const struct {
        int from;
        CTestKey key;
        int to;
    } cases[] = {
        {IDC_SPLIT, CTestKey::Down, IDC_MERGE},   {IDC_SPLIT, CTestKey::Right, IDC_MERGE},
        {IDC_MERGE, CTestKey::Up, IDC_SPLIT},     {IDC_MERGE, CTestKey::Left, IDC_SPLIT},
        {IDC_MERGE, CTestKey::Down, IDC_RESULTS}, {IDC_SPLIT, CTestKey::Up, IDC_SIZE},
        {IDC_SIZE, CTestKey::Down, IDC_SIZE},     {IDC_TARGET, CTestKey::Up, IDC_TARGET},
    };
    m_script
        .Then([&](CDialogProbe& main) {
            for (const auto& arrowCase : cases) {
                SCOPED_TRACE(testing::Message() << arrowCase.from << " -> " << arrowCase.to);
                main.Focus(arrowCase.from);
                main.Press(arrowCase.key);
                EXPECT_EQ(main.FocusedControl(), arrowCase.to);
            }
            // The default button has to move along with the focus, or Enter would still press
            // Split.
            main.Focus(IDC_SPLIT);
            main.Press(CTestKey::Down);
            EXPECT_EQ(main.DefaultButton(), IDC_MERGE);
            main.Dialog().SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
            main.Press(CTestKey::Escape);
        })
        .Then([](CDialogProbe& about) {
            about.Press(CTestKey::Down);
            EXPECT_EQ(about.FocusedControl(), IDOK) << "OK is alone in its group";
            about.Press(CTestKey::Escape);
        });
    RunApplication();
}
#endif

TEST_F(MainDialogTest, F1InAMessageBoxAsksForTheHelpOfThatBox)
{
    const std::string helpFile = CDesktopTest::ExpectedHelpFile();
    m_script.Then([&](CDialogProbe& main) {
        // The alert names no help topic of its own: F1 in it asks for its owner's.
        m_messageBox.whileOpen = [](CWnd* owner) { owner->SendMessage(WM_HELP); };
        // The target is empty, so this brings up the alert, and whileOpen asks for help while it
        // is open.
        main.Click(IDC_MERGE);
        EXPECT_EQ(m_helpEngine.calls, (std::vector<CHelpCall>{{helpFile, HELP_CONTEXT, 0x20066}}));

        // The framework's own box about a help engine that does not start has a topic of its own.
        m_helpEngine.calls.clear();
        m_helpEngine.starts = false;
        m_messageBox.whileOpen = [&](CWnd* owner) {
            m_messageBox.whileOpen = nullptr;
            // The engine must start again before help is asked for inside the box, or that request
            // would fail too and bring up another box.
            m_helpEngine.starts = true;
            owner->SendMessage(WM_HELP);
        };
        main.Press(CTestKey::F1);
        // The first request is the one that failed, which is recorded as well; the second was made
        // inside the box and carries the box's topic, 0x3F107.
        EXPECT_EQ(m_helpEngine.calls,
                  (std::vector<CHelpCall>{{helpFile, HELP_CONTEXT, 0x20066}, {helpFile, HELP_CONTEXT, 0x3F107}}));
        m_helpEngine.calls.clear();
        main.Press(CTestKey::F1);
        EXPECT_EQ(m_helpEngine.calls, (std::vector<CHelpCall>{{helpFile, HELP_CONTEXT, 0x20066}}))
            << "the box's topic outlived the box";
        main.Press(CTestKey::Escape);
    });
    RunApplication();
}

TEST_F(MainDialogTest, ThePlatformsAlertAnswersF1WithItsOwnersTopicAndClosesOnEnter)
{
    // From here on real message boxes open instead of recorded ones, so something has to close
    // them.
    UseThePlatformsMessageBox();
    const std::string helpFile = CDesktopTest::ExpectedHelpFile();
    std::string text;
    m_script.Then([&](CDialogProbe& main) {
        // Has to be set before the click on Merge, which does not return until the alert is
        // closed.
        CMessageBoxProbe::WhenOpen([&](CMessageBoxProbe& alert) {
            text = alert.Text();
            alert.Press(CTestKey::F1);
            EXPECT_EQ(m_helpEngine.calls, (std::vector<CHelpCall>{{helpFile, HELP_CONTEXT, 0x20066}}));
            alert.Press(CTestKey::F1, kShift);
            EXPECT_EQ(m_helpEngine.calls.size(), 1u) << "Shift+F1 asked for help";
            // Closes the alert; without it the click that opened it would go on waiting.
            alert.Press(CTestKey::Enter);
        });
        main.Click(IDC_MERGE);
        EXPECT_TRUE(main.Dialog().IsWindowEnabled());
        main.Press(CTestKey::Escape);
    });
    RunApplication();
    // Were the alert never opened, the text would still be empty and this would fail.
    EXPECT_EQ(text, "Alert!! you must enter a target filename.");
    EXPECT_TRUE(m_picker.calls.empty());
}
