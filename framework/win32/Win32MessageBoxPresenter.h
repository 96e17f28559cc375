/*
 * Shows message boxes over a program window and closes them by that owner, without a box handle.
 */
#pragma once

#include "framework/platform/MessageBoxPresenter.h"

// The system's message box, MessageBoxW.
class CWin32MessageBoxPresenter : public CMessageBoxPresenter {
public:
    int Show(CPlatformWindow* owner, const char* text, const char* caption, std::uint32_t type) override;
    void Close(CPlatformWindow* owner) override;
};
