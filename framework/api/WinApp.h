#pragma once

#include "framework/api/CmdTarget.h"

#include <string>

class CWnd;

// The application object: one per program, made during static initialisation; the framework's entry
// point names it after the executable and runs its InitInstance.
class CWinApp : public CCmdTarget {
public:
    // Makes this object the program's application; a null name is derived from the executable.
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Runs the application; FALSE ends the program once it returns.
    virtual BOOL InitInstance();

    // Called as the program ends; its result is the program's exit status.
    virtual int ExitInstance();

    // Loads an icon resource; null when there is none.
    HICON LoadIcon(UINT id) const;

    // Asks the main window to run the help engine with a command and its data.
    void WinHelp(ULONG_PTR data, UINT command = HELP_CONTEXT);

    // Derives the title, help file path and profile name from the executable's path.
    void SetNamesFromExecutable(const std::string& executablePath, const std::string& helpExtension);

    CWnd* m_pMainWnd = nullptr;   // the main window while it exists
    std::string m_appTitle;       // the caption of message boxes that name none
    std::string m_helpFilePath;   // the help file that F1 opens
    std::string m_profileName;    // named as the framework names it; nothing reads or writes it
    DWORD m_dwPromptContext = 0;  // while a framework message box with a help number is open, its help context

    // ID_HELP: shows the help topic of the framework message box that is open, else of the window in use.
    void OnHelp();

protected:
    DECLARE_MESSAGE_MAP()

private:
    bool m_nameGiven;
};

// The program's application object.
CWinApp* AfxGetApp();

// Shows a message box owned by the main window, with the application title as its caption; while it is
// open, help concerns HID_BASE_PROMPT plus the help number, when one is given.
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);

// Starts the framework for a program: ignores SIGXFSZ, names the application after its executable and
// starts the windowing platform; false when the program cannot go on.
bool AfxWinInit(const char* argv0);

// Ends what AfxWinInit started.
void AfxWinTerm();

// The framework's entry point: initialises, runs InitInstance, then ExitInstance; returns the exit status.
int AfxWinMain(const char* argv0);
