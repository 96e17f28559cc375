#pragma once

#include "engine/ResultsLog.h"

#include <string>
#include <vector>

namespace zandrel::testing {

// A results log that notes, at each refresh, the whole log that a pane would then show.
class CRefreshRecordingLog : public CResultsLog {
public:
    void Replace(std::string_view text) override { m_text.assign(text); }
    void Append(std::string_view text) override { m_text.append(text); }
    void Refresh() override { m_shown.push_back(m_text); }

    // The log's text.
    const std::string& Text() const { return m_text; }

    // The log as each refresh showed it, in order.
    const std::vector<std::string>& Shown() const { return m_shown; }

private:
    std::string m_text;
    std::vector<std::string> m_shown;
};

}  // namespace zandrel::testing
