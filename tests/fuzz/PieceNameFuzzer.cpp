// Fuzzes the piece names against an odometer model: the first piece name keeps the path through its
// first "." and ends in 000; from there each step counts on by one through 7,900 names, 000 to ~99, and
// then stops; on any other three last characters the counter turns its three wheels as the model says.
#include "engine/PieceName.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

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

// The counter as three wheels, units first. A units or tens wheel at "9" or above (its byte taken as
// signed) turns back to "0" and moves the next wheel; below "9" it moves on by one byte, unless it shows
// 0xFF, whose next byte would be a NUL. The hundreds wheel moves on by one and stops at "~".
std::optional<std::string> ReferenceStep(std::string name)
{
    if (name.size() < 3)
        return std::nullopt;
    for (std::size_t place = name.size() - 1; place + 2 >= name.size(); --place) {
        const signed char wheel = static_cast<signed char>(name[place]);
        if (wheel >= '9') {
            name[place] = '0';
            continue;
        }
        if (wheel == -1)
            return std::nullopt;
        name[place] = static_cast<char>(wheel + 1);
        return name;
    }
    const unsigned char hundreds = static_cast<unsigned char>(name[name.size() - 3]);
    if (hundreds >= '~')
        return std::nullopt;
    name[name.size() - 3] = static_cast<char>(hundreds + 1);
    return name;
}

// Any name steps as the model says, and a name without a next one stays as it was.
void CheckOneStep(const std::string& name)
{
    std::string stepped = name;
    const bool advanced = zandrel::AdvancePieceCounter(stepped);
    const std::optional<std::string> expected = ReferenceStep(name);
    if (advanced != expected.has_value())
        Fail(name, advanced ? "steps where it must stop" : "stops where it must step");
    if (stepped != expected.value_or(name))
        Fail(name, "steps to another name");
}

// The first piece name of the path, and a stretch of the series from a number that the input picks.
void CheckSeries(const std::string& path, int start)
{
    const std::size_t dot = path.find('.');
    const std::string stem = dot == std::string::npos ? path + "." : path.substr(0, dot + 1);
    std::string name = zandrel::MakeFirstPieceName(path);
    if (name != NumberedName(stem, 0))
        Fail(path, "gives another first piece name");

    name = NumberedName(stem, start);
    for (int number = start; number < start + 64; ++number) {
        const bool advanced = zandrel::AdvancePieceCounter(name);
        if (number + 1 == zandrel::kPieceNameCount) {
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
    const int start = picked % 2 == 0 ? picked / 2 % zandrel::kPieceNameCount
                                      : zandrel::kPieceNameCount - 1 - picked / 2 % 128;
    CheckSeries(text.substr(2), start);
    return 0;
}
