#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// What a job that runs off its dialog's thread shares with the dialog: the progress it reports, the
// stop the user asks for, and the way back to the dialog's thread.
class CJobContext {
public:
    // Notes how far the job has come; called on the job's thread.
    void ReportProgress(std::uint64_t bytesDone, std::uint64_t bytesTotal);

    // True once the user has asked the job to stop.
    bool IsStopRequested() const { return m_stopRequested.load(); }

    // Asks the job to stop at its next check.
    void RequestStop() { m_stopRequested.store(true); }

    // Runs the call on the dialog's thread and returns once it has run.
    void CallOnWindowThread(const std::function<void()>& call) const;

    // The bytes the job has reported done so far.
    std::uint64_t BytesDone() const { return m_bytesDone.load(); }

    // The bytes the job expects to copy in all, as it last reported; 0 while it does not know.
    std::uint64_t BytesTotal() const { return m_bytesTotal.load(); }

private:
    std::atomic<std::uint64_t> m_bytesDone{0};
    std::atomic<std::uint64_t> m_bytesTotal{0};
    std::atomic<bool> m_stopRequested{false};
};
