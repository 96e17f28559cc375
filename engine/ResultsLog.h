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

    // Told how the run ended, once the log ends with it: the success line ("File split successful!"), or
    // the error or stop line after the line that says why where the log gives one, the two apart by "\n";
    // for a front end that announces it.
    virtual void NoteOutcome(std::string_view) {}
};

// A results log kept in memory, for the command line and for tests.
class CTextResultsLog : public CResultsLog {
public:
    void Replace(std::string_view text) override { m_text.assign(text); }
    void Append(std::string_view text) override { m_text.append(text); }
    void Refresh() override { ++m_refreshCount; }
    void NoteFailure(const CRunFailure& failure) override { m_failure = failure; }
    void NoteOutcome(std::string_view outcome) override { m_outcome.assign(outcome); }

    // The log's text.
    const std::string& Text() const { return m_text; }

    // How many times the log has been shown.
    int RefreshCount() const { return m_refreshCount; }

    // Why the run failed, when it did.
    const std::optional<CRunFailure>& Failure() const { return m_failure; }

    // How the run ended, as NoteOutcome was told; empty before.
    const std::string& Outcome() const { return m_outcome; }

private:
    std::optional<CRunFailure> m_failure;
    std::string m_outcome;
    std::string m_text;
    int m_refreshCount = 0;
};

}  // namespace zandrel
