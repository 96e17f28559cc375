#pragma once

#include "framework/api/OpenFileName.h"
#include "framework/platform/FilePicker.h"
#include "framework/platform/HelpEngine.h"
#include "framework/platform/MessageBoxPresenter.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class CWnd;

// What the dialog asked of the picker in one call.
struct CPickerCall {
    DWORD structSize;
    const CWnd* owner;
    std::string filter;  // the whole filter, NULs included, through its closing NUL
    DWORD filterIndex;
    std::string fileShownFirst;
    DWORD fileSize;
    DWORD titleSize;
    bool initialFolderGiven;
    std::string title;
    DWORD flags;
};

// A picker that answers with paths given in advance ("" for a cancelled picker) and notes every call.
class CFakeFilePicker : public CFilePicker {
public:
    std::optional<std::string> Pick(const CFileRequest& request) override;

    std::deque<std::string> answers;
    std::vector<CPickerCall> calls;
};

// One message box that the program showed.
struct CMessageBoxCall {
    const CWnd* owner;
    std::string text;
    std::string caption;
    UINT type;
    bool ownerEnabled;  // whether the owner took input while the box was open
};

// A message box that notes what it was asked to show, does what the test asks while it is open, and
// answers with the answers given in advance (OK when none is left).
class CFakeMessageBox : public CMessageBoxPresenter {
public:
    int Show(CPlatformWindow* owner, const char* text, const char* caption, UINT type) override;

    std::vector<CMessageBoxCall> calls;
    std::deque<int> answers;
    std::function<void(CWnd* owner)> whileOpen;
};

// One request to the help engine.
struct CHelpCall {
    std::string helpFile;
    UINT command;
    ULONG_PTR data;
    bool operator==(const CHelpCall&) const = default;
};

// A help engine that notes every request and starts or fails as told.
class CFakeHelpEngine : public CHelpEngine {
public:
    bool Call(CPlatformWindow* owner, const std::string& helpFile, UINT command, ULONG_PTR data) override;

    bool starts = true;
    std::vector<CHelpCall> calls;
};
