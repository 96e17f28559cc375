#pragma once

#include "framework/Definitions.h"

#include <memory>

class CMenu;
class QMenu;
class QPoint;
class QWidget;

// Shows a window's system menu as a Qt pop-up menu, since the window manager's own menu cannot hold
// the dialog's commands.
class CQtSystemMenu {
public:
    // The pop-up menu for the items: texts with their mnemonics and shortcut texts, separators, greyed
    // items; each action's data is its command identifier.
    static std::unique_ptr<QMenu> Build(const CMenu& menu, QWidget* parent);

    // Shows the menu at a point of the screen until the user chooses or dismisses it; returns the
    // chosen command, or 0.
    static UINT Choose(const CMenu& menu, const QPoint& globalPosition, QWidget* parent);
};
