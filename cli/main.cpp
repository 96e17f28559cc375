#include "cli/CommandLine.h"

#include <csignal>

int main(int argc, char** argv)
{
    // A file-size limit must fail the write, which the run then reports, instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    return zandrel::CCommandLine().Run(argc, argv);
}
