#pragma once

#include "engine/RunMonitor.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace zandrel::testing {

// A run monitor that keeps every progress report, asks the run to stop once it has copied a set
// number of bytes, and can act on the files while the run goes on.
class CRecordingMonitor : public CRunMonitor {
public:
    explicit CRecordingMonitor(std::uint64_t cancelAfterBytes = ~std::uint64_t{0})
        : m_cancelAfterBytes(cancelAfterBytes)
    {
    }

    // Has the action run once, at the run's first progress report.
    void ActAtFirstReport(std::function<void()> action) { m_action = std::move(action); }

    void OnProgress(std::uint64_t bytesDone, std::uint64_t bytesTotal) override
    {
        m_reports.emplace_back(bytesDone, bytesTotal);
        if (m_action)
            std::exchange(m_action, nullptr)();
    }

    bool IsCancelRequested() const override
    {
        return !m_reports.empty() && m_reports.back().first >= m_cancelAfterBytes;
    }

    // Every report, in the order the run gave them: bytes done and bytes total.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>>& Reports() const { return m_reports; }

private:
    std::uint64_t m_cancelAfterBytes;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_reports;
    std::function<void()> m_action;
};

}  // namespace zandrel::testing
