#include "engine/PieceCounter.h"

#include <algorithm>

namespace zandrel {

namespace {

// The counter's places compare as signed bytes, so every byte from 0x80 up counts as below "9".
bool IsBelowNine(char place)
{
    return static_cast<signed char>(place) < '9';
}

// A raised place must stay a byte of the name: 0xFF would become a NUL and cut the path short.
bool CanRaise(char place)
{
    return static_cast<unsigned char>(place) != 0xFF;
}

// The hundreds place climbs through the printable characters after "9" and stops at "~".
bool CanRaiseHundreds(char place)
{
    return static_cast<unsigned char>(place) < '~';
}

bool IsDigit(char character)
{
    return character >= '0' && character <= '9';
}

}  // namespace

std::size_t FindPieceCounter(std::string_view fileName)
{
    return fileName.size() - std::min(fileName.size(), kPieceCounterLength);
}

bool AdvancePieceCounter(std::string& pieceName)
{
    if (pieceName.size() < kPieceCounterLength)
        return false;
    std::string stepped = pieceName;
    const std::size_t hundreds = FindPieceCounter(stepped);
    for (std::size_t place = stepped.size() - 1; place > hundreds; --place) {
        char& character = stepped[place];
        if (IsBelowNine(character)) {
            if (!CanRaise(character))
                return false;
            ++character;
            pieceName.swap(stepped);
            return true;
        }
        character = '0';
    }
    if (!CanRaiseHundreds(stepped[hundreds]))
        return false;
    ++stepped[hundreds];
    pieceName.swap(stepped);
    return true;
}

bool IsPieceCounter(std::string_view text)
{
    return text.size() == kPieceCounterLength && text[0] >= '0' && text[0] <= '~' &&
           std::all_of(text.begin() + 1, text.end(), IsDigit);
}

}  // namespace zandrel
