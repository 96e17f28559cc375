#include "engine/PieceName.h"

#include "engine/FilePaths.h"

#include <algorithm>

namespace zandrel {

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
    pieceName += kFirstPieceCounter;
    return pieceName;
}

}  // namespace zandrel
