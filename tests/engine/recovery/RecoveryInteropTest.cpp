/*
 * Holds our writer and reader of recovery sets against the par2 command, which has to be
 * installed. The tests write known files into the fixture's folder, make a set with one side,
 * damage the files, and let one side or the other repair them. The result is compared byte for
 * byte with the contents kept in memory, or, where repair is impossible, the folder must stay as
 * it was. Files have to be written before the set is made, and damage comes after it.
 */
#include "engine/recovery/RecoverySetReader.h"
#include "engine/recovery/RecoverySetWriter.h"
#include "tests/engine/FolderFixture.h"
#include "tests/support/TestBytes.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zandrel {
namespace {

using testing::CFolderFixture;
using testing::Exists;
using testing::FolderNames;
using testing::MakeBytes;
using testing::ReadFile;
using testing::WriteFile;

// The files a set protects: an empty one, one shorter than a slice, names with spaces and letters
// beyond ASCII, and files of several slices whose last slice is short.
const std::map<std::string, std::string>& SeriesFiles()
{
    // With slices of 4096 bytes these take 0, 1, 6, 9 and 4 slices, 20 in all; the repair tests
    // count on these numbers. The map is built once, so every test sees the same bytes.
    static const std::map<std::string, std::string> files = {
        {"empty.000", ""},
        {"short piece.001", MakeBytes(100, 2)},
        {"pièce à Zürich.002", MakeBytes(5 * 4096 + 17, 3)},
        {"movie.003", MakeBytes(9 * 4096, 4)},
        {"movie.004", MakeBytes(3 * 4096 + 1000, 5)},
    };
    return files;
}

// PathOf is made public because the damage functions are not members and reach the folder only
// through it.
class RecoveryInteropTest : public CFolderFixture {
public:
    using CFolderFixture::PathOf;

protected:
    void WriteSeriesFiles()
    {
        for (const auto& [name, bytes] : SeriesFiles())
            WriteFile(PathOf(name), bytes);
    }

    std::vector<std::string> SeriesNames() const
    {
        std::vector<std::string> names;
        // The map gives names in byte order, not in the order listed above: empty.000, movie.003,
        // movie.004, then the two with spaces.
        for (const auto& entry : SeriesFiles())
            names.push_back(entry.first);
        return names;
    }

    // Writes our set for the series, with the recovery slices and memory limit given.
    void WriteOurSet(std::uint32_t recoverySlices, std::size_t memoryLimit = std::size_t{64} << 20)
    {
        CRecoverySetOptions options;
        options.sliceSize = 4096;
        options.recoverySliceCount = recoverySlices;
        options.memoryLimit = memoryLimit;
        CRecoverySetWriter writer(m_directory, SeriesNames(), "movie", options);
        std::string error;
        // A failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_TRUE(writer.Write(error)) << error;
        // The writer must take the count as asked, since the tests name volumes and count spare
        // slices by it.
        ASSERT_EQ(writer.RecoverySliceCount(), recoverySlices);
    }

