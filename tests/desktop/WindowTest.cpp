// The real zandrel program in a real window: its own X server (Xvfb), keys sent with xdotool,
// screenshots taken with ImageMagick's import.

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// How many times a condition is checked, a tenth of a second apart, before a wait gives up.
constexpr int kPolls = 600;

// A started child process.
struct CChild {
    pid_t pid = -1;
};

// Starts a program found on PATH with its arguments and environment; stdout goes to the descriptor
// when one is given.
CChild Start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
             int stdoutDescriptor = -1, const fs::path& folder = {})
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutDescriptor >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutDescriptor, STDOUT_FILENO);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    CChild child;
    const int error = posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(error, 0) << "cannot start " << arguments[0] << ": " << std::strerror(error);
    if (error != 0) child.pid = -1;
    return child;
}

// Runs a program to its end and gives its standard output; the exit status goes to status.
std::string RunToEnd(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                int& status)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "cannot make a pipe: " << std::strerror(errno);
        status = -1;
        return {};
    }
    const CChild child = Start(arguments, environment, pipeEnds[1]);
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    status = -1;
    if (child.pid > 0 && waitpid(child.pid, &status, 0) < 0) ADD_FAILURE() << "cannot wait for " << arguments[0];
    return output;
}

// Waits for a child to end; true with its exit status, false when it is still running after the wait.
bool WaitForEnd(const CChild& child, int& status)
{
    for (int poll = 0; poll < kPolls; ++poll) {
        const pid_t ended = waitpid(child.pid, &status, WNOHANG);
        if (ended == child.pid) return true;
        if (ended < 0) return false;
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

// An X server of its own on a free display, with a 1024 x 768 screen.
class CXServer {
public:
    CXServer()
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return;
        m_server = Start({"Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-nolisten", "tcp", "-screen", "0",
                          "1024x768x24"},
                         {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")});
        close(pipeEnds[1]);
        std::string number;
        char digit;
        while (read(pipeEnds[0], &digit, 1) == 1 && digit != '\n') number += digit;
        close(pipeEnds[0]);
        if (!number.empty()) m_display = ":" + number;
    }

    ~CXServer()
    {
        if (m_server.pid <= 0) return;
        kill(m_server.pid, SIGTERM);
        int status = 0;
        waitpid(m_server.pid, &status, 0);
    }

    // The display name, as ":1"; empty when the server did not start.
    const std::string& Display() const { return m_display; }

private:
    CChild m_server;
    std::string m_display;
};

class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = m_temporaryFolder.Path();
        m_home = m_folder / "home";
        m_workFolder = m_folder / "work";
        fs::create_directories(m_home);
        fs::create_directories(m_workFolder);
        ASSERT_FALSE(m_server.Display().empty()) << "Xvfb did not start";
        const char* path = std::getenv("PATH");
        m_toolEnvironment = {"PATH=" + std::string(path ? path : "/usr/bin:/bin"), "DISPLAY=" + m_server.Display()};
    }

    // Runs an X tool on the test's display for at most a minute and gives its output.
    std::string Tool(std::vector<std::string> arguments, int* exitStatus = nullptr)
    {
        arguments.insert(arguments.begin(), {"timeout", "60"});
        int status = 0;
        std::string output = RunToEnd(arguments, m_toolEnvironment, status);
        if (exitStatus) *exitStatus = status;
        return output;
    }

    // The first visible window whose title matches the pattern, or "" when none shows up in a minute.
    std::string FindWindow(const std::string& titlePattern)
    {
        std::istringstream windows(Tool({"xdotool", "search", "--sync", "--onlyvisible", "--name", titlePattern}));
        std::string first;
        windows >> first;
        return first;
    }

    // The number of visible windows of the program.
    int CountWindows()
    {
        std::istringstream windows(Tool({"xdotool", "search", "--onlyvisible", "--classname", "zandrel"}));
        int count = 0;
        for (std::string id; windows >> id;) ++count;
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

    CXServer m_server;
    zandrel::testing::CTemporaryFolder m_temporaryFolder;
    fs::path m_folder;
    fs::path m_home;
    fs::path m_workFolder;
    std::vector<std::string> m_toolEnvironment;
};

TEST_F(WindowTest, RealWindowOpensShowsTheAboutBoxAndClosesWithEscapeWritingNothing)
{
    // Neither a file name nor Qt's own options may act: with -platform taken, no window would appear.
    const CChild program = Start({ZANDREL_PATH, "-platform", "offscreen", "-style", "Windows", "report.doc"},
                                 {"HOME=" + m_home.string(), "DISPLAY=" + m_server.Display(), "LANG=C.UTF-8"}, -1,
                                 m_workFolder);
    ASSERT_GT(program.pid, 0);

    const std::string main = FindWindow("^Zandrel$");
    ASSERT_FALSE(main.empty()) << "the main dialog did not appear";
    std::istringstream mainShot(Screenshot(main, "screenshot-main.png"));
    int width = 0;
    int height = 0;
    int colours = 0;
    mainShot >> width >> height >> colours;
    EXPECT_GT(width, height);
    EXPECT_GT(height, 100);
    EXPECT_GT(colours, 8) << "the screenshot shows no controls";

    // The system menu by keyboard, then its About entry by its mnemonic.
    const int windowsBefore = CountWindows();
    Tool({"xdotool", "key", "alt+space"});
    int poll = 0;
    while (CountWindows() <= windowsBefore && ++poll < kPolls / 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Tool({"xdotool", "key", "a"});
    const std::string about = FindWindow("^About Zandrel$");
    ASSERT_FALSE(about.empty()) << "the About box did not open";
    Screenshot(about, "screenshot-about.png");

    Tool({"xdotool", "key", "Escape"});
    poll = 0;
    int stillOpen = 0;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Tool({"xdotool", "search", "--onlyvisible", "--name", "^About Zandrel$"}, &stillOpen);
    } while (stillOpen == 0 && ++poll < kPolls / 10);
    EXPECT_NE(stillOpen, 0) << "Escape did not close the About box";
    EXPECT_EQ(FindWindow("^Zandrel$"), main) << "Escape in the About box closed the main dialog";

    Tool({"xdotool", "key", "Escape"});
    int status = 0;
    const bool ended = WaitForEnd(program, status);
    if (!ended) kill(program.pid, SIGKILL);
    ASSERT_TRUE(ended) << "Escape did not end the program";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(Contents(m_home), std::vector<std::string>{}) << "the program wrote under its home folder";
    EXPECT_EQ(Contents(m_workFolder), std::vector<std::string>{}) << "the program wrote in its working folder";
}

}  // namespace
