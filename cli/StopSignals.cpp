#include "cli/StopSignals.h"

#include <csignal>
#include <iterator>

namespace zandrel {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_caughtSignal = 0;
struct sigaction g_previousActions[std::size(kStopSignals)];

extern "C" void RecordStopSignal(int signalNumber)
{
    if (g_caughtSignal == 0)
        g_caughtSignal = signalNumber;
}

}  // namespace

CStopSignals::CStopSignals()
{
    g_caughtSignal = 0;
    struct sigaction action {};
    action.sa_handler = RecordStopSignal;
    sigemptyset(&action.sa_mask);
    // No restart: a read that waits on a pipe returns, so that the run sees the stop at once.
    action.sa_flags = 0;
    for (std::size_t index = 0; index < std::size(kStopSignals); ++index)
        ::sigaction(kStopSignals[index], &action, &g_previousActions[index]);
}

CStopSignals::~CStopSignals()
{
    for (std::size_t index = 0; index < std::size(kStopSignals); ++index)
        ::sigaction(kStopSignals[index], &g_previousActions[index], nullptr);
}

int CStopSignals::CaughtSignal() const
{
    return g_caughtSignal;
}

}  // namespace zandrel
