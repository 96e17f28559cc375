#include "tests/desktop/DesktopFakes.h"

#include "framework/api/Wnd.h"

#include <cstring>

bool CFakeFilePicker::Pick(OPENFILENAME& settings)
{
    std::string filter;
    if (settings.lpstrFilter) {
        const char* end = settings.lpstrFilter;
        while (end[0] || end[1])
            ++end;
        filter.assign(settings.lpstrFilter, static_cast<std::size_t>(end - settings.lpstrFilter) + 2);
    }
    calls.push_back({settings.lStructSize, settings.hwndOwner, filter, settings.nFilterIndex,
                     settings.lpstrFile ? settings.lpstrFile : "", settings.nMaxFile, settings.nMaxFileTitle,
                     settings.lpstrInitialDir != nullptr, settings.lpstrTitle ? settings.lpstrTitle : "",
                     settings.Flags});
    if (answers.empty() || answers.front().empty()) {
        if (!answers.empty())
            answers.pop_front();
        return false;
    }
    const std::string path = answers.front();
    answers.pop_front();
    std::memcpy(settings.lpstrFile, path.c_str(), path.size() + 1);
    return true;
}

int CFakeMessageBox::Show(CWnd* owner, const char* text, const char* caption, UINT type)
{
    calls.push_back({owner, text ? text : "", caption ? caption : "", type, owner && owner->IsWindowEnabled()});
    if (whileOpen)
        whileOpen(owner);
    if (answers.empty())
        return IDOK;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

bool CFakeHelpEngine::Call(CWnd*, const std::string& helpFile, UINT command, ULONG_PTR data)
{
    calls.push_back({helpFile, command, data});
    return starts;
}
