#include "engine/SeriesListing.h"

#include "engine/PieceSeries.h"

#include <vector>

namespace zandrel {

void CSeriesListing::Read(const CFolder& folder, const CPieceSeries& series)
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
    m_missingNameLookedUp = true;
    const FileKind kind = FindFileKind(*m_folder, pieceFileName, identity);
    // The folder names its files otherwise than they are asked for: ask it name by name from now on.
    if (kind != FileKind::Missing)
        m_listed = false;
    return kind;
}

}  // namespace zandrel
