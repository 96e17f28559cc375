// Files dropped on the real zandrel program in a real window: its own X server (Xvfb) with openbox,
// a drag source in a process of its own that offers the files over XDND, and the pointer moved with
// xdotool from the source onto the controls of the main dialog, as a user drags a file from a file
// manager.

#include "tests/desktop/ChildProcess.h"
#include "tests/desktop/SessionBus.h"
#include "tests/desktop/SlowPipeWriter.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// How many times a condition is checked, a twentieth of a second apart, before a wait gives up.
constexpr int kPolls = 600;

// The main dialog's size in dialog units, from its template.
constexpr double kDialogWidth = 307;
constexpr double kDialogHeight = 156;

// A point of the main dialog in dialog units.
struct CDialogPoint {
    double x;
    double y;
};

// The centres of the main dialog's controls and of a bare spot, from its template.
constexpr CDialogPoint kSplit{7 + 74 / 2.0, 7 + 16 / 2.0};
constexpr CDialogPoint kMerge{7 + 74 / 2.0, 24 + 16 / 2.0};
constexpr CDialogPoint kTarget{133 + 122 / 2.0, 26 + 13 / 2.0};
constexpr CDialogPoint kSize{133 + 32 / 2.0, 10 + 12 / 2.0};
constexpr CDialogPoint kResults{11 + 286 / 2.0, 53 + 94 / 2.0};
constexpr CDialogPoint kSizeLabel{93 + 33 / 2.0, 12 + 8 / 2.0};
constexpr CDialogPoint kBareSpot{200, 14};

// Waits until the condition holds; false when it still does not after the wait.
template <class Condition> bool WaitUntil(Condition condition, int polls = kPolls)
{
    for (int poll = 0; poll < polls; ++poll) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

// Ends a child with SIGTERM and waits for it.
void Stop(pid_t child)
{
    if (child <= 0)
        return;
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    ASSERT_TRUE(file.good()) << "cannot write " << path;
}

// Every file and folder under a folder, as paths relative to it, sorted.
std::vector<std::string> Contents(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        found.push_back(fs::relative(entry.path(), folder).string());
    std::sort(found.begin(), found.end());
    return found;
}

class DropTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = m_temporaryFolder.Path();
        m_home = m_folder / "home";
        m_files = m_folder / "files";
        fs::create_directories(m_home);
        fs::create_directories(m_files);
        fs::create_directories(m_folder / "window-manager");
        const char* path = std::getenv("PATH");
        m_path = path ? path : "/usr/bin:/bin";

        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        m_server = StartProcess(
            {"Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
            {"PATH=" + m_path});
        close(pipeEnds[1]);
        std::string number;
        char digit;
        while (read(pipeEnds[0], &digit, 1) == 1 && digit != '\n')
            number += digit;
        close(pipeEnds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        m_display = ":" + number;
        m_windowManager = StartProcess({"openbox", "--sm-disable"}, {"PATH=" + m_path, "DISPLAY=" + m_display,
                                                                     "HOME=" + (m_folder / "window-manager").string()});
        ASSERT_TRUE(WaitUntil([&] {
            return Tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos;
        })) << "openbox did not start";

        m_bus = std::make_unique<CSessionBus>(m_folder, m_display);
        ASSERT_FALSE(m_bus->Address().empty()) << "the session bus did not start";
        m_program = StartProcess(
            {ZANDREL_PATH}, {"HOME=" + m_home.string(), "DISPLAY=" + m_display, "LANG=C.UTF-8", m_bus->Variable()}, -1,
            m_files);
        ASSERT_GT(m_program, 0);
        std::istringstream windows(Tool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Zandrel$"}));
        windows >> m_main;
        ASSERT_FALSE(m_main.empty()) << "the main dialog did not appear";
        std::istringstream geometry(Tool({"xdotool", "getwindowgeometry", "--shell", m_main}));
        for (std::string line; std::getline(geometry, line);) {
            if (line.rfind("WIDTH=", 0) == 0)
                m_width = std::stoi(line.substr(6));
            if (line.rfind("HEIGHT=", 0) == 0)
                m_height = std::stoi(line.substr(7));
        }
        ASSERT_GT(m_width, 100);
        ASSERT_GT(m_height, 50);
    }

    void TearDown() override
    {
        for (const pid_t source : m_sources)
            Stop(source);
        Stop(m_program);
        Stop(m_windowManager);
        Stop(m_server);
    }

    // Runs an X tool on the test's display and gives its output; three minutes end a tool that hangs (a
    // search with --sync waits for its window that long, as a program may take on a busy machine).
    std::string Tool(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"timeout", "180"});
        int status = 0;
        return RunToEnd(arguments, {"PATH=" + m_path, "DISPLAY=" + m_display}, status);
    }

    // Drags what the source offers (its arguments) from the source's window onto a point of the main
    // dialog and drops it there; gives how the drag ended, as the source saw it.
    std::string Drag(const std::vector<std::string>& offer, CDialogPoint point)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return "no pipe";
        std::vector<std::string> command = {DRAG_SOURCE_PATH};
        command.insert(command.end(), offer.begin(), offer.end());
        const pid_t source =
            StartProcess(command, {"DISPLAY=" + m_display, "HOME=" + m_home.string(), "LANG=C.UTF-8", m_bus->Variable()},
                         pipeEnds[1]);
        close(pipeEnds[1]);
        // Asked again and again until the window shows: a search with --sync fails when a window ends meanwhile.
        std::string sourceWindow;
        WaitUntil([&] {
            std::istringstream windows(Tool({"xdotool", "search", "--onlyvisible", "--name", "^Drag source$"}));
            windows >> sourceWindow;
            return !sourceWindow.empty();
        });
        EXPECT_FALSE(sourceWindow.empty()) << "the drag source did not appear";
        if (sourceWindow.empty() && source > 0)
            kill(source, SIGTERM);
        const int x = static_cast<int>(std::lround(point.x * m_width / kDialogWidth));
        const int y = static_cast<int>(std::lround(point.y * m_height / kDialogHeight));
        if (!sourceWindow.empty()) {
            Tool({"xdotool", "mousemove", "--sync", "--window", sourceWindow, "60", "60", "mousedown", "1"});
            // The pointer crosses the screen in steps, as a hand moves it, each leaving the target time to answer.
            for (const auto& [dx, dy] : {std::pair{-40, -30}, {-10, -8}, {0, 0}, {1, 1}, {0, 0}}) {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                Tool({"xdotool", "mousemove", "--window", m_main, std::to_string(x + dx), std::to_string(y + dy)});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            Tool({"xdotool", "mouseup", "1"});
        }
        // The first line tells how the drag ended; the source stays a while after it, serving the data.
        std::string result;
        for (char character; read(pipeEnds[0], &character, 1) == 1 && character != '\n';)
            result += character;
        close(pipeEnds[0]);
        if (source > 0)
            m_sources.push_back(source);
        return result;
    }

    // A visible window other than the main dialog whose title is the program's name: a message box.
    std::string MessageBoxWindow()
    {
        std::istringstream windows(Tool({"xdotool", "search", "--onlyvisible", "--name", "^Zandrel$"}));
        for (std::string id; windows >> id;) {
            if (id != m_main)
                return id;
        }
        return {};
    }

    // Clicks into a field of the main dialog and types the text in place of its own.
    void TypeInto(CDialogPoint field, const std::string& text)
    {
        const int x = static_cast<int>(std::lround(field.x * m_width / kDialogWidth));
        const int y = static_cast<int>(std::lround(field.y * m_height / kDialogHeight));
        Tool({"xdotool", "mousemove", "--window", m_main, std::to_string(x), std::to_string(y), "click", "1"});
        Tool({"xdotool", "key", "ctrl+a", "BackSpace"});
        Tool({"xdotool", "type", "--delay", "5", text});
    }

    zandrel::testing::CTemporaryFolder m_temporaryFolder;
    fs::path m_folder;
    fs::path m_home;
    fs::path m_files;  // the program's working folder, where the dropped files are
    std::unique_ptr<CSessionBus> m_bus;
    std::string m_path;
    std::string m_display;
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    pid_t m_program = -1;
    std::vector<pid_t> m_sources;  // the drag sources started, each serving its drop until the test ends
    std::string m_main;
    int m_width = 0;
    int m_height = 0;
};

