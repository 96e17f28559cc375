#pragma once

#include "framework/platform/MessageBoxPresenter.h"

// Message boxes on Qt: one OK button, an icon for the type, centred over the owner.
class CQtMessageBoxPresenter : public CMessageBoxPresenter {
public:
    int Show(CWnd* owner, const char* text, const char* caption, std::uint32_t type) override;
};
