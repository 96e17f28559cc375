#pragma once

// The system's message box and browser, and the conversions between UTF-8 and UTF-16,
// with plain C++ types: the backend's message box and help engine are written against the
// framework's vocabulary, whose names windows.h's macros would break, so they call these instead.

#include <cstdint>
#include <string>
#include <string_view>

namespace win32 {

// A window handle as an opaque pointer.
using WindowHandle = void*;

// UTF-8 to UTF-16, bytes that are not UTF-8 becoming U+FFFD.
std::wstring ToWide(std::string_view text);

// UTF-16 to UTF-8.
std::string ToUtf8(std::wstring_view text);

// Shows a message box and returns the button that closed it.
int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption, unsigned type);

// Closes the message box that this thread shows over the owner, if there is one, as its No button (or
// Cancel, or OK) does.
void CloseMessageBox(WindowHandle owner);

// Opens a document or URL with the program the system associates with it; false when that fails.
bool OpenDocument(WindowHandle owner, const std::string& target);

// Opens the URL in the user's browser with its fragment, so at its anchor; through the system's handler
// of the URL when no browser is registered; false when that fails too.
bool OpenInBrowser(WindowHandle owner, const std::string& url);

// True when the path names an existing file (not a folder).
bool IsExistingFile(const std::string& path);

}  // namespace win32
