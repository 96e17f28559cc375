#include "framework/testing/DialogProbe.h"

#include "framework/api/Dialog.h"
#include "framework/testing/win32/Win32TestWindow.h"
#include "framework/win32/Win32DialogWindow.h"
#include "framework/win32/Win32Native.h"

#include <stdexcept>

// On the Win32 backend the probe acts in the system's own windows: keys come from the system's input,
// as the keyboard gives them, and each action is followed by the program's own loop handling what it
// caused, so that the dialog manager, the busy window's filter and F1 all take part.

namespace {

// The virtual keys of the system.
enum : unsigned {
    kVirtualBack = 0x08,
    kVirtualTab = 0x09,
    kVirtualReturn = 0x0D,
    kVirtualEscape = 0x1B,
    kVirtualLeft = 0x25,
    kVirtualUp = 0x26,
    kVirtualRight = 0x27,
    kVirtualDown = 0x28,
    kVirtualF1 = 0x70,
    kVirtualF4 = 0x73,
};

void* DialogWindow(CDialog& dialog)
{
    auto* window = dynamic_cast<CWin32DialogWindow*>(dialog.PlatformWindow());
    if (!window || !window->Handle())
        throw std::logic_error("the dialog has no window to probe");
    return window->Handle();
}

unsigned VirtualKey(CTestKey key)
{
    switch (key) {
    case CTestKey::Enter: return kVirtualReturn;
    case CTestKey::Escape: return kVirtualEscape;
    case CTestKey::F1: return kVirtualF1;
    case CTestKey::F4: return kVirtualF4;
    case CTestKey::Tab: return kVirtualTab;
    case CTestKey::Backspace: return kVirtualBack;
    case CTestKey::SelectAll: return 'A';
    case CTestKey::Up: return kVirtualUp;
    case CTestKey::Down: return kVirtualDown;
    case CTestKey::Left: return kVirtualLeft;
    case CTestKey::Right: return kVirtualRight;
    }
    return 0;
}

// The count lines of the text from line first on, each without its line end.
std::vector<std::string> LinesOf(const std::string& text, int first, int count)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (int line = 0; line < first + count; ++line) {
        const std::size_t end = text.find('\n', start);
        if (line >= first)
            lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

CRect ToRect(const win32test::CScreenRect& rect)
{
    return CRect{rect.left, rect.top, rect.right, rect.bottom};
}

}  // namespace

CDialogProbe::CDialogProbe(CDialog& dialog) : m_dialog(dialog) {}

void CDialogProbe::Focus(int controlId)
{
    win32test::FocusControl(DialogWindow(m_dialog), controlId);
}

// Keys typed or pressed on a disabled dialog go to the window that holds the input meanwhile, not to it.

void CDialogProbe::Type(std::string_view text)
{
    if (win32test::ActivateForInput(DialogWindow(m_dialog)))
        win32test::TypeCharacters(win32::ToWide(text));
}

void CDialogProbe::Press(CTestKey key, unsigned modifiers)
{
    if (!win32test::ActivateForInput(DialogWindow(m_dialog)))
        return;
    const bool control = (modifiers & kControl) || key == CTestKey::SelectAll;
    if (!win32test::PutKeyPress(VirtualKey(key), modifiers & kShift, control, modifiers & kAlt))
        throw std::runtime_error("the system takes no input");
    win32test::HandleWaitingMessages();
}

void CDialogProbe::PressLater(CTestKey key, unsigned modifiers)
{
    // Posted, not put in the input queue: the system hands out posted messages in order, before input.
    if (modifiers != kNoModifier)
        throw std::invalid_argument("a key pressed later takes no modifiers");
    win32test::PostKeyToFocus(DialogWindow(m_dialog), VirtualKey(key));
}

void CDialogProbe::Click(int controlId)
{
    win32test::ClickControl(DialogWindow(m_dialog), controlId);
}

void CDialogProbe::CloseWindow()
{
    // The close box asks the window's system menu for Close.
    win32test::ChooseSystemCommand(DialogWindow(m_dialog), SC_CLOSE);
}

std::string CDialogProbe::ShownText(int controlId) const
{
    return win32test::ShownText(DialogWindow(m_dialog), controlId);
}

std::shared_ptr<const std::vector<std::string>> CDialogProbe::WatchText(int controlId)
{
    return win32test::WatchText(DialogWindow(m_dialog), controlId);
}

std::vector<std::string> CDialogProbe::ShownLines(int controlId) const
{
    const auto [first, count] = win32test::ShownLineRange(DialogWindow(m_dialog), controlId);
    return LinesOf(ShownText(controlId), first, count);
}

int CDialogProbe::DefaultButton() const
{
    return win32test::ButtonEnterPresses(DialogWindow(m_dialog));
}

bool CDialogProbe::IsVisible(int controlId) const
{
    return win32test::IsControlVisible(DialogWindow(m_dialog), controlId);
}

bool CDialogProbe::IsEnabled(int controlId) const
{
    return win32test::IsControlEnabled(DialogWindow(m_dialog), controlId);
}

int CDialogProbe::FocusedControl() const
{
    return win32test::FocusedControl(DialogWindow(m_dialog));
}

CCaret CDialogProbe::Caret(int controlId) const
{
    // The system tells where the selection lies, not at which of its ends the caret is: the caret is
    // taken to be at its end.
    if (!win32test::IsEdit(DialogWindow(m_dialog), controlId))
        throw std::invalid_argument("control " + std::to_string(controlId) + " is not an edit control");
    const auto [start, end] = win32test::Selection(DialogWindow(m_dialog), controlId);
    return CCaret{end, start};
}

void CDialogProbe::SetCaret(int controlId, CCaret caret)
{
    if (!win32test::IsSingleLineEdit(DialogWindow(m_dialog), controlId))
        throw std::invalid_argument("control " + std::to_string(controlId) + " is not a single-line edit control");
    win32test::SetSelection(DialogWindow(m_dialog), controlId, caret.anchor, caret.position);
}

std::vector<std::string> CDialogProbe::SystemMenuItems() const
{
    std::vector<std::string> items;
    for (const std::wstring& text : win32test::SystemMenuTexts(DialogWindow(m_dialog)))
        items.push_back(win32::ToUtf8(text));
    return items;
}

std::string CDialogProbe::Title() const
{
    return win32test::ShownText(DialogWindow(m_dialog), 0);
}

CRect CDialogProbe::Frame() const
{
    return ToRect(win32test::WindowFrame(DialogWindow(m_dialog)));
}

CRect CDialogProbe::WorkArea() const
{
    return ToRect(win32test::WorkAreaOf(DialogWindow(m_dialog)));
}
