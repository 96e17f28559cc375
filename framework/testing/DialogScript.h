#pragma once

#include "framework/api/Dialog.h"

#include <deque>
#include <functional>
#include <vector>

class CDialogProbe;

// The steps a test takes in the dialogs that open while it runs: each dialog that starts its modal
// loop gets the next step, which runs from inside that loop and must close the dialog. A dialog for
// which no step is left, or that a step leaves open, fails the test and is closed with IDCANCEL; so do
// steps that no dialog took. Steps for jobs run once a dialog's job has started, before the dialog
// handles any message of it. Scripts nest: a new one acts until it is destroyed, then the one before it
// acts again.
class CDialogScript : public CModalLoopObserver {
public:
    using CStep = std::function<void(CDialogProbe&)>;

    CDialogScript();
    ~CDialogScript() override;
    CDialogScript(const CDialogScript&) = delete;
    CDialogScript& operator=(const CDialogScript&) = delete;

    // Adds the step for the next dialog that opens.
    CDialogScript& Then(CStep step);

    // Adds the step for the next job that a dialog starts.
    CDialogScript& DuringJob(CStep step);

    // The template numbers of the dialogs that opened, in order.
    const std::vector<UINT>& DialogsOpened() const { return m_opened; }

    // The number of steps that no dialog has taken yet.
    std::size_t StepsLeft() const { return m_steps.size(); }

    void OnModalLoopStarting(CDialog& dialog) override;
    void OnJobStarted(CDialog& dialog) override;

private:
    void RunStep(CDialog& dialog);

    CModalLoopObserver* m_previous;
    std::deque<CStep> m_steps;
    std::deque<CStep> m_jobSteps;
    std::vector<UINT> m_opened;
};
