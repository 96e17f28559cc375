/*
 * Starts Qt for a program and gives it dialog windows, a worker thread beside a live event loop,
 * the state of modifier keys and the window in use. AfxCreatePlatform refuses to go on without a
 * display; the constructor then makes the QApplication before the filter and services that follow
 * it. Dialog windows stand in a list of plain pointers, oldest first, which FindWindow and
 * WindowInUse search. Work done on another thread comes back to the window thread through Qt's
 * queued calls.
 */
#include "framework/qt/QtPlatform.h"

#include "framework/vocabulary/Win32Numbers.h"
#include "framework/platform/ApplicationNames.h"
#include "framework/qt/QtAccessibleRoles.h"
#include "framework/qt/QtDialogWindow.h"
#include "framework/qt/QtFilePicker.h"
#include "framework/qt/QtHelpEngine.h"
#include "framework/qt/QtInputFilter.h"
#include "framework/qt/QtMessageBoxPresenter.h"

#include <QApplication>
#include <QEventLoop>
#include <QSettings>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

namespace {

// Where Qt would keep settings: a path below a file, which no one can create, so none are kept.
constexpr char kNoSettingsPath[] = "/dev/null/no-settings";

// Qt keeps its argument vector for the whole run; the program gives it its name and nothing else.
int g_argumentCount = 1;
// Static and writable, because QApplication refers to the count and the vector as long as it
// lives; a program name of more than 255 bytes is cut when it is copied in.
char g_programArgument[256] = "zandrel";
char* g_arguments[] = {g_programArgument, nullptr};

// Only xcb and wayland need a display server, so another platform named in QT_QPA_PLATFORM, such
// as offscreen, passes without DISPLAY or WAYLAND_DISPLAY being set.
bool HasDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return true;
    return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
}

}  // namespace

std::unique_ptr<CPlatform> AfxCreatePlatform(const std::string& programName)
{
    // A file-size limit must fail the write, which the run then reports, instead of killing the process.
    if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
        std::perror("Cannot ignore SIGXFSZ");
        return nullptr;
    }
    if (!HasDisplay()) {
        std::fprintf(stderr,
                     "%s: there is no display to open the window on; zandrel-cli does the same work from a terminal.\n",
                     programName.c_str());
        return nullptr;
    }
    return std::make_unique<CQtPlatform>(programName);
}

// Follows the kernel's link to the running program; if it cannot be read, gives the fallback, or
// an empty string when the fallback is null.
std::string AfxExecutablePath(const char* fallback)
{
    constexpr char kLink[] = "/proc/self/exe";
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink(kLink, buffer.data(), buffer.size());
        if (length < 0) {
            std::fprintf(stderr, "Cannot read %s: %s\n", kLink, std::strerror(errno));
            return fallback ? fallback : "";
        }
        // readlink does not report that it cut the path, so a result that fills the buffer counts
        // as cut: 4096 bytes in 4096 lead to another try with 8192.
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

CQtPlatform::CQtPlatform(const std::string& programName) : m_programName(programName)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kNoSettingsPath));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromLatin1(kNoSettingsPath));
    // The name must be in the argument vector before QApplication is constructed from it below.
    std::snprintf(g_programArgument, sizeof g_programArgument, "%s", programName.c_str());
    m_application = std::make_unique<QApplication>(g_argumentCount, g_arguments);
    QApplication::setApplicationName(QString::fromStdString(programName));
    QApplication::setDesktopFileName(QString::fromStdString(programName));
    // Otherwise Qt would quit when the last window closes, which also ends a local event loop such
    // as the one in RunOffThread.
    QApplication::setQuitOnLastWindowClosed(false);
    CQtAccessibleRoles::Install();
    m_inputFilter = std::make_unique<CQtInputFilter>(*this);
    m_application->installEventFilter(m_inputFilter.get());
    m_filePicker = std::make_unique<CQtFilePicker>();
    m_messageBox = std::make_unique<CQtMessageBoxPresenter>();
    m_helpEngine = std::make_unique<CQtHelpEngine>();
    SetStandardServices({m_filePicker.get(), m_messageBox.get(), m_helpEngine.get()});
}

// Members are destroyed in reverse order, the filter before the application, so the filter is
// taken off while both still exist.
CQtPlatform::~CQtPlatform()
{
    m_application->removeEventFilter(m_inputFilter.get());
}

std::string CQtPlatform::HelpFileExtension() const
{
    return ".html";
}

