#pragma once

#include <QWidget>

class CQtDialogWindow;

// The top-level Qt widget of a dialog window; it hands painting, closing, moves and the context menu to it.
class CQtDialogWidget : public QWidget {
public:
    explicit CQtDialogWidget(CQtDialogWindow& window);

    // The dialog window that this widget shows.
    CQtDialogWindow& Window() const { return m_window; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    CQtDialogWindow& m_window;
};
