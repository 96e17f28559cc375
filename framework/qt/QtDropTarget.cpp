#include "framework/qt/QtDropTarget.h"

#include "framework/vocabulary/Win32Numbers.h"
#include "framework/platform/DropFiles.h"
#include "framework/platform/WindowReceiver.h"
#include "framework/qt/QtDialogWindow.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// The local files that the dragged data names, or nothing when it holds anything else (text, or a URL
// that is no file of this machine).
std::optional<std::vector<CDropFiles::CFile>> LocalFiles(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    std::vector<CDropFiles::CFile> files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile() || (!url.host().isEmpty() && url.host() != QLatin1String("localhost")))
            return std::nullopt;
        // The path's bytes as the URL carries them, so that a name in any encoding stays as it is.
        const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (bytes.isEmpty())
            return std::nullopt;
        std::string path(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        std::error_code error;
        const bool folder = std::filesystem::is_directory(path, error);
        files.push_back({std::move(path), folder});
    }
    if (files.empty())
        return std::nullopt;
    return files;
}

// Tells the drag that the drop is allowed where the pointer is, as a copy, or that it is not.
void Answer(QDropEvent& event, bool allowed)
{
    if (!allowed) {
        event.ignore();
        return;
    }
    if (event.possibleActions() & Qt::CopyAction)
        event.setDropAction(Qt::CopyAction);
    else
        event.setDropAction(event.proposedAction());
    event.accept();
}

}  // namespace

CQtDropTarget::CQtDropTarget(CQtDialogWindow& window) : m_window(window) {}

bool CQtDropTarget::Offer(const QDropEvent& event, bool dropped)
{
    if (!m_window.IsInputEnabled() || !m_files)
        return false;
    const int controlId = m_window.ControlAt(event.position().toPoint());
    CDropFiles preview(controlId, *m_files, true);
    m_window.Receiver().ReceiveDrop(preview);
    if (!preview.IsAccepted() || !dropped)
        return preview.IsAccepted();
    // The drop itself reaches the receiver once the drag has ended, as the platform whose message this is
    // sends it: a run that the drop starts does not hold the drag's source waiting.
    CQtDialogWindow* window = &m_window;
    QTimer::singleShot(0, m_window.Widget(), [window, controlId, files = *m_files] {
        if (!window->IsInputEnabled())
            return;
        CDropFiles drop(controlId, files, false);
        window->Receiver().ReceiveDrop(drop);
    });
    return true;
}

bool CQtDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window.Widget())
        return false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        // Qt sends the moves that follow only to a widget that took the drag in: files are taken in here,
        // and each move, the first of which comes at once, tells whether they may be dropped where it is.
        // The files are read once, as the drag comes in: some sources no longer give them at the drop.
        auto* enter = static_cast<QDragEnterEvent*>(event);
        m_files = LocalFiles(enter->mimeData());
        Answer(*enter, m_window.IsInputEnabled() && m_files);
        return true;
    }
    case QEvent::DragMove: {
        auto* move = static_cast<QDragMoveEvent*>(event);
        Answer(*move, Offer(*move, false));
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        Answer(*drop, Offer(*drop, true));
        m_files.reset();
        return true;
    }
    case QEvent::DragLeave: m_files.reset(); return true;
    default: return false;
    }
}
