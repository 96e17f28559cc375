#include "framework/win32/Win32ErrorMode.h"

#include <windows.h>

void AfxFailCriticalErrorsQuietly()
{
    // SetErrorMode gives the previous mode and cannot fail; the flags are added to what the process has.
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}
