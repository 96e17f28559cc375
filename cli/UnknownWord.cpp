/*
 * Walks the arguments through the CLI11 command tree without reading their values, and stops at
 * the first word it finds unknown. FindUnknownWord keeps the command reached so far, since that
 * decides which options are in reach; the lookup helpers ask the app objects themselves, so there
 * is no second list of names to maintain. For a long option or a command, the names in reach go to
 * FindNearestWords, which ranks them by edit distance, and DescribeWord builds the sentence.
 * MakeUnknownWordReport adds the program's name and the help command to try.
 */
#include "cli/UnknownWord.h"

#include "cli/FailureReport.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace zandrel {

namespace {

std::string ToLower(std::string_view text)
{
    std::string lower(text);
    // The letter is taken as unsigned char because tolower is undefined for the negative values a
    // plain char can hold.
    std::ranges::transform(lower, lower.begin(), [](unsigned char letter) { return std::tolower(letter); });
    return lower;
}

// The number of letters to insert, delete, change or swap with their neighbour to turn one word into the other.
std::size_t EditDistance(const std::string& from, const std::string& to)
{
    // cost[row][column] is the distance between the first row letters of from and the first column
    // letters of to; the extra row and column stand for the empty word.
    std::vector<std::vector<std::size_t>> cost(from.size() + 1, std::vector<std::size_t>(to.size() + 1));
    for (std::size_t row = 0; row <= from.size(); ++row)
        cost[row][0] = row;
    for (std::size_t column = 0; column <= to.size(); ++column)
        cost[0][column] = column;
    for (std::size_t row = 1; row <= from.size(); ++row) {
        for (std::size_t column = 1; column <= to.size(); ++column) {
            const std::size_t change = from[row - 1] == to[column - 1] ? 0 : 1;
            cost[row][column] =
                std::min({cost[row - 1][column] + 1, cost[row][column - 1] + 1, cost[row - 1][column - 1] + change});
            // Two neighbours in each other's place cost 1 on top of the words before them: "szie"
            // to "size" is 1, where changing both letters would make it 2.
            const bool swapped =
                row > 1 && column > 1 && from[row - 1] == to[column - 2] && from[row - 2] == to[column - 1];
            if (swapped)
                cost[row][column] = std::min(cost[row][column], cost[row - 2][column - 2] + 1);
        }
    }
    return cost[from.size()][to.size()];
}

// The word without the dashes that mark an option.
std::string_view WithoutDashes(std::string_view word)
{
    while (word.starts_with('-'))
        word.remove_prefix(1);
    return word;
}

// The options the app takes where it stands: its own and, through fallthrough, its parents'.
std::vector<const CLI::Option*> OptionsInReach(const CLI::App& app)
{
    std::vector<const CLI::Option*> options;
    // The app's own options come first, so a command's option is found before a parent's of the
    // same name.
    for (const CLI::App* level = &app; level != nullptr; level = level->get_parent()) {
        const std::vector<const CLI::Option*> own = level->get_options({});
        options.insert(options.end(), own.begin(), own.end());
        if (!level->get_fallthrough())
            break;
    }
    return options;
}

const CLI::Option* FindLongOption(const CLI::App& app, std::string_view name)
{
    for (const CLI::Option* option : OptionsInReach(app)) {
        if (std::ranges::find(option->get_lnames(), name) != option->get_lnames().end())
            return option;
    }
    return nullptr;
}

const CLI::Option* FindShortOption(const CLI::App& app, char letter)
{
    for (const CLI::Option* option : OptionsInReach(app)) {
        if (std::ranges::find(option->get_snames(), std::string(1, letter)) != option->get_snames().end())
            return option;
    }
    return nullptr;
}

// Looks only at the direct subcommands; check_name matches aliases as well as the name.
const CLI::App* FindCommand(const CLI::App& app, const std::string& name)
{
    for (const CLI::App* command : app.get_subcommands({})) {
        if (command->check_name(name))
            return command;
    }
    return nullptr;
}

// A plain flag expects no items, so its maximum is 0.
bool TakesValue(const CLI::Option& option)
{
    return option.get_items_expected_max() > 0;
}

bool HasPositionals(const CLI::App& app)
{
    return !app.get_options([](const CLI::Option* option) { return option->get_positional(); }).empty();
}

// The dashes are put back because the message shows a name as it stands here; the comparison
// strips them again.
std::vector<std::string> LongOptionNames(const CLI::App& app)
{
    std::vector<std::string> names;
    for (const CLI::Option* option : OptionsInReach(app)) {
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
    }
    return names;
}

std::vector<std::string> CommandNames(const CLI::App& app)
{
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands({})) {
        names.push_back(command->get_name());
        names.insert(names.end(), command->get_aliases().begin(), command->get_aliases().end());
    }
    return names;
}

