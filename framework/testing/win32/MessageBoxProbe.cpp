#include "framework/testing/MessageBoxProbe.h"

#include "framework/testing/win32/Win32MessageBoxes.h"
#include "framework/testing/win32/Win32TestWindow.h"
#include "framework/win32/Win32Native.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

// A message box of the system runs its own loop: the probe acts from a timer that loop handles, and
// what it presses is handled as that loop would, by the dialog manager of the box.

void CMessageBoxProbe::WhenOpen(CStep step)
{
    win32test::WhenMessageBoxOpens([step = std::move(step)](void* box) {
        if (!box) {
            ADD_FAILURE() << "no message box opened";
            return;
        }
        CMessageBoxProbe probe = CMessageBoxProbe::ForBox(box);
        step(probe);
    });
}

std::string CMessageBoxProbe::Text() const
{
    return win32test::MessageBoxText(m_box);
}

std::string CMessageBoxProbe::Title() const
{
    return win32::ToUtf8(win32test::Text(m_box, 0));
}

void CMessageBoxProbe::Press(CTestKey key, unsigned modifiers)
{
    unsigned virtualKey = 0;
    switch (key) {
    case CTestKey::Enter: virtualKey = 0x0D; break;
    case CTestKey::Escape: virtualKey = 0x1B; break;
    case CTestKey::F1: virtualKey = 0x70; break;
    case CTestKey::Tab: virtualKey = 0x09; break;
    default: ADD_FAILURE() << "the key has no use in a message box"; return;
    }
    if (!win32test::PressInMessageBox(m_box, virtualKey, modifiers & kShift, modifiers & kControl, modifiers & kAlt))
        throw std::runtime_error("the system takes no input");
}
