// A drag source for the drop tests, in a process of its own: a small window that starts a drag of the
// files (as text/uri-list) or of the text given on its command line as soon as a mouse button is
// pressed in it, the pointer then being moved by the test. It prints how the drag ended ("copy",
// "move", "link" or "ignore" when the target refused it) and stays, out of sight, until the test ends
// it: the target may fetch what was dropped as late as a busy machine makes it.
//
//   zandrel_drag_source --files PATH...
//   zandrel_drag_source --text TEXT

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

// The window that the drag starts from.
class CDragSourceWindow : public QWidget {
public:
    explicit CDragSourceWindow(QMimeData* data) : m_data(data)
    {
        setWindowTitle(QStringLiteral("Drag source"));
        setFixedSize(120, 120);
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        drag->setMimeData(m_data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        const char* name = action == Qt::CopyAction   ? "copy"
                           : action == Qt::MoveAction ? "move"
                           : action == Qt::LinkAction ? "link"
                                                      : "ignore";
        std::printf("%s\n", name);
        std::fflush(stdout);
        // The target fetches the data once the drop is made: the source stays, out of sight.
        hide();
    }

private:
    QMimeData* m_data;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 3 || (std::strcmp(argv[1], "--files") != 0 && std::strcmp(argv[1], "--text") != 0)) {
        std::fprintf(stderr, "usage: %s --files PATH... | --text TEXT\n", argv[0]);
        return 2;
    }
    auto* data = new QMimeData;
    if (std::strcmp(argv[1], "--text") == 0) {
        data->setText(QString::fromLocal8Bit(argv[2]));
    } else {
        QList<QUrl> urls;
        for (int index = 2; index < argc; ++index)
            urls.append(QUrl::fromLocalFile(QFile::decodeName(argv[index])));
        data->setUrls(urls);
    }
    CDragSourceWindow window(data);
    window.move(0, 0);
    window.show();
    return application.exec();
}
