#include "tests/desktop/DesktopTest.h"

#include "framework/WinApp.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

void CDesktopTest::SetUp()
{
    CFilePicker::Install(&m_picker);
    CMessageBoxPresenter::Install(&m_messageBox);
    CHelpEngine::Install(&m_helpEngine);
    std::string pattern = (std::filesystem::temp_directory_path() / "zandrel-desktop-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot make a folder from " << pattern;
    m_folder = pattern;
}

void CDesktopTest::TearDown()
{
    CFilePicker::Install(nullptr);
    CMessageBoxPresenter::Install(nullptr);
    CHelpEngine::Install(nullptr);
    std::error_code ignored;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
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
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(file.good()) << "cannot write " << path;
    return path;
}

std::string CDesktopTest::ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << "cannot read " << path;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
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
