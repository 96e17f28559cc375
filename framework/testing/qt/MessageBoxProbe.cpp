/*
 * Lets a test act on a message box whose modal loop blocks the code that opened it. WhenOpen must
 * be called before the box opens; it returns at once, and timers handled by the box's own loop
 * then look for the box and run the step with a probe for it. The probe keeps a plain pointer, so
 * it is good only while the box exists.
 */
#include "framework/testing/MessageBoxProbe.h"

#include "framework/qt/QtText.h"
#include "framework/testing/qt/QtTestModifiers.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// How often and how long WhenOpen looks for the box.
constexpr int kLookMilliseconds = 10;
// After the first look come up to 500 more, 10 ms apart, so the wait is about 5 seconds.
constexpr int kLooks = 500;

QMessageBox* OpenBox()
{
    // The list also holds hidden widgets, so visibility is checked as well.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Looks once, then either runs the step, reports a failure or sets a timer for the next look.
// Waiting in a loop here instead would keep the box from ever opening.
void Look(const CMessageBoxProbe::CStep& step, int looksLeft)
{
    if (QMessageBox* box = OpenBox()) {
        CMessageBoxProbe probe = CMessageBoxProbe::ForBox(box);
        step(probe);
        return;
    }
    if (looksLeft == 0) {
        ADD_FAILURE() << "no message box opened";
        return;
    }
    QTimer::singleShot(kLookMilliseconds, qApp, [step, looksLeft] { Look(step, looksLeft - 1); });
}

}  // namespace

void CMessageBoxProbe::WhenOpen(CStep step)
{
    QTimer::singleShot(0, qApp, [step = std::move(step)] { Look(step, kLooks); });
}

std::string CMessageBoxProbe::Text() const
{
    return CQtText::FromQString(static_cast<QMessageBox*>(m_box)->text());
}

std::string CMessageBoxProbe::Title() const
{
    return CQtText::FromQString(static_cast<QMessageBox*>(m_box)->windowTitle());
}

void CMessageBoxProbe::Press(CTestKey key, unsigned modifiers)
{
    auto* box = static_cast<QMessageBox*>(m_box);
    // The box itself takes the key when none of its buttons has the focus.
    QWidget* target = box->focusWidget() ? box->focusWidget() : box;
    const Qt::KeyboardModifiers qtModifiers = QtTestModifiers(modifiers);
    switch (key) {
    case CTestKey::Enter: QTest::keyClick(target, Qt::Key_Return, qtModifiers); break;
    case CTestKey::Escape: QTest::keyClick(target, Qt::Key_Escape, qtModifiers); break;
    case CTestKey::F1: QTest::keyClick(target, Qt::Key_F1, qtModifiers); break;
    case CTestKey::Tab: QTest::keyClick(target, Qt::Key_Tab, qtModifiers); break;
    default: ADD_FAILURE() << "the key has no use in a message box"; break;
    }
}
