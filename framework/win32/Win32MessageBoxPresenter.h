#pragma once

#include "framework/MessageBoxPresenter.h"

// The system's message box, MessageBoxW.
class CWin32MessageBoxPresenter : public CMessageBoxPresenter {
public:
    int Show(CWnd* owner, const char* text, const char* caption, UINT type) override;
};
