#pragma once

#include "engine/recovery/Md5.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zandrel {

// The MD5 and CRC-32 of one input slice, its last bytes padded with zeros to the slice size.
struct CSliceChecksum {
    CMd5Digest md5{};
    std::uint32_t crc = 0;
};

// What the recovery files say of one protected file.
struct CRecoveryFileDescription {
    CMd5Digest fileId{};
    CMd5Digest fullHash{};
    // The MD5 of the file's first 16 KiB, or of all of it when it is shorter.
    CMd5Digest firstHash{};
    std::uint64_t length = 0;
    std::string name;
};

// The kinds of packet of the recovery files.
enum class RecoveryPacketType { Main, FileDescription, SliceChecksums, RecoverySlice, Creator, Other };

// The packets of the recovery files, byte for byte: every packet has a 64-byte header (the magic, its
// length, the MD5 of all that follows the hash, the recovery set's ID and its type) and a body whose
// length is a multiple of 4; every number is little-endian.
class CRecoveryPackets {
public:
    static constexpr std::size_t kHeaderLength = 64;
    // The bytes of a file's start whose MD5 its ID takes.
    static constexpr std::uint64_t kFirstHashLength = 16 * 1024;
    // The first bytes of every packet.
    static constexpr std::string_view kMagic{"PAR2\0PKT", 8};

    // A whole packet of the type with its header.
    static std::string Make(const CMd5Digest& setId, RecoveryPacketType type, std::string_view body);

    // The header and exponent of a recovery slice packet whose data's MD5, after the set ID, type and
    // exponent, is given by the digest already fed with those and the data.
    static std::string RecoverySliceHeader(const CMd5Digest& setId, std::uint32_t exponent, std::uint64_t sliceSize,
                                           const CMd5Digest& packetHash);

    // The bytes the packet hash of a recovery slice starts with: set ID, type and exponent.
    static std::string RecoverySliceHashStart(const CMd5Digest& setId, std::uint32_t exponent);

    // The body of the main packet: the slice size and the IDs of the protected files, sorted.
    static std::string MainBody(std::uint64_t sliceSize, const std::vector<CMd5Digest>& fileIds);

    // The body of a file description packet.
    static std::string FileDescriptionBody(const CRecoveryFileDescription& file);

    // The body of a file's slice checksum packet.
    static std::string SliceChecksumsBody(const CMd5Digest& fileId, const std::vector<CSliceChecksum>& slices);

    // The body of the packet that names the program that made the set.
    static std::string CreatorBody(std::string_view creator);

    // The ID of a file: the MD5 of its first 16 KiB's MD5, its length and its name.
    static CMd5Digest FileId(const CMd5Digest& firstHash, std::uint64_t length, std::string_view name);

    // Whether a file ID sorts before another: IDs compare as 16-byte little-endian unsigned numbers.
    static bool IsBefore(const CMd5Digest& left, const CMd5Digest& right);

    // The type a packet's 16 type bytes name.
    static RecoveryPacketType TypeOf(std::string_view typeBytes);

    // Reads a main packet's body; false when it is malformed.
    static bool ParseMain(std::string_view body, std::uint64_t& sliceSize, std::vector<CMd5Digest>& fileIds);

    // Reads a file description packet's body; false when it is malformed.
    static bool ParseFileDescription(std::string_view body, CRecoveryFileDescription& file);

    // Reads a slice checksum packet's body; false when it is malformed.
    static bool ParseSliceChecksums(std::string_view body, CMd5Digest& fileId, std::vector<CSliceChecksum>& slices);

    // Writes a number in little-endian order.
    static void AppendNumber(std::string& bytes, std::uint64_t value, int width);

    // Reads a little-endian number of width bytes at the offset.
    static std::uint64_t ReadNumber(std::string_view bytes, std::size_t offset, int width);

    // The packet type's 16 bytes.
    static std::string_view TypeBytes(RecoveryPacketType type);
};

}  // namespace zandrel
