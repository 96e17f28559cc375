/*
 * Checks how the first piece is named after its source and how a name is stepped to the next one.
 * The step changes the string in place and returns false at the end, so a loop can walk the whole
 * series, as the last test does to show that no name comes twice.
 */
#include "engine/PieceName.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zandrel {
namespace {

struct FirstNameCase {
    std::string source;
    std::string firstPiece;
};

TEST(MakeFirstPieceName, CutsAtTheFirstDotOfTheFilesOwnName)
{
    // Dots in folder names do not count. A name without a dot gets the counter appended, and one
    // that starts with a dot keeps nothing before it, so .hidden becomes .000.
    const FirstNameCase cases[] = {
        {"/data/report.doc", "/data/report.000"},
        {"/data/archive.tar.gz", "/data/archive.000"},
        {"/old.files/report.doc", "/old.files/report.000"},
        {"/home/ana/.cache/dl/image.iso", "/home/ana/.cache/dl/image.000"},
        {"/home/ana.silva/v1.2/README", "/home/ana.silva/v1.2/README.000"},
        {"report.doc", "report.000"},
        {"./report.doc", "./report.000"},
        {"../up.dir/report", "../up.dir/report.000"},
        {"/data/README", "/data/README.000"},
        {"/data/.hidden", "/data/.000"},
        {"/data/ends.", "/data/ends.000"},
        {"/data/caf\xC3\xA9.doc", "/data/caf\xC3\xA9.000"},
    };
    for (const auto& [source, firstPiece] : cases)
        EXPECT_EQ(MakeFirstPieceName(source), firstPiece) << source;
}

struct StepCase {
    std::string name;
    std::string next;
};

TEST(AdvancePieceCounter, StepsTheLastThreeCharactersWithCarry)
{
    // A character at 9 or above turns to 0 and carries to the left. In txt the last t and the x
    // both turn to 0, and the first t becomes u, which gives u00. The hundreds have no such limit
    // at 9, so 999 goes on to :00.
    const StepCase cases[] = {
        {"/d/a.000", "/d/a.001"},     {"/d/a.009", "/d/a.010"},
        {"/d/a.099", "/d/a.100"},     {"/d/a.998", "/d/a.999"},
        {"/d/a.999", "/d/a.:00"},     {"/d/a.:99", "/d/a.;00"},
        {"/d/a.}99", "/d/a.~00"},     {"/d/notes.txt", "/d/notes.u00"},
        {"/d/a.0\x80", "/d/a.0\x81"},  // bytes from 0x80 up count as below "9"
    };
    for (const auto& [name, next] : cases) {
        std::string stepped = name;
        EXPECT_TRUE(AdvancePieceCounter(stepped)) << name;
        EXPECT_EQ(stepped, next) << name;
    }
}

TEST(AdvancePieceCounter, RefusesNamesBeyondTheLastAndLeavesThemUnchanged)
{
    // Names shorter than three characters have no full counter to step, so they are refused as
    // well.
    const std::string lastNames[] = {"/d/a.~99",
                                     "/d/a.\x7f"
                                     "99",
                                     "/d/a.0\xff", "ab", ""};
    for (const std::string& name : lastNames) {
        std::string stepped = name;
        EXPECT_FALSE(AdvancePieceCounter(stepped)) << name;
        EXPECT_EQ(stepped, name);
    }
}

TEST(AdvancePieceCounter, GivesEveryNameOnceFromTheFirstToTheLast)
{
    std::string name = MakeFirstPieceName("/d/a.bin");
    std::set<std::string> seen{name};
    while (AdvancePieceCounter(name)) {
        // insert reports false in second for a name already seen, which is how a repeated step
        // would show.
        EXPECT_TRUE(seen.insert(name).second) << name;
        for (char character : name.substr(name.size() - 3))
            ASSERT_TRUE(character >= '0' && character <= '~') << name;
    }
    EXPECT_EQ(name, "/d/a.~99");
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kPieceNameCount));
}

}  // namespace
}  // namespace zandrel
