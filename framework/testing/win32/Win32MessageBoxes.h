#pragma once

#include <functional>
#include <string>

// What the Win32 tests need to know of the system's message boxes, with plain C++ types.
namespace win32test {

// True when the window is one of the system's message boxes.
bool IsMessageBox(void* window);

// The text a message box shows, as UTF-8.
std::string MessageBoxText(void* box);

// The message box of this thread that is open, nullptr for none.
void* OpenMessageBox();

// Looks for the next message box of this thread from the loop that runs, every few milliseconds for
// five seconds, and calls the step with the box once it is open, or with nullptr when none opened.
void WhenMessageBoxOpens(std::function<void(void*)> step);

// Presses and releases a key in the box, with the modifier keys held, and handles what it caused as the
// box's own loop does, by its dialog manager; false when the system takes no input.
bool PressInMessageBox(void* box, unsigned virtualKey, bool shift, bool control, bool alt);

}  // namespace win32test
