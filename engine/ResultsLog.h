#pragma once

#include "engine/RunFailure.h"

#include <optional>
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

    // Told why the run failed, just before its error line: for a front end that reports it elsewhere too.
    virtual void NoteFailure(const CRunFailure&) {}
};

// A results log kept in memory, for the command line and for tests.
class CTextResultsLog : public CResultsLog {
public:
    void Replace(std::string_view text) override { m_text.assign(text); }
    void Append(std::string_view text) override { m_text.append(text); }
    void Refresh() override { ++m_refreshCount; }
    void NoteFailure(const CRunFailure& failure) override { m_failure = failure; }

    // The log's text.
    const std::string& Text() const { return m_text; }

    // How many times the log has been shown.
    int RefreshCount() const { return m_refreshCount; }

    // Why the run failed, when it did.
    const std::optional<CRunFailure>& Failure() const { return m_failure; }

private:
    std::optional<CRunFailure> m_failure;
    std::string m_text;
    int m_refreshCount = 0;
};

}  // namespace zandrel
