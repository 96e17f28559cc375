#pragma once

#include "engine/FileAccess.h"

#include <string>
#include <unordered_map>

namespace zandrel {

// The names that a series of pieces can take in its folder, read with one listing of the folder, so
// that a run costs one call per folder and not one per name.
class CSeriesListing {
public:
    // Reads which names of the folder have the piece's stem and a counter; the folder must outlive this.
    void Read(const CFolder& folder, const std::string& pieceFileName);

    // Tells what a piece name of the series stands for as the folder stood when it was read, and its
    // identity when it is there.
    FileKind Find(const std::string& pieceFileName, CFileIdentity& identity) const;

private:
    const CFolder* m_folder = nullptr;
    bool m_listed = false;
    std::unordered_map<std::string, CFolderEntry> m_entries;
};

}  // namespace zandrel
