#pragma once

#include "framework/OpenFileName.h"

// Lets the user choose a file to open; tests put their own in place of the platform's.
class CFilePicker {
public:
    virtual ~CFilePicker() = default;

    // Shows the picker with the settings; on a choice writes the full path into lpstrFile and returns
    // TRUE, otherwise leaves lpstrFile as it is and returns FALSE.
    virtual BOOL Pick(OPENFILENAME& settings) = 0;

    // The picker in use: the installed one, else the platform's.
    static CFilePicker& Current();

    // Puts a picker in place of the platform's; null puts the platform's back.
    static void Install(CFilePicker* picker);
};
