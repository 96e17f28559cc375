#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace zandrel {

// A command or option on the command line that the program does not know, and what to tell the user.
struct CUnknownWord {
    // The sentence that names the word and, where one is near, the word meant: "unknown command 'splt';
    // did you mean 'split'?".
    std::string message;
    // The command whose --help lists the words that would have fitted ("" for the program itself).
    std::string command;
};

// Gives the known words nearest to the word typed, in their order, or none where none is near: a word
// that differs by about one letter in three (case not counted), or that begins with the word typed.
std::vector<std::string> FindNearestWords(std::string_view typed, const std::vector<std::string>& known);

// Reads the arguments (without the program's name) as the parser's commands and options take them and
// gives the first command or option that none of them knows, or nothing where every word is known.
std::optional<CUnknownWord> FindUnknownWord(const CLI::App& program, const std::vector<std::string>& arguments);

// The lines standard error shows for the word, as the system's tools show a usage mistake: the
// program's name and the message, then where to read the words that fit.
std::string MakeUnknownWordReport(const CLI::App& program, const CUnknownWord& word);

}  // namespace zandrel
