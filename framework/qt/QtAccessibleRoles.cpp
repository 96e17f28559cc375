#include "framework/qt/QtAccessibleRoles.h"

#include "framework/qt/QtDialogWidget.h"
#include "framework/qt/QtGroupBox.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// Qt asks once for each class of an object's hierarchy; the dialog's widgets declare no class of their
// own to Qt, so they are told apart here by their C++ type, the first time Qt asks.
QAccessibleInterface* RoleOf(const QString&, QObject* object)
{
    if (auto* dialog = dynamic_cast<CQtDialogWidget*>(object))
        return new QAccessibleWidget(dialog, QAccessible::Dialog);
    if (auto* group = dynamic_cast<CQtGroupBox*>(object))
        return new QAccessibleWidget(group, QAccessible::Grouping);
    return nullptr;
}

}  // namespace

void CQtAccessibleRoles::Install()
{
    static const bool installed = [] {
        QAccessible::installFactory(RoleOf);
        return true;
    }();
    (void)installed;
}
