#pragma once

#include "framework/api/Handles.h"

class CString;
class CWnd;

// One run of a dialog's data exchange: the dialog and the direction.
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;  // TRUE: controls to fields; FALSE: fields to controls
};

// Exchanges a text field with a control: reads the control's whole text, or writes the field into the
// control unless the field has at most 255 bytes and the control already shows it (text, caret and
// selection are then left as they are).
void DDX_Text(CDataExchange* pDX, int id, CString& value);
