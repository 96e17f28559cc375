/*
 * Reads a set of recovery files, checks the files they protect and rebuilds the missing or damaged
 * ones. Load comes first: it scans the set's files for packets, picks one set and fills the slice
 * size, file descriptions, slice checksums and usable recovery slices. Check then compares the
 * protected files with those checksums and records which slices are lost, and Repair takes that
 * record and the same loaded state to compute the lost slices. Input slices are numbered through
 * the whole set in the order of the main packet's file IDs, and that numbering ties the three
 * steps together.
 */
#include "engine/recovery/RecoverySetReader.h"

#include "engine/Durability.h"
#include "engine/FilePaths.h"
#include "engine/FolderListing.h"
#include "engine/ReplacedFile.h"
#include "engine/RunFailure.h"
#include "engine/RunFiles.h"
#include "engine/recovery/GaloisField16.h"
#include "engine/recovery/OutputWriting.h"
#include "engine/recovery/RecoveryAccumulator.h"
#include "engine/recovery/RecoveryMatrix.h"
#include "engine/recovery/StretchReading.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace zandrel {

namespace {

// The most that one read takes while scanning, checking or reading a rebuilt file back, so memory
// there does not grow with file or packet size.
constexpr std::size_t kReadLength = std::size_t{1} << 20;
// The longest packet kept whole in memory: a description or checksum list; recovery slices are only noted.
constexpr std::uint64_t kLongestKeptPacket = std::uint64_t{16} << 20;
constexpr std::string_view kExtension = ".par2";

// The size test comes first because the subtraction would wrap for a text shorter than the ending,
// and substr throws when its start is past the end.
bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// An empty text is no number, so "vol+4" and "vol3+" are both refused as volume parts.
bool IsDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the part between a stem's dot and ".par2" names a volume: "volFIRST+COUNT".
bool IsVolumePart(std::string_view part)
{
    // substr shortens its count to what is there, so a part of fewer than three characters just
    // fails the comparison. "vol003+04" passes with "003" and "04".
    if (part.substr(0, 3) != "vol")
        return false;
    part.remove_prefix(3);
    const std::size_t plus = part.find('+');
    return plus != std::string_view::npos && IsDigits(part.substr(0, plus)) && IsDigits(part.substr(plus + 1));
}

// Whether a file name from a set is one this program writes into the set's folder: no folder part, no
// name that leads out of it.
bool IsPlainName(const std::string& name)
{
    // Both kinds of slash are refused whatever the platform, since the name comes from the packets
    // and not from this machine.
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos && name != "." && name != ".." &&
           IsUsableFileName(name);
}

}  // namespace

CRecoverySetReader::CRecoverySetReader(std::string path, std::size_t memoryLimit) : m_memoryLimit(memoryLimit)
{
    SplitPath(path, m_folderPath, m_name);
    // Cuts as many bytes off the end of the path as the name has, so what stands before the name
    // stays as the caller wrote it.
    m_pathStart = path.substr(0, path.size() - m_name.size());
}

// Takes off ".par2" and then a volume part, so any file of a set leads to the same stem:
// "photos.vol03+04.par2" and "photos.par2" both give "photos". Another dotted part stays, as in
// "photos.old.par2", which gives "photos.old".
std::string CRecoverySetReader::StemOf(const std::string& name)
{
    std::string stem = name;
    if (EndsWith(stem, kExtension))
        stem.resize(stem.size() - kExtension.size());
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos && IsVolumePart(std::string_view(stem).substr(dot + 1)))
        stem.resize(dot);
    return stem;
}

