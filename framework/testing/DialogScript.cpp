/*
 * Registers itself as the modal loop observer and answers each dialog that opens with the next
 * queued step. OnModalLoopStarting hands RunStep to the dialog's own loop, while OnJobStarted runs
 * its step directly. The two queues are separate, and what is left in either fails the test on
 * destruction.
 */
#include "framework/testing/DialogScript.h"

#include "framework/testing/DialogProbe.h"
#include "framework/testing/TestPlatform.h"

#include <gtest/gtest.h>

CDialogScript::CDialogScript() : m_previous(CDialog::SetModalLoopObserver(this)) {}

CDialogScript::~CDialogScript()
{
    // Puts back the observer found at construction, so nested scripts must be destroyed in reverse
    // order.
    CDialog::SetModalLoopObserver(m_previous);
    EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " step(s) of the script found no dialog to act in";
    EXPECT_TRUE(m_jobSteps.empty()) << m_jobSteps.size() << " step(s) of the script found no job to act in";
}

CDialogScript& CDialogScript::DuringJob(CStep step)
{
    m_jobSteps.push_back(std::move(step));
    return *this;
}

void CDialogScript::OnJobStarted(CDialog& dialog)
{
    if (m_jobSteps.empty())
        return;
    // Taken off the queue before it runs, so that a job started within the step gets the following
    // one.
    CStep step = std::move(m_jobSteps.front());
    m_jobSteps.pop_front();
    CDialogProbe probe(dialog);
    step(probe);
}

CDialogScript& CDialogScript::Then(CStep step)
{
    m_steps.push_back(std::move(step));
    return *this;
}

void CDialogScript::OnModalLoopStarting(CDialog& dialog)
{
    m_opened.push_back(dialog.GetTemplateId());
    if (!RunInDialogLoop(dialog, [this, &dialog] { RunStep(dialog); })) {
        ADD_FAILURE() << "dialog " << dialog.GetTemplateId() << " has no window to act in";
        dialog.EndDialog(IDCANCEL);
    }
}

void CDialogScript::RunStep(CDialog& dialog)
{
    if (m_steps.empty()) {
        ADD_FAILURE() << "dialog " << dialog.GetTemplateId() << " opened, but the script has no step for it";
        dialog.EndDialog(IDCANCEL);
        return;
    }
    // A step may open another dialog, which comes back here before this step returns; removing it
    // first gives that dialog the next step.
    CStep step = std::move(m_steps.front());
    m_steps.pop_front();
    CDialogProbe probe(dialog);
    step(probe);
    if (dialog.IsEnding())
        return;
    ADD_FAILURE() << "the script's step left dialog " << dialog.GetTemplateId() << " open";
    dialog.EndDialog(IDCANCEL);
}
