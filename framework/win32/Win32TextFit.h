#pragma once

// Widens a dialog window made from a template, with all of its controls, by the least factor that shows
// every static text of it in full in the font the system gave the dialog. The template's boxes hold their
// texts in the template's font; where the system draws a wider one in its place (Wine without the fonts
// of its own substitutes a system font for "MS Sans Serif"), a label would wrap and lose its last line.
class CWin32TextFit {
public:
    // Widens the dialog, an HWND, where one of its static texts does not fit its control; the factor,
    // 1 where everything fits, is at most 2. False, with the reason on standard error, when the texts
    // cannot be measured.
    static bool WidenToFit(void* dialog);

    // True when the static text control, an HWND, shows its whole text in its font and its box: wrapped
    // at its words where its style wraps, on one line where it does not.
    static bool ShowsInFull(void* control);
};
