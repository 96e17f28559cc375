#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the Win32 dialog tests read from and do to a native dialog window, with plain C++ types so
// that the tests never see windows.h.
namespace win32test {

// Waits, up to the seconds, until the session's desktop takes windows: in a fresh Wine prefix the first
// windows of the first program can come before it; false when it never does.
bool WaitForDesktop(int seconds);

// What the system shows of one control of a dialog.
struct CNativeControl {
    int id = 0;
    std::wstring windowClass;
    std::wstring text;
    unsigned long style = 0;
    unsigned long extendedStyle = 0;
    // Whether a static control shows an icon.
    bool holdsIcon = false;
};

// The style bits of a window, and its extended style bits.
unsigned long Style(void* window);
unsigned long ExtendedStyle(void* window);

// The dialog's controls, in the order the dialog manager made them.
std::vector<CNativeControl> Controls(void* dialog);

// The ids of the controls that the dialog manager gives the focus to, from the first, with Tab (or
// Shift+Tab) until it comes back; at most a round of sixteen.
std::vector<int> TabRound(void* dialog, bool backwards);

// The id of the button that Enter presses, 0 for none.
int DefaultButton(void* dialog);

// The window class of a control of the dialog, empty when there is no such control.
std::wstring ControlClass(void* dialog, int id);

// The text of a window: a control of the dialog, or the dialog itself with id 0.
std::wstring Text(void* dialog, int id);

// Whether the control's place in pixels is its template's in dialog units, as the dialog manager
// maps them with the dialog's font.
bool IsPlacedInDialogUnits(void* dialog, int id, int x, int y, int width, int height);

// Types the text into a control, a character at a time, as the keyboard does; false when there is no
// such control.
bool Type(void* dialog, int id, const std::wstring& text);

// Clicks a push button as the mouse does; false when there is no such button.
bool Click(void* dialog, int id);

// The texts of the dialog's real system menu, "" for a separator.
std::vector<std::wstring> SystemMenuTexts(void* dialog);

// Carries out a system-menu command as choosing it in the menu does.
void ChooseSystemCommand(void* dialog, unsigned command);

// Put in the thread's queue behind what is posted there already, for the loop that runs then: a key
// pressed and released on a control of the dialog (or on the dialog itself with id 0), the characters
// of the text typed on a control, and a system-menu command chosen.
void PostKey(void* dialog, int id, unsigned virtualKey);
void PostTyping(void* dialog, int id, const std::wstring& text);
void PostSystemCommand(void* dialog, unsigned command);

// Presses and releases a key on the keyboard, as the system's input does, with the focus on a control of
// the dialog (or on the dialog itself with id 0); false when the system takes no input.
bool PressKey(void* dialog, int id, unsigned virtualKey);

// Handles the thread's messages in the program's own loop until none is left, input included.
void HandleWaitingMessages();

// Sends a message to a window and gives its result.
std::intptr_t Send(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

}  // namespace win32test
