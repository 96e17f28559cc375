#pragma once

#include "framework/platform/PixelRect.h"

#include <string>
#include <string_view>

class CIconResource;
class CPlatformCanvas;

// One dialog window of the platform with its controls; the framework's dialogs act through it.
class CPlatformWindow {
public:
    virtual ~CPlatformWindow() = default;

    // Shows the window and gives it the input focus.
    virtual void Show() = 0;

    // Hides the window.
    virtual void Hide() = 0;

    // Brings the window to the front and gives it the input focus.
    virtual void Activate() = 0;

    // Lets the window take mouse and keyboard input, or refuses it without greying the controls.
    virtual void SetInputEnabled(bool enabled) = 0;

    // Blocks the window's input but for the requests to close it (Escape, Alt+F4, the close box), or
    // lets all input through again; a screen reader finds the window busy meanwhile.
    virtual void SetBusy(bool busy) = 0;

    // Makes the text a control's accessible description and has a screen reader announce it, as the
    // outcome of what the window did is announced.
    virtual void AnnounceOutcome(int id, std::string_view text) = 0;

    // Shows the busy cursor over the window, or its usual cursors again.
    virtual void ShowBusyCursor(bool busy) = 0;

    // The window's title.
    virtual std::string Title() const = 0;

    // Replaces the window's title.
    virtual void SetTitle(std::string_view title) = 0;

    // True while the window is minimised.
    virtual bool IsMinimised() const = 0;

    // The client area in client coordinates.
    virtual CPixelRect ClientRect() const = 0;

    // The window with its frame, in screen coordinates.
    virtual CPixelRect FrameRect() const = 0;

    // The work area of the screen that the window is on, in screen coordinates.
    virtual CPixelRect WorkArea() const = 0;

    // Moves the window so that its frame's top-left corner lands on (left, top).
    virtual void MoveFrameTo(int left, int top) = 0;

    // True when the window has a control with this identifier.
    virtual bool HasControl(int id) const = 0;

    // The whole text of a control, as the file system's bytes.
    virtual std::string ControlText(int id) const = 0;

    // Replaces the whole text of a control. An edit control's caret goes to its start, but a read-only
    // multi-line edit control, which shows the program's output, shows its last line with the caret there.
    virtual void SetControlText(int id, std::string_view text) = 0;

    // Shows or hides a control.
    virtual void ShowControl(int id, bool visible) = 0;

    // Enables or disables a control.
    virtual void EnableControl(int id, bool enabled) = 0;

    // Puts the focus on the first visible, enabled control that is a tab stop, in template order.
    virtual void FocusFirstTabStop() = 0;

    // Makes the icon the window's icon, for both of its sizes.
    virtual void SetIcon(const CIconResource* icon) = 0;

    // Lets the user move the window, as the Move command of the system menu does.
    virtual void StartSystemMove() = 0;

    // Lets files be dropped on the window, or refuses them; each drop, and each move of files dragged over
    // it, goes to the receiver as a CDropFiles.
    virtual void AcceptFiles(bool accept) = 0;

    // The canvas of the paint in progress, or null when the window is not painting.
    virtual CPlatformCanvas* PaintCanvas() = 0;

    // Handles messages until EndModalLoop is called; returns at once if EndModalLoop came first.
    virtual void RunModalLoop() = 0;

    // Makes RunModalLoop return once the current message has been handled.
    virtual void EndModalLoop() = 0;
};
