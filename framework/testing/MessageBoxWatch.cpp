/*
 * Records the text of each QMessageBox as it is shown and closes those still visible when the
 * patience runs out. An event filter on the application catches the show events and starts a timer
 * for each, and its results go into the owning watch. IsAnyOpen works apart from this, by looking
 * through the top-level widgets.
 */
#include "framework/testing/MessageBoxWatch.h"

#include "framework/qt/QtText.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

// Sees the boxes as they are shown, from the application's events.
class CMessageBoxWatch::CShowFilter : public QObject {
public:
    CShowFilter(CMessageBoxWatch& watch, int patienceMilliseconds)
        : m_watch(watch), m_patienceMilliseconds(patienceMilliseconds)
    {
        qApp->installEventFilter(this);
    }

    ~CShowFilter() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box || event->type() != QEvent::Show)
            return false;
        m_watch.m_texts.push_back(CQtText::FromQString(box->text()));
        // Having this as context drops the timer once the filter is destroyed, and the QPointer
        // turns null if the box is deleted first.
        QTimer::singleShot(m_patienceMilliseconds, this, [this, shown = QPointer<QMessageBox>(box)] {
            if (!shown || !shown->isVisible())
                return;
            ++m_watch.m_boxesLeftOpen;
            shown->done(QMessageBox::No);
        });
        return false;
    }

private:
    CMessageBoxWatch& m_watch;
    int m_patienceMilliseconds;
};

// The timer counts milliseconds, so a patience of 5 seconds is passed on as 5000.
CMessageBoxWatch::CMessageBoxWatch(int patienceSeconds)
    : m_filter(std::make_unique<CShowFilter>(*this, patienceSeconds * 1000))
{
}

CMessageBoxWatch::~CMessageBoxWatch() = default;

bool CMessageBoxWatch::IsAnyOpen()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
            return true;
    }
    return false;
}
