#pragma once

#include "framework/platform/FileRequest.h"

#include <optional>
#include <string>

// Lets the user choose a file to open: the platform's own Open-file dialog, or a test's fake.
class CFilePicker {
public:
    virtual ~CFilePicker() = default;

    // Shows the picker for the request; the chosen file's full path, or nothing when the user chose none.
    virtual std::optional<std::string> Pick(const CFileRequest& request) = 0;
};
