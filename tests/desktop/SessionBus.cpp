/*
 * Runs dbus-daemon as a child process and learns its address through a pipe. The constructor waits
 * until the daemon has printed a line or closed the pipe; an earlier failure is reported to the
 * test and leaves m_daemon at -1. The destructor then ends the daemon and waits for it, so that no
 * process is left over.
 */
#include "tests/desktop/SessionBus.h"

#include "tests/desktop/ChildProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

CSessionBus::CSessionBus(const fs::path& folder, const std::string& display)
{
    const fs::path home = folder / "bus-home";
    std::error_code error;
    fs::create_directories(home, error);
    if (error) {
        ADD_FAILURE() << "cannot make " << home << " for the session bus: " << error.message();
        return;
    }
    // The folder is also the services' runtime folder, which is theirs alone.
    fs::permissions(home, fs::perms::owner_all, error);
    if (error) {
        ADD_FAILURE() << "cannot keep " << home << " to its owner: " << error.message();
        return;
    }
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "cannot make a pipe for the session bus's address: " << std::strerror(errno);
        return;
    }
    const char* path = std::getenv("PATH");
    m_daemon = StartProcess({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                             "--address=unix:path=" + (folder / "session-bus").string(),
                             "--print-address=" + std::to_string(pipeEnds[1])},
                            {"PATH=" + std::string(path ? path : "/usr/bin:/bin"), "HOME=" + home.string(),
                             "DISPLAY=" + display, "XDG_RUNTIME_DIR=" + home.string()});
    // The daemon has its own copy of this end. Were ours left open, a daemon that died without
    // printing would never bring the read below to an end of file.
    close(pipeEnds[1]);
    std::string address;
    char letter;
    while (read(pipeEnds[0], &letter, 1) == 1 && letter != '\n')
        address += letter;
    close(pipeEnds[0]);
    if (address.empty())
        ADD_FAILURE() << "dbus-daemon did not start a session bus";
    m_address = address;
}

CSessionBus::~CSessionBus()
{
    // kill takes 0 and negative numbers as groups of processes, -1 as all it may signal, so a
    // daemon that did not start must be left out.
    if (m_daemon <= 0)
        return;
    kill(m_daemon, SIGTERM);
    int status = 0;
    waitpid(m_daemon, &status, 0);
}
