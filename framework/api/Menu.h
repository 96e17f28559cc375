#pragma once

#include "framework/api/Handles.h"
#include "framework/platform/MenuItem.h"

#include <string>
#include <vector>

// A menu: its items in order, each a command with a text or a separator.
class CMenu {
public:
    // Adds an item at the end: MF_SEPARATOR, or MF_STRING with a command identifier and a text.
    BOOL AppendMenu(UINT flags, UINT id = 0, const char* text = nullptr);

    // The number of items.
    int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }

    // The command identifier of the item at a position, 0 for a separator.
    UINT GetMenuItemID(int position) const;

    // The text of the item at a position, empty for a separator.
    std::string GetMenuString(int position) const;

    // The flags of the item at a position.
    UINT GetMenuState(int position) const;

    // Removes every item.
    void RemoveAll() { m_items.clear(); }

    // The items in order.
    const std::vector<CMenuItem>& Items() const { return m_items; }

private:
    const CMenuItem* ItemAt(int position) const;

    std::vector<CMenuItem> m_items;
};
