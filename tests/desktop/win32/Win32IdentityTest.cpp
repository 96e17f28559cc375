// The Windows programs as the shell and the user meet them: the error mode set at start-up, the folder
// that a picked path makes current, the title and help file that Zandrel.exe takes from its name, and
// the icon and version block in both program files.
#include "framework/platform/ApplicationNames.h"
#include "framework/win32/Win32ErrorMode.h"
#include "framework/win32/Win32Platform.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The path as UTF-8 with the separators it has, as the program hands paths around.
std::string Utf8Path(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

TEST(Win32IdentityTest, StartUpFailsCriticalErrorsWithoutTheSystemsBoxes)
{
    const struct {
        const char* what;
        UINT before;
    } cases[] = {
        {"from the default mode", 0},
        {"keeping a flag the process had", SEM_NOGPFAULTERRORBOX},
    };
    const UINT original = ::GetErrorMode();
    for (const auto& modeCase : cases) {
        SCOPED_TRACE(modeCase.what);
        ::SetErrorMode(modeCase.before);
        ASSERT_EQ(::GetErrorMode(), modeCase.before);
        AfxFailCriticalErrorsQuietly();
        EXPECT_EQ(::GetErrorMode(), modeCase.before | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    }
    ::SetErrorMode(original);
}

// Each way of writing a Windows path finds its folder: backslashes, slashes, a mix, a drive's root, the
// current drive's root, an extended-length (UNC-style) path; a bare name leaves the folder alone.
TEST(Win32IdentityTest, EnterFolderOfFindsTheFolderInEachFormOfWindowsPath)
{
    const zandrel::testing::CTemporaryFolder temporary;
    const std::filesystem::path folder = std::filesystem::canonical(temporary.Path());
    std::filesystem::create_directories(folder / "pieces");
    const std::filesystem::path pieces = folder / "pieces";
    const std::filesystem::path start = std::filesystem::current_path();
    const std::string backslashed = Utf8Path(pieces.native());
    std::string slashed = backslashed;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    std::string mixed = backslashed;
    mixed[mixed.find_last_of('\\')] = '/';
    const std::filesystem::path root = pieces.root_path();
    const std::string drive = Utf8Path(pieces.root_name());

    const struct {
        const char* what;
        std::string picked;
        std::filesystem::path current;
    } cases[] = {
        {"backslashes", backslashed + "\\a.000", pieces},
        {"slashes", slashed + "/a.000", pieces},
        {"a mix of both", mixed + "/a.000", pieces},
        {"the root of a drive", drive + "\\a.000", root},
        {"the root of a drive with a slash", drive + "/a.000", root},
        {"the root of the current drive", "\\a.000", root},
        {"an extended-length path", "\\\\?\\" + backslashed + "\\a.000", pieces},
        {"a bare name", "a.000", folder},
    };
    CWin32Platform platform;
    for (const auto& pathCase : cases) {
        SCOPED_TRACE(pathCase.what + std::string(": ") + pathCase.picked);
        std::filesystem::current_path(folder);
        platform.EnterFolderOf(pathCase.picked);
        EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), pathCase.current))
            << Utf8Path(std::filesystem::current_path());
    }
    std::filesystem::current_path(start);
}

// Windows names files without regard to case: Zandrel.exe is titled Zandrel and finds zandrel.html.
TEST(Win32IdentityTest, TheTitleIsTheFileNameAndTheHelpFileIsFoundInAnyCase)
{
    const zandrel::testing::CTemporaryFolder temporary;
    const std::filesystem::path folder = temporary.Path();
    zandrel::testing::WriteFile(Utf8Path(folder / "zandrel.html"), "the help page");
    const struct {
        const char* executable;
        const char* title;
    } cases[] = {
        {"Zandrel.exe", "Zandrel"},
        {"zandrel.exe", "zandrel"},
        {"ZANDREL.EXE", "ZANDREL"},
    };
    for (const auto& nameCase : cases) {
        SCOPED_TRACE(nameCase.executable);
        std::string executable = Utf8Path(folder / nameCase.executable);
        std::replace(executable.begin(), executable.end(), '\\', '/');
        const CApplicationNames names = CApplicationNames::FromExecutable(executable, ".html");
        EXPECT_EQ(names.title, nameCase.title);
        EXPECT_EQ(zandrel::testing::ReadFile(names.helpFilePath), "the help page") << names.helpFilePath;
    }
}

// The built program is the file Zandrel.exe, with the help page the build copies beside it.
TEST(Win32IdentityTest, TheProgramIsZandrelExeBesideItsHelpPage)
{
    const std::filesystem::path program = ZANDREL_PATH;
    EXPECT_EQ(Utf8Path(program.filename()), "Zandrel.exe");
    EXPECT_TRUE(std::filesystem::exists(program));
    EXPECT_TRUE(std::filesystem::exists(program.parent_path() / "Zandrel.html"));
}

// One image of an icon group: its size and bits per pixel as the group and the image itself give them.
struct CIconImage {
    int width = 0;
    int height = 0;
    int groupBits = 0;
    int imageBits = 0;
};