TEST_F(DropTest, AFileDroppedOnSplitMergeOrTheTargetActsAsIfPickedAndAnythingElseIsRefused)
{
    std::string bytes;
    for (int index = 0; index < 5000; ++index)
        bytes += static_cast<char>('a' + index * 7 % 26);
    WriteBytes(m_files / "source.bin", bytes);
    WriteBytes(m_files / "old.bin", "to be replaced");
    WriteBytes(m_files / "other.bin", "other");
    fs::create_directory(m_files / "folder");
    const std::string source = (m_files / "source.bin").string();
    const std::string other = (m_files / "other.bin").string();

    // With no target, a file dropped on Merge brings the same alert as Merge.
    EXPECT_EQ(Drag({"--files", source}, kMerge), "copy");
    std::string alert;
    EXPECT_TRUE(WaitUntil([&] { return !(alert = MessageBoxWindow()).empty(); })) << "no alert";
    if (!alert.empty()) {
        Tool({"xdotool", "windowactivate", "--sync", alert});
        Tool({"xdotool", "key", "Return"});
        EXPECT_TRUE(WaitUntil([&] { return MessageBoxWindow().empty(); })) << "the alert stayed";
    }

    // Everything else is refused, the drag showing it, and nothing changes.
    const struct {
        const char* what;
        std::vector<std::string> offer;
        CDialogPoint point;
    } refused[] = {
        {"text on the target", {"--text", "dropped text"}, kTarget},
        {"text on Split", {"--text", source}, kSplit},
        {"two files on Split", {"--files", source, other}, kSplit},
        {"two files on the target", {"--files", source, other}, kTarget},
        {"a folder on Merge", {"--files", (m_files / "folder").string()}, kMerge},
        {"a folder on the target", {"--files", (m_files / "folder").string()}, kTarget},
        {"a file on the results", {"--files", source}, kResults},
        {"a file on the size", {"--files", source}, kSize},
        {"a file on a label", {"--files", source}, kSizeLabel},
        {"a file on the bare dialog", {"--files", source}, kBareSpot},
    };
    for (const auto& drop : refused) {
        SCOPED_TRACE(drop.what);
        EXPECT_EQ(Drag(drop.offer, drop.point), "ignore");
        EXPECT_TRUE(MessageBoxWindow().empty());
    }
    EXPECT_EQ(Contents(m_files), (std::vector<std::string>{"folder", "old.bin", "other.bin", "source.bin"}));

    // The target is still empty: Merge alerts again.
    EXPECT_EQ(Drag({"--files", source}, kMerge), "copy");
    EXPECT_TRUE(WaitUntil([&] { return !(alert = MessageBoxWindow()).empty(); })) << "the target is not empty";
    if (!alert.empty()) {
        Tool({"xdotool", "windowactivate", "--sync", alert});
        Tool({"xdotool", "key", "Return"});
        EXPECT_TRUE(WaitUntil([&] { return MessageBoxWindow().empty(); })) << "the alert stayed";
    }

    // A file dropped on Split is split as one picked after Split: pieces of 2 KiB.
    TypeInto(kSize, "2");
    EXPECT_EQ(Drag({"--files", source}, kSplit), "copy");
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(m_files / "source.002"); })) << "the split wrote no pieces";
    EXPECT_TRUE(WaitUntil([&] {
        return ReadBytes(m_files / "source.000") + ReadBytes(m_files / "source.001") +
                   ReadBytes(m_files / "source.002") ==
               bytes;
    }));
    EXPECT_EQ(ReadBytes(m_files / "source.000").size(), 2048u);

    // A file dropped on the target replaces what is typed there; a piece dropped on Merge merges into it.
    TypeInto(kTarget, "joined.bin");
    EXPECT_EQ(Drag({"--files", (m_files / "old.bin").string()}, kTarget), "copy");
    EXPECT_EQ(Drag({"--files", (m_files / "source.000").string()}, kMerge), "copy");
    EXPECT_TRUE(WaitUntil([&] { return ReadBytes(m_files / "old.bin") == bytes; }))
        << "the merge did not replace old.bin";
    EXPECT_EQ(Contents(m_files), (std::vector<std::string>{"folder", "old.bin", "other.bin", "source.000", "source.001",
                                                           "source.002", "source.bin"}));
    EXPECT_EQ(Contents(m_home), std::vector<std::string>{});
}

