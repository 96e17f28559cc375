#pragma once

#include "engine/PieceSizeRules.h"
#include "engine/RunSettings.h"

#include <cstdint>
#include <string>

namespace zandrel {

class CResultsLog;

// Cuts the source into pieces of pieceBytes bytes (kOnePieceForAll: one piece holds the whole source) and writes the
// run's log; returns true when the log ends in success.
bool SplitFile(const std::string& sourcePath, std::uint64_t pieceBytes, CResultsLog& log,
               const CRunSettings& settings = {});

// Cuts the source as SplitFile does, naming the pieces as those of a source at namingPath.
bool SplitFileNamedAs(const std::string& sourcePath, const std::string& namingPath, std::uint64_t pieceBytes,
                      CResultsLog& log, const CRunSettings& settings = {});

// Cuts the process's standard input, from where it stands to its end, into pieces named as those of a
// source at namingPath; the log names the source "-".
bool SplitStandardInput(const std::string& namingPath, std::uint64_t pieceBytes, CResultsLog& log,
                        const CRunSettings& settings = {});

// Cuts the source into exactly pieceCount pieces (0 is taken as 1) whose lengths differ by at most one
// byte, the longer ones first, named as those of a source at namingPath; a source shorter than
// pieceCount bytes gives empty pieces at the end.
bool SplitFileIntoPieces(const std::string& sourcePath, const std::string& namingPath, std::uint64_t pieceCount,
                         CResultsLog& log, const CRunSettings& settings = {});

// The most pieces one split can make: the names the piece counter has on this system.
std::uint64_t CountPieceNames();

}  // namespace zandrel
