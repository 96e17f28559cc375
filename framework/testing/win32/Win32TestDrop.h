#pragma once

#include <string>
#include <vector>

// What the Win32 drop tests do to a native dialog window, with plain C++ types so that the tests never
// see windows.h.
namespace win32test {

// Drops the files on a point of the dialog, given in dialog units, as the shell does once a drag of
// files ends there: it posts WM_DROPFILES with an HDROP of its own making, then handles the messages
// waiting; false when the HDROP cannot be made or posted.
bool DropFiles(void* dialog, int dialogUnitsX, int dialogUnitsY, const std::vector<std::wstring>& paths);

}  // namespace win32test
