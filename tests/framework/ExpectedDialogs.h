#pragma once

// What a user meets in Zandrel's two dialogs, whichever backend shows them: the caption, every
// control's kind, text and the look and behaviour its styles give it, the order in which the Tab key
// visits the controls and the button that Enter presses. The template test reads these from the
// resources the program is built with; the Win32 dialog test from the system's own windows.

#include "framework/api/Handles.h"
#include "res/resource.h"

#include <algorithm>
#include <cctype>
#include <compare>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zandrel::testing {

// The kinds of control a user tells apart.
enum class CControlKind { PushButton, GroupBox, Edit, Label, Icon };

// What a control's styles show or do, as bits: a style's bits mean one thing for an edit and another
// for a button or a label, so each trait is read by the kind it belongs to.
enum CControlTrait : unsigned {
    kNoTraits = 0,
    kDisabled = 1u << 0,             // greyed, and takes neither clicks nor the focus (WS_DISABLED)
    kFramed = 1u << 1,               // a frame around an edit's text, or a thin frame (WS_BORDER)
    kSunken = 1u << 2,               // a sunken edge on a button or label (WS_EX_CLIENTEDGE, SS_SUNKEN)
    kVerticalScrollBar = 1u << 3,    // WS_VSCROLL
    kHorizontalScrollBar = 1u << 4,  // WS_HSCROLL
    kReadOnly = 1u << 5,             // an edit whose text the user cannot change (ES_READONLY)
    kMultiLine = 1u << 6,            // an edit of several lines (ES_MULTILINE)
    kScrollsWhileTyping = 1u << 7,   // an edit whose text scrolls sideways past its width (ES_AUTOHSCROLL)
};

// One control as a user sees it.
struct CShownControl {
    CControlKind kind = CControlKind::Label;
    int id = 0;        // IDC_STATIC for the controls that nothing refers to
    std::string text;  // what it says; an edit's contents are the dialog's data, and an icon says nothing
    unsigned traits = kNoTraits;

    auto operator<=>(const CShownControl&) const = default;
};

// Writes a control into a test's failure message.
inline void PrintTo(const CShownControl& control, std::ostream* stream)
{
    static constexpr const char* kKinds[] = {"push button", "group box", "edit", "label", "icon"};
    *stream << kKinds[static_cast<int>(control.kind)] << " " << control.id << " \"" << control.text << "\" traits 0x"
            << std::hex << control.traits << std::dec;
}

// One dialog as a user meets it.
struct CExpectedDialog {
    UINT id = 0;
    std::string caption;
    bool systemMenu = false;              // a system menu and a close box on the caption (WS_SYSMENU)
    bool taskBarButton = false;           // a button of its own on the task bar (WS_EX_APPWINDOW)
    std::vector<CShownControl> controls;  // every control, in no particular order
    std::vector<int> tabOrder;            // the controls that Tab visits, in turn from the first
    int defaultButton = 0;                // the button that Enter presses
};

// The kind that a control of the window class and style is; class names are compared without case,
// as the system compares them.
inline CControlKind KindOf(std::string_view windowClass, DWORD style)
{
    const auto is = [windowClass](std::string_view name) {
        return std::ranges::equal(windowClass, name, [](char left, char right) {
            return std::tolower(static_cast<unsigned char>(left)) == std::tolower(static_cast<unsigned char>(right));
        });
    };
    if (is("Edit"))
        return CControlKind::Edit;
    if (is("Button"))
        return (style & BS_TYPEMASK) == BS_GROUPBOX ? CControlKind::GroupBox : CControlKind::PushButton;
    return (style & SS_TYPEMASK) == SS_ICON ? CControlKind::Icon : CControlKind::Label;
}

