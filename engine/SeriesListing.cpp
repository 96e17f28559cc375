/*
 * Answers which piece names a folder holds from one listing kept in memory, and asks the folder
 * name by name where that listing failed or proved unreliable. Read comes first, as it sets the
 * folder that the lookups go through and clears what an earlier read left. Find can switch the
 * listing off until the next Read, and FindLaterPiece then goes name by name too.
 */
#include "engine/SeriesListing.h"

#include "engine/FilePaths.h"
#include "engine/PieceCounter.h"
#include "engine/SeriesCursor.h"

#include <optional>

#include <vector>

namespace zandrel {

void CSeriesListing::Read(const CFolder& folder, const CSeriesCursor& series)
{
    m_folder = &folder;
    m_entries.clear();
    m_missingNameLookedUp = false;
    std::vector<CFolderEntry> entries;
    m_listed = static_cast<bool>(ListFolder(folder, series.Stem(), series.FileName().size(), entries));
    if (!m_listed)
        return;
    for (CFolderEntry& entry : entries)
        m_entries.emplace(entry.name, std::move(entry));
}

FileKind CSeriesListing::Find(const std::string& pieceFileName, CFileIdentity& identity)
{
    if (!IsUsableFileName(pieceFileName))
        return FileKind::Missing;
    // A folder that cannot be listed is asked name by name.
    if (!m_listed)
        return FindFileKind(*m_folder, pieceFileName, identity);
    const auto entry = m_entries.find(pieceFileName);
    if (entry != m_entries.end()) {
        identity = entry->second.identity;
        return entry->second.kind;
    }
    if (m_missingNameLookedUp)
        return FileKind::Missing;
    // Set before the lookup, so that absent names cost one extra call in total: with 000 and 001
    // both absent, only 000 is looked up.
    m_missingNameLookedUp = true;
    const FileKind kind = FindFileKind(*m_folder, pieceFileName, identity);
    // The folder names its files otherwise than they are asked for: ask it name by name from now on.
    if (kind != FileKind::Missing)
        m_listed = false;
    return kind;
}

bool CSeriesListing::FindLaterPiece(const CSeriesCursor& piece, std::string& laterFileName)
{
    if (!m_listed) {
        CSeriesCursor later = piece;
        CFileIdentity identity;
        // Goes on past absent names to the last one the counter has, so a piece after a gap is
        // found too.
        while (later.Advance()) {
            const FileKind kind = FindFileKind(*m_folder, later.FileName(), identity);
            if (kind != FileKind::Missing && kind != FileKind::Folder) {
                laterFileName = later.FileName();
                return true;
            }
        }
        return false;
    }
    // The counter steps through its names in the order of their bytes.
    std::optional<std::string> earliest;
    for (const auto& [name, entry] : m_entries) {
        const std::string counter = name.substr(piece.Stem().size());
        if (entry.kind == FileKind::Missing || entry.kind == FileKind::Folder || !IsPieceCounter(counter) ||
            counter <= piece.Counter())
            continue;
        // The map keeps no order, so the smallest name is carried along: after 003, with 009 and
        // 005 listed, 005 stays.
        if (!earliest || name < *earliest)
            earliest = name;
    }
    if (!earliest)
        return false;
    laterFileName = *earliest;
    return true;
}

}  // namespace zandrel
