// The manual page of zandrel-cli lists exactly the commands and options that its --help lists.

#include "engine/PieceSizeRules.h"
#include "tests/cli/CommandLineOptions.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace zandrel::testing {
namespace {

TEST(ManualPageTest, ListsTheCommandsAndOptionsThatHelpLists)
{
    const CTemporaryFolder folder;
    const CommandLineOptions help = OptionsFromHelp(folder.Path());
    const CommandLineOptions manual = OptionsFromManualPage(ReadFile(ZANDREL_MANUAL_DIR "/zandrel-cli.1"));

    // Fixes the list by name, so two empty readings cannot pass as equal; a new command has to be
    // added here too.
    ASSERT_EQ(help.commands, (std::set<std::string>{"merge", "repair", "split", "verify"}))
        << "the help lists other commands";
    ASSERT_TRUE(help.options.at("").contains("--quiet")) << "the help's options were not found";
    EXPECT_EQ(manual.commands, help.commands);
    // Compares the keys as well as the names, so a command without options of its own must be
    // present on both sides.
    EXPECT_EQ(manual.options, help.options);
}

TEST(ManualPageTest, GivesThePieceSizesUnitAndDefaultAsTheProgramHasThem)
{
    const std::string manual = ReadFile(ZANDREL_MANUAL_DIR "/zandrel-cli.1");
    // The numbers come from the engine's constants, so changing one fails the test until the page
    // follows. The sentence must stand on a single line of the roff source.
    const std::string sizeLine = "The piece size in blocks of " + std::to_string(kPieceSizeUnit) + " bytes, " +
                                 std::to_string(kDefaultPieceBlocks) + " when not given.";
    EXPECT_NE(manual.find(sizeLine), std::string::npos) << "the manual page has no line: " << sizeLine;
}

}  // namespace
}  // namespace zandrel::testing
