#pragma once

#include "framework/testing/DialogProbe.h"

#include <functional>
#include <string>

class QMessageBox;

// Drives the platform's own message box as a user would, for tests on Qt's offscreen platform.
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

    // A probe of the box.
    static CMessageBoxProbe ForBox(QMessageBox& box) { return CMessageBoxProbe(box); }

private:
    explicit CMessageBoxProbe(QMessageBox& box) : m_box(box) {}

    QMessageBox& m_box;
};
