#pragma once

#include <string>
#include <string_view>

namespace zandrel {

// The results log that a split or merge run writes: the dialog shows it, the command line prints it.
class CResultsLog {
public:
    virtual ~CResultsLog() = default;

    // Makes the text the whole log, dropping what an earlier run wrote.
    virtual void Replace(std::string_view text) = 0;

    // Adds the text at the end of the log.
    virtual void Append(std::string_view text) = 0;

    // Shows the log as it stands now.
    virtual void Refresh() = 0;
};

// A results log kept in memory, for the command line and for tests.
class CTextResultsLog : public CResultsLog {
public:
    void Replace(std::string_view text) override { m_text.assign(text); }
    void Append(std::string_view text) override { m_text.append(text); }
    void Refresh() override { ++m_refreshCount; }

    // The log's text.
    const std::string& Text() const { return m_text; }

    // How many times the log has been shown.
    int RefreshCount() const { return m_refreshCount; }

private:
    std::string m_text;
    int m_refreshCount = 0;
};

}  // namespace zandrel
