#pragma once

#include <cstdint>

class CWnd;

// Shows message boxes: the platform's own, or a test's fake.
class CMessageBoxPresenter {
public:
    virtual ~CMessageBoxPresenter() = default;

    // Shows a message box of the type (MB_OK, MB_YESNO, an icon) owned by the window (or by none) and
    // returns the button that closed it.
    virtual int Show(CWnd* owner, const char* text, const char* caption, std::uint32_t type) = 0;
};
