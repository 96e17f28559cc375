/*
 * Checks WriteAll on real descriptors, both at a given offset and as a stream: the bytes must land
 * in the right place, and a failed write must hand back the system's error code.
 */
#include "engine/linux/WriteAll.h"
#include "tests/engine/FolderFixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace zandrel::testing {
namespace {

using WriteAllTest = CFolderFixture;

TEST_F(WriteAllTest, WritesEveryByteAtTheOffsetOrWhereAStreamStands)
{
    const int file = ::open(PathOf("out").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    const std::string bytes(300000, 'z');
    // Writes at an offset must leave the descriptor's own position at 0: had these two moved it,
    // the stream write below would put "HE" at byte 300004 instead of over "he".
    EXPECT_TRUE(WriteAll(file, "head", 4, 0, false));
    EXPECT_TRUE(WriteAll(file, bytes.data(), bytes.size(), 4, false));
    // A stream is written where it stands, whatever offset is given: here at the file's start.
    EXPECT_TRUE(WriteAll(file, "HE", 2, 1000, true));
    ::close(file);
    EXPECT_EQ(ReadFile(PathOf("out")), "HEad" + bytes);
}

TEST_F(WriteAllTest, GivesTheReasonOfTheWriteThatFailed)
{
    const struct {
        const char* name;
        const char* path;
        int flags;
        int reason;
    } cases[] = {
        {"a full disk", "/dev/full", O_WRONLY, ENOSPC},
        {"a file open only for reading", "/dev/null", O_RDONLY, EBADF},
    };
    for (const auto& [name, path, flags, reason] : cases) {
        const int descriptor = ::open(path, flags | O_CLOEXEC);
        ASSERT_GE(descriptor, 0) << name;
        // Both ways of writing must report the same error; neither device keeps any bytes, so the
        // second pass meets the same conditions.
        for (const bool isStream : {false, true}) {
            const CSystemResult written = WriteAll(descriptor, "bytes", 5, 0, isStream);
            EXPECT_FALSE(written) << name;
            EXPECT_EQ(written.Code(), reason) << name;
        }
        ::close(descriptor);
    }
}

}  // namespace
}  // namespace zandrel::testing
