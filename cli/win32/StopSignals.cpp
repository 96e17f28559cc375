#include "cli/StopSignals.h"

#include <windows.h>

#include <csignal>

namespace zandrel {

namespace {

// How long a closing console waits for the run to remove what it wrote; the system allows about 5 s.
constexpr DWORD kCleanUpWait = 4500;
// How often a stop tries again to cut short a call of the run that waits, until the run has seen it.
constexpr DWORD kCancelRetryMilliseconds = 50;

volatile LONG g_caughtSignal = 0;
// Set once the run has asked for the stop and seen it: from then on it writes only its log, which must
// not be cut short.
volatile LONG g_stopSeen = 0;
HANDLE g_runEnded = nullptr;
// The thread that runs, opened once at the start: a stop cuts short the write or read it waits in.
HANDLE g_runThread = nullptr;

// Cuts short the run's write to a pipe nobody reads (or a read of one nobody writes) so that the run
// sees the stop; tried again until the run has seen it, since the run may be just about to wait.
void CutShortTheRunsWait(DWORD longest)
{
    const ULONGLONG startedAt = ::GetTickCount64();
    while (g_runThread && !g_stopSeen) {
        if (::CancelSynchronousIo(g_runThread))
            return;
        if (::WaitForSingleObject(g_runEnded, kCancelRetryMilliseconds) != WAIT_TIMEOUT)
            return;
        if (::GetTickCount64() - startedAt >= longest)
            return;
    }
}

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
    const bool closes = controlType != CTRL_C_EVENT && controlType != CTRL_BREAK_EVENT;
    // The handler runs on a thread of its own; the run's thread may wait in a write that no check of the
    // stop reaches.
    CutShortTheRunsWait(closes ? kCleanUpWait : INFINITE);
    // The process ends when this returns from a close, log-off or shut-down event: let the run clean up.
    if (closes && g_runEnded)
        ::WaitForSingleObject(g_runEnded, kCleanUpWait);
    return TRUE;
}

}  // namespace

CStopSignals::CStopSignals()
{
    g_caughtSignal = 0;
    g_stopSeen = 0;
    g_runEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A real handle of this thread, the one that runs; without it a stop is still seen at each check.
    if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &g_runThread,
                           THREAD_TERMINATE, FALSE, 0))
        g_runThread = nullptr;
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
    const LONG caught = g_caughtSignal;
    if (caught != 0)
        ::InterlockedExchange(&g_stopSeen, 1);
    return static_cast<int>(caught);
}

}  // namespace zandrel
