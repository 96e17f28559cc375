#pragma once

#include "framework/api/Wnd.h"

#include <functional>
#include <string>
#include <string_view>

class CDialog;
class CJobContext;

// Told when a dialog's modal loop is about to run, for tests that act inside it.
class CModalLoopObserver {
public:
    virtual ~CModalLoopObserver() = default;

    // Called once the dialog is initialised and shown, before its loop handles any input.
    virtual void OnModalLoopStarting(CDialog& dialog) = 0;

    // Called once a dialog's job has started on its own thread, before the dialog handles any message
    // that the job sends it.
    virtual void OnJobStarted(CDialog&) {}
};

// A dialog box made from a dialog template and run modally.
class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    // Makes the dialog from its template, shows it with its owner disabled and handles its messages
    // until EndDialog; returns the result given to EndDialog, or -1 when the dialog cannot be made.
    virtual INT_PTR DoModal();

    // Ends the modal loop with the result, once the current message has been handled.
    void EndDialog(int result);

    // Gives the title that shows a job's progress, from the window's own title and what the job has
    // reported; an empty text while there is nothing to show yet.
    using ProgressTitleMaker = std::function<std::string(const std::string& title, const CJobContext& job)>;

    // Runs the job on a thread of its own and returns once it has ended. Meanwhile the window paints and
    // can be moved, its other input is blocked, and once the progress title maker gives a text the title
    // shows it and the busy cursor shows; IDCANCEL asks the stop question (Yes/No, with No the default),
    // whose Yes asks the job to stop, and which closes as No does when the job ends while it is open.
    void RunJob(const std::function<void(CJobContext&)>& job, const char* stopQuestion,
                const ProgressTitleMaker& progressTitle = {});

    // True while a job started by RunJob runs.
    bool IsJobRunning() const { return m_job != nullptr; }

    // Makes the outcome of a job the accessible description of the control that shows it, and has a
    // screen reader announce it.
    void AnnounceOutcome(int controlId, std::string_view outcome);

    // Called while the dialog is made, before it is shown; TRUE lets the first tab stop take the focus.
    virtual BOOL OnInitDialog();

    // True once EndDialog has been called for the current run.
    bool IsEnding() const { return m_ending; }

    // The number of the dialog's template.
    UINT GetTemplateId() const { return m_templateId; }

    // The help context of a dialog: HID_BASE_RESOURCE plus its template number.
    DWORD GetHelpContext() const override { return HID_BASE_RESOURCE + m_templateId; }

    // Runs the handler of a command; a command without one in 0x8000 to 0xEFFF goes on to the parent
    // and then to the application.
    bool OnCmdMsg(UINT id, UINT code) override;

    // Installs the observer that is told when a modal loop starts, null for none; returns the one it replaces.
    static CModalLoopObserver* SetModalLoopObserver(CModalLoopObserver* observer);

protected:
    DECLARE_MESSAGE_MAP()

    // IDOK: reads the fields from the controls and ends the dialog with IDOK.
    virtual void OnOK();

    // IDCANCEL: ends the dialog with IDCANCEL; while a job runs, asks whether to stop it instead.
    virtual void OnCancel();

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CWnd* FindOwner();

    void AskToStopJob();

    // Called on the dialog's thread once the job has ended: closes the stop question if it is open.
    void OnJobEnded();

    UINT m_templateId;
    int m_modalResult = -1;
    bool m_ending = false;
    CJobContext* m_job = nullptr;
    bool m_jobEnded = false;
    bool m_stopQuestionOpen = false;
    std::string m_stopQuestion;
};
