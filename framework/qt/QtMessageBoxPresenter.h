#pragma once

#include "framework/platform/MessageBoxPresenter.h"

#include <utility>
#include <vector>

class QMessageBox;

// Message boxes on Qt: one OK button, an icon for the type, centred over the owner.
class CQtMessageBoxPresenter : public CMessageBoxPresenter {
public:
    int Show(CPlatformWindow* owner, const char* text, const char* caption, std::uint32_t type) override;
    void Close(CPlatformWindow* owner) override;

private:
    // The boxes that Show keeps open, each with its owner, the newest last.
    std::vector<std::pair<CPlatformWindow*, QMessageBox*>> m_openBoxes;
};
