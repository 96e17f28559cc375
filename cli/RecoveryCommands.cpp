#include "cli/RecoveryCommands.h"

#include "cli/FailureReport.h"
#include "engine/FoundSeries.h"
#include "engine/RunFailure.h"
#include "engine/SeriesCursor.h"
#include "engine/VisibleName.h"
#include "engine/recovery/RecoverySetWriter.h"

#include <cstdio>
#include <vector>

namespace zandrel {

bool WriteSeriesRecovery(const std::string& namingPath, const std::vector<std::string>& pieceNames,
                         std::uint32_t percent, const std::function<bool()>& isCancelRequested, CRunFailure& failure)
{
    // The pieces of this split only: a piece an earlier, longer split left after them is not protected.
    const CSeriesCursor series = CSeriesCursor::ForSource(namingPath).First();
    std::string stem = series.Stem();
    if (!stem.empty() && stem.back() == '.')
        stem.pop_back();
    CRecoverySetOptions options;
    options.redundancyPercent = percent;
    CRecoverySetWriter writer(series.FolderPath(), pieceNames, stem, options);
    failure = {FailedAction::Writing, series.PathOf(series.RecoveryFileName()), {}};
    return writer.Write(failure.reason, isCancelRequested);
}

int RepairSeries(const std::string& piecePath, bool quiet, const std::function<bool()>& isCancelRequested)
{
    CFoundSeries series(piecePath);
    std::string error;
    std::vector<std::string> rebuilt;
    if (!series.CheckRecoverySet(isCancelRequested)) {
        std::fprintf(stderr, "zandrel-cli: %s\n", MakeVisibleName(series.RecoveryError()).c_str());
        return 1;
    }
    // The names come from the set's packets, which another tool or a hand may have written: none may drive
    // the terminal or start a line of its own.
    for (const CRecoveryFileState& file : series.RecoveryCheck().files) {
        if (file.status == CRecoveryFileState::Status::Missing)
            std::fprintf(stderr, "%s is missing\n", QuoteFileName(file.description.name).c_str());
        else if (file.status == CRecoveryFileState::Status::Damaged)
            std::fprintf(stderr, "%s is damaged\n", QuoteFileName(file.description.name).c_str());
    }
    if (!series.RepairFromRecoverySet(rebuilt, error, isCancelRequested)) {
        std::fprintf(stderr, "zandrel-cli: cannot repair the series: %s\n", MakeVisibleName(error).c_str());
        return 1;
    }
    if (!quiet) {
        for (const std::string& name : rebuilt)
            std::printf("Rebuilt %s\n", MakeVisibleName(name).c_str());
        if (rebuilt.empty())
            std::printf("Every piece is whole\n");
    }
    return rebuilt.empty() ? 0 : kExitRepaired;
}

}  // namespace zandrel
