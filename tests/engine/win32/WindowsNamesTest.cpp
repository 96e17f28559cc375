#include "engine/MergeRun.h"
#include "engine/PieceName.h"
#include "engine/ResultsLog.h"
#include "engine/RunFailure.h"
#include "engine/SplitRun.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <windows.h>

#include <filesystem>
#include <set>
#include <string>

// Names as Windows takes them: those it keeps for devices, final dots and spaces, and the roots of
// paths, whose "." belongs to no name.

namespace zandrel::testing {
namespace {

constexpr char kDeviceReason[] = "A name the system keeps for a device";

class WindowsNamesTest : public CFolderFixture {
protected:
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_directory))
            names.insert(entry.path().filename().string());
        return names;
    }
};

class WindowsDeviceNameTest : public WindowsNamesTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowsDeviceNameTest, ATargetNamedForADeviceIsRefusedBeforeAnythingIsWritten)
{
    WriteFile(PathOf("report.000"), MakeBytes(100, 1));
    const std::set<std::string> before = Names();
    const std::string target = PathOf(GetParam());
    CTextResultsLog log;
    EXPECT_FALSE(RunMerge({.piecePath = PathOf("report.000"), .target = {target}}, log));
    EXPECT_EQ(log.Text(),
              MergeLogStart(target, {}) + CannotOpenForWriting(target, kDeviceReason) + kErrorOpeningOutput);
    EXPECT_EQ(Names(), before);
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowsDeviceNameTest,
                         ::testing::Values("NUL", "CON", "aux", "Prn", "COM1", "com0", "LPT1.x", "con.bin", "NUL ",
                                           "nul.", "CONIN$", "conout$.txt", "COM\xC2\xB9"));

TEST_F(WindowsNamesTest, PiecesOfASourceNamedForADeviceAreRefusedBeforeAnyIsWritten)
{
    // Only the "\\?\" form reaches such a name, as another program may have used it.
    const std::wstring source = L"\\\\?\\" + std::filesystem::path(PathOf("aux.txt")).make_preferred().wstring();
    const HANDLE file = ::CreateFileW(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(file, "bytes", 5, &written, nullptr));
    ::CloseHandle(file);

    CTextResultsLog log;
    EXPECT_FALSE(RunSplit({.source = {PathOf("aux.txt")}, .sizes = CPieceLengths::OfSize(1024)}, log));
    EXPECT_EQ(log.Text(), SplitLogStart(PathOf("aux.txt"), {}) +
                              CannotOpenForWriting(PathOf("aux.000"), kDeviceReason) + kErrorOpeningOutput);
    EXPECT_EQ(Names(), (std::set<std::string>{"aux.txt"}));
    ::DeleteFileW(source.c_str());
}

TEST_F(WindowsNamesTest, ATargetWithFinalDotsOrSpacesIsMadeAsWindowsMakesIt)
{
    const std::string bytes = MakeBytes(3000, 2);
    WriteFile(PathOf("report.doc"), bytes);
    CTextResultsLog splitLog;
    ASSERT_TRUE(RunSplit({.source = {PathOf("report.doc")}, .sizes = CPieceLengths::OfSize(1024)}, splitLog))
        << splitLog.Text();
    for (const char* typed : {"out.", "spaced . .", "dots..."}) {
        SCOPED_TRACE(typed);
        CTextResultsLog log;
        EXPECT_TRUE(RunMerge({.piecePath = PathOf("report.000"), .target = {PathOf(typed)}}, log)) << log.Text();
        std::string made = typed;
        made.erase(made.find_last_not_of(". ") + 1);
        EXPECT_TRUE(ReadFile(PathOf(made)) == bytes);
    }
}

// A path and the first piece name of a file at it: the root's "." is no "." of a name.
struct RootCase {
    const char* name;
    std::string source;
    std::string firstPiece;
};

const RootCase kRootCases[] = {
    {"Drive", "C:\\data\\a.bin", "C:\\data\\a.000"},
    {"DriveRelative", "C:a.b", "C:a.000"},
    {"DevicePrefix", "\\\\.\\C:\\data\\a.bin", "\\\\.\\C:\\data\\a.000"},
    {"LongPathPrefix", "\\\\?\\C:\\data\\a.bin", "\\\\?\\C:\\data\\a.000"},
    {"ServerWithADot", "\\\\files.lan\\share\\a.bin", "\\\\files.lan\\share\\a.000"},
    {"ShareWithADot", "\\\\files\\share.2\\a.bin", "\\\\files\\share.2\\a.000"},
    {"PrefixedServer", "\\\\?\\UNC\\files.lan\\share\\a.bin", "\\\\?\\UNC\\files.lan\\share\\a.000"},
    {"FolderWithADot", "\\\\.\\C:\\v1.2\\a.bin", "\\\\.\\C:\\v1.2\\a.000"},
    {"ProfileWithADot", "C:\\Users\\ana.silva\\Documents\\video.mp4", "C:\\Users\\ana.silva\\Documents\\video.000"},
    {"DottedFolderAndNoDotInTheName", "C:\\old.files\\README", "C:\\old.files\\README.000"},
    {"ForwardSlashes", "C:/old.files/report.doc", "C:/old.files/report.000"},
    {"NoDotAfterTheRoot", "\\\\.\\C:\\data\\readme", "\\\\.\\C:\\data\\readme.000"},
};

