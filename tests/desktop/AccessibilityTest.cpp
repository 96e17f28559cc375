#include "tests/desktop/DesktopTest.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include "res/resource.h"

#include <string>
#include <vector>

using AccessibilityTest = CDesktopTest;

namespace {

// The lines of a log that hold text, without their line ends.
std::vector<std::string> Lines(const std::string& log)
{
    std::vector<std::string> lines;
    std::string line;
    for (const char letter : log + "\n") {
        if (letter != '\n' && letter != '\r') {
            line += letter;
            continue;
        }
        if (!line.empty())
            lines.push_back(line);
        line.clear();
    }
    return lines;
}

// What a screen reader should learn of one control of a dialog; 0 stands for the dialog itself.
struct Expected {
    int control;
    const char* role;
    const char* name;
    const char* labelledBy;
};

void ExpectFacts(CDialogProbe& probe, const Expected& expected)
{
    SCOPED_TRACE(expected.name);
    const CAccessibleFacts facts = probe.Accessible(expected.control);
    EXPECT_EQ(facts.role, expected.role);
    EXPECT_EQ(facts.name, expected.name);
    EXPECT_EQ(facts.labelledBy, expected.labelledBy);
    EXPECT_EQ(facts.labelPointsBack, std::string(expected.labelledBy) != "");
}

}  // namespace

TEST_F(AccessibilityTest, ScreenReadersHearTheFieldsByTheirLabelsAndTheWindowsAsDialogs)
{
    // The size field comes before its label in the template; it still takes the label beside it.
    const Expected main[] = {
        {0, "dialog", "Zandrel", ""},
        {IDC_SIZE, "edit", "Size (in K)", "Size (in K)"},
        {IDC_TARGET, "edit", "Target filename", "Target filename"},
        {IDC_RESULTS, "edit", "Results", ""},
        {IDC_SPLIT, "push button", "Split", ""},
        {IDC_MERGE, "push button", "Merge", ""},
    };
    const Expected about[] = {
        {0, "dialog", "About Zandrel", ""},
        {IDOK, "push button", "OK", ""},
    };
    m_script
        .Then([&](CDialogProbe& probe) {
            for (const Expected& expected : main)
                ExpectFacts(probe, expected);
            probe.Dialog().SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
            probe.Press(CTestKey::Escape);
        })
        .Then([&](CDialogProbe& probe) {
            for (const Expected& expected : about)
                ExpectFacts(probe, expected);
            probe.Press(CTestKey::Escape);
        });
    RunApplication();
    EXPECT_EQ(m_script.DialogsOpened(), (std::vector<UINT>{IDD_MAIN, IDD_ABOUTBOX}));
}

// Qt's offscreen platform has no accessibility bridge, so no event can be watched here (the window test
// watches them over AT-SPI): the test reads what a screen reader finds on the log once the run has ended.
// The outcome is the success line, not the thanks after it; or the error line with the line before it
// that says why.
TEST_F(AccessibilityTest, TheEndOfARunOffersItsOutcome)
{
    struct Run {
        const char* name;
        bool sourceExists;
        const char* outcomeStart;  // how the outcome begins
    };
    const Run runs[] = {
        {"a split that succeeds", true, "File split successful!"},
        {"a split whose source cannot be opened", false, "cannot open \u00AB"},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        const std::string source = run.sourceExists ? WriteFile("report.doc", zandrel::testing::MakeBytes(3000, 5))
                                                    : (m_folder / "missing.doc").string();
        m_picker.answers = {source};
        std::string log;
        std::string before;
        std::string description;
        m_script.Then([&](CDialogProbe& probe) {
            before = probe.Accessible(IDC_RESULTS).description;
            probe.Click(IDC_SPLIT);
            log = probe.ShownText(IDC_RESULTS);
            description = probe.Accessible(IDC_RESULTS).description;
            probe.Press(CTestKey::Escape);
        });
        RunApplication();

        const std::vector<std::string> lines = Lines(log);
        ASSERT_GE(lines.size(), 3u) << log;
        // The success line comes before the thanks; the reason line before the error line.
        const std::string expected =
            run.sourceExists ? lines[lines.size() - 2] : lines[lines.size() - 2] + "\n" + lines.back();
        EXPECT_EQ(expected.rfind(run.outcomeStart, 0), 0u) << expected;
        if (!run.sourceExists) {
            EXPECT_EQ(lines.back(), "Error opening input file..");
        }
        EXPECT_EQ(before, "");
        EXPECT_EQ(description, expected);
    }
}