// Appends the file's whole packets to the list, searching for the magic again after anything
// broken, so damage costs only the packets it touches. False means that the folder or file could
// not be opened or read; packets found before a failed read stay in the list.
bool CRecoverySetReader::ScanFile(const std::string& name, std::vector<CPacket>& packets, std::string& error)
{
    CFolder folder;
    if (!OpenFolder(m_folderPath, folder)) {
        error = "cannot open the folder of " + name + ": " + DescribeSystemError(folder.systemError);
        return false;
    }
    CInputFile file;
    if (!OpenRegularInput(folder, name, file, error))
        return false;
    const std::uint64_t length = static_cast<std::uint64_t>(file.length);
    std::vector<unsigned char> buffer(kReadLength);
    std::vector<unsigned char> hashing(kReadLength);
    std::uint64_t position = 0;
    // Fewer bytes than a header cannot hold a packet, so the search ends there.
    while (position + CRecoveryPackets::kHeaderLength <= length) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - position));
        std::size_t got = 0;
        if (!ReadStretch(file, name, position, buffer.data(), wanted, got, error))
            return false;
        m_bytesRead += got;
        const std::string_view window(reinterpret_cast<const char*>(buffer.data()), got);
        const std::size_t found = window.find(CRecoveryPackets::kMagic);
        if (found == std::string_view::npos) {
            // Fewer than eight bytes cannot hold the magic, and going on would make the step below
            // zero or wrap it.
            if (got < CRecoveryPackets::kMagic.size())
                break;
            // The last 7 bytes are searched again, as the 8-byte magic may lie across two windows.
            // A full window of 1048576 bytes moves the position on by 1048569.
            position += got - (CRecoveryPackets::kMagic.size() - 1);
            continue;
        }
        const std::uint64_t start = position + found;
        // A packet is taken only when its length fits the file and its hash matches what follows.
        unsigned char header[CRecoveryPackets::kHeaderLength];
        std::size_t headerGot = 0;
        // The header is read by itself because the magic may be found so near the window's end
        // that the rest of the header lies outside it.
        if (!ReadStretch(file, name, start, header, sizeof header, headerGot, error))
            return false;
        const std::string_view headerView(reinterpret_cast<const char*>(header), sizeof header);
        // The header holds the magic at 0, the length at 8, the hash at 16, the set ID at 32 and
        // the type at 48. The length counts the header too.
        const std::uint64_t packetLength = CRecoveryPackets::ReadNumber(headerView, 8, 8);
        if (headerGot < sizeof header || packetLength < CRecoveryPackets::kHeaderLength || packetLength % 4 != 0 ||
            packetLength > length - start) {
            // The length is not to be relied on here, so the search moves one byte past the false
            // start instead of skipping a packet that may begin inside it.
            position = start + 1;
            continue;
        }
        CPacket packet;
        std::memcpy(packet.setId.data(), header + 32, 16);
        packet.type = CRecoveryPackets::TypeOf(headerView.substr(48, 16));
        // Recovery slices and overlong packets are still hashed to the end, but their bodies are
        // not stored.
        const bool keep = packet.type != RecoveryPacketType::RecoverySlice && packetLength <= kLongestKeptPacket;
        CMd5 hash;
        // The packet hash covers everything from byte 32 on: first the set ID and type from the
        // header, then the body, part by part.
        hash.Add(header + 32, 32);
        for (std::uint64_t offset = CRecoveryPackets::kHeaderLength; offset < packetLength;) {
            const std::size_t part =
                static_cast<std::size_t>(std::min<std::uint64_t>(hashing.size(), packetLength - offset));
            std::size_t partGot = 0;
            if (!ReadStretch(file, name, start + offset, hashing.data(), part, partGot, error))
                return false;
            m_bytesRead += partGot;
            hash.Add(hashing.data(), part);
            // For a recovery slice only the exponent is taken, from the first four bytes of the
            // body. They can only be in the first part, hence the test of the offset.
            if (keep)
                packet.body.append(reinterpret_cast<const char*>(hashing.data()), part);
            else if (packet.type == RecoveryPacketType::RecoverySlice && offset == CRecoveryPackets::kHeaderLength &&
                     part >= 4)
                packet.slice.exponent = static_cast<std::uint32_t>(CRecoveryPackets::ReadNumber(
                    std::string_view(reinterpret_cast<const char*>(hashing.data()), part), 0, 4));
            offset += part;
        }
        // Lengths are multiples of 4 and at least 64 by now, so the second test refuses just the
        // 64-byte recovery slice, which has no room for an exponent.
        if (std::memcmp(hash.Finish().data(), header + 16, 16) != 0 ||
            (packet.type == RecoveryPacketType::RecoverySlice && packetLength < CRecoveryPackets::kHeaderLength + 4)) {
            position = start + 1;
            continue;
        }
        if (packet.type == RecoveryPacketType::RecoverySlice) {
            packet.slice.fileName = name;
            // The data begins after the 64-byte header and the 4-byte exponent: for a packet at
            // 1000 it begins at 1068. Repair reads it from there, so the recovery file must stay
            // as it is until then.
            packet.slice.dataOffset = start + CRecoveryPackets::kHeaderLength + 4;
            packet.slice.packetLength = packetLength;
        }
        packet.inNamedFile = name == m_name;
        if (keep || packet.type == RecoveryPacketType::RecoverySlice)
            packets.push_back(std::move(packet));
        // Jumps over the whole packet, so a magic that happens to stand inside a valid body is not
        // taken for another packet.
        position = start + packetLength;
    }
    return true;
}

