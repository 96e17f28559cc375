#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// Starts a program found on PATH with its arguments and environment, in the folder when one is given;
// its standard output goes to the descriptor when one is given, and its standard input comes from the
// other one when given. Gives its process id, or -1 (and a failure of the test) when it cannot start.
pid_t StartProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                   int stdoutDescriptor = -1, const std::filesystem::path& folder = {}, int stdinDescriptor = -1);

// Runs a program to its end and gives its standard output; its exit status goes to status, -1 when
// there is none.
std::string RunToEnd(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                     int& status);
