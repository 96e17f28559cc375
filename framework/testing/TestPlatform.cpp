#include "framework/testing/TestPlatform.h"

#include "framework/WinApp.h"

#include <cstdlib>

bool StartTestPlatform(const char* argv0)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return AfxWinInit(argv0);
}

void StopTestPlatform()
{
    AfxWinTerm();
}
