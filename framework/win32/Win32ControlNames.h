#pragma once

#include <string>

struct CDialogTemplate;

// Gives a dialog window and its edit controls what a screen reader needs through the system's
// accessibility: each edit control the name of its label, and the window the dialog role. The system's
// own rule (the static text just before a control in the template) leaves a field that comes before its
// label nameless, and some systems give a dialog's client area the client role.
class CWin32ControlNames {
public:
    // Makes the window, an HWND made from the template, and its labelled edit controls answer the
    // system's requests for their accessible objects with those names and role; false, with the reason
    // on standard error, when a control could not be set up.
    static bool Attach(void* window, const CDialogTemplate& dialogTemplate);

    // Offers a screen reader a text about a control, an HWND, beyond its name, and tells it with the
    // system's description-changed event; false, with the reason on standard error, when it cannot.
    static bool SetDescription(void* control, const std::string& text);
};
