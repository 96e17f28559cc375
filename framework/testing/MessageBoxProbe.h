#pragma once

#include "framework/testing/DialogProbe.h"

#include <functional>
#include <string>

// Drives the platform's own message box as a user would; each backend has its own.
class CMessageBoxProbe {
public:
    using CStep = std::function<void(CMessageBoxProbe&)>;

    // Runs the step once the next message box of the platform is open; the step must close the box.
    static void WhenOpen(CStep step);

    // The box's text and its title.
    std::string Text() const;
    std::string Title() const;

    // Presses and releases a key in the box.
    void Press(CTestKey key, unsigned modifiers = kNoModifier);

    // A probe of the box, given as the backend's own box object or window.
    static CMessageBoxProbe ForBox(void* box) { return CMessageBoxProbe(box); }

private:
    explicit CMessageBoxProbe(void* box) : m_box(box) {}

    void* m_box;
};
