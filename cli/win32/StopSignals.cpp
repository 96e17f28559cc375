#include "cli/StopSignals.h"

#include <windows.h>

#include <csignal>

namespace zandrel {

namespace {

// How long a closing console waits for the run to remove what it wrote; the system allows about 5 s.
constexpr DWORD kCleanUpWait = 4500;

volatile LONG g_caughtSignal = 0;
HANDLE g_runEnded = nullptr;

int SignalOf(DWORD controlType)
{
    switch (controlType) {
    case CTRL_C_EVENT: return SIGINT;
    case CTRL_BREAK_EVENT: return SIGBREAK;
    default: return SIGTERM;
    }
}

BOOL WINAPI RecordStopEvent(DWORD controlType)
{
    ::InterlockedCompareExchange(&g_caughtSignal, SignalOf(controlType), 0);
    // The process ends when this returns from a close, log-off or shut-down event: let the run clean up.
    if (controlType != CTRL_C_EVENT && controlType != CTRL_BREAK_EVENT && g_runEnded)
        ::WaitForSingleObject(g_runEnded, kCleanUpWait);
    return TRUE;
}

}  // namespace

CStopSignals::CStopSignals()
{
    g_caughtSignal = 0;
    g_runEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(RecordStopEvent, TRUE);
}

CStopSignals::~CStopSignals()
{
    ::SetConsoleCtrlHandler(RecordStopEvent, FALSE);
    if (g_runEnded)
        ::SetEvent(g_runEnded);
}

int CStopSignals::CaughtSignal() const
{
    return static_cast<int>(g_caughtSignal);
}

}  // namespace zandrel
