#pragma once

#include "engine/RunFailure.h"
#include "engine/RunFiles.h"

#include <string>

namespace zandrel {

class CResultsLog;

// Writes the log of one split or merge run into the results log, line by line: every name in it shown
// as MakeVisibleName shows it, every error line the last line.
class CRunLogWriter {
public:
    // A log that gives a failure's reason on a line of its own when explainFailures is set.
    CRunLogWriter(CResultsLog& log, bool explainFailures) : m_log(log), m_explainFailures(explainFailures) {}

    // Starts the log of the run afresh with its opening line, naming the file, and shows it.
    void Open(const char* lineStart, const std::string& path);

    // Adds a line of its own.
    void Add(const char* line);

    // Adds a line that names a file between its start and its end.
    void AddNaming(const char* lineStart, const std::string& path, const char* lineEnd);

    // Adds the closing text and shows the log; returns true, for a run that ends in success.
    bool Succeed(const char* text);

    // Adds the error line and shows the log; returns false, for a run that ends there.
    bool Fail(const char* line);

    // Adds an error line that names a file and shows the log; returns false.
    bool FailNaming(const char* lineStart, const std::string& path);

    // Tells the results log why the run fails, where the error line itself says why.
    void NoteFailure(const CRunFailure& failure);

    // Tells the results log why the run fails, and adds the line that says so where failures are explained.
    void Explain(const CRunFailure& failure);

    // Explains the failure, then adds the error line and shows the log; returns false.
    bool Fail(const char* line, const CRunFailure& failure);

    // Explains a failure in the system's own words for systemError, as the failing call gave it, then adds
    // the error line; returns false.
    bool FailWithSystemReason(const char* line, FailedAction action, const std::string& path, int systemError);

    // Explains why the input did not open, in the system's words for systemError where the system
    // refused, then adds the error line for it; returns false.
    bool FailOpening(InputOpening opening, int systemError, const std::string& path);

    // Explains why the output was not created, in the system's words for systemError where the system
    // refused, then adds the error line for it; an output that is one of the run's files is said to be
    // what isAnInput says, when given. Returns false.
    bool FailCreation(OutputCreation creation, int systemError, const std::string& path,
                      const char* isAnInput = nullptr);

    // Shows the log as it stands.
    void Refresh();

private:
    // Ends the log with its error or stop line, tells the results log the outcome and shows the log.
    void End(const std::string& lastLine);

    CResultsLog& m_log;
    const bool m_explainFailures;
    std::string m_explanation;  // the line that says why the run fails, once the log has it
};

}  // namespace zandrel
