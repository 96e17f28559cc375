/*
 * Builds and parses the packets of PAR 2.0 recovery files as byte strings. The body functions lay
 * out the fields, and Make puts the header with its length and MD5 digest in front. Recovery
 * slices go another way, through RecoverySliceHashStart and RecoverySliceHeader, so that their
 * data need not be held in a string. The parsers take a body alone and check its shape before
 * reading, but do not verify the packet's digest.
 */
#include "engine/recovery/RecoveryPackets.h"

#include <algorithm>
#include <cstring>

namespace zandrel {

namespace {

// The length 16 is given because the names hold zero bytes: without it each view would end at the
// first one, as "PAR 2.0", and all would compare equal.
constexpr std::string_view kMainType{"PAR 2.0\0Main\0\0\0\0", 16};
constexpr std::string_view kFileDescriptionType{"PAR 2.0\0FileDesc", 16};
constexpr std::string_view kSliceChecksumsType{"PAR 2.0\0IFSC\0\0\0\0", 16};
constexpr std::string_view kRecoverySliceType{"PAR 2.0\0RecvSlic", 16};
constexpr std::string_view kCreatorType{"PAR 2.0\0Creator\0", 16};

void AppendDigest(std::string& bytes, const CMd5Digest& digest)
{
    bytes.append(reinterpret_cast<const char*>(digest.data()), digest.size());
}

// Does not check bounds: the caller makes sure that 16 bytes follow the offset.
CMd5Digest ReadDigest(std::string_view bytes, std::size_t offset)
{
    CMd5Digest digest{};
    std::memcpy(digest.data(), bytes.data() + offset, digest.size());
    return digest;
}

// Pads bytes with zeros to a multiple of 4.
void PadToFour(std::string& bytes)
{
    // The outer remainder keeps a length that already fits: 5 bytes get 3 zeros, 8 get none rather
    // than 4.
    bytes.append((4 - bytes.size() % 4) % 4, '\0');
}

}  // namespace

std::string_view CRecoveryPackets::TypeBytes(RecoveryPacketType type)
{
    switch (type) {
    case RecoveryPacketType::Main: return kMainType;
    case RecoveryPacketType::FileDescription: return kFileDescriptionType;
    case RecoveryPacketType::SliceChecksums: return kSliceChecksumsType;
    case RecoveryPacketType::RecoverySlice: return kRecoverySliceType;
    case RecoveryPacketType::Creator: return kCreatorType;
    case RecoveryPacketType::Other: break;
    }
    return {};
}

// Compares with what TypeBytes gives, so reading and writing cannot disagree. A new type needs a
// place both in this list and in that switch.
RecoveryPacketType CRecoveryPackets::TypeOf(std::string_view typeBytes)
{
    for (RecoveryPacketType type :
         {RecoveryPacketType::Main, RecoveryPacketType::FileDescription, RecoveryPacketType::SliceChecksums,
          RecoveryPacketType::RecoverySlice, RecoveryPacketType::Creator})
        if (typeBytes == TypeBytes(type))
            return type;
    return RecoveryPacketType::Other;
}

// Lowest byte first: 0x1234 in width 4 becomes 34 12 00 00. Higher bytes that do not fit the width
// are dropped silently.
void CRecoveryPackets::AppendNumber(std::string& bytes, std::uint64_t value, int width)
{
    for (int index = 0; index < width; ++index)
        bytes += static_cast<char>((value >> (8 * index)) & 0xFF);
}

std::uint64_t CRecoveryPackets::ReadNumber(std::string_view bytes, std::size_t offset, int width)
{
    // Starts from the highest byte, at the end. The cast to unsigned char keeps a byte such as
    // 0x80 from being sign-extended over the bytes already read.
    std::uint64_t value = 0;
    for (int index = width - 1; index >= 0; --index)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(index)]);
    return value;
}

// The digest covers the set id, type and body, in the order they are written, but not the magic or
// the length before them.
std::string CRecoveryPackets::Make(const CMd5Digest& setId, RecoveryPacketType type, std::string_view body)
{
    std::string hashed;
    AppendDigest(hashed, setId);
    hashed += TypeBytes(type);
    hashed += body;
    std::string packet(kMagic);
    AppendNumber(packet, kHeaderLength + body.size(), 8);
    AppendDigest(packet, CMd5::Of(hashed.data(), hashed.size()));
    packet += hashed;
    return packet;
}

// The bytes to feed to the digest ahead of the slice's data; the result is the packetHash that
// RecoverySliceHeader takes.
std::string CRecoveryPackets::RecoverySliceHashStart(const CMd5Digest& setId, std::uint32_t exponent)
{
    std::string bytes;
    AppendDigest(bytes, setId);
    bytes += kRecoverySliceType;
    AppendNumber(bytes, exponent, 4);
    return bytes;
}

