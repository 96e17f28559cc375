/*
 * Turns menu items into a Qt pop-up menu, runs it at a screen position and reads the chosen
 * command back from the data kept in the action.
 */
#include "framework/qt/QtSystemMenu.h"

#include "framework/vocabulary/Win32Numbers.h"
#include "framework/qt/QtText.h"

#include <QAction>
#include <QMenu>

std::unique_ptr<QMenu> CQtSystemMenu::Build(const std::vector<CMenuItem>& items, QWidget* parent)
{
    auto popup = std::make_unique<QMenu>(parent);
    for (const CMenuItem& item : items) {
        if (item.flags & MF_SEPARATOR) {
            popup->addSeparator();
            continue;
        }
        QAction* action = popup->addAction(CQtText::ToQString(item.text));
        action->setData(item.id);
        action->setEnabled(!(item.flags & MF_GRAYED));
    }
    return popup;
}

std::uint32_t CQtSystemMenu::Choose(const std::vector<CMenuItem>& items, const QPoint& globalPosition, QWidget* parent)
{
    const std::unique_ptr<QMenu> popup = Build(items, parent);
    const QAction* chosen = popup->exec(globalPosition);
    // exec gives null when the menu is dismissed, so a command numbered 0 could not be told from
    // no choice.
    return chosen ? chosen->data().toUInt() : 0;
}
