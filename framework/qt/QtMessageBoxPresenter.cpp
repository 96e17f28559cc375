#include "framework/qt/QtMessageBoxPresenter.h"

#include "framework/Wnd.h"
#include "framework/qt/QtDialogWindow.h"
#include "framework/qt/QtText.h"
#include "framework/qt/QtWaitForDialog.h"

#include <QMessageBox>
#include <QWindow>

namespace {

constexpr UINT kIconMask = 0xF0;

QMessageBox::Icon IconFor(UINT type)
{
    switch (type & kIconMask) {
    case 0x10: return QMessageBox::Critical;
    case 0x20: return QMessageBox::Question;
    case 0x30: return QMessageBox::Warning;
    case 0x40: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

}  // namespace

int CQtMessageBoxPresenter::Show(CWnd* owner, const char* text, const char* caption, UINT type)
{
    QMessageBox box(IconFor(type), CQtText::ToQString(caption ? caption : ""), CQtText::ToQString(text ? text : ""),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    auto* ownerWindow = owner ? static_cast<CQtDialogWindow*>(owner->PlatformWindow()) : nullptr;
    if (ownerWindow) {
        box.winId();
        box.windowHandle()->setTransientParent(ownerWindow->Widget()->windowHandle());
        box.adjustSize();
        box.move(ownerWindow->Widget()->frameGeometry().center() - box.rect().center());
    }
    WaitForDialog(box);
    return IDOK;
}
