#pragma once

#include <cstdint>

class CPlatformWindow;

// Shows message boxes: the platform's own, or a test's fake.
class CMessageBoxPresenter {
public:
    virtual ~CMessageBoxPresenter() = default;

    // Shows a message box of the type (MB_OK, MB_YESNO, an icon, the default button) owned by the window (or by none)
    // and returns the button that closed it.
    virtual int Show(CPlatformWindow* owner, const char* text, const char* caption, std::uint32_t type) = 0;

    // Closes the box that Show keeps open over the owner, as its No button (or its only one) does; a
    // presenter whose boxes never stay open has nothing to close.
    virtual void Close(CPlatformWindow*) {}
};
