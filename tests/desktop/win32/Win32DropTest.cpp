/*
 * These tests drop files at chosen points of the running main dialog and check both what it shows
 * and what lands on disk. RunMainDialog hands the open dialog to a step, which drops, reads the
 * controls into locals and returns; most expectations then run after the dialog is done. The calls
 * recorded by the fake picker and message box show which ways of asking the user were taken. Split
 * and Merge run on a single dropped file, the target field takes its path as text, and other drops
 * must leave no trace, as must drops made during a run.
 */
#include "framework/api/Dialog.h"
#include "framework/api/WinApp.h"
#include "framework/platform/ScopedServices.h"
#include "framework/testing/win32/Win32TestDrop.h"
#include "framework/testing/win32/Win32TestWindow.h"
#include "framework/win32/Win32DialogWindow.h"
#include "framework/win32/Win32Native.h"
#include "res/resource.h"
#include "tests/desktop/DesktopFakes.h"
#include "tests/desktop/win32/Win32DialogFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

// Files dropped on the main dialog on the Win32 backend, as the shell drops them: WM_DROPFILES with an
// HDROP posted to the system's own dialog window under Wine's null driver; the picker, the message box
// and help are fakes.

namespace {

namespace fs = std::filesystem;

// Points of the main dialog in dialog units, from its template: the centres of its controls and a bare spot.
struct CDialogPoint {
    int x;
    int y;
};
constexpr CDialogPoint kSplit{44, 15};
constexpr CDialogPoint kMerge{44, 32};
constexpr CDialogPoint kTarget{194, 32};
constexpr CDialogPoint kSize{149, 16};
constexpr CDialogPoint kResults{154, 100};
constexpr CDialogPoint kBareSpot{200, 14};

// Each test starts from the same folder: source.bin with 5000 patterned bytes, other.bin with 5
// bytes and an empty folder. Contents can therefore be compared with an exact list.
class Win32DropTest : public CWin32DialogFixture {
protected:
    void SetUp() override
    {
        CWin32DialogFixture::SetUp();
        m_bytes.clear();
        // Steps of 7 through 26 letters give a, h, o, v, c and so on, repeating only after 26
        // bytes, so pieces lost or joined in the wrong order change the text.
        for (int index = 0; index < 5000; ++index)
            m_bytes += static_cast<char>('a' + index * 7 % 26);
        m_files = m_folder.Path() / "files";
        fs::create_directory(m_files);
        fs::create_directory(m_files / "folder");
        Write(m_files / "source.bin", m_bytes);
        Write(m_files / "other.bin", "other");
    }

