#include "engine/PieceSizeRules.h"
#include "engine/SplitRun.h"

#include "tests/support/FileContents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zandrel {
namespace {

// A number as the help page writes it in its prose: thousands parted by commas.
std::string WithThousands(std::uint64_t number)
{
    const std::string digits = std::to_string(number);
    std::string text;
    for (std::size_t place = 0; place < digits.size(); ++place) {
        if (place > 0 && (digits.size() - place) % 3 == 0)
            text += ',';
        text += digits[place];
    }
    return text;
}

std::string HelpPage()
{
    return testing::ReadFile(ZANDREL_HELP_PAGE);
}

// The help page's numbers are the engine's: a change of the default size or of the counter shows here.
TEST(HelpPage, GivesTheDefaultPieceSizeTheEngineTakes)
{
    const std::string page = HelpPage();
    const std::string blocks = std::to_string(kDefaultPieceBlocks);
    const std::string sentences[] = {
        "<code>" + blocks + "</code> each time the program starts (" + blocks + " &times; " +
            std::to_string(kPieceSizeUnit) + " = " + WithThousands(BytesOfBlocks(kDefaultPieceBlocks)) +
            " bytes per piece)",
        "or keep " + blocks + ".",
        std::to_string(kPieceSizeUnit) + "-byte blocks, " + blocks + " unless given.",
    };
    for (const auto& sentence : sentences)
        EXPECT_NE(page.find(sentence), std::string::npos) << sentence;
}

TEST(HelpPage, GivesTheMostPiecesThisSystemsCounterNames)
{
    const std::string page = HelpPage();
#ifdef _WIN32
    const std::string sentences[] = {"(" + WithThousands(CountPieceNames()) + " on Windows"};
#else
    const std::string most = WithThousands(CountPieceNames());
    const std::string sentences[] = {"at most " + most + " pieces", "more than " + most + " pieces"};
#endif
    for (const auto& sentence : sentences)
        EXPECT_NE(page.find(sentence), std::string::npos) << sentence;
}

}  // namespace
}  // namespace zandrel
