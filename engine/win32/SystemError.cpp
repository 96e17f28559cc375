#include "engine/RunFailure.h"

#include "engine/win32/WidePath.h"

#include <windows.h>

namespace zandrel {

std::string DescribeSystemError(int code)
{
    if (code == 0)
        return "Unknown error";
    wchar_t* text = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr)
        return "Error " + std::to_string(static_cast<unsigned long>(code));
    std::wstring words(text, length);
    ::LocalFree(text);
    // The system ends its words with a line end, which the one-line report does not take.
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' '))
        words.pop_back();
    return ToUtf8(words);
}

}  // namespace zandrel