// The images of icon 128 in the program file, read as the shell reads them.
std::vector<CIconImage> ReadIcon(const std::filesystem::path& program)
{
    std::vector<CIconImage> images;
    HMODULE module =
        ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) {
        ADD_FAILURE() << "cannot load " << Utf8Path(program) << ": error " << ::GetLastError();
        return images;
    }
    HRSRC group = ::FindResourceW(module, MAKEINTRESOURCEW(128), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    const auto* directory =
        group ? static_cast<const std::uint8_t*>(::LockResource(::LoadResource(module, group))) : nullptr;
    if (!directory) {
        ADD_FAILURE() << Utf8Path(program) << " has no icon 128";
        ::FreeLibrary(module);
        return images;
    }
    std::uint16_t count = 0;
    std::memcpy(&count, directory + 4, sizeof count);
    for (std::uint16_t index = 0; index < count; ++index) {
        const std::uint8_t* entry = directory + 6 + 14 * index;
        CIconImage image;
        image.width = entry[0] ? entry[0] : 256;
        image.height = entry[1] ? entry[1] : 256;
        std::uint16_t bits = 0;
        std::uint16_t id = 0;
        std::memcpy(&bits, entry + 6, sizeof bits);
        std::memcpy(&id, entry + 12, sizeof id);
        image.groupBits = bits;
        HRSRC icon = ::FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3));  // RT_ICON
        const auto* header =
            icon ? static_cast<const BITMAPINFOHEADER*>(::LockResource(::LoadResource(module, icon))) : nullptr;
        if (header)
            image.imageBits = header->biBitCount;
        images.push_back(image);
    }
    ::FreeLibrary(module);
    return images;
}

TEST(Win32IdentityTest, BothProgramsCarryTheIconOf16ColourImages)
{
    for (const char* name : {ZANDREL_PATH, ZANDREL_CLI_PATH}) {
        const std::filesystem::path program = name;
        SCOPED_TRACE(Utf8Path(program));
        const std::vector<CIconImage> images = ReadIcon(program);
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(images[0].width, 32);
        EXPECT_EQ(images[0].height, 32);
        EXPECT_EQ(images[1].width, 16);
        EXPECT_EQ(images[1].height, 16);
        for (const CIconImage& image : images) {
            SCOPED_TRACE(image.width);
            EXPECT_EQ(image.groupBits, 4);
            EXPECT_EQ(image.imageBits, 4);
        }
    }
}

// The icon file that the build makes for the resource script: 16 colours in each image too.
TEST(Win32IdentityTest, TheBuiltIconFileHas16ColourImages)
{
    const std::string icon = zandrel::testing::ReadFile(ZANDREL_ICON_PATH);
    ASSERT_GE(icon.size(), 6u);
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(icon[at]); };
    const int count = byte(4) | byte(5) << 8;
    ASSERT_EQ(count, 2);
    ASSERT_GE(icon.size(), 6u + 16u * 2);
    for (int index = 0; index < count; ++index) {
        const std::size_t entry = 6 + 16 * index;
        SCOPED_TRACE(byte(entry));
        EXPECT_EQ(byte(entry + 6) | byte(entry + 7) << 8, 4);
        const std::size_t offset = byte(entry + 12) | byte(entry + 13) << 8 | byte(entry + 14) << 16;
        ASSERT_GE(icon.size(), offset + 16);
        EXPECT_EQ(byte(offset + 14) | byte(offset + 15) << 8, 4);  // biBitCount
    }
}

// The fixed part and the named strings of a program file's version block.
struct CVersionBlock {
    VS_FIXEDFILEINFO fixed{};
    std::vector<std::wstring> strings;
};

CVersionBlock ReadVersion(const std::filesystem::path& program)
{
    CVersionBlock block;
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &ignored);
    if (size == 0) {
        ADD_FAILURE() << Utf8Path(program) << " has no version block: error " << ::GetLastError();
        return block;
    }
    std::vector<char> data(size);
    if (!::GetFileVersionInfoW(program.c_str(), 0, size, data.data())) {
        ADD_FAILURE() << "cannot read the version block of " << Utf8Path(program) << ": error " << ::GetLastError();
        return block;
    }
    void* value = nullptr;
    UINT length = 0;
    if (::VerQueryValueW(data.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO))
        std::memcpy(&block.fixed, value, sizeof block.fixed);
    for (const wchar_t* name : {L"CompanyName", L"FileVersion", L"ProductName", L"ProductVersion", L"LegalCopyright"}) {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
        if (::VerQueryValueW(data.data(), query.c_str(), &value, &length) && length > 0)
            block.strings.emplace_back(static_cast<const wchar_t*>(value));
        else
            block.strings.emplace_back();
    }
    return block;
}

TEST(Win32IdentityTest, TheCommandLineProgramCarriesTheProgramsVersionBlock)
{
    const CVersionBlock program = ReadVersion(ZANDREL_PATH);
    const CVersionBlock commandLine = ReadVersion(ZANDREL_CLI_PATH);
    EXPECT_EQ(commandLine.fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(commandLine.fixed.dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(commandLine.fixed.dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(commandLine.fixed.dwFileVersionMS, program.fixed.dwFileVersionMS);
    EXPECT_EQ(commandLine.fixed.dwProductVersionLS, program.fixed.dwProductVersionLS);
    ASSERT_EQ(commandLine.strings.size(), program.strings.size());
    for (std::size_t index = 0; index < program.strings.size(); ++index) {
        EXPECT_FALSE(commandLine.strings[index].empty()) << index;
        EXPECT_EQ(commandLine.strings[index], program.strings[index]) << index;
    }
}

}  // namespace
