#pragma once

// Gives a screen reader the roles that Qt cannot tell by itself from the dialog's own widgets: a
// dialog window is a dialog, and a group box is a grouping named by its caption.
class CQtAccessibleRoles {
public:
    // Makes Qt's accessibility ask for the roles of the dialog's widgets here first; once per process.
    static void Install();
};
