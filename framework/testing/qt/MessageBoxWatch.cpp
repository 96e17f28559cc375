/*
 * Records message boxes through an event filter on the application, which sees the events of its
 * objects, and answers those that outstay their patience. The filter notes the text at the Show
 * event and starts a timer, whose callback counts the box and closes it.
 */
#include "framework/testing/MessageBoxWatch.h"

#include "framework/qt/QtText.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

// Sees the boxes as they are shown, from the application's events.
class CMessageBoxWatch::CWatcher : public QObject {
public:
    CWatcher(CMessageBoxWatch& watch, int patienceMilliseconds)
        : m_watch(watch), m_patienceMilliseconds(patienceMilliseconds)
    {
        qApp->installEventFilter(this);
    }

    ~CWatcher() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box || event->type() != QEvent::Show)
            return false;
        m_watch.NoteText(CQtText::FromQString(box->text()));
        // The watcher is the timer's context, so no callback runs after its end; the QPointer
        // turns null if the box is destroyed first.
        QTimer::singleShot(m_patienceMilliseconds, this, [this, shown = QPointer<QMessageBox>(box)] {
            if (!shown || !shown->isVisible())
                return;
            m_watch.NoteBoxLeftOpen();
            shown->done(QMessageBox::No);
        });
        // The event is only observed; returning true would keep it from the box.
        return false;
    }

private:
    CMessageBoxWatch& m_watch;
    int m_patienceMilliseconds;
};

// The watcher is made before the list of texts, so its constructor may only store the reference.
CMessageBoxWatch::CMessageBoxWatch(int patienceSeconds)
    : m_watcher(std::make_unique<CWatcher>(*this, patienceSeconds * 1000))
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
