/*
 * Takes a piece's path apart into the path before its own name, the folder, the stem and the
 * counter, and steps the counter to name later pieces. A source's path is first turned into its
 * first piece's path, so both ways in share one parse. A step that fails leaves the cursor where
 * it was.
 */
#include "engine/SeriesCursor.h"

#include "engine/FilePaths.h"
#include "engine/PieceCounter.h"
#include "engine/PieceName.h"

namespace zandrel {

CSeriesCursor CSeriesCursor::ForSource(const std::string& sourcePath)
{
    return ForPiece(MakeFirstPieceName(sourcePath));
}

CSeriesCursor CSeriesCursor::ForPiece(const std::string& piecePath)
{
    CSeriesCursor series;
    std::string fileName;
    SplitPath(piecePath, series.m_folderPath, fileName);
    // Cut from the path as given, so PathOf repeats the caller's own spelling: "d/" for "d/a.000".
    series.m_pathStart = piecePath.substr(0, piecePath.size() - fileName.size());
    const std::size_t stemLength = FindPieceCounter(fileName);
    series.m_stem = fileName.substr(0, stemLength);
    series.m_counter = fileName.substr(stemLength);
    return series;
}

CSeriesCursor CSeriesCursor::First() const
{
    CSeriesCursor first = *this;
    first.m_counter = kFirstPieceCounter;
    return first;
}

bool CSeriesCursor::Advance()
{
    CSeriesCursor next = *this;
    if (!next.AdvanceCounter() || !IsUsableFileName(next.FileName()))
        return false;
    *this = std::move(next);
    return true;
}

bool CSeriesCursor::AdvanceCounter()
{
    std::string next = FileName();
    if (!AdvancePieceCounter(next))
        return false;
    m_counter = next.substr(m_stem.size());
    return true;
}

bool CSeriesCursor::HasNamesFor(std::uint64_t count) const
{
    CSeriesCursor series = *this;
    // Starts at 1, since the current name needs no step: a count of 3 takes two.
    for (std::uint64_t piece = 1; piece < count; ++piece) {
        if (!series.Advance())
            return false;
    }
    // Advance checks only the names it steps to, so the current one is checked here.
    return count == 0 || IsUsableFileName(FileName());
}

std::uint64_t CSeriesCursor::CountNames() const
{
    if (!IsUsableFileName(FileName()))
        return 0;
    CSeriesCursor series = *this;
    std::uint64_t count = 1;
    while (series.Advance())
        ++count;
    return count;
}

bool CSeriesCursor::IsFirst() const
{
    return m_counter == kFirstPieceCounter;
}

bool CSeriesCursor::IsPieceName() const
{
    return !m_stem.empty() && m_stem.find('.') == m_stem.size() - 1 && IsPieceCounter(m_counter);
}

}  // namespace zandrel
