#pragma once

#include <functional>

class CDialog;

// Starts the framework for a test program, on Qt's offscreen platform or in the system's windows, as
// the program's entry point would, so that its application object and dialogs can run; false when it
// cannot.
bool StartTestPlatform(const char* argv0);

// Ends what StartTestPlatform started.
void StopTestPlatform();

// Runs the call in the dialog's modal loop, once what the dialog had waiting when the loop started is
// handled; false when the dialog has no window.
bool RunInDialogLoop(CDialog& dialog, std::function<void()> call);