TEST_F(DropTest, NothingIsTakenWhileARunGoes)
{
    // The source is a pipe that the test fills slowly, so the run lasts as long as the test wants.
    ASSERT_NE(std::signal(SIGPIPE, SIG_IGN), SIG_ERR);
    const fs::path stream = m_files / "stream.bin";
    CSlowPipeWriter writer(stream, 16 * 1024);
    ASSERT_TRUE(writer.IsMade()) << "cannot make the pipe " << stream;
    WriteBytes(m_files / "piece.000", "piece");

    EXPECT_EQ(Drag({"--files", stream.string()}, kSplit), "copy");
    const bool running = WaitUntil([&] { return fs::exists(m_files / "stream.000"); });
    EXPECT_TRUE(running) << "the dropped pipe was not split";
    if (running) {
        for (const CDialogPoint point : {kMerge, kSplit, kTarget}) {
            EXPECT_EQ(Drag({"--files", (m_files / "piece.000").string()}, point), "ignore");
            EXPECT_TRUE(MessageBoxWindow().empty()) << "a drop during the run was taken";
        }
        // Escape asks to stop the split, with No the default; Yes, reached with Tab, stops it and removes
        // its pieces.
        Tool({"xdotool", "windowactivate", "--sync", m_main});
        Tool({"xdotool", "key", "Escape"});
        std::string question;
        EXPECT_TRUE(WaitUntil([&] { return !(question = MessageBoxWindow()).empty(); })) << "Escape asked nothing";
        Tool({"xdotool", "windowactivate", "--sync", question});
        Tool({"xdotool", "key", "Tab", "Return"});
        // The run has ended once its last piece is gone: a stopped split removes its pieces one by one.
        const auto noPieceLeft = [&] {
            for (const std::string& name : Contents(m_files)) {
                if (name.rfind("stream.", 0) == 0 && name != "stream.bin")
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(WaitUntil(noPieceLeft)) << "the run did not stop and remove its pieces";
    }
    writer.Stop();
    EXPECT_EQ(Contents(m_files), (std::vector<std::string>{"piece.000", "stream.bin"}));
    EXPECT_EQ(Contents(m_home), std::vector<std::string>{});
}

}  // namespace