// Finds the set's files, gathers their packets, chooses one set and checks that every file it
// lists is fully described. Files and slice checksums are kept in two parallel vectors in the main
// packet's order. A failure may leave these members partly filled, so Check and Repair need a Load
// that returned true.
bool CRecoverySetReader::Load(std::string& error)
{
    const std::string stem = StemOf(m_name);
    CFolder folder;
    if (!OpenFolder(m_folderPath, folder)) {
        error = "cannot open the folder of " + m_name + ": " + DescribeSystemError(folder.systemError);
        return false;
    }
    // The set's files: STEM.par2 and STEM.volFIRST+COUNT.par2, of up to five digits each.
    m_setFileNames.clear();
    const std::size_t shortest = stem.size() + kExtension.size();
    // The longest middle is ".vol", five digits, "+" and five digits: 4 + 5 + 1 + 5 = 15 bytes
    // more than the shortest name. For the stem "photos" the lengths run from 11 to 26.
    for (std::size_t length = shortest; length <= shortest + 15; ++length) {
        std::vector<CFolderEntry> entries;
        if (CSystemResult listed = ListFolder(folder, stem + ".", length, entries); !listed) {
            error = "cannot list the folder of " + m_name + ": " + DescribeSystemError(listed.Code());
            return false;
        }
        for (const CFolderEntry& entry : entries) {
            if (entry.kind != FileKind::Regular || !EndsWith(entry.name, kExtension))
                continue;
            // What lies between the stem and ".par2": nothing for "photos.par2", ".vol0+1" for a
            // volume. "photos.old.par2" leaves ".old" and is passed over as another set's file.
            const std::string_view middle =
                std::string_view(entry.name).substr(stem.size(), entry.name.size() - stem.size() - kExtension.size());
            if (middle.empty() || (middle[0] == '.' && IsVolumePart(middle.substr(1))))
                m_setFileNames.push_back(entry.name);
        }
    }
    // The file named is read even when its name is not one of the set's.
    if (std::find(m_setFileNames.begin(), m_setFileNames.end(), m_name) == m_setFileNames.end())
        m_setFileNames.push_back(m_name);
    // Sorting makes the result independent of the folder's listing order, which would otherwise
    // decide between equal candidates and between repeated packets below.
    std::sort(m_setFileNames.begin(), m_setFileNames.end());

    std::vector<CPacket> packets;
    for (const std::string& name : m_setFileNames) {
        std::string scanError;
        // A set file that cannot be read is passed over: the others may hold what it did.
        if (!ScanFile(name, packets, scanError) && m_setFileNames.size() == 1) {
            error = scanError;
            return false;
        }
    }

    // The set is the one whose main packet was found: the one in the file given, which a newer set
    // beside an older one's leftover volumes has rewritten, or else the one with most packets.
    std::map<CMd5Digest, std::size_t> packetCounts;
    for (const CPacket& packet : packets)
        ++packetCounts[packet.setId];
    // Being in the named file outweighs any count: a main packet there wins over one elsewhere
    // whose set has many more packets. Counts decide only between two on the same footing, and as
    // the comparison is strict, a tie keeps the earlier one.
    const auto isBetter = [&](const CPacket& packet, const CPacket* than) {
        if (than == nullptr || packet.inNamedFile != than->inNamedFile)
            return than == nullptr || packet.inNamedFile;
        return packetCounts[packet.setId] > packetCounts[than->setId];
    };
    // Points into the packet list, which must not grow or be moved while this is in use.
    const CPacket* main = nullptr;
    // A set's ID is the MD5 of its main packet's body, so a main packet whose body does not give
    // its own set ID is not considered.
    for (const CPacket& packet : packets)
        if (packet.type == RecoveryPacketType::Main &&
            CMd5::Of(packet.body.data(), packet.body.size()) == packet.setId && isBetter(packet, main))
            main = &packet;
    if (main == nullptr) {
        error = "no whole description of a recovery set is in " + m_name + " or the files beside it";
        return false;
    }
    std::vector<CMd5Digest> fileIds;
    // The slice size has to be known before the other packets are sorted out, because it decides
    // which recovery slices have the right length.
    if (!CRecoveryPackets::ParseMain(main->body, m_sliceSize, fileIds)) {
        error = "the description of the recovery set in " + m_name + " is malformed";
        return false;
    }
    const CMd5Digest setId = main->setId;
    std::map<CMd5Digest, CRecoveryFileDescription> descriptions;
    std::map<CMd5Digest, std::vector<CSliceChecksum>> checksums;
    std::map<std::uint32_t, CRecoverySlice> slices;
    // Packets of other sets are ignored, and so are descriptions and checksum lists that do not
    // parse. A file that lacks them as a result is reported further down.
    for (const CPacket& packet : packets) {
        if (packet.setId != setId)
            continue;
        if (packet.type == RecoveryPacketType::FileDescription) {
            CRecoveryFileDescription description;
            if (CRecoveryPackets::ParseFileDescription(packet.body, description))
                descriptions[description.fileId] = description;
        } else if (packet.type == RecoveryPacketType::SliceChecksums) {
            CMd5Digest fileId{};
            std::vector<CSliceChecksum> list;
            if (CRecoveryPackets::ParseSliceChecksums(packet.body, fileId, list))
                checksums[fileId] = list;
        } else if (packet.type == RecoveryPacketType::RecoverySlice &&
                   packet.slice.packetLength == CRecoveryPackets::kHeaderLength + 4 + m_sliceSize &&
                   packet.slice.exponent < CGaloisField16::kOrder) {
            // emplace keeps the first slice of an exponent, so copies of a packet in several files
            // count once. Two slices with the same exponent would give the same equation twice and
            // could not separate two lost slices. With slices of 4096 bytes, only packets of 64 +
            // 4 + 4096 = 4164 bytes get here.
            slices.emplace(packet.slice.exponent, packet.slice);
        }
    }
    m_files.clear();
    m_slices.clear();
    std::uint64_t sliceCount = 0;
    for (const CMd5Digest& fileId : fileIds) {
        const auto description = descriptions.find(fileId);
        if (description == descriptions.end()) {
            error = "the recovery set of " + m_name + " lacks the description of one of its files";
            return false;
        }
        // Check and Repair open and replace files under these names without testing them again, so
        // a name that fails must stop the load here.
        if (!IsPlainName(description->second.name)) {
            error = "the recovery set of " + m_name + " names a file outside its folder: " + description->second.name;
            return false;
        }
        // Rounds up, as the last slice may be partly filled: 10000 bytes in slices of 4096 give
        // 14095 / 4096 = 3. An empty file gives 0 and needs no checksum packet.
        const std::uint64_t expected = (description->second.length + m_sliceSize - 1) / m_sliceSize;
        const auto list = checksums.find(fileId);
        if (expected > 0 && (list == checksums.end() || list->second.size() != expected)) {
            error = "the recovery set of " + m_name + " lacks the slice checksums of " + description->second.name;
            return false;
        }
        m_files.push_back(description->second);
        // An empty file gets an empty list, so that an index means the same file in both vectors.
        m_slices.push_back(expected > 0 ? list->second : std::vector<CSliceChecksum>{});
        sliceCount += expected;
    }
    if (sliceCount > CRecoveryMatrix::kMaximumInputSlices) {
        error = "the recovery set of " + m_name + " has more input slices than a set can have";
        return false;
    }
    m_recoverySlices.clear();
    // The map hands the slices over by ascending exponent, and Repair takes as many as it needs
    // from the front.
    for (const auto& entry : slices)
        m_recoverySlices.push_back(entry.second);
    return true;
}

