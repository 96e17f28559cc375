// The Windows programs as the shell and the user meet them: the error mode set at start-up, the folder
// that a picked path makes current, the title and help file that Zandrel.exe takes from its name, and
// the icon, version block and manifest in both program files.
#include "framework/platform/ApplicationNames.h"
#include "framework/win32/Win32ErrorMode.h"
#include "framework/win32/Win32Platform.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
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
    // PNG-compressed, as the system reads images of high-DPI screens and large views.
    bool png = false;
};

// Whether the image's bytes are a PNG file's.
bool IsPng(const void* bytes, std::size_t size)
{
    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

// The bits per pixel of a PNG image: 32 for 8-bit RGBA (IHDR's bit depth and colour type).
int PngBits(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 26)
        return 0;
    const int depth = bytes[24];
    const int colourType = bytes[25];
    return colourType == 6 ? depth * 4 : colourType == 2 ? depth * 3 : depth;
}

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
        const auto* bytes =
            icon ? static_cast<const std::uint8_t*>(::LockResource(::LoadResource(module, icon))) : nullptr;
        const std::size_t size = icon ? ::SizeofResource(module, icon) : 0;
        image.png = bytes && IsPng(bytes, size);
        if (image.png)
            image.imageBits = PngBits(bytes, size);
        else if (bytes && size >= sizeof(BITMAPINFOHEADER))
            image.imageBits = reinterpret_cast<const BITMAPINFOHEADER*>(bytes)->biBitCount;
        images.push_back(image);
    }
    ::FreeLibrary(module);
    return images;
}

// The images every icon of the programs holds: the 32- and 16-pixel images the resource script names,
// in 16 colours, then 48 and 256 pixels in PNG, rendered from the drawing, for high-DPI screens.
const struct {
    int size;
    int bits;
    bool png;
} kIconImages[] = {{32, 4, false}, {16, 4, false}, {48, 32, true}, {256, 32, true}};

TEST(Win32IdentityTest, BothProgramsCarryTheNamedImagesAndLargePngImages)
{
    for (const char* name : {ZANDREL_PATH, ZANDREL_CLI_PATH}) {
        const std::filesystem::path program = name;
        SCOPED_TRACE(Utf8Path(program));
        const std::vector<CIconImage> images = ReadIcon(program);
        ASSERT_EQ(images.size(), std::size(kIconImages));
        for (std::size_t index = 0; index < images.size(); ++index) {
            SCOPED_TRACE(kIconImages[index].size);
            EXPECT_EQ(images[index].width, kIconImages[index].size);
            EXPECT_EQ(images[index].height, kIconImages[index].size);
            EXPECT_EQ(images[index].groupBits, kIconImages[index].bits);
            EXPECT_EQ(images[index].imageBits, kIconImages[index].bits);
            EXPECT_EQ(images[index].png, kIconImages[index].png);
        }
    }
}

// The icon file that the build makes for the resource script holds the same images.
TEST(Win32IdentityTest, TheBuiltIconFileHoldsTheNamedImagesAndLargePngImages)
{
    const std::string icon = zandrel::testing::ReadFile(ZANDREL_ICON_PATH);
    ASSERT_GE(icon.size(), 6u);
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(icon[at]); };
    const std::size_t count = byte(4) | byte(5) << 8;
    ASSERT_EQ(count, std::size(kIconImages));
    ASSERT_GE(icon.size(), 6u + 16u * count);
    for (std::size_t index = 0; index < count; ++index) {
        const std::size_t entry = 6 + 16 * index;
        SCOPED_TRACE(kIconImages[index].size);
        EXPECT_EQ(byte(entry) == 0 ? 256 : byte(entry), kIconImages[index].size);
        EXPECT_EQ(byte(entry + 6) | byte(entry + 7) << 8, kIconImages[index].bits);
        const std::size_t offset = byte(entry + 12) | byte(entry + 13) << 8 | byte(entry + 14) << 16;
        ASSERT_GE(icon.size(), offset + 26);
        const auto* image = reinterpret_cast<const std::uint8_t*>(icon.data() + offset);
        EXPECT_EQ(IsPng(image, icon.size() - offset), kIconImages[index].png);
        if (!kIconImages[index].png) {
            EXPECT_EQ(byte(offset + 14) | byte(offset + 15) << 8, kIconImages[index].bits);  // biBitCount
        }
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
    for (const wchar_t* name : {L"CompanyName", L"FileVersion", L"ProductName", L"ProductVersion", L"LegalCopyright",
                                L"FileDescription", L"InternalName", L"OriginalFilename"}) {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
        if (::VerQueryValueW(data.data(), query.c_str(), &value, &length) && length > 0)
            block.strings.emplace_back(static_cast<const wchar_t*>(value));
        else
            block.strings.emplace_back();
    }
    return block;
}

// The strings of the version block that name the product, shared by both programs, and those that
// name the program file, each program's own.
constexpr std::size_t kProductStrings = 5;

TEST(Win32IdentityTest, TheCommandLineProgramCarriesTheProductsVersionAndItsOwnNames)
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
        if (index < kProductStrings)
            EXPECT_EQ(commandLine.strings[index], program.strings[index]) << index;
        else
            EXPECT_NE(commandLine.strings[index], program.strings[index]) << index;
    }
    ASSERT_EQ(program.strings.size(), kProductStrings + 3);
    EXPECT_EQ(program.strings[kProductStrings + 2], L"Zandrel.EXE");
    EXPECT_EQ(commandLine.strings[kProductStrings + 1], L"zandrel-cli");
    EXPECT_EQ(commandLine.strings[kProductStrings + 2], L"zandrel-cli.exe");
    EXPECT_NE(commandLine.strings[kProductStrings].find(L"command line"), std::wstring::npos);
}

// The manifest each program carries, as the system reads it at start-up.
std::string ReadManifest(const std::filesystem::path& program)
{
    HMODULE module =
        ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) {
        ADD_FAILURE() << "cannot load " << Utf8Path(program) << ": error " << ::GetLastError();
        return {};
    }
    std::string manifest;
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    const auto* text = resource ? static_cast<const char*>(::LockResource(::LoadResource(module, resource))) : nullptr;
    if (text)
        manifest.assign(text, ::SizeofResource(module, resource));
    else
        ADD_FAILURE() << Utf8Path(program) << " has no manifest 1";
    ::FreeLibrary(module);
    return manifest;
}

TEST(Win32IdentityTest, BothProgramsTakePathsLongerThanMaxPathWhereTheSystemAllowsThem)
{
    for (const char* name : {ZANDREL_PATH, ZANDREL_CLI_PATH}) {
        SCOPED_TRACE(name);
        const std::string manifest = ReadManifest(name);
        EXPECT_NE(manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"
                                "</longPathAware>"),
                  std::string::npos)
            << manifest;
    }
}

}  // namespace