// "unknown option '--sise'; did you mean '--size'?", with every nearest word where several are as near.
std::string DescribeWord(std::string_view kind, const std::string& typed, const std::vector<std::string>& nearest)
{
    // The typed word is quoted as every name on standard error is: it may hold bytes that drive a terminal.
    std::string message = "unknown " + std::string(kind) + " " + QuoteFileName(typed);
    for (std::size_t index = 0; index < nearest.size(); ++index) {
        // Three words read "did you mean 'a', 'b' or 'c'?".
        message += index == 0 ? "; did you mean '" : (index + 1 == nearest.size() ? " or '" : ", '");
        message += nearest[index] + "'";
    }
    return nearest.empty() ? message : message + "?";
}

CUnknownWord MakeUnknownWord(const CLI::App& app, std::string message)
{
    return {std::move(message), app.get_parent() == nullptr ? std::string() : app.get_name()};
}

}  // namespace

std::vector<std::string> FindNearestWords(std::string_view typed, const std::vector<std::string>& known)
{
    const std::string word = ToLower(WithoutDashes(typed));
    // A word of dashes alone leaves nothing to compare.
    if (word.empty())
        return {};
    const std::size_t nearEnough = std::max<std::size_t>(1, word.size() / 3);
    std::vector<std::string> nearest;
    std::size_t bestDistance = nearEnough + 1;
    for (const std::string& candidate : known) {
        const std::string name = ToLower(WithoutDashes(candidate));
        // A typed beginning counts as distance 1 however much is left out: "ver" is three letters
        // short of "verify" but still finds it. A single letter is too little to count as a
        // beginning.
        const bool beginsWithTyped = word.size() >= 2 && name.starts_with(word);
        const std::size_t distance = beginsWithTyped ? 1 : EditDistance(word, name);
        if (distance > bestDistance || std::ranges::find(nearest, candidate) != nearest.end())
            continue;
        // A nearer word drops those gathered so far; one just as near joins them, which keeps the
        // order of known.
        if (distance < bestDistance)
            nearest.clear();
        bestDistance = distance;
        nearest.push_back(candidate);
    }
    return nearest;
}

std::optional<CUnknownWord> FindUnknownWord(const CLI::App& program, const std::vector<std::string>& arguments)
{
    const CLI::App* app = &program;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& word = arguments[index];
        // What follows "--" is positional by convention, so no later word can be an unknown
        // option.
        if (word == "--")
            return std::nullopt;
        if (word.starts_with("--")) {
            // "--size=5" gives "size"; without "=" the count is huge and substr stops at the
            // word's end.
            const std::string name = word.substr(2, word.find('=') - 2);
            const CLI::Option* option = FindLongOption(*app, name);
            const std::string typed = "--" + name;
            if (option == nullptr)
                return MakeUnknownWord(*app,
                                       DescribeWord("option", typed, FindNearestWords(typed, LongOptionNames(*app))));
            // The value is then the next argument, stepped over so that it is not taken for a
            // command or an option.
            if (TakesValue(*option) && word.find('=') == std::string::npos)
                ++index;
            continue;
        }
        // A lone "-" is not an option and goes on to the command check below.
        if (word.size() > 1 && word.starts_with('-')) {
            // Short options may stand together ("-qv"); one that takes a value takes the rest of the word.
            for (std::size_t letter = 1; letter < word.size(); ++letter) {
                const CLI::Option* option = FindShortOption(*app, word[letter]);
                // No nearest words are offered, as one letter is a single change away from any
                // other.
                if (option == nullptr)
                    return MakeUnknownWord(*app, DescribeWord("option", "-" + std::string(1, word[letter]), {}));
                if (!TakesValue(*option))
                    continue;
                // With "-s 5M" the value is the next argument and is skipped; with "-s5M" it is
                // the rest of this word, so the letters after "s" are not looked up.
                if (letter + 1 == word.size())
                    ++index;
                break;
            }
            continue;
        }
        // Later words are read with this command's options. A word that names no command is passed
        // over once a command has been entered, or where the program itself takes positionals.
        if (const CLI::App* command = FindCommand(*app, word)) {
            app = command;
            continue;
        }
        // A word where only a command can stand.
        if (app == &program && !HasPositionals(program))
            return MakeUnknownWord(*app, DescribeWord("command", word, FindNearestWords(word, CommandNames(program))));
    }
    return std::nullopt;
}

std::string MakeUnknownWordReport(const CLI::App& program, const CUnknownWord& word)
{
    const std::string helpCommand = word.command.empty() ? program.get_name() : program.get_name() + " " + word.command;
    return program.get_name() + ": " + word.message + "\nTry '" + helpCommand + " --help' for more information.\n";
}

}  // namespace zandrel
