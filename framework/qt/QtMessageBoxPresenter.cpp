#include "framework/qt/QtMessageBoxPresenter.h"

#include "framework/qt/QtDialogWindow.h"
#include "framework/qt/QtText.h"
#include "framework/qt/QtWaitForDialog.h"
#include "framework/vocabulary/Win32Numbers.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include <algorithm>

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

int CQtMessageBoxPresenter::Show(CPlatformWindow* owner, const char* text, const char* caption, std::uint32_t type)
{
    const bool yesNo = (type & MB_TYPEMASK) == MB_YESNO;
    QMessageBox box(IconFor(type), CQtText::ToQString(caption ? caption : ""), CQtText::ToQString(text ? text : ""),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    if (yesNo) {
        box.button(QMessageBox::Yes)->setText(QStringLiteral("&Yes"));
        box.button(QMessageBox::No)->setText(QStringLiteral("&No"));
        // Enter presses the default button: Yes unless the type makes the second one, No, the default.
        const bool noIsDefault = (type & MB_DEFMASK) == MB_DEFBUTTON2;
        box.setDefaultButton(noIsDefault ? QMessageBox::No : QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    }
    auto* ownerWindow = static_cast<CQtDialogWindow*>(owner);
    if (ownerWindow) {
        // Modal to its owner, which takes no input meanwhile; F1 in the box asks the owner for help
        // (the input filter sees to it), which the framework routes to the help of this box.
        box.setWindowModality(Qt::WindowModal);
        box.winId();
        box.windowHandle()->setTransientParent(ownerWindow->Widget()->windowHandle());
        box.adjustSize();
        box.move(ownerWindow->Widget()->frameGeometry().center() - box.rect().center());
    }
    m_openBoxes.emplace_back(owner, &box);
    WaitForDialog(box);
    std::erase(m_openBoxes, std::make_pair(owner, &box));
    if (!yesNo)
        return IDOK;
    return box.clickedButton() == box.button(QMessageBox::Yes) ? IDYES : IDNO;
}

void CQtMessageBoxPresenter::Close(CPlatformWindow* owner)
{
    const auto open = std::find_if(m_openBoxes.rbegin(), m_openBoxes.rend(),
                                   [owner](const auto& openBox) { return openBox.first == owner; });
    if (open == m_openBoxes.rend())
        return;
    // No button clicked: a Yes/No box answers No, an OK box OK.
    open->second->done(QMessageBox::No);
}
