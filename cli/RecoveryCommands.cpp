#include "cli/RecoveryCommands.h"

#include "engine/FileAccess.h"
#include "engine/PieceSeries.h"
#include "engine/RunFailure.h"
#include "engine/recovery/RecoverySetReader.h"
#include "engine/recovery/RecoverySetWriter.h"

#include <cstdio>
#include <vector>

namespace zandrel {

namespace {

// The name of a series' index file: its stem, whose "." ends it, then "par2".
std::string IndexFileName(const CPieceSeries& series)
{
    return series.Stem() + "par2";
}

}  // namespace

bool WriteSeriesRecovery(const std::string& namingPath, std::uint32_t percent,
                         const std::function<bool()>& isCancelRequested, std::string& error)
{
    CPieceSeries series = CPieceSeries::ForSource(namingPath).First();
    CFolder folder;
    if (!OpenFolder(series.FolderPath(), folder)) {
        error = "cannot open the folder of the pieces: " + DescribeSystemError(folder.systemError);
        return false;
    }
    std::vector<std::string> names;
    do {
        CFileIdentity identity;
        if (FindFileKind(folder, series.FileName(), identity) != FileKind::Regular)
            break;
        names.push_back(series.FileName());
    } while (series.Advance());
    std::string stem = series.Stem();
    if (!stem.empty() && stem.back() == '.')
        stem.pop_back();
    CRecoverySetOptions options;
    options.redundancyPercent = percent;
    CRecoverySetWriter writer(series.FolderPath(), names, stem, options);
    return writer.Write(error, isCancelRequested);
}

int RepairSeries(const std::string& piecePath, bool quiet, const std::function<bool()>& isCancelRequested)
{
    const CPieceSeries series = CPieceSeries::ForPiece(piecePath);
    CRecoverySetReader reader(series.PathOf(IndexFileName(series)));
    std::string error;
    CRecoveryCheck check;
    std::vector<std::string> rebuilt;
    if (!reader.Load(error) || !reader.Check(check, error)) {
        std::fprintf(stderr, "zandrel-cli: %s\n", error.c_str());
        return 1;
    }
    for (const CRecoveryFileState& file : check.files) {
        if (file.status == CRecoveryFileState::Status::Missing)
            std::fprintf(stderr, "%s is missing\n", file.description.name.c_str());
        else if (file.status == CRecoveryFileState::Status::Damaged)
            std::fprintf(stderr, "%s is damaged\n", file.description.name.c_str());
    }
    if (!reader.Repair(check, rebuilt, error, isCancelRequested)) {
        std::fprintf(stderr, "zandrel-cli: cannot repair the series: %s\n", error.c_str());
        return 1;
    }
    if (!quiet) {
        for (const std::string& name : rebuilt)
            std::printf("Rebuilt %s\n", name.c_str());
        if (rebuilt.empty())
            std::printf("Every piece is whole\n");
    }
    return rebuilt.empty() ? 0 : kExitRepaired;
}

}  // namespace zandrel
