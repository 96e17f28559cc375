#include <windows.h>

#include <shellapi.h>

#include <cstdio>

// A stand-in for the user's browser in the Win32 help tests: notes its arguments, as one line separated
// by spaces, at the end of the file that ZANDREL_TEST_BROWSER_RECORD names.
int main()
{
    wchar_t recordPath[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"ZANDREL_TEST_BROWSER_RECORD", recordPath, MAX_PATH) == 0) {
        std::fputs("ZANDREL_TEST_BROWSER_RECORD names no record file\n", stderr);
        return 2;
    }
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments) {
        std::fprintf(stderr, "Cannot read the arguments: error %lu\n", ::GetLastError());
        return 2;
    }
    FILE* record = _wfopen(recordPath, L"ab");
    if (!record) {
        std::fprintf(stderr, "Cannot open %ls to note the arguments\n", recordPath);
        return 2;
    }
    for (int index = 1; index < count; ++index)
        std::fprintf(record, "%s%ls", index > 1 ? " " : "", arguments[index]);
    std::fputs("\n", record);
    std::fclose(record);
    ::LocalFree(arguments);
    return 0;
}
