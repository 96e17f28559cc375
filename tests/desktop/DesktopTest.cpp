#include "tests/desktop/DesktopTest.h"

#include "framework/api/WinApp.h"
#include "framework/platform/Platform.h"
#include "tests/support/FileContents.h"

#include <cstdlib>

void CDesktopTest::SetUp()
{
    m_services.emplace(CPlatformServices{&m_picker, &m_messageBox, &m_helpEngine});
    m_temporaryFolder.emplace();
    m_folder = m_temporaryFolder->Path();
    m_startFolder = std::filesystem::current_path();
}

void CDesktopTest::TearDown()
{
    std::filesystem::current_path(m_startFolder);
    m_services.reset();
    m_temporaryFolder.reset();
}

void CDesktopTest::UseThePlatformsMessageBox()
{
    m_services.reset();
    m_services.emplace(CPlatformServices{&m_picker, CPlatform::Current().StandardServices().messageBox, &m_helpEngine});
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
