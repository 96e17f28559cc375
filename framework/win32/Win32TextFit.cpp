#include "framework/win32/Win32TextFit.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The factors tried, in hundredths: a wider font than the template's is rarely wider by half.
constexpr int kSmallestFactor = 100;
constexpr int kLargestFactor = 200;

// A static text control that wraps or shows one line, with what DrawText needs to measure it.
struct CStaticText {
    HWND window;
    std::wstring text;
    HFONT font;
    UINT format;  // DrawText's flags for the way the control draws its text
    int width;    // the client area's
    int height;
};

bool IsStaticText(HWND window, LONG_PTR style)
{
    wchar_t windowClass[16] = {};
    if (::GetClassNameW(window, windowClass, 16) == 0 || ::lstrcmpiW(windowClass, L"Static") != 0)
        return false;
    const LONG_PTR type = style & SS_TYPEMASK;
    return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_LEFTNOWORDWRAP;
}

bool Describe(HWND window, CStaticText& text)
{
    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
    if (!IsStaticText(window, style))
        return false;
    const int length = ::GetWindowTextLengthW(window);
    if (length <= 0)
        return false;
    text.text.assign(static_cast<std::size_t>(length) + 1, L'\0');
    text.text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.text.data(), length + 1)));
    RECT client{};
    if (text.text.empty() || !::GetClientRect(window, &client))
        return false;
    text.window = window;
    text.font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
    text.format = DT_CALCRECT | DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0u) |
                  ((style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP ? DT_SINGLELINE : DT_WORDBREAK);
    text.width = client.right;
    text.height = client.bottom;
    return true;
}

// Whether the text fits a box as wide as its own by the factor, in hundredths.
bool Fits(HDC context, const CStaticText& text, int factor)
{
    const int width = static_cast<int>(std::lround(text.width * factor / 100.0));
    RECT needed{0, 0, width, 0};
    const HGDIOBJ before = text.font ? ::SelectObject(context, text.font) : nullptr;
    const int height = ::DrawTextW(context, text.text.c_str(), -1, &needed, text.format);
    if (before)
        ::SelectObject(context, before);
    return height > 0 && needed.bottom <= text.height && needed.right <= width;
}

// Moves and widens a child of the dialog as the dialog widens by the factor, in hundredths.
void Widen(HWND dialog, HWND child, int factor)
{
    RECT place{};
    if (!::GetWindowRect(child, &place))
        return;
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    const int left = static_cast<int>(std::lround(place.left * factor / 100.0));
    const int right = static_cast<int>(std::lround(place.right * factor / 100.0));
    if (!::SetWindowPos(child, nullptr, left, place.top, right - left, place.bottom - place.top,
                        SWP_NOZORDER | SWP_NOACTIVATE))
        std::fprintf(stderr, "Cannot widen a control of the dialog to fit its texts: error %lu\n", ::GetLastError());
}

}  // namespace

bool CWin32TextFit::ShowsInFull(void* control)
{
    CStaticText text{};
    if (!Describe(static_cast<HWND>(control), text))
        return true;
    const HDC context = ::GetDC(text.window);
    if (!context)
        return false;
    const bool fits = Fits(context, text, kSmallestFactor);
    ::ReleaseDC(text.window, context);
    return fits;
}

bool CWin32TextFit::WidenToFit(void* dialog)
{
    const HWND window = static_cast<HWND>(dialog);
    std::vector<CStaticText> texts;
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
        CStaticText text{};
        if (Describe(child, text))
            texts.push_back(text);
    }
    const HDC context = ::GetDC(window);
    if (!context) {
        std::fprintf(stderr, "Cannot measure the texts of the dialog: no device context (error %lu)\n",
                     ::GetLastError());
        return false;
    }
    int factor = kSmallestFactor;
    for (const CStaticText& text : texts) {
        while (factor < kLargestFactor && !Fits(context, text, factor))
            ++factor;
    }
    ::ReleaseDC(window, context);
    if (factor == kSmallestFactor)
        return true;
    // The texts measured first may need the factor that a later one raised: it only grows, so all fit.
    for (const HWND child : children)
        Widen(window, child, factor);
    RECT frame{};
    RECT client{};
    if (!::GetWindowRect(window, &frame) || !::GetClientRect(window, &client)) {
        std::fprintf(stderr, "Cannot widen the dialog to fit its texts: error %lu\n", ::GetLastError());
        return false;
    }
    const int added = static_cast<int>(std::lround(client.right * (factor - 100) / 100.0));
    if (!::SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + added, frame.bottom - frame.top,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)) {
        std::fprintf(stderr, "Cannot widen the dialog to fit its texts: error %lu\n", ::GetLastError());
        return false;
    }
    return true;
}
