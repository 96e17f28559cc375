#include "engine/PieceName.h"

#include "engine/FileAccess.h"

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

}  // namespace

std::string MakeFirstPieceName(const std::string& sourcePath)
{
    // Only the file's own name is cut: a "." in a folder's name ("ana.silva", ".cache", "v1.2") or in
    // the path's root ("\\server.lan\share\") would move the pieces into another folder.
    std::string folderPath;
    std::string fileName;
    SplitPath(sourcePath, folderPath, fileName);
    const std::size_t nameStart = std::max(sourcePath.size() - fileName.size(), PathRootLength(sourcePath));
    const auto dot = sourcePath.find('.', nameStart);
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
