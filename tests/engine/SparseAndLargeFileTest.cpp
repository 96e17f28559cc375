#include "engine/MergeRun.h"
#include "engine/ResultsLog.h"
#include "engine/SplitRun.h"
#include "tests/engine/PosixFiles.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExpectedLogs.h"
#include "tests/support/TestBytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace zandrel::testing {
namespace {

// Every byte comes back, past 4 GiB too, and holes stay holes in the pieces and the target.
class SparseAndLargeFileTest : public CFolderFixture {};

TEST_F(SparseAndLargeFileTest, PiecesAndTargetOfASparseSourceTakeNoMoreDiskThanItsData)
{
    // 128 one-byte islands 8 MiB apart in a 1 GiB file cut into 100 MiB pieces.
    const std::string source = PathOf("sparse.img");
    const off_t length = off_t{1} << 30;
    const off_t spacing = off_t{8} << 20;
    WriteSparseFile(source, length, spacing);
    const std::uint64_t sourceUsage = DiskUsage(source);
    ASSERT_LT(sourceUsage, std::uint64_t{8} << 20) << "the temporary folder's file system keeps no holes";

    CTextResultsLog splitLog;
    ASSERT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(102400 * 1024)}, splitLog))
        << splitLog.Text();
    std::uint64_t piecesUsage = 0;
    std::uint64_t piecesLength = 0;
    for (int piece = 0; piece < 11; ++piece) {
        const std::string name = PathOf("sparse.0" + std::to_string(piece / 10) + std::to_string(piece % 10));
        piecesUsage += DiskUsage(name);
        piecesLength += FileSize(name);
    }
    EXPECT_EQ(piecesLength, static_cast<std::uint64_t>(length));
    // A block per island, and one more where an island's block is cut at a piece's end.
    EXPECT_LE(piecesUsage, sourceUsage + 11 * 4096);

    CTextResultsLog mergeLog;
    ASSERT_TRUE(RunMerge({.piecePath = PathOf("sparse.000"), .target = {PathOf("joined.img")}}, mergeLog))
        << mergeLog.Text();
    EXPECT_LE(DiskUsage(PathOf("joined.img")), sourceUsage + 11 * 4096);
    EXPECT_EQ(FileSize(PathOf("joined.img")), static_cast<std::uint64_t>(length));
    const int joined = ::open(PathOf("joined.img").c_str(), O_RDONLY);
    char byte = 0;
    EXPECT_EQ(::pread(joined, &byte, 1, spacing / 2 + 77 * spacing), 1);
    EXPECT_EQ(byte, 'x');
    ::close(joined);
}

// Where the next data of a file starts at or after the offset, or the end when only a hole follows.
off_t NextData(int file, off_t offset, off_t end)
{
    const off_t data = ::lseek(file, offset, SEEK_DATA);
    return data < 0 ? end : data;
}

// Whether two files of the same length hold the same bytes. Stretches that are holes in both read as
// zeros in both, so only stretches where either file has data are read and compared.
bool HaveSameBytes(const std::string& first, const std::string& second)
{
    const int files[] = {::open(first.c_str(), O_RDONLY), ::open(second.c_str(), O_RDONLY)};
    const off_t end = static_cast<off_t>(FileSize(first));
    std::vector<char> chunks[2] = {std::vector<char>(1 << 20), std::vector<char>(1 << 20)};
    bool same = files[0] >= 0 && files[1] >= 0 && FileSize(second) == static_cast<std::uint64_t>(end);
    for (off_t offset = 0; same && offset < end;) {
        offset = std::min(NextData(files[0], offset, end), NextData(files[1], offset, end));
        off_t stretchEnd = end;
        for (const int file : files) {
            if (NextData(file, offset, end) == offset)
                stretchEnd = std::min(stretchEnd, ::lseek(file, offset, SEEK_HOLE));
        }
        for (; same && offset < stretchEnd; offset += static_cast<off_t>(chunks[0].size())) {
            const auto length = static_cast<std::size_t>(std::min<off_t>(stretchEnd - offset, chunks[0].size()));
            for (int index = 0; index < 2; ++index)
                same =
                    same && ::pread(files[index], chunks[index].data(), length, offset) == static_cast<ssize_t>(length);
            same = same && std::equal(chunks[0].begin(), chunks[0].begin() + length, chunks[1].begin());
        }
        offset = std::min(offset, stretchEnd);
    }
    ::close(files[0]);
    ::close(files[1]);
    return same;
}

TEST_F(SparseAndLargeFileTest, SourcesOfFourGibibytesAndMoreRoundTripByteForByte)
{
    const std::string source = PathOf("large.img");
    const std::int64_t fourGibibytes = std::int64_t{4} << 30;
    const std::int64_t length = fourGibibytes + 9000;
    {
        const int file = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::ftruncate(file, length), 0);
        const std::string marks = MakeBytes(8192);
        for (const std::int64_t offset :
             {std::int64_t{0}, (std::int64_t{1} << 30) - 100, fourGibibytes - 4096, length - 8192})
            ASSERT_EQ(::pwrite(file, marks.data(), marks.size(), offset), static_cast<ssize_t>(marks.size()));
        ::close(file);
    }
    CTextResultsLog splitLog;
    ASSERT_TRUE(RunSplit({.source = {source}, .sizes = CPieceLengths::OfSize(1048576 * 1024)}, splitLog))
        << splitLog.Text();
    for (const char* counter : {"000", "001", "002", "003"})
        EXPECT_EQ(FileSize(PathOf(std::string("large.") + counter)), std::uint64_t{1} << 30);
    EXPECT_EQ(FileSize(PathOf("large.004")), 9000u);

    CTextResultsLog mergeLog;
    ASSERT_TRUE(RunMerge({.piecePath = PathOf("large.000"), .target = {PathOf("joined.img")}}, mergeLog))
        << mergeLog.Text();
    EXPECT_EQ(FileSize(PathOf("joined.img")), static_cast<std::uint64_t>(length));
    EXPECT_TRUE(HaveSameBytes(source, PathOf("joined.img")));
}

}  // namespace
}  // namespace zandrel::testing
