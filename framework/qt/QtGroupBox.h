#pragma once

#include <QString>
#include <QWidget>

// A group box drawn as the dialog manager draws one: an etched frame whose top line runs through the
// middle of the caption, the caption near its left end.
class CQtGroupBox : public QWidget {
public:
    CQtGroupBox(const QString& title, QWidget* parent);

    // The caption.
    QString Title() const { return m_title; }

    // Replaces the caption.
    void SetTitle(const QString& title);

    // The distance from the box's top to its frame's top line, in pixels: half the caption's height.
    int FrameTop() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
};
