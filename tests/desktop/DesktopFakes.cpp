#include "tests/desktop/DesktopFakes.h"

#include "framework/api/Wnd.h"

std::optional<std::string> CFakeFilePicker::Pick(const CFileRequest& request)
{
    calls.push_back({request.settingsSize, CWnd::FromPlatformWindow(request.owner), request.filter, request.filterIndex,
                     request.initialFile, static_cast<DWORD>(request.pathRoom),
                     static_cast<DWORD>(request.fileTitleRoom), request.initialFolder.has_value(),
                     request.title.value_or(""), request.flags});
    // Running out of answers counts as a cancelled picker, just as a queued empty path does.
    if (answers.empty())
        return std::nullopt;
    const std::string path = answers.front();
    answers.pop_front();
    if (path.empty())
        return std::nullopt;
    return path;
}

int CFakeMessageBox::Show(CPlatformWindow* ownerWindow, const char* text, const char* caption, UINT type)
{
    CWnd* owner = CWnd::FromPlatformWindow(ownerWindow);
    calls.push_back({owner, text ? text : "", caption ? caption : "", type, owner && owner->IsWindowEnabled()});
    // The callback runs after the call is noted and before an answer is taken, so it can look at
    // the call or still queue the answer.
    if (whileOpen)
        whileOpen(owner);
    if (answers.empty())
        return IDOK;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

bool CFakeHelpEngine::Call(CPlatformWindow*, const std::string& helpFile, UINT command, ULONG_PTR data)
{
    calls.push_back({helpFile, command, data});
    return starts;
}