std::string CRecoveryPackets::RecoverySliceHeader(const CMd5Digest& setId, std::uint32_t exponent,
                                                  std::uint64_t sliceSize, const CMd5Digest& packetHash)
{
    std::string packet(kMagic);
    // The 4 is the exponent, which belongs to the body. The length also counts the slice data,
    // which the caller writes after this header.
    AppendNumber(packet, kHeaderLength + 4 + sliceSize, 8);
    AppendDigest(packet, packetHash);
    packet += RecoverySliceHashStart(setId, exponent);
    return packet;
}

std::string CRecoveryPackets::MainBody(std::uint64_t sliceSize, const std::vector<CMd5Digest>& fileIds)
{
    std::string body;
    AppendNumber(body, sliceSize, 8);
    AppendNumber(body, fileIds.size(), 4);
    for (const CMd5Digest& fileId : fileIds)
        AppendDigest(body, fileId);
    return body;
}

std::string CRecoveryPackets::FileDescriptionBody(const CRecoveryFileDescription& file)
{
    std::string body;
    AppendDigest(body, file.fileId);
    AppendDigest(body, file.fullHash);
    AppendDigest(body, file.firstHash);
    AppendNumber(body, file.length, 8);
    body += file.name;
    // The fields before the name take 56 bytes, a multiple of 4, so padding the body pads the
    // name: 5 characters make 61 bytes, then 64.
    PadToFour(body);
    return body;
}

std::string CRecoveryPackets::SliceChecksumsBody(const CMd5Digest& fileId, const std::vector<CSliceChecksum>& slices)
{
    std::string body;
    AppendDigest(body, fileId);
    for (const CSliceChecksum& slice : slices) {
        AppendDigest(body, slice.md5);
        AppendNumber(body, slice.crc, 4);
    }
    return body;
}

std::string CRecoveryPackets::CreatorBody(std::string_view creator)
{
    std::string body(creator);
    PadToFour(body);
    return body;
}

// The name is hashed without its padding, so the name that ParseFileDescription returns gives the
// same id again.
CMd5Digest CRecoveryPackets::FileId(const CMd5Digest& firstHash, std::uint64_t length, std::string_view name)
{
    std::string bytes;
    AppendDigest(bytes, firstHash);
    AppendNumber(bytes, length, 8);
    bytes += name;
    return CMd5::Of(bytes.data(), bytes.size());
}

// Compares from the last byte down, as numbers stored lowest byte first. Equal digests give false,
// as a sort's ordering requires.
bool CRecoveryPackets::IsBefore(const CMd5Digest& left, const CMd5Digest& right)
{
    for (std::size_t index = left.size(); index-- > 0;)
        if (left[index] != right[index])
            return left[index] < right[index];
    return false;
}

bool CRecoveryPackets::ParseMain(std::string_view body, std::uint64_t& sliceSize, std::vector<CMd5Digest>& fileIds)
{
    if (body.size() < 12 || (body.size() - 12) % 16 != 0)
        return false;
    sliceSize = ReadNumber(body, 0, 8);
    const std::uint64_t count = ReadNumber(body, 8, 4);
    // Ids beyond count are allowed and ignored; too few are refused. By now sliceSize is already
    // overwritten, even when the result is false.
    if (sliceSize == 0 || sliceSize % 4 != 0 || count > (body.size() - 12) / 16)
        return false;
    fileIds.clear();
    for (std::uint64_t index = 0; index < count; ++index)
        fileIds.push_back(ReadDigest(body, 12 + 16 * static_cast<std::size_t>(index)));
    return true;
}

bool CRecoveryPackets::ParseFileDescription(std::string_view body, CRecoveryFileDescription& file)
{
    if (body.size() < 56)
        return false;
    file.fileId = ReadDigest(body, 0);
    file.fullHash = ReadDigest(body, 16);
    file.firstHash = ReadDigest(body, 32);
    file.length = ReadNumber(body, 48, 8);
    // Where no zero is found, find gives npos and the minimum keeps the whole name.
    std::string_view name = body.substr(56);
    // The name is padded with zeros to a multiple of 4 and holds no zero of its own.
    name = name.substr(0, std::min(name.size(), name.find('\0')));
    file.name = std::string(name);
    // An empty name fails only here, after the fields of file have been filled in.
    return !file.name.empty();
}

bool CRecoveryPackets::ParseSliceChecksums(std::string_view body, CMd5Digest& fileId,
                                           std::vector<CSliceChecksum>& slices)
{
    // A body of 56 bytes holds the file id and two checksums of 20 bytes; one of 16 passes with no
    // slices.
    if (body.size() < 16 || (body.size() - 16) % 20 != 0)
        return false;
    fileId = ReadDigest(body, 0);
    slices.clear();
    for (std::size_t offset = 16; offset < body.size(); offset += 20) {
        CSliceChecksum slice;
        slice.md5 = ReadDigest(body, offset);
        slice.crc = static_cast<std::uint32_t>(ReadNumber(body, offset + 16, 4));
        slices.push_back(slice);
    }
    return true;
}

}  // namespace zandrel
