/*
 * Chooses the message box presenter in use; an installed one is not owned here and must stay alive
 * until it is replaced.
 */
#include "framework/MessageBoxPresenter.h"

#include "framework/Platform.h"

namespace {

CMessageBoxPresenter* g_installedPresenter = nullptr;

}  // namespace

CMessageBoxPresenter& CMessageBoxPresenter::Current()
{
    return g_installedPresenter ? *g_installedPresenter : CPlatform::Current().StandardMessageBox();
}

void CMessageBoxPresenter::Install(CMessageBoxPresenter* presenter)
{
    g_installedPresenter = presenter;
}
