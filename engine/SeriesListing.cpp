#include "engine/SeriesListing.h"

#include <vector>

namespace zandrel {

namespace {

// The counter's three places at the end of every piece name.
constexpr std::size_t kCounterLength = 3;

}  // namespace

void CSeriesListing::Read(const CFolder& folder, const std::string& pieceFileName)
{
    m_folder = &folder;
    m_entries.clear();
    m_missingNameLookedUp = false;
    std::vector<CFolderEntry> entries;
    const std::size_t stemLength = pieceFileName.size() >= kCounterLength ? pieceFileName.size() - kCounterLength : 0;
    m_listed = ListFolder(folder, pieceFileName.substr(0, stemLength), pieceFileName.size(), entries);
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
