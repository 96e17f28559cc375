/*
 * Runs dialogs modally: DoModal makes the window, disables the owner, initialises the dialog,
 * loops until EndDialog and then destroys the window. OK and Cancel arrive through the message map
 * and normally finish in EndDialog, which stores the result and stops the loop. RunJob works
 * inside that span, with the work on another thread; while m_job is set, Cancel asks about
 * stopping instead of closing. m_jobEnded and m_stopQuestionOpen settle what happens when the job
 * ends while that question is open.
 */
#include "framework/api/Dialog.h"

#include "framework/api/WinApp.h"
#include "framework/api/JobContext.h"
#include "framework/platform/MessageBoxPresenter.h"
#include "framework/platform/Platform.h"
#include "framework/platform/PlatformWindow.h"
#include "framework/resources/DialogTemplate.h"
#include "framework/resources/Resources.h"

#include <chrono>
#include <exception>

namespace {

// Shared by all dialogs and not owned, so an installed observer must outlive its use here.
CModalLoopObserver* g_modalLoopObserver = nullptr;

// Commands in this range that a dialog does not handle go on to its parent and the application.
constexpr UINT kFirstRoutedCommand = 0x8000;
constexpr UINT kEndOfRoutedCommands = 0xF000;

// How often the job's progress title is asked for anew.
constexpr int kProgressIntervalMilliseconds = 100;

}  // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId)
{
    m_pParentWnd = parent;
}

CModalLoopObserver* CDialog::SetModalLoopObserver(CModalLoopObserver* observer)
{
    CModalLoopObserver* previous = g_modalLoopObserver;
    g_modalLoopObserver = observer;
    return previous;
}

CWnd* CDialog::FindOwner()
{
    // An explicit parent wins. The main window stands in only if it exists and is not this dialog,
    // which cannot own itself.
    if (m_pParentWnd)
        return m_pParentWnd;
    CWinApp* app = AfxGetApp();
    if (!app || !app->m_pMainWnd || app->m_pMainWnd == this || !app->m_pMainWnd->IsWindow())
        return nullptr;
    return app->m_pMainWnd;
}

INT_PTR CDialog::DoModal()
{
    const CDialogTemplate* dialogTemplate = CResources::Get().FindDialog(m_templateId);
    if (!dialogTemplate || IsWindow())
        return -1;

    CWnd* owner = FindOwner();
    // Only an owner found enabled is disabled here and enabled again later; one that was already
    // disabled stays so.
    const bool disableOwner = owner && owner->IsWindowEnabled();
    if (disableOwner)
        owner->EnableWindow(FALSE);

    CPlatform& platform = CPlatform::Current();
    CPlatformWindow* ownerWindow = owner ? owner->PlatformWindow() : nullptr;
    AttachPlatformWindow(platform.CreateDialogWindow(*dialogTemplate, *this, ownerWindow), dialogTemplate->style,
                         owner);
    // Both are reset before WM_INITDIALOG because its handler may already call EndDialog, whose
    // result must survive.
    m_modalResult = -1;
    m_ending = false;

    // A zero result leaves the focus where the handler put it.
    if (SendMessage(WM_INITDIALOG))
        PlatformWindow()->FocusFirstTabStop();
    const DWORD placement = DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN;
    // A template at 0,0 without a placement style is centred; one at 10,0 keeps its position.
    if (dialogTemplate->x == 0 && dialogTemplate->y == 0 && !(dialogTemplate->style & placement))
        CenterWindow();

    // Ending during initialisation skips showing the dialog. The flag is tested again before the
    // loop because the observer may end the dialog too.
    if (!m_ending) {
        PlatformWindow()->Show();
        if (g_modalLoopObserver)
            g_modalLoopObserver->OnModalLoopStarting(*this);
    }
    if (!m_ending)
        PlatformWindow()->RunModalLoop();

    PlatformWindow()->Hide();
    if (disableOwner) {
        // The owner has to accept input again before it is activated.
        owner->EnableWindow(TRUE);
        if (owner->PlatformWindow())
            owner->PlatformWindow()->Activate();
    }
    DestroyWindow();
    return m_modalResult;
}

