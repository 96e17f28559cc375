// The real zandrel program in a real window: its own X server (Xvfb) with a window manager (openbox),
// keys and clicks sent with xdotool, screenshots taken with ImageMagick's import, and the window
// manager's ping sent through Xlib to see that the window answers while a run lasts.

#include "tests/desktop/ChildProcess.h"
#include "tests/desktop/SessionBus.h"
#include "tests/desktop/SlowPipeWriter.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <mutex>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// How many times a condition is checked, a tenth of a second apart, before a wait gives up.
constexpr int kPolls = 600;
// How long a desktop waits for a window to answer its ping before it calls the program not responding.
constexpr std::chrono::milliseconds kLongestPingAnswer{5000};

// A started child process.
struct CChild {
    pid_t pid = -1;
};

// Starts a program as StartProcess does.
CChild Start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
             int stdoutDescriptor = -1, const fs::path& folder = {})
{
    return CChild{StartProcess(arguments, environment, stdoutDescriptor, folder)};
}

// Waits for a child to end; true with its exit status, false when it is still running after the wait.
bool WaitForEnd(const CChild& child, int& status)
{
    for (int poll = 0; poll < kPolls; ++poll) {
        const pid_t ended = waitpid(child.pid, &status, WNOHANG);
        if (ended == child.pid)
            return true;
        if (ended < 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Every file and folder under a folder, as paths relative to it.
std::vector<std::string> Contents(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        found.push_back(fs::relative(entry.path(), folder).string());
    return found;
}

// An X server of its own on a free display, with a 1024 x 768 screen and openbox managing its windows.
class CXServer {
public:
    explicit CXServer(const fs::path& windowManagerHome)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        m_server = Start(
            {"Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
            {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")});
        close(pipeEnds[1]);
        std::string number;
        char digit;
        while (read(pipeEnds[0], &digit, 1) == 1 && digit != '\n')
            number += digit;
        close(pipeEnds[0]);
        if (number.empty())
            return;
        m_display = ":" + number;
        const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        m_windowManager = Start({"openbox", "--sm-disable"},
                                {"PATH=" + path, "DISPLAY=" + m_display, "HOME=" + windowManagerHome.string()});
        // The window manager is ready once it names itself on the root window.
        for (int poll = 0; poll < kPolls; ++poll) {
            int status = 0;
            const std::string check = RunToEnd({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"},
                                               {"PATH=" + path, "DISPLAY=" + m_display}, status);
            if (check.find("window id") != std::string::npos)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "openbox did not start";
    }

    ~CXServer()
    {
        for (const CChild& child : {m_windowManager, m_server}) {
            if (child.pid <= 0)
                continue;
            kill(child.pid, SIGTERM);
            int status = 0;
            waitpid(child.pid, &status, 0);
        }
    }

    // The display name, as ":1"; empty when the server did not start.
    const std::string& Display() const { return m_display; }

private:
    CChild m_server;
    CChild m_windowManager;
    std::string m_display;
};

// A rectangle on the screen.
struct CScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    // The centre, doubled to stay in whole numbers.
    std::pair<int, int> DoubleCentre() const { return {2 * left + width, 2 * top + height}; }
};

// Sends the window manager's ping to a window and times the answers, as a desktop does to tell
// whether a window still responds.
class CPinger {
public:
    explicit CPinger(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
    {
        if (!m_display)
            return;
        // The program answers on the root window, to those that watch its structure.
        XSelectInput(m_display, DefaultRootWindow(m_display), StructureNotifyMask);
        m_protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
        m_ping = XInternAtom(m_display, "_NET_WM_PING", False);
    }

    ~CPinger()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    CPinger(const CPinger&) = delete;
    CPinger& operator=(const CPinger&) = delete;

    // Pings the window; gives the time until it answered, or nothing when it did not within the wait.
    std::optional<std::chrono::milliseconds> Ping(unsigned long window, std::chrono::milliseconds wait)
    {
        if (!m_display)
            return std::nullopt;
        const long serial = ++m_serial;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = m_protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(m_ping);
        event.xclient.data.l[1] = serial;
        event.xclient.data.l[2] = static_cast<long>(window);
        const auto start = std::chrono::steady_clock::now();
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XFlush(m_display);
        for (;;) {
            while (XPending(m_display) > 0) {
                XEvent answer;
                XNextEvent(m_display, &answer);
                if (answer.type == ClientMessage && answer.xclient.message_type == m_protocols &&
                    answer.xclient.data.l[0] == static_cast<long>(m_ping) && answer.xclient.data.l[1] == serial)
                    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                 start);
            }
            const auto left = wait - (std::chrono::steady_clock::now() - start);
            if (left <= std::chrono::milliseconds(0))
                return std::nullopt;
            pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&connection, 1,
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
        }
    }

private:
    Display* m_display;
    Atom m_protocols = 0;
    Atom m_ping = 0;
    long m_serial = 0;
};

// What a screen reader learns of the program over AT-SPI, from AccessibilityWatch.py in a process of its
// own: its lines, gathered by a thread as they come.
class CAccessibilityWatch {
public:
    CAccessibilityWatch(const std::vector<std::string>& environment)
    {
        int output[2];
        int input[2];
        if (pipe2(output, O_CLOEXEC) != 0 || pipe2(input, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "cannot make the pipes of the accessibility watch: " << std::strerror(errno);
            return;
        }
        m_watch = StartProcess({"/usr/bin/python3", ACCESSIBILITY_WATCH_PATH}, environment, output[1], {}, input[0]);
        close(output[1]);
        close(input[0]);
        m_input = input[1];
        m_reader = std::thread([this, from = output[0]] {
            std::string line;
            char letter;
            while (read(from, &letter, 1) == 1) {
                if (letter != '\n') {
                    line += letter;
                    continue;
                }
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_lines.push_back(line);
                line.clear();
            }
            close(from);
        });
    }

    ~CAccessibilityWatch()
    {
        if (m_input >= 0)
            close(m_input);
        if (m_watch > 0) {
            kill(m_watch, SIGTERM);
            int status = 0;
            waitpid(m_watch, &status, 0);
        }
        if (m_reader.joinable())
            m_reader.join();
    }

    CAccessibilityWatch(const CAccessibilityWatch&) = delete;
    CAccessibilityWatch& operator=(const CAccessibilityWatch&) = delete;

    // The lines so far.
    std::vector<std::string> Lines()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

    // True when a line so far holds every one of the texts.
    bool Saw(const std::vector<std::string>& texts)
    {
        for (const std::string& line : Lines()) {
            bool all = true;
            for (const std::string& text : texts)
                all = all && line.find(text) != std::string::npos;
            if (all)
                return true;
        }
        return false;
    }

    // Ends the watch, which prints the dialog's tree first; gives every line.
    std::vector<std::string> Finish()
    {
        if (m_input >= 0) {
            EXPECT_EQ(write(m_input, "\n", 1), 1) << "cannot end the accessibility watch";
            close(m_input);
            m_input = -1;
        }
        int status = 0;
        if (m_watch > 0)
            waitpid(m_watch, &status, 0);
        m_watch = -1;
        if (m_reader.joinable())
            m_reader.join();
        return Lines();
    }

private:
    pid_t m_watch = -1;
    int m_input = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

class WindowTest : public testing::Test {
protected:
    WindowTest()
        : m_server(WindowManagerHome(m_temporaryFolder)), m_bus(m_temporaryFolder.Path(), m_server.Display())
    {
    }

    // A home folder of the window manager's own, so that the program's stays empty.
    static fs::path WindowManagerHome(const zandrel::testing::CTemporaryFolder& folder)
    {
        const fs::path home = folder.Path() / "window-manager";
        fs::create_directories(home);
        return home;
    }

    void SetUp() override
    {
        m_folder = m_temporaryFolder.Path();
        m_home = m_folder / "home";
        m_workFolder = m_folder / "work";
        fs::create_directories(m_home);
        fs::create_directories(m_workFolder);
        ASSERT_FALSE(m_server.Display().empty()) << "Xvfb did not start";
        ASSERT_FALSE(m_bus.Address().empty()) << "the session bus did not start";
        const char* path = std::getenv("PATH");
        m_toolEnvironment = {"PATH=" + std::string(path ? path : "/usr/bin:/bin"), "DISPLAY=" + m_server.Display()};
    }

    // Runs an X tool on the test's display and gives its output; three minutes end a tool that hangs (a
    // search with --sync waits for its window that long, as a program may take on a busy machine).
    std::string Tool(std::vector<std::string> arguments, int* exitStatus = nullptr)
    {
        arguments.insert(arguments.begin(), {"timeout", "180"});
        int status = 0;
        std::string output = RunToEnd(arguments, m_toolEnvironment, status);
        if (exitStatus)
            *exitStatus = status;
        return output;
    }

    // The first visible window whose title matches the pattern, or "" when none shows up in three minutes.
    std::string FindWindow(const std::string& titlePattern)
    {
        std::istringstream windows(Tool({"xdotool", "search", "--sync", "--onlyvisible", "--name", titlePattern}));
        std::string first;
        windows >> first;
        return first;
    }

    // A visible window other than the one given whose title matches the pattern (xdotool matches
    // without regard to case), or "" when there is none.
    std::string OtherWindow(const std::string& titlePattern, const std::string& except)
    {
        std::istringstream windows(Tool({"xdotool", "search", "--onlyvisible", "--name", titlePattern}));
        std::string found;
        for (std::string id; windows >> id;) {
            if (id != except)
                found = id;
        }
        return found;
    }

    // As OtherWindow, waiting for the window to show up.
    std::string FindOtherWindow(const std::string& titlePattern, const std::string& except)
    {
        std::string found;
        WaitUntil([&] { return !(found = OtherWindow(titlePattern, except)).empty(); });
        return found;
    }

    // The number of visible windows of the program.
    int CountWindows()
    {
        std::istringstream windows(Tool({"xdotool", "search", "--onlyvisible", "--classname", "zandrel"}));
        int count = 0;
        for (std::string id; windows >> id;)
            ++count;
        return count;
    }

    // Takes a screenshot of a window, keeps it as name in the folder that ZANDREL_SCREENSHOT_DIR
    // names (if it is set) and returns its width, height and number of colours.
    std::string Screenshot(const std::string& window, const std::string& name)
    {
        const fs::path shot = m_folder / name;
        int status = 0;
        Tool({"import", "-window", window, shot.string()}, &status);
        EXPECT_EQ(status, 0) << "import could not take " << name;
        if (const char* keep = std::getenv("ZANDREL_SCREENSHOT_DIR")) {
            std::error_code error;
            fs::copy_file(shot, fs::path(keep) / name, fs::copy_options::overwrite_existing, error);
            EXPECT_FALSE(error) << "cannot keep " << name << " in " << keep << ": " << error.message();
        }
        return Tool({"identify", "-format", "%w %h %k", shot.string()});
    }

    // Starts the program in the work folder with an empty home folder.
    CChild StartProgram(const std::vector<std::string>& arguments = {})
    {
        std::vector<std::string> command = {ZANDREL_PATH};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return Start(command,
                     {"HOME=" + m_home.string(), "DISPLAY=" + m_server.Display(), "LANG=C.UTF-8", m_bus.Variable()},
                     -1, m_workFolder);
    }

    // The title of a window.
    std::string Title(const std::string& window)
    {
        std::string title = Tool({"xdotool", "getwindowname", window});
        while (!title.empty() && title.back() == '\n')
            title.pop_back();
        return title;
    }

    // Waits until the condition holds; false when it still does not after the wait.
    template <class Condition> static bool WaitUntil(Condition condition, int polls = kPolls)
    {
        for (int poll = 0; poll < polls; ++poll) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return condition();
    }

    // True while a visible window's title matches the pattern.
    bool IsShown(const std::string& titlePattern)
    {
        int status = 0;
        Tool({"xdotool", "search", "--onlyvisible", "--name", titlePattern}, &status);
        return status == 0;
    }

    // The window that has the keyboard focus, as the window manager says.
    std::string ActiveWindow()
    {
        std::string window = Tool({"xdotool", "getactivewindow"});
        while (!window.empty() && window.back() == '\n')
            window.pop_back();
        return window;
    }

    // The window with its frame, from the window manager's frame around it.
    CScreenRect Frame(const std::string& window)
    {
        const std::string tree = Tool({"xwininfo", "-tree", "-id", window});
        const std::size_t parentAt = tree.find("Parent window id: ");
        if (parentAt == std::string::npos)
            return {};
        std::istringstream parentText(tree.substr(parentAt + 18));
        std::string parent;
        parentText >> parent;
        const std::string info = Tool({"xwininfo", "-id", parent});
        CScreenRect rect;
        const auto field = [&info](const std::string& name) {
            const std::size_t at = info.find(name);
            return at == std::string::npos ? -1 : std::stoi(info.substr(at + name.size()));
        };
        rect.left = field("Absolute upper-left X:");
        rect.top = field("Absolute upper-left Y:");
        rect.width = field("Width:");
        rect.height = field("Height:");
        return rect;
    }

    // Ends the program with Escape and checks that it wrote nothing but what the test expects.
    void CloseProgram(const CChild& program, const std::vector<std::string>& workFolderContents = {})
    {
        Tool({"xdotool", "key", "Escape"});
        int status = 0;
        const bool ended = WaitForEnd(program, status);
        if (!ended)
            kill(program.pid, SIGKILL);
        ASSERT_TRUE(ended) << "Escape did not end the program";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(Contents(m_home), std::vector<std::string>{}) << "the program wrote under its home folder";
        EXPECT_EQ(Contents(m_workFolder), workFolderContents) << "the program wrote in its working folder";
    }

    zandrel::testing::CTemporaryFolder m_temporaryFolder;
    CXServer m_server;
    CSessionBus m_bus;
    fs::path m_folder;
    fs::path m_home;
    fs::path m_workFolder;
    std::vector<std::string> m_toolEnvironment;
};

TEST_F(WindowTest, DialogsOpenCentredTheirBoxesAreModalAndTheKeysReachTheSystemMenu)
{
    // Neither a file name nor Qt's own options may act: with -platform taken, no window would appear.
    const CChild program = StartProgram({"-platform", "offscreen", "-style", "Windows", "report.doc"});
    ASSERT_GT(program.pid, 0);

    const std::string main = FindWindow("^Zandrel$");
    ASSERT_FALSE(main.empty()) << "the main dialog did not appear";
    ASSERT_TRUE(WaitUntil([&] { return ActiveWindow() == main; })) << "the main dialog did not take the focus";
    std::istringstream mainShot(Screenshot(main, "screenshot-main.png"));
    int width = 0;
    int height = 0;
    int colours = 0;
    mainShot >> width >> height >> colours;
    EXPECT_GT(width, height);
    EXPECT_GT(height, 100);
    EXPECT_GT(colours, 8) << "the screenshot shows no controls";

    // The whole window, frame included, sits in the middle of the screen (openbox keeps no panel). The
    // window manager frames the window and the program places it again after that, each as fast as
    // the machine lets it: the wait lasts until the frame is in place.
    CScreenRect mainFrame;
    WaitUntil([&] {
        mainFrame = Frame(main);
        return std::abs(mainFrame.DoubleCentre().first - 1024) <= 2 &&
               std::abs(mainFrame.DoubleCentre().second - 768) <= 2;
    });
    EXPECT_NEAR(mainFrame.DoubleCentre().first, 1024, 2);
    EXPECT_NEAR(mainFrame.DoubleCentre().second, 768, 2);

    // Openbox keeps Alt+Space for its own window menu; the Menu key and Shift+F10 reach the program's.
    for (const char* key : {"Menu", "shift+F10"}) {
        SCOPED_TRACE(key);
        const int windowsBefore = CountWindows();
        Tool({"xdotool", "key", key});
        EXPECT_TRUE(WaitUntil([&] { return CountWindows() > windowsBefore; })) << "no system menu";
        Tool({"xdotool", "key", "a"});
        const std::string about = FindWindow("^About Zandrel$");
        ASSERT_FALSE(about.empty()) << "the About box did not open";
        EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == about; })) << "the About box did not take the focus";
        // The box is placed again once the window manager has framed it.
        CScreenRect aboutFrame;
        WaitUntil([&] {
            aboutFrame = Frame(about);
            return std::abs(aboutFrame.DoubleCentre().first - mainFrame.DoubleCentre().first) <= 2 &&
                   std::abs(aboutFrame.DoubleCentre().second - mainFrame.DoubleCentre().second) <= 2;
        });
        EXPECT_NEAR(aboutFrame.DoubleCentre().first, mainFrame.DoubleCentre().first, 2);
        EXPECT_NEAR(aboutFrame.DoubleCentre().second, mainFrame.DoubleCentre().second, 2);
        if (std::string(key) == "Menu")
            Screenshot(about, "screenshot-about.png");

        // A click on Merge in the main dialog leaves the box in front with the focus, and Merge unfocused.
        Tool({"xdotool", "mousemove", "--window", main, "60", "50", "click", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(ActiveWindow(), about) << "a click on the main dialog took the focus from the About box";

        Tool({"xdotool", "key", "Escape"});
        EXPECT_TRUE(WaitUntil([&] { return !IsShown("^About Zandrel$"); })) << "Escape did not close the About box";
        EXPECT_TRUE(IsShown("^Zandrel$")) << "Escape in the About box closed the main dialog";
        EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == main; }));
    }

    // Enter still presses Split: its picker opens, and Escape closes it.
    Tool({"xdotool", "key", "Return"});
    ASSERT_FALSE(FindWindow("^Select a file$").empty()) << "Enter did not press Split";
    Tool({"xdotool", "key", "Escape"});
    EXPECT_TRUE(WaitUntil([&] { return !IsShown("^Select a file$"); }));
    EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == main; }));

    // Down moves the focus to Merge; with no target, Enter shows the alert, which keeps the focus
    // against a click on the main dialog; after it, Enter presses Merge again.
    Tool({"xdotool", "key", "Down", "Return"});
    const std::string alert = FindOtherWindow("^Zandrel$", main);
    ASSERT_FALSE(alert.empty()) << "the alert did not open";
    EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == alert; }));
    Tool({"xdotool", "mousemove", "--window", main, "60", "20", "click", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(ActiveWindow(), alert) << "a click on the main dialog took the focus from the alert";
    EXPECT_FALSE(IsShown("^Select a file$")) << "the click pressed Split under the alert";
    Tool({"xdotool", "key", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return OtherWindow("^Zandrel$", main).empty(); })) << "Enter did not close the alert";
    Tool({"xdotool", "key", "Return"});
    EXPECT_FALSE(FindOtherWindow("^Zandrel$", main).empty()) << "the focus left Merge while the alert was open";
    Tool({"xdotool", "key", "Escape"});
    EXPECT_TRUE(WaitUntil([&] { return OtherWindow("^Zandrel$", main).empty(); }));

    CloseProgram(program);
}

