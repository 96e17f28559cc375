#include "framework/qt/QtSystemMenu.h"

#include "framework/Menu.h"
#include "framework/qt/QtText.h"

#include <QAction>
#include <QMenu>

std::unique_ptr<QMenu> CQtSystemMenu::Build(const CMenu& menu, QWidget* parent)
{
    auto popup = std::make_unique<QMenu>(parent);
    for (int position = 0; position < menu.GetMenuItemCount(); ++position) {
        const UINT flags = menu.GetMenuState(position);
        if (flags & MF_SEPARATOR) {
            popup->addSeparator();
            continue;
        }
        QAction* action = popup->addAction(CQtText::ToQString(menu.GetMenuString(position)));
        action->setData(menu.GetMenuItemID(position));
        action->setEnabled(!(flags & MF_GRAYED));
    }
    return popup;
}

UINT CQtSystemMenu::Choose(const CMenu& menu, const QPoint& globalPosition, QWidget* parent)
{
    const std::unique_ptr<QMenu> popup = Build(menu, parent);
    const QAction* chosen = popup->exec(globalPosition);
    return chosen ? chosen->data().toUInt() : 0;
}
