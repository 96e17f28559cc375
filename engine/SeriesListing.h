#pragma once

#include "engine/FolderListing.h"
#include "engine/RunFiles.h"

#include <string>
#include <unordered_map>

namespace zandrel {

class CSeriesCursor;

// The names that a series of pieces can take in its folder, read with one listing of the folder, so
// that a run costs one call per folder and not one per name.
class CSeriesListing {
public:
    // Reads which names of the folder have the series' stem and a counter; the folder must outlive this.
    void Read(const CFolder& folder, const CSeriesCursor& series);

    // Tells what a piece name of the series stands for, and its identity when it is there: as the folder
    // stood when it was read, but for a name the listing does not hold, which is looked up by name once,
    // for a folder that ignores case finds a file under a name that differs from its listed one.
    FileKind Find(const std::string& pieceFileName, CFileIdentity& identity);

    // Finds the first name of the series after the piece that stands for something other than a folder,
    // as a file the series would go on with; returns false when there is none.
    bool FindLaterPiece(const CSeriesCursor& piece, std::string& laterFileName);

private:
    const CFolder* m_folder = nullptr;
    bool m_listed = false;
    bool m_missingNameLookedUp = false;
    std::unordered_map<std::string, CFolderEntry> m_entries;
};

}  // namespace zandrel