void PrintTo(const RootCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class WindowsRootTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(WindowsRootTest, TheFirstDotIsLookedForInTheFilesOwnName)
{
    EXPECT_EQ(MakeFirstPieceName(GetParam().source), GetParam().firstPiece);
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowsRootTest, ::testing::ValuesIn(kRootCases), kCaseName);

TEST_F(WindowsNamesTest, AFileNamedInTheDeviceNamespaceIsCutBesideItself)
{
    const std::string bytes = MakeBytes(3000, 3);
    WriteFile(PathOf("movie.mkv"), bytes);
    const std::string source = "\\\\.\\" + PathOf("movie.mkv");
    CTextResultsLog splitLog;
    ASSERT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1024)}, splitLog)) << splitLog.Text();
    EXPECT_EQ(Names(), (std::set<std::string>{"movie.000", "movie.001", "movie.002", "movie.mkv"}));

    CTextResultsLog mergeLog;
    ASSERT_TRUE(RunMerge({.piecePath = "\\\\.\\" + PathOf("movie.000"), .target = {PathOf("joined.mkv")}}, mergeLog))
        << mergeLog.Text();
    EXPECT_TRUE(ReadFile(PathOf("joined.mkv")) == bytes);
}

// A handle to a file held as another program holds it: without sharing, or sharing reads and writes but
// not its removal.
class CHeldFile {
public:
    CHeldFile(const std::string& path, DWORD sharing)
        : m_handle(::CreateFileA(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr))
    {
        EXPECT_NE(m_handle, INVALID_HANDLE_VALUE) << "cannot hold " << path;
    }
    ~CHeldFile() { ::CloseHandle(m_handle); }
    CHeldFile(const CHeldFile&) = delete;
    CHeldFile& operator=(const CHeldFile&) = delete;

private:
    HANDLE m_handle;
};

// A split that cannot create a piece gives the reason of the call that failed, not that of a later look
// at the name.
class WindowsReasonTest : public WindowsNamesTest {
protected:
    // Splits movie.mkv into one piece, whose name is taken, and checks the reason given.
    void ExpectSplitRefused(DWORD error)
    {
        CTextResultsLog log;
        EXPECT_FALSE(RunSplit({.source = {PathOf("movie.mkv")}, .sizes = CPieceLengths::OfSize(1024 * 1024)}, log));
        EXPECT_EQ(log.Text(),
                  SplitLogStart(PathOf("movie.mkv"), {}) +
                      CannotOpenForWriting(PathOf("movie.000"), DescribeSystemError(static_cast<int>(error))) +
                      "Error opening output file..\r\n");
    }

    void SetUp() override
    {
        WindowsNamesTest::SetUp();
        WriteFile(PathOf("movie.mkv"), MakeBytes(3000, 5));
        WriteFile(PathOf("movie.000"), "old");
    }
};

TEST_F(WindowsReasonTest, APieceNameHeldOpenByAnotherProgram)
{
    {
        const CHeldFile held(PathOf("movie.000"), 0);
        ExpectSplitRefused(ERROR_SHARING_VIOLATION);
    }
    EXPECT_EQ(ReadFile(PathOf("movie.000")), "old");
}

TEST_F(WindowsReasonTest, AReadOnlyFileAtAPiecesName)
{
    const std::string piece = PathOf("movie.000");
    ASSERT_TRUE(::SetFileAttributesA(piece.c_str(), FILE_ATTRIBUTE_READONLY));
    // Wine run as root keeps the attribute but lets root write all the same.
    const HANDLE writable = ::CreateFileA(piece.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (writable != INVALID_HANDLE_VALUE) {
        ::CloseHandle(writable);
        ::SetFileAttributesA(piece.c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "this system lets a read-only file be written";
    }
    ExpectSplitRefused(ERROR_ACCESS_DENIED);
    ::SetFileAttributesA(piece.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadFile(piece), "old");
}

// A target with the read-only attribute is not replaced, as no program may write it: the merge fails
// with the system's reason before anything is made, and the old file stays whole.
TEST_F(WindowsNamesTest, AReadOnlyTargetIsNotReplaced)
{
    WriteFile(PathOf("movie.000"), MakeBytes(3000, 6));
    const std::string target = PathOf("kept.mkv");
    WriteFile(target, "the user's old file");
    ASSERT_TRUE(::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
    CTextResultsLog log;
    EXPECT_FALSE(RunMerge({.piecePath = PathOf("movie.000"), .target = {target}}, log));
    EXPECT_EQ(log.Text(), MergeLogStart(target, {}) +
                              CannotOpenForWriting(target, DescribeSystemError(ERROR_ACCESS_DENIED)) +
                              "Error opening output file..\r\n");
    EXPECT_EQ(::GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_READONLY, DWORD{FILE_ATTRIBUTE_READONLY});
    ::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadFile(target), "the user's old file");
    EXPECT_EQ(Names(), (std::set<std::string>{"kept.mkv", "movie.000"}));
}

// A target another program holds open is not replaced: the merge fails with the system's reason and the
// old file stays whole.
TEST_F(WindowsNamesTest, ATargetHeldOpenElsewhereIsKeptAndTheReasonGiven)
{
    WriteFile(PathOf("movie.000"), MakeBytes(3000, 6));
    const std::string target = PathOf("joined.mkv");
    WriteFile(target, "the user's old file");
    {
        const CHeldFile held(target, FILE_SHARE_READ | FILE_SHARE_WRITE);
        CTextResultsLog log;
        EXPECT_FALSE(RunMerge({.piecePath = PathOf("movie.000"), .target = {target}}, log));
        EXPECT_NE(log.Text().find("error writing \u00AB" + target + "\u00BB: "), std::string::npos) << log.Text();
        EXPECT_TRUE(log.Text().ends_with("Error writing output file..\r\n")) << log.Text();
    }
    EXPECT_EQ(ReadFile(target), "the user's old file");
    EXPECT_EQ(Names(), (std::set<std::string>{"joined.mkv", "movie.000"}));
}

}  // namespace
}  // namespace zandrel::testing
