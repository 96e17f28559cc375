#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// What the Win32 dialog tests read from and do to a native dialog window, with plain C++ types so
// that the tests never see windows.h.
namespace win32test {

// What a screen reader learns of a window through the system's accessibility: its role, name and
// description.
struct CAccessibleFacts {
    long role = 0;            // one of the system's ROLE_SYSTEM_ numbers, 0 when it gave none
    std::string name;         // "" when it gave none
    std::string description;  // "" when it gave none
    bool operator==(const CAccessibleFacts&) const = default;
};

// The role, name and description of a window's client object, as AccessibleObjectFromWindow and
// IAccessible give them;
// a failed call fails the test.
CAccessibleFacts Accessible(void* window);

// Prints the facts in a test's failure message.
void PrintTo(const CAccessibleFacts& facts, std::ostream* out);

// The child window of a dialog with the identifier, or null.
void* Control(void* dialog, int id);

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
// maps them with the dialog's font, its left and right widened by the factor in hundredths.
bool IsPlacedInDialogUnits(void* dialog, int id, int x, int y, int width, int height, int widening = 100);

// How much wider than its template's width in dialog units the dialog's client area is, in hundredths.
int WideningInHundredths(void* dialog, int templateWidth);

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

// Puts a key's press and release in the system's input queue, with the modifier keys held down around
// it, as the keyboard does; false when the system takes no input.
bool PutKeyPress(unsigned virtualKey, bool shift, bool control, bool alt);

// Handles the thread's messages in the program's own loop until none is left, input included.
void HandleWaitingMessages();

// Gives a control the focus as Tab does, through the dialog manager, and handles what that causes.
void FocusControl(void* dialog, int id);

// The id of the control of the dialog with the focus, 0 when none of its controls has it.
int FocusedControl(void* dialog);

// Brings the dialog to the front with the focus in it, as the keyboard's input goes to the active window;
// false when the dialog is disabled, while a window it owns holds the input.
bool ActivateForInput(void* dialog);

// Types the text as the keyboard's characters, one at a time, each handled by the program's loop.
void TypeCharacters(const std::wstring& text);

// Clicks a control as the mouse does, handled by the program's loop; the system gives no mouse input
// to a disabled or hidden control, nor to the controls of a disabled dialog.
void ClickControl(void* dialog, int id);

// Puts a key press and release in the thread's queue for the control with the focus (or the dialog),
// behind what is posted there already.
void PostKeyToFocus(void* dialog, unsigned virtualKey);

// The text of a window, a control of the dialog or the dialog itself with id 0, as UTF-8 with its line
// ends as "\n".
std::string ShownText(void* dialog, int id);

// From now on notes the text of an edit control as ShownText gives it, each time it is written.
std::shared_ptr<const std::vector<std::string>> WatchText(void* dialog, int id);

// The push button that Enter presses now, as the dialog manager chooses it: the one with the focus, else
// the dialog's default one; 0 for none.
int ButtonEnterPresses(void* dialog);

// Whether a control of the dialog is shown, and whether it is enabled.
bool IsControlVisible(void* dialog, int id);
bool IsControlEnabled(void* dialog, int id);

// Whether the control is an edit control, and a single-line one.
bool IsEdit(void* dialog, int id);
bool IsSingleLineEdit(void* dialog, int id);

// The selection of an edit control, from its start to its end, and a selection to put there.
std::pair<int, int> Selection(void* dialog, int id);
void SetSelection(void* dialog, int id, int anchor, int caret);

// The first line that a multi-line edit control shows, and how many whole lines its view holds.
std::pair<int, int> ShownLineRange(void* dialog, int id);

// A rectangle of the screen.
struct CScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The static text controls of a dialog, in the order of its children.
std::vector<void*> StaticTexts(void* dialog);

// A child window's place in its parent's client area.
CScreenRect ClientPlace(void* child);

// A hidden window of the test's own, 300 pixels wide, holding a static text that wraps at its words in a
// box too narrow for the text on one line and too low for two lines, and an edit control beside it.
struct CNarrowLabelWindow {
    void* window = nullptr;
    void* label = nullptr;
    void* field = nullptr;
};
CNarrowLabelWindow MakeNarrowLabelWindow(const std::wstring& text);

// Destroys a window that the test made.
void DestroyTestWindow(void* window);

// The window with its frame, and the work area of its screen.
CScreenRect WindowFrame(void* window);
CScreenRect WorkAreaOf(void* window);

// Runs the call from the thread's message loop once nothing else waits in it; false when it cannot.
bool CallWhenIdle(std::function<void()> call);

// The full path of the running program, as the system gives it.
std::wstring ProgramPath();

// Sends a message to a window and gives its result.
std::intptr_t Send(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

}  // namespace win32test
