#include "framework/testing/DialogScript.h"

#include "framework/testing/DialogProbe.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

CDialogScript::CDialogScript() : m_previous(CDialog::SetModalLoopObserver(this)) {}

CDialogScript::~CDialogScript()
{
    CDialog::SetModalLoopObserver(m_previous);
    EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " step(s) of the script found no dialog to act in";
}

CDialogScript& CDialogScript::Then(CStep step)
{
    m_steps.push_back(std::move(step));
    return *this;
}

void CDialogScript::OnModalLoopStarting(CDialog& dialog)
{
    m_opened.push_back(dialog.GetTemplateId());
    QCoreApplication::processEvents();
    if (m_steps.empty()) {
        ADD_FAILURE() << "dialog " << dialog.GetTemplateId() << " opened, but the script has no step for it";
        dialog.EndDialog(IDCANCEL);
        return;
    }
    CStep step = std::move(m_steps.front());
    m_steps.pop_front();
    CDialogProbe probe(dialog);
    step(probe);
    if (dialog.IsEnding()) return;
    ADD_FAILURE() << "the script's step left dialog " << dialog.GetTemplateId() << " open";
    dialog.EndDialog(IDCANCEL);
}