// The traits that the styles give a control of the kind.
inline unsigned TraitsOf(CControlKind kind, DWORD style, DWORD exStyle)
{
    const bool edit = kind == CControlKind::Edit;
    const bool clientEdge = (exStyle & WS_EX_CLIENTEDGE) != 0;
    // The system's dialog manager draws an edit's WS_BORDER as a sunken client edge instead: for an
    // edit either is its frame.
    const struct {
        bool present;
        CControlTrait trait;
    } traits[] = {
        {(style & WS_DISABLED) != 0, kDisabled},
        {(style & WS_BORDER) != 0 || (edit && clientEdge), kFramed},
        {!edit && (clientEdge || (kind == CControlKind::Label && (style & SS_SUNKEN) != 0)), kSunken},
        {(style & WS_VSCROLL) != 0, kVerticalScrollBar},
        {(style & WS_HSCROLL) != 0, kHorizontalScrollBar},
        {edit && (style & ES_READONLY) != 0, kReadOnly},
        {edit && (style & ES_MULTILINE) != 0, kMultiLine},
        {edit && (style & ES_AUTOHSCROLL) != 0, kScrollsWhileTyping},
    };
    unsigned result = kNoTraits;
    for (const auto& trait : traits) {
        if (trait.present)
            result |= trait.trait;
    }
    return result;
}

// The controls sorted, to compare sets of controls whatever order they come in.
inline std::vector<CShownControl> Sorted(std::vector<CShownControl> controls)
{
    std::ranges::sort(controls);
    return controls;
}

// The About box's notice, which ends with the address that registrations go to.
inline constexpr char kAboutNotice[] =
    "Zandrel is shareware. You may use it free of charge for 30 days to find out whether it suits you, and you "
    "may pass unchanged copies on to others. If you go on using it after that, please register. Registered "
    "users get every update and answers to their questions by e-mail. Send your registration, your questions "
    "and your comments to \u00ABzandrel@example.com\u00BB.";

// The text of the item that the program adds to the main dialog's system menu to open the About box.
inline constexpr char kAboutMenuItem[] = "&About Zandrel...";

// The main dialog, then the About box. The main dialog's Tab order follows its buttons and then its
// fields as they come in the resource script: from Merge to the results pane, then up to the size field
// and the target.
inline const std::vector<CExpectedDialog>& ExpectedDialogs()
{
    using enum CControlKind;
    static const std::vector<CExpectedDialog> dialogs = {
        {IDD_MAIN,
         "Zandrel",
         true,
         true,
         {
             {PushButton, static_cast<int>(ID_HELP), "&Help", kDisabled},
             {PushButton, IDC_SPLIT, "Split", kSunken},
             {PushButton, IDC_MERGE, "Merge", kSunken},
             {GroupBox, IDC_STATIC, "Results", kNoTraits},
             {Edit, IDC_RESULTS, "", kReadOnly | kMultiLine | kVerticalScrollBar | kHorizontalScrollBar | kFramed},
             {Label, IDC_STATIC, "Size (in K)", kNoTraits},
             {Edit, IDC_SIZE, "", kScrollsWhileTyping | kFramed},
             {Label, IDC_STATIC, "Target filename", kNoTraits},
             {Edit, IDC_TARGET, "", kScrollsWhileTyping | kFramed},
         },
         {IDC_SPLIT, IDC_MERGE, IDC_RESULTS, IDC_SIZE, IDC_TARGET},
         IDC_SPLIT},
        {IDD_ABOUTBOX,
         "About Zandrel",
         true,
         false,
         {
             {Icon, IDC_STATIC, "", kNoTraits},
             {Label, IDC_STATIC, "Zandrel Version 1.0", kNoTraits},
             {Label, IDC_STATIC, "Copyright (C) Ombrevale", kNoTraits},
             {PushButton, IDOK, "OK", kNoTraits},
             {Label, IDC_STATIC, kAboutNotice, kSunken},
         },
         {IDOK},
         IDOK},
    };
    return dialogs;
}

// The expected dialog of the template number, or null.
inline const CExpectedDialog* FindExpectedDialog(UINT id)
{
    const std::vector<CExpectedDialog>& dialogs = ExpectedDialogs();
    const auto found = std::ranges::find(dialogs, id, &CExpectedDialog::id);
    return found == dialogs.end() ? nullptr : &*found;
}

}  // namespace zandrel::testing
