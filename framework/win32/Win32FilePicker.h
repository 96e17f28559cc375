#pragma once

#include "framework/platform/FilePicker.h"

// The system's Open dialog, GetOpenFileNameW, with the settings as given and its own native behaviour.
class CWin32FilePicker : public CFilePicker {
public:
    bool Pick(OPENFILENAME& settings) override;
};
