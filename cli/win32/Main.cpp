#include "cli/CommandLine.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

// The argument as UTF-8, the encoding of paths inside the program.
std::string ToUtf8(const wchar_t* argument)
{
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, argument, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return {};
    std::string text(static_cast<std::size_t>(length - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, argument, -1, text.data(), length, nullptr, nullptr);
    return text;
}

}  // namespace

// Windows hands the arguments over in UTF-16; the run gets them in UTF-8.
int wmain(int argc, wchar_t** argv)
{
    // An empty card reader or a missing network drive gives the run's error line, not a system box.
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    std::vector<std::string> arguments;
    for (int index = 0; index < argc; ++index)
        arguments.push_back(ToUtf8(argv[index]));
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return zandrel::CCommandLine().Run(argc, pointers.data());
}
