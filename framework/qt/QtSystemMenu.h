#pragma once

#include "framework/platform/MenuItem.h"

#include <cstdint>
#include <memory>
#include <vector>

class QMenu;
class QPoint;
class QWidget;

// Shows a window's system menu as a Qt pop-up menu, since the window manager's own menu cannot hold
// the dialog's commands.
class CQtSystemMenu {
public:
    // The pop-up menu for the items: texts with their mnemonics and shortcut texts, separators, greyed
    // items; each action's data is its command identifier.
    static std::unique_ptr<QMenu> Build(const std::vector<CMenuItem>& items, QWidget* parent);

    // Shows the menu at a point of the screen until the user chooses or dismisses it; returns the
    // chosen command, or 0.
    static std::uint32_t Choose(const std::vector<CMenuItem>& items, const QPoint& globalPosition, QWidget* parent);
};
