#include "engine/PieceName.h"

#include "engine/FileAccess.h"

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

}  // namespace

std::string MakeFirstPieceName(const std::string& sourcePath)
{
    // A "." of the path's root, as in "\\.\C:\" or "\\server.lan\share\", is no part of a name.
    const auto dot = sourcePath.find('.', PathRootLength(sourcePath));
    std::string pieceName = dot == std::string::npos ? sourcePath + "." : sourcePath.substr(0, dot + 1);
    pieceName += "000";
    return pieceName;
}

bool AdvancePieceCounter(std::string& pieceName)
{
    if (pieceName.size() < 3)
        return false;
    std::string stepped = pieceName;
    const std::size_t units = stepped.size() - 1;
    for (const std::size_t place : {units, units - 1}) {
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
    char& hundreds = stepped[units - 2];
    if (!CanRaiseHundreds(hundreds))
        return false;
    ++hundreds;
    pieceName.swap(stepped);
    return true;
}

}  // namespace zandrel
