#pragma once

#include <QObject>

class CQtPlatform;
class QWidget;

// Watches all input of the program: keeps input away from dialogs that are disabled, carries out the
// dialog manager's keys and remembers which modifier keys the key being handled came with.
class CQtInputFilter : public QObject {
public:
    // Watches the input of the platform's windows.
    explicit CQtInputFilter(const CQtPlatform& platform) : m_platform(platform) {}

    // True when the modifier (a Qt::KeyboardModifier) came with the last key or mouse event.
    bool IsModifierHeld(int modifier) const { return (m_modifiers & modifier) != 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // F1 in a box owned by a dialog window (a message box): the owner's help request.
    bool HandleKeyInOwnedBox(QWidget* widget, QEvent* event);

    const CQtPlatform& m_platform;
    int m_modifiers = 0;
};
