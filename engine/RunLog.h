#pragma once

#include "engine/FileAccess.h"

#include <string>

namespace zandrel {

class CResultsLog;

// The log that one split or merge run writes, line by line: every name in it shown as MakeVisibleName
// shows it, every error line the last line.
class CRunLog {
public:
    explicit CRunLog(CResultsLog& log) : m_log(log) {}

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

    // Adds the error line for an output that could not be created and shows the log; returns false.
    bool FailCreation(OutputCreation creation);

    // Shows the log as it stands.
    void Refresh();

private:
    CResultsLog& m_log;
};

}  // namespace zandrel
