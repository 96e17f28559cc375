// Fuzzes the piece names against a model of counting: the first piece name keeps the path through the
// first "." of the file's own name and ends in 000; the counter in the last three places is an odometer whose units and
// tens wheels run from "0" to "9" and whose hundreds wheel runs on from "0" to "~", so that each step counts on by one
// through 7,900 names, 000 to ~99, and then stops. Whatever the last three bytes, a step changes nothing before them,
// and a name it refuses stays as it was.
#include "engine/PieceName.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The number of names the counter gives, 000 to ~99.
constexpr int kNameCount = 7900;

void Fail(const std::string& name, const char* what)
{
    std::fprintf(stderr, "piece name \"%s\": %s\n", name.c_str(), what);
    std::abort();
}

// The name of the piece with the given number: the number in hundreds, tens and units after the stem,
// the hundreds going on past "9" through the following characters.
std::string NumberedName(const std::string& stem, int number)
{
    return stem + static_cast<char>('0' + number / 100) + static_cast<char>('0' + number / 10 % 10) +
           static_cast<char>('0' + number % 10);
}

// The number that the odometer's three wheels show in the last three places, when each stands on one of
// its own marks.
std::optional<int> OdometerNumber(const std::string& name)
{
    if (name.size() < 3)
        return std::nullopt;
    const char hundreds = name[name.size() - 3];
    const char tens = name[name.size() - 2];
    const char units = name[name.size() - 1];
    if (hundreds < '0' || hundreds > '~' || tens < '0' || tens > '9' || units < '0' || units > '9')
        return std::nullopt;
    return (hundreds - '0') * 100 + (tens - '0') * 10 + (units - '0');
}

// Any name: a step changes only the three last places, never into a NUL byte, a refused step changes
// nothing, and a counter on the odometer's marks counts on by one up to the last name.
void CheckOneStep(const std::string& name)
{
    std::string stepped = name;
    const bool advanced = zandrel::AdvancePieceCounter(stepped);
    if (!advanced && stepped != name)
        Fail(name, "changes a name it refuses to step");
    if (advanced && name.size() < 3)
        Fail(name, "steps a name too short to hold a counter");
    if (advanced && stepped == name)
        Fail(name, "steps to the same name");
    if (stepped.size() != name.size())
        Fail(name, "changes the length of the name");
    const std::size_t counterStart = name.size() < 3 ? 0 : name.size() - 3;
    if (stepped.compare(0, counterStart, name, 0, counterStart) != 0)
        Fail(name, "changes the name before its counter");
    for (std::size_t place = counterStart; place < name.size(); ++place) {
        if (stepped[place] != name[place] && stepped[place] == '\0')
            Fail(name, "puts a NUL byte into the name");
    }

    const std::optional<int> number = OdometerNumber(name);
    if (!number)
        return;
    if (*number + 1 == kNameCount) {
        if (advanced)
            Fail(name, "steps past the last piece name");
        return;
    }
    if (!advanced || stepped != NumberedName(name.substr(0, counterStart), *number + 1))
        Fail(name, "does not count on by one");
}

// The first piece name of the path, and a stretch of the series from a number that the input picks.
void CheckSeries(const std::string& path, int start)
{
    // Only the file's own name, after the last "/", is cut.
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.find('.', slash == std::string::npos ? 0 : slash + 1);
    const std::string stem = dot == std::string::npos ? path + "." : path.substr(0, dot + 1);
    std::string name = zandrel::MakeFirstPieceName(path);
    if (name != NumberedName(stem, 0))
        Fail(path, "gives another first piece name");

    name = NumberedName(stem, start);
    for (int number = start; number < start + 64; ++number) {
        const bool advanced = zandrel::AdvancePieceCounter(name);
        if (number + 1 == kNameCount) {
            if (advanced || name != NumberedName(stem, number))
                Fail(name, "goes past the last piece name or changes it");
            return;
        }
        if (!advanced || name != NumberedName(stem, number + 1))
            Fail(name, "does not count on by one");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckOneStep(text);
    if (size < 2)
        return 0;
    // The first two bytes pick where the series starts, mostly near its end; the rest is the path.
    const int picked = data[0] * 256 + data[1];
    const int start = picked % 2 == 0 ? picked / 2 % kNameCount : kNameCount - 1 - picked / 2 % 128;
    CheckSeries(text.substr(2), start);
    return 0;
}
