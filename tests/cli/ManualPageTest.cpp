// The manual page of zandrel-cli lists exactly the commands and options that its --help lists.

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

    ASSERT_EQ(help.commands, (std::set<std::string>{"merge", "split", "verify"})) << "the help lists other commands";
    ASSERT_TRUE(help.options.at("").contains("--quiet")) << "the help's options were not found";
    EXPECT_EQ(manual.commands, help.commands);
    EXPECT_EQ(manual.options, help.options);
}

}  // namespace
}  // namespace zandrel::testing
