#pragma once

#include "framework/api/Dialog.h"

// The About box: the program's name, version, notice, icon and shareware note, closed by OK or Escape.
class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    DECLARE_MESSAGE_MAP()

    void DoDataExchange(CDataExchange* pDX) override;
};
