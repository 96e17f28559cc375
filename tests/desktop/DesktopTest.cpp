/*
 * Sets up and clears away what a desktop test needs: the fake services, a temporary folder and the
 * current folder to return to. RunApplication then starts the real application object, whose
 * dialogs the script drives.
 */
#include "tests/desktop/DesktopTest.h"

#include "framework/api/WinApp.h"
#include "framework/platform/Platform.h"
#include "tests/support/FileContents.h"

#include <algorithm>
#include <cstdlib>

#ifdef _WIN32
#include "framework/testing/win32/Win32TestWindow.h"
#endif

void CDesktopTest::SetUp()
{
    m_services.emplace(CPlatformServices{&m_picker, &m_messageBox, &m_helpEngine});
    m_temporaryFolder.emplace();
    m_folder = m_temporaryFolder->Path();
    m_startFolder = std::filesystem::current_path();
}

void CDesktopTest::TearDown()
{
    // The current folder is restored first, so that the temporary folder is not in use as such
    // when it is removed.
    std::filesystem::current_path(m_startFolder);
    m_services.reset();
    m_temporaryFolder.reset();
}

void CDesktopTest::UseThePlatformsMessageBox()
{
    // The scope holding the fakes ends before the standard message box is asked for; the picker
    // and help engine stay fakes.
    m_services.reset();
    m_services.emplace(CPlatformServices{&m_picker, CPlatform::Current().StandardServices().messageBox, &m_helpEngine});
}

BOOL CDesktopTest::RunApplication()
{
    return AfxGetApp()->InitInstance();
}

CSplitMergeDlg& CDesktopTest::MainDialog(CDialogProbe& probe)
{
    // The cast to a reference throws std::bad_cast when the probe drives another dialog, such as
    // the about box.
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

#ifdef _WIN32
std::string CDesktopTest::TestProgramTitle()
{
    return "zandrel_desktop_tests";
}

std::string CDesktopTest::ExpectedHelpFile()
{
    const std::filesystem::path program(win32test::ProgramPath());
    const std::u8string helpFile = (program.parent_path() / "zandrel_desktop_tests.html").u8string();
    std::string path(helpFile.begin(), helpFile.end());
    // The expected path is written with forward slashes, as the comparison is on plain text.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}
#else
std::string CDesktopTest::TestProgramTitle()
{
    return "Zandrel_desktop_tests";
}

std::string CDesktopTest::ExpectedHelpFile()
{
    // The link names the running program file itself, however the test was started.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "zandrel_desktop_tests.html").string();
}
#endif
