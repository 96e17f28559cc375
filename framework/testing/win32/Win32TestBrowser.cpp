/*
 * Puts a program of the test's choosing in the registry as the open command for web addresses and
 * HTML files, and gives the former commands back at the end. The constructor saves each command
 * before it overwrites it, and the destructor works from that saved list. An environment variable
 * names the record file for programs started from this process, and Starts reads that file again
 * and again until enough lines are there.
 */
#include "framework/testing/win32/Win32TestBrowser.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// The default value of a key of the classes' root, if it has one.
bool ReadDefault(const std::wstring& key, std::wstring& value)
{
    DWORD size = 0;
    if (::RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
        ERROR_SUCCESS)
        return false;
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (::RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text.data(), &size) !=
        ERROR_SUCCESS)
        return false;
    // The size counts bytes with the closing NUL, so a value of three characters gives 8 and a
    // buffer of 5; copying from c_str() drops the surplus NULs.
    value = text.c_str();
    return true;
}

bool WriteDefault(const std::wstring& key, const std::wstring& value)
{
    const LSTATUS status = ::RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, value.c_str(),
                                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    if (status == ERROR_SUCCESS)
        return true;
    std::fprintf(stderr, "Cannot write the registry key HKCR\\%ls: error %ld\n", key.c_str(), status);
    return false;
}

}  // namespace

CWin32TestBrowser::CWin32TestBrowser(const std::wstring& programPath, const std::wstring& recordPath)
    : m_recordPath(recordPath)
{
    if (!::SetEnvironmentVariableW(L"ZANDREL_TEST_BROWSER_RECORD", recordPath.c_str())) {
        std::fprintf(stderr, "Cannot name the browser's record file: error %lu\n", ::GetLastError());
        m_registered = false;
    }
    std::wstring htmlClass;
    // The default value of .html names the class that holds its commands; without one, the command
    // goes under .html itself.
    if (!ReadDefault(L".html", htmlClass) || htmlClass.empty())
        htmlClass = L".html";
    for (const std::wstring& handler : {std::wstring(L"http"), std::wstring(L"https"), htmlClass}) {
        CHandler saved;
        saved.commandKey = handler + L"\\shell\\open\\command";
        // Must run before the write below. When there is no string to read, existed stays false,
        // which later makes the destructor delete the key instead of writing it.
        saved.existed = ReadDefault(saved.commandKey, saved.command);
        m_handlers.push_back(saved);
        if (!WriteDefault(saved.commandKey, L"\"" + programPath + L"\" \"%1\""))
            m_registered = false;
    }
}

CWin32TestBrowser::~CWin32TestBrowser()
{
    for (const CHandler& handler : m_handlers) {
        if (handler.existed) {
            WriteDefault(handler.commandKey, handler.command);
            continue;
        }
        const LSTATUS status = ::RegDeleteKeyW(HKEY_CLASSES_ROOT, handler.commandKey.c_str());
        if (status != ERROR_SUCCESS)
            std::fprintf(stderr, "Cannot remove the registry key HKCR\\%ls: error %ld\n", handler.commandKey.c_str(),
                         status);
    }
    ::SetEnvironmentVariableW(L"ZANDREL_TEST_BROWSER_RECORD", nullptr);
}

std::vector<std::string> CWin32TestBrowser::Starts(std::size_t count, int seconds) const
{
    std::vector<std::string> starts;
    // Ten waits make a second. Zero seconds still reads the file once, and 2 seconds read it up to
    // 21 times.
    for (int waited = 0; waited <= seconds * 10; ++waited) {
        starts.clear();
        std::ifstream record{std::filesystem::path(m_recordPath)};
        for (std::string line; std::getline(record, line);)
            starts.push_back(line);
        if (starts.size() >= count)
            return starts;
        ::Sleep(100);
    }
    // Time ran out, so the list may be shorter than the count asked for.
    return starts;
}
