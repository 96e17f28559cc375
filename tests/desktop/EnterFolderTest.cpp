// The folder that a picked path makes current on Linux: only "/" separates folders there, so a
// backslash is part of a file name.
#include "framework/platform/Platform.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Each case calls EnterFolderOf from the same starting folder and compares the process's current
// folder afterwards; the picked files are never created, only their folders.
TEST(EnterFolderTest, TheFolderBeforeTheLastSlashBecomesCurrent)
{
    const zandrel::testing::CTemporaryFolder temporary;
    // The current folder is reported with symbolic links resolved, so an unresolved temporary path
    // could compare unequal.
    const std::filesystem::path folder = std::filesystem::canonical(temporary.Path());
    std::filesystem::create_directories(folder / "pieces" / "more");
    // This makes one folder whose name holds a backslash, not two nested ones.
    std::filesystem::create_directories(folder / "back\\slash");
    const std::filesystem::path start = std::filesystem::current_path();
    const struct {
        const char* what;
        std::string picked;
        std::filesystem::path current;
    } cases[] = {
        {"a full path", (folder / "pieces" / "a.000").string(), folder / "pieces"},
        {"a doubled slash", folder.string() + "/pieces//a.000", folder / "pieces"},
        {"a relative path", "pieces/more/a.000", folder / "pieces" / "more"},
        {"the root", "/a.000", "/"},
        {"a bare name", "a.000", folder},
        {"a backslash in a name", "back\\slash\\a.000", folder},
        {"a folder named with a backslash", "back\\slash/a.000", folder / "back\\slash"},
    };
    for (const auto& pathCase : cases) {
        SCOPED_TRACE(pathCase.what + std::string(": ") + pathCase.picked);
        // The previous case moved the current folder: after "/a.000" it is "/", and the bare name
        // "a.000" must leave this folder current.
        std::filesystem::current_path(folder);
        CPlatform::Current().EnterFolderOf(pathCase.picked);
        EXPECT_EQ(std::filesystem::current_path(), pathCase.current);
    }
    // The current folder belongs to the whole process, so later tests would inherit it.
    std::filesystem::current_path(start);
}

}  // namespace
