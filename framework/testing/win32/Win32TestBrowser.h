#pragma once

#include <string>
#include <vector>

// A stand-in browser registered in the system as the handler of http, https and .html while it lives,
// for the Win32 help tests: the program at the path notes each start's arguments in the record file, and
// the former handlers come back when the stand-in goes.
class CWin32TestBrowser {
public:
    CWin32TestBrowser(const std::wstring& programPath, const std::wstring& recordPath);
    ~CWin32TestBrowser();
    CWin32TestBrowser(const CWin32TestBrowser&) = delete;
    CWin32TestBrowser& operator=(const CWin32TestBrowser&) = delete;

    // True when the stand-in could be registered for all three.
    bool IsRegistered() const { return m_registered; }

    // The arguments of each start noted so far, one line a start, waiting up to the seconds for at least
    // the count of starts to be noted.
    std::vector<std::string> Starts(std::size_t count, int seconds) const;

private:
    // The command key of one handler and the command it had, to give back.
    struct CHandler {
        std::wstring commandKey;
        bool existed = false;
        std::wstring command;
    };

    std::wstring m_recordPath;
    std::vector<CHandler> m_handlers;
    bool m_registered = true;
};
