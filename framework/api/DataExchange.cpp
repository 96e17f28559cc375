#include "framework/api/DataExchange.h"

#include "framework/api/CString.h"
#include "framework/api/Wnd.h"

namespace {

// The longest text that the exchange compares with the control's before writing it.
constexpr int kLongestComparedText = 255;

}  // namespace

void DDX_Text(CDataExchange* pDX, int id, CString& value)
{
    if (!pDX || !pDX->m_pDlgWnd)
        return;
    CWnd& dialog = *pDX->m_pDlgWnd;
    if (pDX->m_bSaveAndValidate) {
        dialog.GetDlgItemText(id, value);
        return;
    }
    if (value.GetLength() <= kLongestComparedText) {
        CString shown;
        dialog.GetDlgItemText(id, shown);
        if (shown == value)
            return;
    }
    dialog.SetDlgItemText(id, value);
}