TEST_F(WindowTest, ALongSplitKeepsTheWindowAnsweringShowsItsProgressAndStopsOnYes)
{
    // The source is a pipe that the test fills slowly, so the run lasts as long as the test wants.
    ASSERT_NE(std::signal(SIGPIPE, SIG_IGN), SIG_ERR);
    const fs::path source = m_workFolder / "stream.bin";
    CSlowPipeWriter writer(source, 64 * 1024);
    ASSERT_TRUE(writer.IsMade()) << "cannot make the pipe " << source;

    const CChild program = StartProgram();
    ASSERT_GT(program.pid, 0);
    const std::string main = FindWindow("^Zandrel$");
    if (main.empty())
        writer.Stop();
    ASSERT_FALSE(main.empty()) << "the main dialog did not appear";
    WaitUntil([&] { return ActiveWindow() == main; });
    Tool({"xdotool", "key", "Return"});
    const std::string picker = FindWindow("^Select a file$");
    Tool({"xdotool", "type", "--delay", "5", source.string()});
    Tool({"xdotool", "key", "Return"});

    // Once the run has lasted half a second, the title shows the bytes so far and the rate (a pipe has no
    // length to show a percentage of); meanwhile the window answers every ping before a desktop would
    // call it not responding. The probes go on until the title has shown progress, at most 600 of them.
    CPinger pinger(m_server.Display());
    const unsigned long mainId = std::stoul(main);
    bool progressShown = false;
    std::string shareShown;
    int unanswered = 0;
    std::chrono::milliseconds slowest{0};
    for (int probe = 0; probe < 600 && (probe < 60 || !progressShown); ++probe) {
        const auto answer = pinger.Ping(mainId, kLongestPingAnswer);
        if (!answer)
            ++unanswered;
        else
            slowest = std::max(slowest, *answer);
        const std::string title = Title(main);
        if (title.find("iB/s") != std::string::npos)
            progressShown = true;
        if (title.find('%') != std::string::npos)
            shareShown = title;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(progressShown) << "the title showed no progress";
    EXPECT_EQ(shareShown, "") << "the title showed a share of a stream whose length is not known";
    EXPECT_EQ(unanswered, 0) << "the window did not answer " << unanswered << " pings within "
                             << kLongestPingAnswer.count() << " ms";
    std::printf("slowest answer to a ping during the run: %lld ms\n", static_cast<long long>(slowest.count()));
    EXPECT_FALSE(Contents(m_workFolder).size() < 2) << "the run wrote no piece";

    // Escape asks "Stop the split?", with No the default; Tab moves to Yes and Enter answers it: the pieces
    // go, the dialog stays.
    Tool({"xdotool", "key", "Escape"});
    const std::string question = FindOtherWindow("^Zandrel$", main);
    EXPECT_FALSE(question.empty()) << "Escape asked nothing";
    // The keys go to the question once it has the focus: sent before, Tab is lost and Enter answers No.
    WaitUntil([&] { return ActiveWindow() == question; });
    Tool({"xdotool", "key", "Tab"});
    Tool({"xdotool", "key", "Return"});
    const bool stopped = WaitUntil([&] { return Title(main) == "Zandrel"; });
    writer.Stop();
    EXPECT_TRUE(stopped) << "the run did not stop";
    EXPECT_TRUE(IsShown("^Zandrel$")) << "stopping the run closed the dialog";
    CloseProgram(program, {"stream.bin"});
}

// A desktop's program talks to the desktop's session bus; in the test, to the test's own. Given none, libdbus
// would start a bus of its own where dbus-x11 is installed and write under the program's home folder.
TEST_F(WindowTest, TheProgramTalksToTheTestsOwnSessionBus)
{
    const CChild program = StartProgram();
    ASSERT_GT(program.pid, 0);
    const std::string main = FindWindow("^Zandrel$");
    ASSERT_FALSE(main.empty()) << "the main dialog did not appear";

    const auto busCall = [&](const std::vector<std::string>& call) {
        std::vector<std::string> arguments = {"dbus-send", "--bus=" + m_bus.Address(), "--print-reply",
                                              "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus"};
        arguments.insert(arguments.end(), call.begin(), call.end());
        return Tool(arguments);
    };
    const auto programIsOnTheBus = [&] {
        std::istringstream names(busCall({"org.freedesktop.DBus.ListNames"}));
        for (std::string word; names >> word;) {
            if (word.rfind("\":", 0) != 0)
                continue;
            const std::string name = word.substr(1, word.size() - 2);
            std::istringstream owner(busCall({"org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + name}));
            std::string last;
            for (std::string ownerWord; owner >> ownerWord;)
                last = ownerWord;
            if (last == std::to_string(program.pid))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(WaitUntil(programIsOnTheBus)) << "the program is not on the test's session bus";
    CloseProgram(program);
}

// A screen reader (here AT-SPI read as one reads it) finds the dialog busy while a run goes, hears of
// each progress the title shows, and once the run is over is told its outcome unasked: a notification
// that shows, wherever the focus is, and the results pane's description.
TEST_F(WindowTest, AScreenReaderSeesTheRunGoAndHearsHowItEnded)
{
    ASSERT_NE(std::signal(SIGPIPE, SIG_IGN), SIG_ERR);
    // A screen reader turns on the desktop's accessibility; the program reads it when it starts.
    Tool({"dbus-send", "--bus=" + m_bus.Address(), "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
          "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
          "variant:boolean:true"});
    const fs::path source = m_workFolder / "stream.bin";
    CSlowPipeWriter writer(source, 64 * 1024);
    ASSERT_TRUE(writer.IsMade()) << "cannot make the pipe " << source;
    const CChild program = StartProgram();
    ASSERT_GT(program.pid, 0);
    const std::string main = FindWindow("^Zandrel$");
    if (main.empty())
        writer.Stop();
    ASSERT_FALSE(main.empty()) << "the main dialog did not appear";

    const fs::path watchHome = m_folder / "watch-home";
    fs::create_directories(watchHome);
    std::vector<std::string> environment = m_toolEnvironment;
    environment.push_back(m_bus.Variable());
    environment.push_back("HOME=" + watchHome.string());
    CAccessibilityWatch watch(environment);
    const bool ready = WaitUntil([&] { return watch.Saw({"ready"}) && watch.Saw({"busy 0"}); });
    if (!ready)
        writer.Stop();
    ASSERT_TRUE(ready) << "AT-SPI does not show the dialog";

    WaitUntil([&] { return ActiveWindow() == main; });
    Tool({"xdotool", "key", "Return"});
    FindWindow("^Select a file$");
    Tool({"xdotool", "type", "--delay", "5", source.string()});
    Tool({"xdotool", "key", "Return"});
    // While the run goes the dialog is busy, and its name, the title, tells each new progress.
    const bool progressHeard =
        WaitUntil([&] { return watch.Saw({"event object:property-change:accessible-name", "dialog 'Zandrel \u2013 "}); });
    // The busy state is asked for now and then, as a screen reader asks: wait for the next look.
    const bool busySeen = WaitUntil([&] { return watch.Saw({"busy 1"}); });
    writer.Stop();
    EXPECT_TRUE(progressHeard) << "no event told of the progress in the title";
    EXPECT_TRUE(busySeen) << "the dialog was not busy during the run";

    // The run ends with the success line, offered unasked; the focus stays where it was.
    EXPECT_TRUE(WaitUntil([&] {
        return watch.Saw({"event object:state-changed:showing 1 notification 'File split successful!'"});
    })) << "no notification told the outcome";
    EXPECT_TRUE(WaitUntil([&] {
        return watch.Saw({"event object:property-change:accessible-description", "text 'Results' 'File split successful!'"});
    })) << "the results pane's description did not change to the outcome";
    // Other events may come after the state is seen to change: the last busy line is the one that counts.
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<std::string> seen = watch.Lines();
        const auto lastBusy = std::find_if(seen.rbegin(), seen.rend(),
                                           [](const std::string& line) { return line.rfind("busy ", 0) == 0; });
        return lastBusy != seen.rend() && *lastBusy == "busy 0";
    })) << "the dialog stayed busy";
    const std::vector<std::string> lines = watch.Finish();
    std::string tree;
    for (const std::string& line : lines) {
        std::printf("%s\n", line.c_str());
        if (line.rfind("tree ", 0) == 0)
            tree += line + "\n";
    }
    EXPECT_NE(tree.find("tree   text 'Results' 'File split successful!'"), std::string::npos) << tree;
    EXPECT_NE(tree.find("tree   notification 'File split successful!'"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("busy"), std::string::npos) << tree;
    CloseProgram(program, Contents(m_workFolder));
}
}  // namespace
