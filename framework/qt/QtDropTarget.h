#pragma once

#include "framework/platform/DropFiles.h"

#include <QObject>

#include <optional>
#include <vector>

class CQtDialogWindow;
class QDropEvent;

// Takes the files dragged onto a dialog window on Qt: each move over the window and each drop goes to
// the window's receiver as a drop, and the drag shows whether the receiver would take the files
// where the pointer is.
class CQtDropTarget : public QObject {
public:
    explicit CQtDropTarget(CQtDialogWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Offer(const QDropEvent& event, bool dropped);

    CQtDialogWindow& m_window;
    std::optional<std::vector<CDropFiles::CFile>> m_files;  // the files of the drag over the window, if it holds files
};
