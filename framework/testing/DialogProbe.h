#pragma once

#include "framework/api/Handles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDialog;

// Keys that tests press.
enum class CTestKey { Enter, Escape, F1, F4, Tab, Backspace, SelectAll, Up, Down, Left, Right };

// Modifier keys held with a key.
enum CTestModifier : unsigned { kNoModifier = 0, kShift = 1, kControl = 2, kAlt = 4 };

// Where the caret of an edit control is and where its selection starts; equal when nothing is selected.
struct CCaret {
    int position = 0;
    int anchor = 0;
    bool operator==(const CCaret&) const = default;
};

// The pixels of a picture, as 0xAARRGGBB values row by row.
struct CPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;

    std::uint32_t At(int x, int y) const { return argb[static_cast<std::size_t>(y * width + x)]; }
};

// What a screen reader learns of a control, or of the dialog itself.
struct CAccessibleFacts {
    std::string role;              // "dialog", "grouping", "edit", "label", "push button" or "other"
    std::string name;              // what it is called
    std::string labelledBy;        // the name of the control that labels it, "" for none
    bool labelPointsBack = false;  // the label names this control as the one it labels
    std::string description;       // what it says beyond its name
};

// Drives one open dialog as a user would, with keys and clicks on its real controls, and reads what
// the dialog shows; each backend has its own, on Qt's offscreen platform or in the system's windows.
class CDialogProbe {
public:
    explicit CDialogProbe(CDialog& dialog);

    // The dialog being driven.
    CDialog& Dialog() const { return m_dialog; }

    // Gives a control the keyboard focus.
    void Focus(int controlId);

    // Types text into the control with the focus, one key per character.
    void Type(std::string_view text);

    // Presses and releases a key on the control with the focus.
    void Press(CTestKey key, unsigned modifiers = kNoModifier);

    // Presses the key as Press does once the dialog's thread has handled what is posted to it before,
    // for a step that must return first; it comes before anything posted to that thread after it.
    void PressLater(CTestKey key, unsigned modifiers = kNoModifier);

    // Clicks a control with the left mouse button.
    void Click(int controlId);

    // Asks the window to close, as its close box does.
    void CloseWindow();

    // The text a control shows, as the file system's bytes (line ends as "\n").
    std::string ShownText(int controlId) const;

    // From now on notes the text that a control shows each time it is written, as ShownText gives it.
    std::shared_ptr<const std::vector<std::string>> WatchText(int controlId);

    // The lines of a multi-line edit control that its view shows whole, from the top, without line ends.
    std::vector<std::string> ShownLines(int controlId) const;

    // The identifier of the push button that Enter presses now, 0 for none.
    int DefaultButton() const;

    // True when the control is shown.
    bool IsVisible(int controlId) const;

    // True when the control is enabled.
    bool IsEnabled(int controlId) const;

    // The identifier of the control with the keyboard focus; 0 when no control of the dialog has it.
    int FocusedControl() const;

    // The caret and selection of an edit control.
    CCaret Caret(int controlId) const;

    // Puts the caret and selection of an edit control.
    void SetCaret(int controlId, CCaret caret);

    // The items of the dialog's system menu as its pop-up shows them; "" stands for a separator.
    std::vector<std::string> SystemMenuItems() const;

    // What a screen reader learns of a control through the system's accessibility; of the dialog itself
    // for control 0.
    CAccessibleFacts Accessible(int controlId) const;

    // The window title.
    std::string Title() const;

    // The window with its frame, in screen coordinates.
    CRect Frame() const;

    // The work area of the window's screen.
    CRect WorkArea() const;

    // Paints the dialog as it paints while minimised with a client area of the size, without its
    // controls, and restores it afterwards; on Qt's offscreen platform only.
    CPixels PaintMinimised(int clientWidth, int clientHeight);

    // The large image of an icon; on Qt's offscreen platform only.
    static CPixels IconPixels(HICON icon);

private:
    CDialog& m_dialog;
};
