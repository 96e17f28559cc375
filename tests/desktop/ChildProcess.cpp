/*
 * Starts child processes with posix_spawnp and, in RunToEnd, gathers their output through a pipe
 * before taking their exit status. Failures are reported to the running test as well as to the
 * caller.
 */
#include "tests/desktop/ChildProcess.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

pid_t StartProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                   int stdoutDescriptor, const std::filesystem::path& folder, int stdinDescriptor)
{
    // The pointers borrow the caller's strings, which outlive the spawn call; both arrays must end
    // in a null pointer.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutDescriptor >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutDescriptor, STDOUT_FILENO);
    if (stdinDescriptor >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinDescriptor, STDIN_FILENO);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(error, 0) << "cannot start " << arguments[0] << ": " << std::strerror(error);
    return error == 0 ? pid : -1;
}

std::string RunToEnd(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                     int& status)
{
    status = -1;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "cannot make a pipe: " << std::strerror(errno);
        return {};
    }
    const pid_t child = StartProcess(arguments, environment, pipeEnds[1]);
    // The parent's copy of the write end must go, or the read loop would never see the end of the
    // output.
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    // Waiting comes after the pipe is drained, since a child blocked on a full pipe would never
    // exit. The status is the raw one from waitpid, to be read with WIFEXITED and WEXITSTATUS.
    if (child > 0 && waitpid(child, &status, 0) < 0)
        ADD_FAILURE() << "cannot wait for " << arguments[0];
    return output;
}