// Fills the check with the state of each file and the number of lost slices. Damage and missing
// files are results, not errors; false means that a file could not be opened or read or that the
// caller stopped the check. Slices are looked for only at their own offsets, so data that has
// shifted counts as lost.
bool CRecoverySetReader::Check(CRecoveryCheck& check, std::string& error,
                               const std::function<bool()>& isCancelRequested)
{
    check = {};
    CFolder folder;
    if (!OpenFolder(m_folderPath, folder)) {
        error = "cannot open the folder of " + m_name + ": " + DescribeSystemError(folder.systemError);
        return false;
    }
    // The buffer is never longer than a slice. A slice of 2.5 MiB is read as 1, 1 and 0.5 MiB.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(m_sliceSize, kReadLength)));
    std::uint64_t nextSlice = 0;
    for (std::size_t index = 0; index < m_files.size(); ++index) {
        CRecoveryFileState state;
        state.description = m_files[index];
        state.slices = m_slices[index];
        // The number in the whole set of this file's first slice: files of 3 and 2 slices start at
        // 0 and 3.
        state.firstSlice = nextSlice;
        state.sliceFound.assign(state.slices.size(), false);
        nextSlice += state.slices.size();
        CInputFile file;
        const InputOpening opening = OpenInputFile(folder, state.description.name, file, InputKinds::RegularOnly);
        if (opening == InputOpening::Missing) {
            // All its slices are lost. A missing empty file adds none to the count, so only its
            // status tells Repair to make it again.
            state.status = CRecoveryFileState::Status::Missing;
            check.lostSliceCount += state.slices.size();
            check.files.push_back(std::move(state));
            continue;
        }
        if (opening != InputOpening::Opened)
            return OpenRegularInput(folder, state.description.name, file, error);
        const std::uint64_t length = static_cast<std::uint64_t>(file.length);
        CMd5 fileHash;
        for (std::size_t slice = 0; slice < state.slices.size(); ++slice) {
            const std::uint64_t start = slice * m_sliceSize;
            // Slices that begin past the file's present end keep their false mark and count as
            // lost.
            if (start >= length)
                break;
            if (isCancelRequested && isCancelRequested()) {
                error = "the check was stopped";
                return false;
            }
            CMd5 sliceHash;
            for (std::uint64_t offset = 0; offset < m_sliceSize; offset += buffer.size()) {
                const std::size_t wanted =
                    static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), m_sliceSize - offset));
                std::size_t got = 0;
                if (!ReadStretch(file, state.description.name, start + offset, buffer.data(), wanted, got, error))
                    return false;
                m_bytesRead += got;
                // Bytes past the length the set gives belong to no slice.
                const std::uint64_t inFile =
                    start + offset >= state.description.length
                        ? 0
                        : std::min<std::uint64_t>(got, state.description.length - start - offset);
                // Slice checksums are taken over the slice padded with zeros, the file's hash only
                // over its real bytes. With 10000 bytes and slices of 4096, the third slice has
                // 1808 bytes of the file and 2288 zeros. The zeros also replace what an earlier
                // read left in the buffer.
                std::memset(buffer.data() + inFile, 0, wanted - static_cast<std::size_t>(inFile));
                fileHash.Add(buffer.data(), static_cast<std::size_t>(inFile));
                sliceHash.Add(buffer.data(), wanted);
            }
            state.sliceFound[slice] = sliceHash.Finish() == state.slices[slice].md5;
        }
        const std::size_t found =
            static_cast<std::size_t>(std::count(state.sliceFound.begin(), state.sliceFound.end(), true));
        // Matching slices are not enough: a file with bytes added at its end, or one that lost
        // only zeros there, has every slice found but the wrong length. Such a file is damaged
        // with no slice lost.
        const bool whole = length == state.description.length && found == state.slices.size() &&
                           fileHash.Finish() == state.description.fullHash;
        state.status = whole ? CRecoveryFileState::Status::Intact : CRecoveryFileState::Status::Damaged;
        check.lostSliceCount += state.slices.size() - found;
        check.files.push_back(std::move(state));
    }
    check.recoverySliceCount = m_recoverySlices.size();
    return true;
}

