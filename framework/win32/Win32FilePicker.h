#pragma once

#include "framework/platform/FilePicker.h"

// The system's Open dialog, GetOpenFileNameW, with the request's settings and its own native behaviour.
class CWin32FilePicker : public CFilePicker {
public:
    std::optional<std::string> Pick(const CFileRequest& request) override;
};
