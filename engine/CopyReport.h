#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zandrel {

// What the copier did while one input was copied into one output: how many bytes went by each way and
// what it asked of the system, as a user reports a slow run.
struct CCopyRecord {
    std::string inputPath;
    std::string outputPath;
    std::uint64_t sharedBytes = 0;
    std::uint64_t kernelCopiedBytes = 0;
    std::uint64_t readWriteBytes = 0;
    // The bytes of holes in the input left as holes in the output.
    std::uint64_t holeBytes = 0;
    bool writebackStarted = false;
    // Whether the disk was asked to read the input ahead, before its turn came.
    bool readAheadAsked = false;
    bool memoryTight = false;
    // Whether the copier saw the disk, not memory, pace the run: most bytes of a stretch came from it.
    bool inputFromDisk = false;
};

// The copier's account of a run, one record for each input and output it copied between, in order.
struct CCopyReport {
    std::vector<CCopyRecord> records;
};

}  // namespace zandrel