bool CRecoverySetReader::Repair(const CRecoveryCheck& check, std::vector<std::string>& rebuilt, std::string& error,
                                const std::function<bool()>& isCancelRequested)
{
    rebuilt.clear();
    // Having all slices does not mean that all files are intact, so the status of each is asked as
    // well; an overlong file still has to be rebuilt.
    if (check.IsComplete() && std::all_of(check.files.begin(), check.files.end(), [](const CRecoveryFileState& file) {
            return file.status == CRecoveryFileState::Status::Intact;
        }))
        return true;
    if (!check.CanRepair()) {
        error = std::to_string(check.lostSliceCount) + " slices are lost but the recovery set has only " +
                std::to_string(check.recoverySliceCount) +
                " recovery slices: " + std::to_string(check.MissingRecoverySlices()) + " more are needed";
        return false;
    }
    CFolder folder;
    if (!OpenFolder(m_folderPath, folder)) {
        error = "cannot open the folder of " + m_name + ": " + DescribeSystemError(folder.systemError);
        return false;
    }

    // Which input slices are lost and which are there, in the set's order.
    std::vector<std::uint32_t> lost;
    std::vector<std::uint32_t> present;
    // Indexed by slice number in the set, as files and their slices are walked in order. With
    // files of 3 and 2 slices, entry 4 is the second file, and 4 - 3 = 1 is the slice within it.
    std::vector<const CRecoveryFileState*> owner;
    for (const CRecoveryFileState& file : check.files)
        for (std::size_t slice = 0; slice < file.slices.size(); ++slice) {
            (file.sliceFound[slice] ? present : lost).push_back(static_cast<std::uint32_t>(file.firstSlice + slice));
            owner.push_back(&file);
        }
    const std::vector<std::uint16_t> constants =
        CRecoveryMatrix::InputConstants(static_cast<std::uint32_t>(owner.size()));
    std::vector<std::uint32_t> exponents;
    // Each lost slice is one unknown and needs one recovery slice. The index stays in range
    // because CanRepair has already compared the two counts.
    for (std::size_t index = 0; index < lost.size(); ++index)
        exponents.push_back(m_recoverySlices[index].exponent);
    std::vector<std::vector<std::uint16_t>> rows;
    // Gives a row for each lost slice and a column for each source: first the recovery slices
    // used, then the present slices. With 2 of 5 slices lost, columns 0 and 1 are recovery slices
    // and 2 to 4 are present ones.
    if (!CRecoveryMatrix::SolveForLost(constants, lost, present, exponents, rows)) {
        error = "the recovery slices of " + m_name + " cannot separate the lost slices";
        return false;
    }

    // A hidden stand-in for each file to rebuild, created before anything is computed.
    struct COutput {
        const CRecoveryFileState* file = nullptr;
        // A damaged file, held open for writing as it stands, that the rebuilt one replaces.
        CReplacedFile replaced;
        COutputFile output;
        std::string standInName;
    };
    std::vector<COutput> outputs;
    // Holds indexes and not pointers, as the outputs move when their vector grows. The keys point
    // into the caller's check, which stays unchanged throughout.
    std::map<const CRecoveryFileState*, std::size_t> outputOf;
    const auto takeBack = [&] {
        for (COutput& output : outputs) {
            output.output.handle.Close();
            TakeBackOutputFile(folder, output.standInName, output.output.identity);
        }
    };
    for (const CRecoveryFileState& file : check.files) {
        if (file.status == CRecoveryFileState::Status::Intact)
            continue;
        COutput output;
        output.file = &file;
        // A damaged file is replaced only where it could be written as it stands, as a merge's target.
        OutputCreation creation = OpenReplacedFile(FilePath(file.description.name), {}, output.replaced);
        if (creation != OutputCreation::Created) {
            error = "cannot replace the damaged " + file.description.name + ": " +
                    (creation == OutputCreation::Failed ? DescribeSystemError(output.replaced.systemError)
                                                        : std::string("its name is not a regular file"));
            takeBack();
            return false;
        }
        creation = CreateStandInFile(folder, file.description.name, {}, 0644, output.replaced, output.output,
                                     output.standInName);
        if (creation != OutputCreation::Created) {
            error = "cannot create a file to rebuild " + file.description.name + " in: " +
                    (creation == OutputCreation::Failed ? DescribeSystemError(output.output.systemError)
                                                        : std::string("its name is not a regular file"));
            takeBack();
            return false;
        }
        outputOf[&file] = outputs.size();
        outputs.push_back(std::move(output));
    }

    const auto writeSlicePart = [&](const CRecoveryFileState& file, std::uint64_t slice, std::uint64_t from,
                                    const unsigned char* bytes, std::size_t length) -> bool {
        const std::uint64_t start = slice * m_sliceSize + from;
        if (start >= file.description.length)
            return true;
        const std::size_t inFile =
            static_cast<std::size_t>(std::min<std::uint64_t>(length, file.description.length - start));
        // The lookup finds an entry because callers pass only files that are not intact, and a
        // file with a lost slice never is.
        COutput& output = outputs[outputOf.at(&file)];
        if (CSystemResult written = WriteOutputAt(output.output, static_cast<std::int64_t>(start),
                                                  reinterpret_cast<const char*>(bytes), inFile);
            !written) {
            error = "cannot write the rebuilt " + file.description.name + ": " + DescribeSystemError(written.Code());
            return false;
        }
        return true;
    };

    try {
        const std::size_t lostCount = lost.size();
        // Slices may be too long to hold all the lost ones in memory, so they are computed in
        // stretches: each pass works out the same byte range of every lost slice. A smaller limit
        // costs more passes over the sources.
        const std::uint64_t stretch = CRecoveryAccumulator::StretchFor(m_sliceSize, lostCount, m_memoryLimit);
        CRecoveryAccumulator accumulator(lostCount, static_cast<std::size_t>(stretch));
        std::vector<std::uint16_t> factors(lostCount);
        std::map<std::string, CInputFile> openFiles;
        // The pointer returned is good only until the next call with another name, which closes
        // the file it points to.
        const auto openFile = [&](const std::string& name) -> const CInputFile* {
            auto found = openFiles.find(name);
            if (found != openFiles.end())
                return &found->second;
            // One file at a time stays open, so that a set of many files needs no more handles.
            openFiles.clear();
            CInputFile file;
            if (!OpenRegularInput(folder, name, file, error))
                return nullptr;
            return &openFiles.emplace(name, std::move(file)).first->second;
        };
        // Reads a stretch of a source (validLength bytes of it; zeros after) and adds it, times its column
        // of factors, into every slice being rebuilt; a whole slice of a damaged file is also copied into
        // the file's stand-in on the way.
        const auto addStretch = [&](const std::string& name, std::uint64_t offset, std::size_t length,
                                    std::uint64_t validLength, std::size_t column, const CRecoveryFileState* copyTo,
                                    std::uint64_t slice, std::uint64_t from) -> bool {
            if (isCancelRequested && isCancelRequested()) {
                error = "stopped";
                return false;
            }
            const CInputFile* source = openFile(name);
            if (source == nullptr)
                return false;
            unsigned char* bytes = accumulator.NextSource();
            std::size_t got = 0;
            if (!ReadStretch(*source, name, offset, bytes, length, got, error))
                return false;
            m_bytesRead += got;
            const std::size_t valid = static_cast<std::size_t>(std::min<std::uint64_t>(length, validLength));
            // The slices were protected with zeros past the file's end, so the sums come out right
            // only with the same zeros here. A damaged file may have extra bytes in that place.
            std::memset(bytes + valid, 0, length - valid);
            if (copyTo != nullptr && !writeSlicePart(*copyTo, slice, from, bytes, length))
                return false;
            // Picks this source's factor for each lost slice, which is one column of the solution.
            for (std::size_t row = 0; row < lostCount; ++row)
                factors[row] = rows[row][column];
            if (lostCount > 0)
                accumulator.Take(factors.data());
            return true;
        };
        for (std::uint64_t from = 0; from < m_sliceSize; from += stretch) {
            // The last stretch may be shorter: 2.5 MiB in stretches of 1 MiB ends with 0.5 MiB.
            const std::size_t length = static_cast<std::size_t>(std::min(stretch, m_sliceSize - from));
            accumulator.Start(length);
            for (std::size_t j = 0; j < lostCount; ++j) {
                const CRecoverySlice& slice = m_recoverySlices[j];
                // Recovery slice j belongs to column j, as the exponents were handed to the solver
                // in this same order. Its data has no padding, so the full length is valid.
                if (!addStretch(slice.fileName, slice.dataOffset + from, length, length, j, nullptr, 0, 0)) {
                    takeBack();
                    return false;
                }
            }
            for (std::size_t p = 0; p < present.size(); ++p) {
                const CRecoveryFileState& file = *owner[present[p]];
                const std::uint64_t slice = present[p] - file.firstSlice;
                const std::uint64_t start = slice * m_sliceSize + from;
                // The bytes of the file from here to its end, or 0 when the stretch lies wholly in
                // the padding, where the subtraction would wrap.
                const std::uint64_t valid = start >= file.description.length ? 0 : file.description.length - start;
                const bool copy = file.status != CRecoveryFileState::Status::Intact;
                // With nothing lost, only the slices of damaged files are read, to copy them.
                if (lostCount == 0 && !copy)
                    continue;
                if (!addStretch(file.description.name, start, length, valid, lostCount + p, copy ? &file : nullptr,
                                slice, from)) {
                    takeBack();
                    return false;
                }
            }
            // The targets are read only after this, when every source of the stretch has been
            // taken.
            accumulator.Flush();
            for (std::size_t row = 0; row < lostCount; ++row) {
                const CRecoveryFileState& file = *owner[lost[row]];
                if (!writeSlicePart(file, lost[row] - file.firstSlice, from, accumulator.Target(row), length)) {
                    takeBack();
                    return false;
                }
            }
        }
        // Closes the last source, which may be a damaged file that is about to be replaced.
        openFiles.clear();

        // Each rebuilt file is read back and checked before it replaces anything.
        std::vector<unsigned char> input(kReadLength);
        for (COutput& output : outputs) {
            CInputFile written;
            if (!OpenRegularInput(folder, output.standInName, written, error)) {
                takeBack();
                return false;
            }
            CMd5 hash;
            for (std::uint64_t offset = 0; offset < output.file->description.length; offset += input.size()) {
                const std::size_t wanted = static_cast<std::size_t>(
                    std::min<std::uint64_t>(input.size(), output.file->description.length - offset));
                std::size_t got = 0;
                if (!ReadStretch(written, output.standInName, offset, input.data(), wanted, got, error)) {
                    takeBack();
                    return false;
                }
                m_bytesRead += got;
                hash.Add(input.data(), wanted);
            }
            // The loop reads only as far as the described length, so the length is compared too,
            // or extra bytes at the end would go unnoticed. An empty file skips the loop and is
            // compared with the hash of no bytes.
            if (static_cast<std::uint64_t>(written.length) != output.file->description.length ||
                hash.Finish() != output.file->description.fullHash) {
                error = "the rebuilt " + output.file->description.name + " does not match its checksum";
                takeBack();
                return false;
            }
            // This needs the output still open, so it goes before the sync that closes it. The
            // data is synced before the replacement, so that a crash cannot leave the final name
            // on unwritten contents.
            CSystemResult result = TakeOnReplacedFile(output.output, output.replaced);
            if (result)
                result = SyncAndClose(output.output);
            if (!result) {
                error = "cannot write the rebuilt " + output.file->description.name + ": " +
                        DescribeSystemError(result.Code());
                takeBack();
                return false;
            }
        }
    } catch (const std::exception& failure) {
        error = failure.what();
        takeBack();
        return false;
    }
    for (std::size_t index = 0; index < outputs.size(); ++index) {
        COutput& output = outputs[index];
        if (CSystemResult replaced =
                ReplaceWithStandIn(folder, output.standInName, output.file->description.name, output.replaced);
            !replaced) {
            error = "cannot put the rebuilt " + output.file->description.name +
                    " in place: " + DescribeSystemError(replaced.Code());
            for (std::size_t rest = index; rest < outputs.size(); ++rest)
                TakeBackOutputFile(folder, outputs[rest].standInName, outputs[rest].output.identity);
            return false;
        }
        rebuilt.push_back(output.file->description.name);
    }
    // Syncing the files does not cover their new names, which are entries of the folder. If this
    // fails, the rebuilt files are in place and listed, though the result is false.
    if (CSystemResult synced = SyncFile(folder.handle); !synced) {
        error = "cannot write the folder of the rebuilt files: " + DescribeSystemError(synced.Code());
        return false;
    }
    return true;
}

}  // namespace zandrel
