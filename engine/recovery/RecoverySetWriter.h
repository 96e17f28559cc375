#pragma once

#include "engine/recovery/RecoveryPackets.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zandrel {

// How much recovery data a set holds and how it is made.
struct CRecoverySetOptions {
    // Recovery slices as a share of the input slices, in percent, rounded up.
    std::uint32_t redundancyPercent = 10;
    // When not zero, the number of recovery slices, in place of the share.
    std::uint32_t recoverySliceCount = 0;
    // The slice size in bytes, a multiple of 4; 0 to choose one that gives about targetSliceCount slices.
    std::uint64_t sliceSize = 0;
    std::uint32_t targetSliceCount = 2000;
    // The most bytes the recovery slices being computed may take at once; more recovery data than this is
    // computed a stretch of every slice at a time.
    std::size_t memoryLimit = std::size_t{128} << 20;
    // The name of the program that made the set, as its creator packet gives it.
    std::string creator = "Created by Zandrel";
};

// Writes a recovery set for files of one folder: an index file STEM.par2 with the set's description, and
// volume files STEM.volFIRST+COUNT.par2 with the recovery slices, as the standard repair tools read them.
// The files are read a stretch at a time, never whole; empty files, which have nothing to rebuild, are
// left out of the set as the standard tools leave them out.
class CRecoverySetWriter {
public:
    // A writer for the named files of the folder ("" the current one), the set's files named after stem.
    CRecoverySetWriter(std::string folderPath, std::vector<std::string> names, std::string stem,
                       CRecoverySetOptions options = {});

    // Writes the set; on failure or a stop takes back what it wrote and gives the reason, naming the file.
    bool Write(std::string& error, const std::function<bool()>& isCancelRequested = nullptr);

    // The names of the set's files, index file first, once Write has planned them.
    const std::vector<std::string>& OutputNames() const { return m_outputNames; }

    // The slice size the set uses, once written.
    std::uint64_t SliceSize() const { return m_sliceSize; }

    // The number of recovery slices the set holds, once written.
    std::uint32_t RecoverySliceCount() const { return m_recoverySliceCount; }

    // The bytes of the protected files read while writing.
    std::uint64_t BytesRead() const { return m_bytesRead; }

    // The volume file names for recovery slices with exponents 0 to count - 1, each holding the number of
    // slices its name says: 1, 2, 4 and so on, the last one the rest.
    static std::vector<std::pair<std::string, std::uint32_t>> PlanVolumes(const std::string& stem, std::uint32_t count);

private:
    struct CInput;
    struct CPlan;

    bool Describe(CPlan& plan, std::string& error);
    bool Compute(CPlan& plan, std::string& error, const std::function<bool()>& isCancelRequested);
    bool HashFiles(CPlan& plan, std::string& error, const std::function<bool()>& isCancelRequested);

    std::string m_folderPath;
    std::vector<std::string> m_names;
    std::string m_stem;
    CRecoverySetOptions m_options;
    std::vector<std::string> m_outputNames;
    std::uint64_t m_sliceSize = 0;
    std::uint32_t m_recoverySliceCount = 0;
    std::uint64_t m_bytesRead = 0;
};

}  // namespace zandrel