void CDialog::EndDialog(int result)
{
    m_modalResult = result;
    // When no loop runs yet, this flag is what keeps DoModal from starting one.
    m_ending = true;
    if (PlatformWindow())
        PlatformWindow()->EndModalLoop();
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    CWinApp* app = AfxGetApp();
    const bool helpAvailable = app && app->HasCommandHandler(ID_HELP, 0);
    if (helpAvailable && PlatformWindow()->HasControl(static_cast<int>(ID_HELP)))
        PlatformWindow()->ShowControl(static_cast<int>(ID_HELP), true);
    return TRUE;
}

void CDialog::OnOK()
{
    // The controls must be read now, since DoModal destroys the window once the loop ends.
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    if (m_job) {
        AskToStopJob();
        return;
    }
    EndDialog(IDCANCEL);
}

void CDialog::AskToStopJob()
{
    // Kept for comparison after the question, by which time RunJob may have cleared m_job.
    CJobContext* job = m_job;
    if (job->IsStopRequested() || m_jobEnded || m_stopQuestionOpen)
        return;
    m_stopQuestionOpen = true;
    // No is the default answer: Enter pressed from habit after Escape lets the run go on.
    const int answer = MessageBox(m_stopQuestion.c_str(), nullptr, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    m_stopQuestionOpen = false;
    // The job may have ended while the question was open; then there is nothing left to stop.
    if (answer != IDYES || m_job != job || m_jobEnded)
        return;
    job->RequestStop();
}

void CDialog::OnJobEnded()
{
    // Set before the question closes, so that even a Yes is ignored from here on.
    m_jobEnded = true;
    if (!m_stopQuestionOpen)
        return;
    // The answer no longer matters: the question closes as No does, and the run's end goes on.
    CMessageBoxPresenter* presenter = CPlatform::Current().Services().messageBox;
    if (presenter && PlatformWindow())
        presenter->Close(PlatformWindow());
}

void CDialog::RunJob(const std::function<void(CJobContext&)>& job, const char* stopQuestion,
                     const ProgressTitleMaker& progressTitle)
{
    CPlatformWindow* window = PlatformWindow();
    // A second job is refused without running while one is active.
    if (!window || m_job)
        return;
    CJobContext context;
    // Points into this stack frame, so it is cleared below whether the job succeeds or throws.
    m_job = &context;
    m_jobEnded = false;
    m_stopQuestion = stopQuestion ? stopQuestion : "";
    const std::string title = window->Title();
    bool progressShown = false;
    const auto showProgress = [&] {
        if (!progressTitle || !PlatformWindow())
            return;
        const std::string shown = progressTitle(title, context);
        if (shown.empty())
            return;
        // The busy cursor is switched on once, at the first non-empty title, to match the single
        // switch-off below.
        if (!progressShown)
            window->ShowBusyCursor(true);
        progressShown = true;
        window->SetTitle(shown);
    };

    window->SetBusy(true);
    // A test's observer acts from the window's side once the job's thread runs, before the job starts,
    // so that its step always comes before the job's first byte; without one the job starts at once.
    CModalLoopObserver* const observer = g_modalLoopObserver;
    std::exception_ptr failure;
    try {
        CPlatform::Current().RunOffThread(
            [&] {
                if (observer)
                    context.CallOnWindowThread([&] { observer->OnJobStarted(*this); });
                job(context);
            },
            showProgress, kProgressIntervalMilliseconds, [this] { OnJobEnded(); });
    } catch (...) {
        // Held back until m_job, the title and the busy state are restored, then rethrown to the
        // caller.
        failure = std::current_exception();
    }
    m_job = nullptr;
    if (PlatformWindow()) {
        if (progressShown)
            window->ShowBusyCursor(false);
        window->SetTitle(title);
        window->SetBusy(false);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void CDialog::AnnounceOutcome(int controlId, std::string_view outcome)
{
    if (CPlatformWindow* window = PlatformWindow())
        window->AnnounceOutcome(controlId, outcome);
}

bool CDialog::OnCmdMsg(UINT id, UINT code)
{
    if (CWnd::OnCmdMsg(id, code))
        return true;
    // Identifiers outside the range stop here: an unhandled 0x8001 travels on, while IDCANCEL (2)
    // cannot trigger the parent's own cancel handler.
    if (id < kFirstRoutedCommand || id >= kEndOfRoutedCommands)
        return false;
    if (m_pParentWnd && m_pParentWnd->OnCmdMsg(id, code))
        return true;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: return OnInitDialog();
    // Closing the window takes the same path as Cancel, so during a job it also asks the stop
    // question.
    case WM_CLOSE: return SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
