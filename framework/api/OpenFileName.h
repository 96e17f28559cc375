#pragma once

#include "framework/api/Handles.h"

#include <string>

class CWnd;

// The settings and results of the Open-file dialog.
struct OPENFILENAME {
    DWORD lStructSize = sizeof(OPENFILENAME);
    CWnd* hwndOwner = nullptr;
    void* hInstance = nullptr;
    const char* lpstrFilter = nullptr;  // pairs of a name and its patterns, each ended by NUL, then a NUL
    char* lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0;     // the filter shown first, counting from 1
    char* lpstrFile = nullptr;  // in: the name shown first; out: the chosen file's full path
    DWORD nMaxFile = 0;
    char* lpstrFileTitle = nullptr;  // out: the chosen file's name without its folder
    DWORD nMaxFileTitle = 0;
    const char* lpstrInitialDir = nullptr;  // null: the platform chooses the folder shown first
    const char* lpstrTitle = nullptr;
    DWORD Flags = 0;
    WORD nFileOffset = 0;
    WORD nFileExtension = 0;
    const char* lpstrDefExt = nullptr;
};

// Shows the Open-file dialog through the picker in use; TRUE when the user chose a file, whose folder
// then becomes the process's current folder unless the flags hold OFN_NOCHANGEDIR.
BOOL GetOpenFileName(OPENFILENAME* settings);

// Makes the folder that holds the file at the path the process's current folder, as GetOpenFileName does
// after a choice, by the platform's rules for paths; a path without a folder leaves it as it is.
void EnterFolderOfFile(const std::string& path);
