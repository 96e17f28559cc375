#pragma once

#include "framework/api/WinApp.h"

// The application: it runs the main dialog and ends the program when the dialog closes.
class CSplitMergeApp : public CWinApp {
public:
    CSplitMergeApp();

    // Runs the main dialog modally; always FALSE, so the program ends when the dialog closes.
    BOOL InitInstance() override;

protected:
    DECLARE_MESSAGE_MAP()
};
