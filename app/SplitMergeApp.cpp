/*
 * Builds the global application object, whose InitInstance does its whole work inside one modal
 * dialog.
 */
#include "app/SplitMergeApp.h"

#include "ui/SplitMergeDlg.h"

BEGIN_MESSAGE_MAP(CSplitMergeApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

// The one application object of the program.
CSplitMergeApp theApp;

CSplitMergeApp::CSplitMergeApp() : CWinApp(nullptr) {}

BOOL CSplitMergeApp::InitInstance()
{
    CSplitMergeDlg dialog;
    // Set before DoModal, which returns only once the dialog has closed.
    m_pMainWnd = &dialog;
    dialog.DoModal();
    return FALSE;
}
