#include "tests/desktop/DesktopTest.h"

#include "framework/WinApp.h"
#include "tests/support/FileContents.h"

#include <cstdlib>

void CDesktopTest::SetUp()
{
    CFilePicker::Install(&m_picker);
    CMessageBoxPresenter::Install(&m_messageBox);
    CHelpEngine::Install(&m_helpEngine);
    m_temporaryFolder.emplace();
    m_folder = m_temporaryFolder->Path();
    m_startFolder = std::filesystem::current_path();
}

void CDesktopTest::TearDown()
{
    std::filesystem::current_path(m_startFolder);
    CFilePicker::Install(nullptr);
    CMessageBoxPresenter::Install(nullptr);
    CHelpEngine::Install(nullptr);
    m_temporaryFolder.reset();
}

BOOL CDesktopTest::RunApplication()
{
    return AfxGetApp()->InitInstance();
}

CSplitMergeDlg& CDesktopTest::MainDialog(CDialogProbe& probe)
{
    return dynamic_cast<CSplitMergeDlg&>(probe.Dialog());
}

std::string CDesktopTest::WriteFile(const std::string& name, const std::string& bytes) const
{
    const std::string path = (m_folder / name).string();
    zandrel::testing::WriteFile(path, bytes);
    return path;
}

std::string CDesktopTest::ReadFile(const std::string& path)
{
    return zandrel::testing::ReadFile(path);
}

std::string CDesktopTest::PatternBytes(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    unsigned state = seed;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}