    // Runs the standard tool in the folder; gives its exit code.
    int RunPar2(const std::string& arguments) const
    {
        // The command runs inside the folder, so arguments can name files without a path. The
        // quotes keep a folder name with spaces in one piece.
        const std::string command = "cd '" + m_directory + "' && par2 " + arguments + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        // std::system gives a wait status, not an exit code. A shell that did not exit normally
        // gives -1, which no exit code can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Checks and repairs with our own reader; gives whether the repair succeeded and its reason.
    bool RepairOurselves(const std::string& setFile, std::string& error,
                         std::size_t memoryLimit = std::size_t{64} << 20)
    {
        // The three steps build on each other: Load reads the set, Check fills in what is damaged,
        // and Repair works from that. The first one to fail ends the run and leaves its reason in
        // error.
        CRecoverySetReader reader(PathOf(setFile), memoryLimit);
        if (!reader.Load(error))
            return false;
        CRecoveryCheck check;
        if (!reader.Check(check, error))
            return false;
        std::vector<std::string> rebuilt;
        return reader.Repair(check, rebuilt, error);
    }

    void ExpectSeriesWhole() const
    {
        for (const auto& [name, bytes] : SeriesFiles()) {
            // Reading makes sense only for a file that exists, so a missing one ends the check
            // here.
            ASSERT_TRUE(Exists(PathOf(name))) << name;
            // Comparing inside EXPECT_TRUE keeps a failure to one line with the name; EXPECT_EQ
            // would print kilobytes of binary data.
            EXPECT_TRUE(ReadFile(PathOf(name)) == bytes) << name << " is not as it was";
        }
    }
};

// A change to the series after its set was made, and how many slices it loses.
struct SeriesDamage {
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    std::function<void(RecoveryInteropTest&)> damage;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SeriesDamage; without it, a failure would show the parameter as raw bytes.
void PrintTo(const SeriesDamage& damage, std::ostream* stream)
{
    *stream << damage.name;
}

// Each damage must stay within the 8 recovery slices the tests make. The worst single loss is the
// 6 slices of the non-ASCII piece; losing movie.004 takes 4, and with the volume of one slice gone
// as well, 7 are still left.
const SeriesDamage kDamages[] = {
    {"LostPiece", [](RecoveryInteropTest& test) { std::filesystem::remove(test.PathOf("movie.004")); }},
    {"LostShortPiece", [](RecoveryInteropTest& test) { std::filesystem::remove(test.PathOf("short piece.001")); }},
    {"LostNonAsciiPiece",
     [](RecoveryInteropTest& test) { std::filesystem::remove(test.PathOf("pièce à Zürich.002")); }},
    {"DamagedPiece",
     [](RecoveryInteropTest& test) {
         // Byte 5000 lies in slice 1 and byte 3 * 4096 + 7 in slice 3, so two slices of nine are
         // lost while the file keeps its length.
         std::string bytes = ReadFile(test.PathOf("movie.003"));
         bytes[5000] ^= 0x40;
         bytes[3 * 4096 + 7] ^= 0x01;
         WriteFile(test.PathOf("movie.003"), bytes);
     }},
    {"TruncatedPiece",
     [](RecoveryInteropTest& test) { std::filesystem::resize_file(test.PathOf("pièce à Zürich.002"), 4096 + 10); }},
    {"LostPieceAndLostVolume",
     [](RecoveryInteropTest& test) {
         std::filesystem::remove(test.PathOf("movie.004"));
         std::filesystem::remove(test.PathOf("movie.vol0+1.par2"));
     }},
    {"LostPieceAndDamagedIndex",
     [](RecoveryInteropTest& test) {
         // A PAR2 packet opens with a header of 64 bytes, so byte 70 lies past the header of the
         // first packet in the index. The repair then has to get by with what the volumes hold.
         std::filesystem::remove(test.PathOf("movie.004"));
         std::string index = ReadFile(test.PathOf("movie.par2"));
         index[70] ^= 0x10;
         WriteFile(test.PathOf("movie.par2"), index);
     }},
};

// Kept apart from RecoveryInteropTest so that only the tests declared on it run once per damage.
class OurSetTest : public RecoveryInteropTest, public ::testing::WithParamInterface<SeriesDamage> {};

TEST_F(RecoveryInteropTest, OurSetIsOneThatPar2Verifies)
{
    WriteSeriesFiles();
    WriteOurSet(8);
    // A volume's name gives its first recovery slice and how many it holds. The counts double
    // until the rest fits: 8 slices are split into 1, 2, 4 and a last 1, starting at 0, 1, 3 and
    // 7.
    EXPECT_TRUE(Exists(PathOf("movie.par2")));
    EXPECT_TRUE(Exists(PathOf("movie.vol0+1.par2")));
    EXPECT_TRUE(Exists(PathOf("movie.vol1+2.par2")));
    EXPECT_TRUE(Exists(PathOf("movie.vol3+4.par2")));
    EXPECT_TRUE(Exists(PathOf("movie.vol7+1.par2")));
    EXPECT_EQ(RunPar2("verify -q movie.par2"), 0);
}

// The set's files are named as the standard tool names them, for any number of recovery slices.
TEST_F(RecoveryInteropTest, VolumesAreNamedAsPar2NamesThem)
{
    WriteFile(PathOf("source"), MakeBytes(300 * 64, 8));
    for (std::uint32_t count : {1u, 2u, 8u, 20u, 200u}) {
        std::set<std::string> theirs;
        ASSERT_EQ(RunPar2("create -q -s64 -c" + std::to_string(count) + " source.par2 source"), 0);
        for (const std::string& name : FolderNames(m_directory))
            if (name.ends_with(".par2")) {
                // The tool's files are noted and removed at once, so that they cannot be taken for
                // ours or for those of the next count.
                theirs.insert(name);
                std::filesystem::remove(PathOf(name));
            }
        CRecoverySetOptions options;
        options.sliceSize = 64;
        options.recoverySliceCount = count;
        CRecoverySetWriter writer(m_directory, {"source"}, "source", options);
        std::string error;
        ASSERT_TRUE(writer.Write(error)) << error;
        std::set<std::string> ours(writer.OutputNames().begin(), writer.OutputNames().end());
        EXPECT_EQ(ours, theirs) << count << " recovery slices";
        for (const std::string& name : ours)
            std::filesystem::remove(PathOf(name));
    }
}

// With a memory limit far below the recovery data, every slice is computed a stretch at a time.
TEST_F(RecoveryInteropTest, OurSetMadeInStretchesIsTheSameSet)
{
    WriteSeriesFiles();
    WriteOurSet(8);
    std::map<std::string, std::string> whole;
    for (const std::string& name : FolderNames(m_directory))
        if (name.ends_with(".par2"))
            whole[name] = ReadFile(PathOf(name));
    // The limit of 3072 bytes is less than one slice of 4096, while the 8 recovery slices together
    // take 32768. The files made first are replaced, which is why their bytes were read
    // beforehand.
    WriteOurSet(8, 3 * 1024);
    for (const auto& [name, bytes] : whole)
        EXPECT_TRUE(ReadFile(PathOf(name)) == bytes) << name << " differs when made in stretches";
}

TEST_P(OurSetTest, Par2RepairsWhatOurSetProtects)
{
    WriteSeriesFiles();
    WriteOurSet(8);
    GetParam().damage(*this);
    // Shows that the damage was real; otherwise a repair with nothing to do would pass too.
    EXPECT_NE(RunPar2("verify -q movie.par2"), 0);
    EXPECT_EQ(RunPar2("repair -q movie.par2"), 0);
    ExpectSeriesWhole();
}

TEST_P(OurSetTest, OurRepairRebuildsWhatOurSetProtects)
{
    WriteSeriesFiles();
    WriteOurSet(8);
    GetParam().damage(*this);
    std::string error;
    // The limit is again below one slice, so the repair cannot hold even a single slice whole.
    ASSERT_TRUE(RepairOurselves("movie.par2", error, 3 * 1024)) << error;
    ExpectSeriesWhole();
    EXPECT_EQ(RunPar2("verify -q movie.par2"), 0);
}

TEST_P(OurSetTest, OurRepairRebuildsWhatAPar2SetProtects)
{
    WriteSeriesFiles();
    std::string arguments = "create -q -s4096 -c8 movie.par2";
    // Names are quoted because some contain spaces, which the shell would split.
    for (const std::string& name : SeriesNames())
        arguments += " '" + name + "'";
    ASSERT_EQ(RunPar2(arguments), 0);
    // The standard tool names its first volume as ours does.
    ASSERT_TRUE(Exists(PathOf("movie.vol0+1.par2")));
    // Removing a file that is not there raises no error, so without the check above, a differently
    // named volume would turn the lost-volume case into a plain lost piece.
    GetParam().damage(*this);
    std::string error;
    ASSERT_TRUE(RepairOurselves("movie.par2", error)) << error;
    ExpectSeriesWhole();
}

// Three tests times seven damages make 21 runs, each ending in the name of its damage, such as
// LostPiece.
INSTANTIATE_TEST_SUITE_P(Damage, OurSetTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// More lost slices than recovery slices: neither tool writes a thing.
TEST_F(RecoveryInteropTest, MoreDamageThanTheRecoveryDataAllowsIsRefusedByBoth)
{
    WriteSeriesFiles();
    WriteOurSet(3);
    std::filesystem::remove(PathOf("movie.003"));
    // Taken after the removal, so any file that a refused repair leaves behind shows up as a
    // difference.
    const std::set<std::string> before = FolderNames(m_directory);
    // par2 exits with 2 when repair is needed but not possible.
    EXPECT_EQ(RunPar2("repair -q movie.par2"), 2);
    EXPECT_FALSE(Exists(PathOf("movie.003")));
    std::string error;
    EXPECT_FALSE(RepairOurselves("movie.par2", error));
    // movie.003 takes 9 slices and the set has 3, so 6 are missing.
    EXPECT_NE(error.find("6 more are needed"), std::string::npos) << error;
    EXPECT_EQ(FolderNames(m_directory), before);
}

TEST_F(RecoveryInteropTest, MoreDamageThanAPar2SetAllowsIsRefusedByOurRepair)
{
    WriteSeriesFiles();
    std::string arguments = "create -q -s4096 -c2 movie.par2";
    for (const std::string& name : SeriesNames())
        arguments += " '" + name + "'";
    ASSERT_EQ(RunPar2(arguments), 0);
    std::filesystem::remove(PathOf("movie.004"));
    const std::set<std::string> before = FolderNames(m_directory);
    std::string error;
    EXPECT_FALSE(RepairOurselves("movie.par2", error));
    // movie.004 takes 4 slices against the 2 made here.
    EXPECT_NE(error.find("2 more are needed"), std::string::npos) << error;
    EXPECT_EQ(FolderNames(m_directory), before);
}

TEST_F(RecoveryInteropTest, ASeriesOfOnePieceIsRebuiltByBoth)
{
    const std::string bytes = MakeBytes(3 * 4096 + 5, 9);
    WriteFile(PathOf("only.000"), bytes);
    CRecoverySetOptions options;
    options.sliceSize = 4096;
    // The file takes 4 slices, so losing it uses up every recovery slice, with no intact data to
    // help.
    options.recoverySliceCount = 4;
    CRecoverySetWriter writer(m_directory, {"only.000"}, "only", options);
    std::string error;
    ASSERT_TRUE(writer.Write(error)) << error;
    std::filesystem::remove(PathOf("only.000"));
    EXPECT_EQ(RunPar2("repair -q only.par2"), 0);
    EXPECT_TRUE(ReadFile(PathOf("only.000")) == bytes);
    // Removed once more so that our repair starts from the same loss as par2 did.
    std::filesystem::remove(PathOf("only.000"));
    ASSERT_TRUE(RepairOurselves("only.par2", error)) << error;
    EXPECT_TRUE(ReadFile(PathOf("only.000")) == bytes);
}

// More pieces than three digits count, with the volume names that so many recovery slices take.
TEST_F(RecoveryInteropTest, ASeriesPastNineHundredNinetyNinePiecesIsRebuiltByBoth)
{
    std::vector<std::string> names;
    for (int index = 1; index <= 1003; ++index) {
        // Adding 10000 and dropping the first digit pads to four: 1 gives "0001" and 1003 gives
        // "1003".
        names.push_back("big." + std::to_string(10000 + index).substr(1));
        WriteFile(PathOf(names.back()), MakeBytes(64 + index % 7 * 4, static_cast<unsigned>(index)));
    }
    CRecoverySetOptions options;
    options.redundancyPercent = 1;
    CRecoverySetWriter writer(m_directory, names, "big", options);
    std::string error;
    ASSERT_TRUE(writer.Write(error)) << error;
    EXPECT_EQ(RunPar2("verify -q big.par2"), 0);
    // Each file is lost twice, once for either repairer, and is whole again before the next one
    // goes.
    for (const char* lost : {"big.0001", "big.0999", "big.1003"}) {
        const std::string bytes = ReadFile(PathOf(lost));
        std::filesystem::remove(PathOf(lost));
        ASSERT_TRUE(RepairOurselves("big.par2", error)) << error;
        EXPECT_TRUE(ReadFile(PathOf(lost)) == bytes) << lost;
        std::filesystem::remove(PathOf(lost));
        EXPECT_EQ(RunPar2("repair -q big.par2"), 0);
        EXPECT_TRUE(ReadFile(PathOf(lost)) == bytes) << lost;
    }
}

// A writer stopped at each step, or meeting a file it cannot protect, leaves no file of the set behind.
TEST_F(RecoveryInteropTest, AStoppedOrRefusedWriteTakesBackItsFiles)
{
    WriteSeriesFiles();
    const std::set<std::string> before = FolderNames(m_directory);
    for (int stopAt = 1; stopAt <= 6; ++stopAt) {
        CRecoverySetOptions options;
        options.sliceSize = 4096;
        options.recoverySliceCount = 8;
        // Even steps work in stretches and odd ones with ample memory, so both ways of writing are
        // stopped part-way.
        options.memoryLimit = stopAt % 2 == 0 ? 3 * 1024 : std::size_t{64} << 20;
        CRecoverySetWriter writer(m_directory, SeriesNames(), "movie", options);
        int asked = 0;
        std::string error;
        // The callback answers true from its stopAt-th call on. The writer has to ask at least six
        // times in a run, or the last rounds would succeed and fail this check.
        EXPECT_FALSE(writer.Write(error, [&] { return ++asked >= stopAt; }));
        EXPECT_EQ(error, "stopped");
        EXPECT_EQ(FolderNames(m_directory), before) << "stopped at step " << stopAt;
    }
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so the refusal
    // must come without such an open or the test would hang.
    ASSERT_EQ(::mkfifo(PathOf("movie.fifo").c_str(), 0600), 0);
    std::vector<std::string> names = SeriesNames();
    names.push_back("movie.fifo");
    CRecoverySetWriter writer(m_directory, names, "movie");
    std::string error;
    EXPECT_FALSE(writer.Write(error));
    EXPECT_EQ(error, "cannot read movie.fifo: it is not a regular file");
    EXPECT_EQ(FolderNames(m_directory).count("movie.par2"), 0u);
}

// A new set over an older one whose volumes are still there: the index file given names the set.
TEST_F(RecoveryInteropTest, TheSetOfTheIndexFileIsTheOneRepairedFrom)
{
    WriteSeriesFiles();
    WriteOurSet(40);
    // New contents between the two writes make the sets differ, so slices of the old one would
    // rebuild wrong bytes.
    WriteFile(PathOf("movie.003"), MakeBytes(9 * 4096, 44));
    WriteOurSet(12);
    // The 40 slices were split into 1, 2, 4, 8, 16 and 9, and the last volume starts at 31. The 12
    // new ones do not reach that far, so this old volume is still there.
    ASSERT_TRUE(Exists(PathOf("movie.vol31+09.par2")));
    const std::string bytes = ReadFile(PathOf("movie.003"));
    std::filesystem::remove(PathOf("movie.003"));
    std::string error;
    // The 9 lost slices fit within the 12 of the new set alone.
    ASSERT_TRUE(RepairOurselves("movie.par2", error)) << error;
    EXPECT_TRUE(ReadFile(PathOf("movie.003")) == bytes);
}

}  // namespace
}  // namespace zandrel
