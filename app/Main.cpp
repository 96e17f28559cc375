#include "framework/api/WinApp.h"

#ifdef _WIN32
#include "framework/win32/Win32ErrorMode.h"
#endif

int main(int, char** argv)
{
#ifdef _WIN32
    // An empty card reader or a missing network drive gives the log's error line, not a system box.
    AfxFailCriticalErrorsQuietly();
#endif
    return AfxWinMain(argv[0]);
}