std::unique_ptr<CPlatformWindow> CQtPlatform::CreateDialogWindow(const CDialogTemplate& dialogTemplate,
                                                                 CWindowReceiver& receiver, CPlatformWindow* owner)
{
    return std::make_unique<CQtDialogWindow>(*this, dialogTemplate, receiver, owner);
}

// Runs the job on a new thread while a local event loop on the calling thread serves the windows
// and calls tick. ended runs on the calling thread too, also when the job has thrown; the
// exception is rethrown to the caller last. The lambdas may hold references to locals because the
// function waits for both the loop and the worker.
void CQtPlatform::RunOffThread(const std::function<void()>& job, const std::function<void()>& tick,
                               int tickMilliseconds, const std::function<void()>& ended)
{
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(tickMilliseconds);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&tick] { tick(); });
    std::exception_ptr failure;
    std::thread worker([&] {
        // An exception that left the thread's function would terminate the program, so it is
        // carried over in failure, which the caller reads only after join.
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        // Posted, so it comes after what was posted before the end, in whichever loop runs then; the loop
        // ends once the loops nested in it (a message box's, which ended may close) have ended.
        QMetaObject::invokeMethod(
            &loop,
            [&loop, &ended] {
                ended();
                loop.quit();
            },
            Qt::QueuedConnection);
    });
    timer.start();
    // A job that ends before this line is not missed: its posted call waits in the queue until a
    // loop runs.
    loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

// Returns once the window thread has run the call. On that thread itself the call is made
// directly, since a blocking queued call to one's own thread would deadlock.
void CQtPlatform::CallOnWindowThread(const std::function<void()>& call)
{
    if (QThread::currentThread() == m_application->thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(
        m_application.get(), [&call] { call(); }, Qt::BlockingQueuedConnection);
}

int CQtPlatform::GetSystemMetrics(int index) const
{
    switch (index) {
    case SM_CXICON:
    case SM_CYICON: return 32;
    default: return 0;
    }
}

bool CQtPlatform::IsKeyDown(int virtualKey) const
{
    switch (virtualKey) {
    case VK_SHIFT: return m_inputFilter->IsModifierHeld(Qt::ShiftModifier);
    case VK_CONTROL: return m_inputFilter->IsModifierHeld(Qt::ControlModifier);
    case VK_MENU: return m_inputFilter->IsModifierHeld(Qt::AltModifier);
    default: return false;
    }
}

CQtDialogWindow* CQtPlatform::FindWindow(const QWindow* handle) const
{
    const auto found = std::find_if(m_windows.begin(), m_windows.end(), [handle](const CQtDialogWindow* window) {
        // A widget without a native window has a null handle as well, so a null argument must not
        // be compared with it.
        return handle && window->Widget()->windowHandle() == handle;
    });
    return found == m_windows.end() ? nullptr : *found;
}

// Goes from the surest sign to the weakest: the window with the focus, the active one, the owner
// of an active window that is not ours, then the newest one that is visible and takes input. Null
// when none fits.
CWindowReceiver* CQtPlatform::WindowInUse() const
{
    if (CQtDialogWindow* window = CQtDialogWindow::Holding(QApplication::focusWidget()))
        return &window->Receiver();
    if (CQtDialogWindow* window = CQtDialogWindow::Holding(QApplication::activeWindow()))
        return &window->Receiver();
    // A message box is no window of ours: the help it asks for is its owner's.
    if (QWidget* active = QApplication::activeWindow(); active && active->windowHandle()) {
        if (CQtDialogWindow* owner = FindWindow(active->windowHandle()->transientParent()))
            return &owner->Receiver();
    }
    const auto topmost = std::find_if(m_windows.rbegin(), m_windows.rend(), [](const CQtDialogWindow* window) {
        return window->IsInputEnabled() && window->Widget()->isVisible();
    });
    return topmost == m_windows.rend() ? nullptr : &(*topmost)->Receiver();
}

// "/a/b.txt" enters "/a" and "/b.txt" enters "/", while a bare file name changes nothing. Failure
// is only printed.
void CQtPlatform::EnterFolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return;
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    if (::chdir(folder.c_str()) != 0)
        std::fprintf(stderr, "Cannot make %s the current folder: %s\n", folder.c_str(), std::strerror(errno));
}

// The list does not own the window, which must be removed before it is destroyed, or the searches
// would read a dead object.
void CQtPlatform::AddWindow(CQtDialogWindow& window)
{
    m_windows.push_back(&window);
}

void CQtPlatform::RemoveWindow(CQtDialogWindow& window)
{
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), &window), m_windows.end());
}
