#pragma once

#include "engine/RunMonitor.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace zandrel::testing {

// A run monitor whose stop request comes from another thread after a while, as the dialog's Stop or
// Ctrl+C does.
class CStopLater : public CRunMonitor {
public:
    explicit CStopLater(std::chrono::milliseconds delay)
        : m_thread([this, delay] {
              std::this_thread::sleep_for(delay);
              m_stop = true;
          })
    {
    }
    ~CStopLater() override { m_thread.join(); }
    CStopLater(const CStopLater&) = delete;
    CStopLater& operator=(const CStopLater&) = delete;
    void OnProgress(std::uint64_t, std::uint64_t) override {}
    bool IsCancelRequested() const override { return m_stop; }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace zandrel::testing