    static void Write(const fs::path& path, const std::string& bytes)
    {
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before a drop names the file.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static std::string Read(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        // A file that can't be opened reads as an empty string, so a missing piece shows up as a
        // mismatch in the comparison.
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // The point is in dialog units. The result is true for refused drops too, so it doesn't tell
    // whether the dialog took the files; tests must look at the effects.
    static bool Drop(CDialog& dialog, CDialogPoint point, const std::vector<fs::path>& paths)
    {
        std::vector<std::wstring> wide;
        for (const fs::path& path : paths)
            wide.push_back(path.wstring());
        return win32test::DropFiles(Native(dialog), point.x, point.y, wide);
    }

    static std::string Text(CDialog& dialog, int id) { return win32::ToUtf8(win32test::Text(Native(dialog), id)); }

    // Every file and folder under a folder, as paths relative to it.
    static std::vector<std::string> Contents(const fs::path& folder)
    {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
            found.push_back(fs::relative(entry.path(), folder).generic_string());
        // Directory iteration has no fixed order, so the names are sorted to compare with a
        // literal list.
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path m_files;
    std::string m_bytes;
};

TEST_F(Win32DropTest, AFileDroppedOnSplitIsSplitAsIfPicked)
{
    std::string results;
    RunMainDialog([&](CDialog& dialog) {
        dialog.SetDlgItemText(IDC_SIZE, "2");
        EXPECT_TRUE(Drop(dialog, kSplit, {m_files / "source.bin"}));
        // The text is read right after the drop, so the test also relies on the split being
        // finished when Drop returns.
        results = Text(dialog, IDC_RESULTS);
    });

    EXPECT_TRUE(m_picker.calls.empty());
    // With size 2 a piece holds 2048 bytes, so 5000 bytes make pieces of 2048, 2048 and 904.
    EXPECT_EQ(Read(m_files / "source.000") + Read(m_files / "source.001") + Read(m_files / "source.002"), m_bytes);
    EXPECT_EQ(fs::file_size(m_files / "source.000"), 2048u);
    EXPECT_NE(results.find("writing \xC2\xAB" + Utf8Path(m_files / "source.002") + "\xC2\xBB\r\n"), std::string::npos)
        << results;
    EXPECT_NE(results.find("File split successful!"), std::string::npos) << results;
}

TEST_F(Win32DropTest, APieceDroppedOnMergeMergesAndARelativeTargetLandsBesideIt)
{
    Write(m_files / "photo.000", m_bytes.substr(0, 3000));
    Write(m_files / "photo.001", m_bytes.substr(3000));
    std::string results;
    RunMainDialog([&](CDialog& dialog) {
        // The target must be typed before the drop, since the drop itself starts the merge.
        EXPECT_TRUE(win32test::Type(Native(dialog), IDC_TARGET, L"joined.bin"));
        EXPECT_TRUE(Drop(dialog, kMerge, {m_files / "photo.000"}));
        results = Text(dialog, IDC_RESULTS);
    });

    EXPECT_TRUE(m_picker.calls.empty());
    EXPECT_TRUE(m_messageBox.calls.empty());
    EXPECT_EQ(Read(m_files / "joined.bin"), m_bytes);
    EXPECT_NE(results.find("File merge successful!"), std::string::npos) << results;
    // The relative name must resolve against the piece's folder, not the folder the program
    // started in.
    EXPECT_FALSE(fs::exists(m_startFolder / "joined.bin"));
}

TEST_F(Win32DropTest, AFileDroppedOnMergeWithoutATargetBringsTheAlert)
{
    CDialog* main = nullptr;
    RunMainDialog([&](CDialog& dialog) {
        main = &dialog;
        EXPECT_TRUE(Drop(dialog, kMerge, {m_files / "source.bin"}));
    });

    ASSERT_EQ(m_messageBox.calls.size(), 1u);
    EXPECT_EQ(m_messageBox.calls[0].text, "Alert!! you must enter a target filename.");
    // The dialog's address is only compared here, never followed, as its run is already over.
    EXPECT_EQ(m_messageBox.calls[0].owner, main);
    EXPECT_TRUE(m_picker.calls.empty());
}

TEST_F(Win32DropTest, AFileDroppedOnTheTargetReplacesItsText)
{
    const fs::path dropped = m_files / "other.bin";
    std::string target;
    RunMainDialog([&](CDialog& dialog) {
        EXPECT_TRUE(win32test::Type(Native(dialog), IDC_TARGET, L"joined.bin"));
        EXPECT_TRUE(Drop(dialog, kTarget, {dropped}));
        target = Text(dialog, IDC_TARGET);
    });
    EXPECT_EQ(target, Utf8Path(dropped));
    EXPECT_EQ(Read(dropped), "other");
}

TEST_F(Win32DropTest, EveryOtherDropIsRefusedWithNoChange)
{
    const struct {
        const char* what;
        CDialogPoint point;
        std::vector<fs::path> paths;
    } refused[] = {
        {"two files on Split", kSplit, {m_files / "source.bin", m_files / "other.bin"}},
        {"two files on the target", kTarget, {m_files / "source.bin", m_files / "other.bin"}},
        {"a folder on Split", kSplit, {m_files / "folder"}},
        {"a folder on Merge", kMerge, {m_files / "folder"}},
        {"a folder on the target", kTarget, {m_files / "folder"}},
        {"a file on the results", kResults, {m_files / "source.bin"}},
        {"a file on the size", kSize, {m_files / "source.bin"}},
        {"a file on the bare dialog", kBareSpot, {m_files / "source.bin"}},
    };
    // Every case opens the dialog anew but shares the files folder, so a stray file from one case
    // would fail the later ones as well.
    for (const auto& drop : refused) {
        SCOPED_TRACE(drop.what);
        std::vector<std::string> shown;
        std::string targetAfterAFileDrop;
        RunMainDialog([&](CDialog& dialog) {
            EXPECT_TRUE(win32test::Type(Native(dialog), IDC_TARGET, L"joined.bin"));
            EXPECT_TRUE(Drop(dialog, drop.point, drop.paths));
            shown = {Text(dialog, IDC_TARGET), Text(dialog, IDC_SIZE), Text(dialog, IDC_RESULTS)};
            // Starting a split or merge could move the current folder to the dropped file's, so an
            // unchanged one is checked too.
            EXPECT_TRUE(fs::equivalent(fs::current_path(), m_startFolder));
            // The dialog still takes the drop it should.
            EXPECT_TRUE(Drop(dialog, kTarget, {m_files / "other.bin"}));
            targetAfterAFileDrop = Text(dialog, IDC_TARGET);
        });
        EXPECT_EQ(shown, (std::vector<std::string>{"joined.bin", "1400", ""}));
        EXPECT_EQ(targetAfterAFileDrop, Utf8Path(m_files / "other.bin"));
        EXPECT_TRUE(m_picker.calls.empty());
        EXPECT_TRUE(m_messageBox.calls.empty());
        EXPECT_EQ(Contents(m_files), (std::vector<std::string>{"folder", "other.bin", "source.bin"}));
    }
}

TEST_F(Win32DropTest, NothingIsTakenWhileARunGoes)
{
    // This placeholder survives if the job step never runs, and the check for an empty target then
    // fails.
    std::string targetDuringRun = "not asked";
    m_steps.jobSteps.push_back([&](CDialog& dialog) {
        EXPECT_TRUE(Drop(dialog, kTarget, {m_files / "other.bin"}));
        // The target is empty, so a merge taken here would bring the alert; the empty message box
        // list below rules that out.
        EXPECT_TRUE(Drop(dialog, kMerge, {m_files / "other.bin"}));
        EXPECT_TRUE(Drop(dialog, kSplit, {m_files / "other.bin"}));
        targetDuringRun = Text(dialog, IDC_TARGET);
    });
    RunMainDialog([&](CDialog& dialog) { EXPECT_TRUE(Drop(dialog, kSplit, {m_files / "source.bin"})); });

    EXPECT_EQ(targetDuringRun, "");
    EXPECT_TRUE(m_messageBox.calls.empty());
    // The size is left at its initial 1400, far above 5000 bytes, so the one piece equals the
    // whole source. A split of other.bin would have added other.000 to the list.
    EXPECT_EQ(Read(m_files / "source.000"), m_bytes);
    EXPECT_EQ(Contents(m_files), (std::vector<std::string>{"folder", "other.bin", "source.000", "source.bin"}));
}

}  // namespace

int main(int argc, char** argv)
{
    return RunWin32DialogTests(argc, argv);
}
