#pragma once

#include "framework/platform/FilePicker.h"

// The Open-file dialog on Qt: Qt's own dialog (never the desktop's, which keeps a history), with no
// owner, so the program's dialogs stay live beneath it.
class CQtFilePicker : public CFilePicker {
public:
    std::optional<std::string> Pick(const CFileRequest& request) override;
};
