#pragma once

#include "framework/platform/MenuItem.h"

#include <cstdint>
#include <vector>

class CDropFiles;
class CIconResource;

// The framework's side of a platform window: the window of the program that the platform window tells,
// in one call each, what happened to it.
class CWindowReceiver {
public:
    virtual ~CWindowReceiver() = default;

    // A command for the control with this identifier: its button was clicked (fromControl), or a key that
    // stands for it (Enter, Escape) was pressed.
    virtual void ReceiveCommand(int id, bool fromControl) = 0;

    // The text of the edit control with this identifier changed.
    virtual void ReceiveTextChange(int id) = 0;

    // A command of the system menu (SC_MOVE, SC_CLOSE or the program's own) was chosen.
    virtual void ReceiveSystemCommand(std::uint32_t command) = 0;

    // The user asks to close the window: its close box, Alt+F4.
    virtual void ReceiveCloseRequest() = 0;

    // The user asks for help (F1), in the window or in a message box that it owns.
    virtual void ReceiveHelpRequest() = 0;

    // Files were dropped on the window, or are dragged over it (CDropFiles::IsPreview).
    virtual void ReceiveDrop(CDropFiles& files) = 0;

    // The window paints; the platform window's PaintCanvas is the canvas meanwhile.
    virtual void ReceivePaint() = 0;

    // The icon that stands for the minimised window while it is dragged, or null for the window's own.
    virtual const CIconResource* ReceiveDragIconQuery() = 0;

    // The items of the window's system menu in order, or null when the window has none.
    virtual const std::vector<CMenuItem>* SystemMenuItems() const = 0;

    // The help context of the topic that the window shows, 0 for none.
    virtual std::uint32_t GetHelpContext() const = 0;
};
