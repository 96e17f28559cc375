#pragma once

#include "engine/recovery/RecoveryPackets.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zandrel {

// How one protected file stands against its recovery set.
struct CRecoveryFileState {
    enum class Status { Intact, Damaged, Missing };

    CRecoveryFileDescription description;
    std::vector<CSliceChecksum> slices;
    // The first of the file's slices among all the set's input slices.
    std::uint64_t firstSlice = 0;
    Status status = Status::Missing;
    // Whether each slice was found whole at its place in the file.
    std::vector<bool> sliceFound;
};

// What a check of the protected files found.
struct CRecoveryCheck {
    std::vector<CRecoveryFileState> files;
    // The input slices that are lost, and the recovery slices whose packets are whole.
    std::uint64_t lostSliceCount = 0;
    std::uint64_t recoverySliceCount = 0;

    // Whether every file is whole.
    bool IsComplete() const { return lostSliceCount == 0; }

    // Whether the recovery data can rebuild every lost slice.
    bool CanRepair() const { return lostSliceCount <= recoverySliceCount; }

    // How many more recovery slices a repair would need.
    std::uint64_t MissingRecoverySlices() const
    {
        return lostSliceCount > recoverySliceCount ? lostSliceCount - recoverySliceCount : 0;
    }
};

// Reads a recovery set made by this program or another, checks the files it protects and rebuilds those
// that are missing or damaged. Files are read a stretch at a time, never whole.
class CRecoverySetReader {
public:
    // A reader for the set that the file at the path (its index file or any of its volume files) belongs to.
    explicit CRecoverySetReader(std::string path, std::size_t memoryLimit = std::size_t{128} << 20);

    // Finds the set's files beside the given one and reads their packets, skipping damaged ones; false
    // with the reason when no whole description of a set is found.
    bool Load(std::string& error);

    // Checks each protected file slice by slice against the set's checksums; false with the reason when a
    // file cannot be read or the check is asked to stop.
    bool Check(CRecoveryCheck& check, std::string& error, const std::function<bool()>& isCancelRequested = {});

    // Rebuilds every missing or damaged file that the check found, each through a hidden file that
    // replaces it only once it is whole, checked and on the disk; writes nothing when the recovery data
    // cannot rebuild them all. Gives the names rebuilt.
    bool Repair(const CRecoveryCheck& check, std::vector<std::string>& rebuilt, std::string& error,
                const std::function<bool()>& isCancelRequested = nullptr);

    // The names of the set's files that were read.
    const std::vector<std::string>& SetFileNames() const { return m_setFileNames; }

    // The slice size of the set.
    std::uint64_t SliceSize() const { return m_sliceSize; }

    // The bytes read so far, of the set's files and of the protected files.
    std::uint64_t BytesRead() const { return m_bytesRead; }

    // The stem the set's files are named after: the name without ".par2" and a volume's ".volN+M".
    static std::string StemOf(const std::string& name);

private:
    // Where a recovery slice's data lies.
    struct CRecoverySlice {
        std::uint32_t exponent = 0;
        std::string fileName;
        std::uint64_t dataOffset = 0;
        std::uint64_t packetLength = 0;
    };
    // A packet found in one of the set's files, kept until the set it belongs to is known.
    struct CPacket {
        CMd5Digest setId{};
        RecoveryPacketType type = RecoveryPacketType::Other;
        std::string body;
        CRecoverySlice slice;
        // Whether the packet is in the file the reader was given.
        bool inNamedFile = false;
    };

    bool ScanFile(const std::string& name, std::vector<CPacket>& packets, std::string& error);

    // The path of a file of the set's folder.
    std::string FilePath(const std::string& name) const { return m_pathStart + name; }

    std::string m_folderPath;
    // The given path up to the file's own name: the folder with its separator, or nothing.
    std::string m_pathStart;
    std::string m_name;
    std::size_t m_memoryLimit;
    std::vector<std::string> m_setFileNames;
    std::uint64_t m_sliceSize = 0;
    std::vector<CRecoveryFileDescription> m_files;
    std::vector<std::vector<CSliceChecksum>> m_slices;
    std::vector<CRecoverySlice> m_recoverySlices;
    std::uint64_t m_bytesRead = 0;
};

}  // namespace zandrel
