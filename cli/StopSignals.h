#pragma once

namespace zandrel {

// Catches SIGINT, SIGTERM and SIGHUP for the length of a run, so that the run stops cleanly instead of
// leaving half-written files behind; the signals' former handling returns when it goes out of scope.
class CStopSignals {
public:
    CStopSignals();
    ~CStopSignals();
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

    // The signal that asked the run to stop, or 0 when none has.
    int CaughtSignal() const;
};

}  // namespace zandrel
