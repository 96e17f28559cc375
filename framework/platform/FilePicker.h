#pragma once

struct OPENFILENAME;

// Lets the user choose a file to open: the platform's own Open-file dialog, or a test's fake.
class CFilePicker {
public:
    virtual ~CFilePicker() = default;

    // Shows the picker with the settings; on a choice writes the full path into lpstrFile and returns
    // true, otherwise leaves lpstrFile as it is and returns false.
    virtual bool Pick(OPENFILENAME& settings) = 0;
};
