#pragma once

#include "framework/Definitions.h"

class CWnd;

// Shows message boxes; tests put their own in place of the platform's.
class CMessageBoxPresenter {
public:
    virtual ~CMessageBoxPresenter() = default;

    // Shows a message box owned by the window (or by none) and returns the button that closed it.
    virtual int Show(CWnd* owner, const char* text, const char* caption, UINT type) = 0;

    // The presenter in use: the installed one, else the platform's.
    static CMessageBoxPresenter& Current();

    // Puts a presenter in place of the platform's; null puts the platform's back.
    static void Install(CMessageBoxPresenter* presenter);
};
