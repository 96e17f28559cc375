/*
 * Writes three files into a temporary folder, has the writer make a recovery set over them,
 * removes one file and damages another, then has the reader load the set, check the files and
 * repair them. The set has to be written while the files are still whole, and the result of the
 * check is what the repair works from. Success is judged by the files' bytes and by the number of
 * entries left in the folder.
 */
#include "engine/recovery/RecoverySetReader.h"
#include "engine/recovery/RecoverySetWriter.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestBytes.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zandrel {
namespace {

using zandrel::testing::CTemporaryFolder;
using zandrel::testing::MakeBytes;

// The path of a name given in UTF-8, as the engine takes names, in the folder.
std::filesystem::path PathIn(const CTemporaryFolder& folder, const std::string& name)
{
    // The char8_t string makes the path take the bytes as UTF-8; from a plain std::string, Windows
    // would read them in a narrow code page and the accented names could come out different.
    return folder.Path() / std::filesystem::path(std::u8string(name.begin(), name.end()));
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << "cannot write " << path;
}

// Checks with EXPECT, because a gtest ASSERT returns without a value and cannot stand in a
// function that returns one.
std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Our own set and our own repair on every system, without another tool: a lost piece and a damaged one
// rebuilt through the stand-ins, names beyond ASCII included, in one stretch and in many.
TEST(RecoveryRoundTripTest, OurRepairRebuildsALostAndADamagedPieceFromOurSet)
{
    for (std::size_t memoryLimit : {std::size_t{64} << 20, std::size_t{2048}}) {
        const CTemporaryFolder folder;
        const std::map<std::string, std::string> files = {
            {"série été.000", MakeBytes(7 * 1024, 31)},
            {"série été.001", MakeBytes(7 * 1024, 32)},
            {"série été.002", MakeBytes(3 * 1024 + 3, 33)},
        };
        std::vector<std::string> names;
        for (const auto& [name, bytes] : files) {
            WriteBytes(PathIn(folder, name), bytes);
            names.push_back(name);
        }
        CRecoverySetOptions options;
        options.sliceSize = 1024;
        options.recoverySliceCount = 12;
        options.memoryLimit = memoryLimit;
        const std::u8string folderPath = folder.Path().u8string();
        CRecoverySetWriter writer(std::string(folderPath.begin(), folderPath.end()), names, "série été", options);
        std::string error;
        ASSERT_TRUE(writer.Write(error)) << error;

        std::filesystem::remove(PathIn(folder, "série été.000"));
        std::string damaged = files.at("série été.002");
        // Flipping one bit surely changes the byte and leaves the file's length as it was, so only
        // the contents can show the damage.
        damaged[2000] ^= 0x20;
        WriteBytes(PathIn(folder, "série été.002"), damaged);

        const std::u8string setPath = PathIn(folder, "série été.par2").u8string();
        CRecoverySetReader reader(std::string(setPath.begin(), setPath.end()), memoryLimit);
        ASSERT_TRUE(reader.Load(error)) << error;
        CRecoveryCheck check;
        ASSERT_TRUE(reader.Check(check, error)) << error;
        // With slices of 1024 bytes the removed file loses 7, and offset 2000 lies in the slice
        // from 1024 to 2047 of the damaged one: 7 + 1 = 8, within the 12 recovery slices.
        EXPECT_EQ(check.lostSliceCount, 8u);
        std::vector<std::string> rebuilt;
        ASSERT_TRUE(reader.Repair(check, rebuilt, error)) << error;
        // The untouched "série été.001" must not be among the rebuilt files.
        EXPECT_EQ(rebuilt.size(), 2u);
        for (const auto& [name, bytes] : files)
            EXPECT_TRUE(ReadBytes(PathIn(folder, name)) == bytes) << name;
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            ++entries;
        EXPECT_EQ(entries, files.size() + writer.OutputNames().size()) << "a stand-in was left behind";
    }
}

}  // namespace
}  // namespace zandrel
