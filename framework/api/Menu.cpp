/*
 * Keeps a menu's items in a vector and answers questions about single positions through one bounds
 * check.
 */
#include "framework/api/Menu.h"

BOOL CMenu::AppendMenu(UINT flags, UINT id, const char* text)
{
    // A separator drops the identifier and text it was given, so lookups on it yield 0 and an
    // empty string.
    if (flags & MF_SEPARATOR) {
        m_items.push_back({flags, 0, std::string()});
        return TRUE;
    }
    m_items.push_back({flags, id, text ? text : ""});
    return TRUE;
}

// Gives null for a position outside the list, which the getters turn into 0 or an empty text. The
// pointer holds only until m_items next changes.
const CMenuItem* CMenu::ItemAt(int position) const
{
    if (position < 0 || position >= GetMenuItemCount())
        return nullptr;
    return &m_items[static_cast<std::size_t>(position)];
}

UINT CMenu::GetMenuItemID(int position) const
{
    const CMenuItem* item = ItemAt(position);
    return item ? item->id : 0;
}

std::string CMenu::GetMenuString(int position) const
{
    const CMenuItem* item = ItemAt(position);
    return item ? item->text : std::string();
}

UINT CMenu::GetMenuState(int position) const
{
    const CMenuItem* item = ItemAt(position);
    return item ? item->flags : 0;
}
