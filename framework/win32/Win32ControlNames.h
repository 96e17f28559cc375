#pragma once

#include <string>
#include <vector>

struct CDialogTemplate;

// Gives the edit controls of a dialog window the names of their labels through the system's
// accessibility annotations, where the system's own rule (the static text just before a control in the
// template) would leave them nameless or misnamed.
class CWin32ControlNames {
public:
    // Names each edit control of the window, an HWND made from the template, after its label; returns
    // the identifiers of the controls it named, which Clear takes.
    static std::vector<int> Annotate(void* window, const CDialogTemplate& dialogTemplate);

    // Removes the names that Annotate gave, before the window is destroyed.
    static void Clear(void* window, const std::vector<int>& controlIds);
};
