#include "framework/qt/QtAccessibleRoles.h"

#include "framework/qt/QtAccessibleDialog.h"
#include "framework/qt/QtDialogWidget.h"
#include "framework/qt/QtGroupBox.h"
#include "framework/qt/QtOutcomeNotice.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// Qt asks once for each class of an object's hierarchy; the dialog's widgets declare no class of their
// own to Qt, so they are told apart here by their C++ type, the first time Qt asks.
QAccessibleInterface* RoleOf(const QString&, QObject* object)
{
    if (auto* dialog = dynamic_cast<CQtDialogWidget*>(object))
        return new CQtAccessibleDialog(dialog);
    if (auto* group = dynamic_cast<CQtGroupBox*>(object))
        return new QAccessibleWidget(group, QAccessible::Grouping);
    if (auto* notice = dynamic_cast<CQtOutcomeNotice*>(object))
        return new QAccessibleWidget(notice, QAccessible::Notification);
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
