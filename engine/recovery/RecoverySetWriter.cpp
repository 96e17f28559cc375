/*
 * Builds a recovery set in stages that share one plan. Write has Describe read the start of each
 * file and settle the slice size, slice order, set identifier and packet offsets before an output
 * exists. It then creates the outputs and has Compute read the files, write the recovery data and
 * fill in the checksums. Packet headers and the packets describing the set come last, because they
 * hold hashes known only after Compute. A failure once outputs exist takes back those already
 * created.
 */
#include "engine/recovery/RecoverySetWriter.h"

#include "engine/Durability.h"
#include "engine/RunFailure.h"
#include "engine/RunFiles.h"
#include "engine/recovery/Crc32.h"
#include "engine/recovery/GaloisField16.h"
#include "engine/recovery/OutputWriting.h"
#include "engine/recovery/RecoveryAccumulator.h"
#include "engine/recovery/RecoveryMatrix.h"
#include "engine/recovery/StretchReading.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace zandrel {

namespace {

// The bytes of an input read at once while hashing.
constexpr std::size_t kReadLength = std::size_t{1} << 20;

std::size_t DigitCount(std::uint64_t value)
{
    std::size_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// Fills with zeros on the left, so 7 at width 2 becomes 07. A longer number is kept whole, and the
// comparison keeps the unsigned subtraction from wrapping round.
std::string Padded(std::uint64_t value, std::size_t width)
{
    std::string text = std::to_string(value);
    return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
}

// Rounds up, as a short last slice still counts: 10 bytes in slices of 4 make (10 + 3) / 4 = 3,
// and 0 bytes make none. The slice size must not be zero.
std::uint64_t SliceCountOf(std::uint64_t length, std::uint64_t sliceSize)
{
    return (length + sliceSize - 1) / sliceSize;
}

}  // namespace

// One protected file: its description, checksums and place among the input slices.
struct CRecoverySetWriter::CInput {
    CRecoveryFileDescription description;
    std::vector<CSliceChecksum> slices;
    // Compute finds the constant for the file's slice n at firstSlice + n.
    std::uint64_t firstSlice = 0;
    std::uint64_t sliceCount = 0;
};

// What the set is to hold and where each part of it goes.
struct CRecoverySetWriter::CPlan {
    CFolder folder;
    std::vector<CInput> inputs;
    // Covers the empty files that inputs leaves out, so that CreateOutputFile is told of those
    // too.
    std::vector<CFileIdentity> identities;
    // Describe replaces this default with the permissions of the first file that is not empty or,
    // if all are empty, of the last one.
    std::uint32_t permissions = 0644;
    std::uint64_t inputSliceCount = 0;
    CMd5Digest setId{};
    std::string mainBody;
    // For each recovery slice: its volume file and the offset of its packet there.
    std::vector<std::size_t> volumeOf;
    std::vector<std::uint64_t> packetOffset;
    std::vector<COutputFile> outputs;
    // The bytes the recovery packets take in each output, and so the offset where the packets
    // describing the set begin; 0 for the index file.
    std::vector<std::uint64_t> outputLength;
    std::vector<std::unique_ptr<CMd5>> recoveryHashes;
};

CRecoverySetWriter::CRecoverySetWriter(std::string folderPath, std::vector<std::string> names, std::string stem,
                                       CRecoverySetOptions options)
    : m_folderPath(std::move(folderPath)),
      m_names(std::move(names)),
      m_stem(std::move(stem)),
      m_options(std::move(options))
{
}

// Each volume starts where the one before ended and holds twice as many slices, until the rest
// runs short. A count of 20 gives vol00+1, vol01+2, vol03+4, vol07+8 and vol15+5; a count of 0
// gives no volume.
std::vector<std::pair<std::string, std::uint32_t>> CRecoverySetWriter::PlanVolumes(const std::string& stem,
                                                                                   std::uint32_t count)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> volumes;
    std::uint32_t first = 0;
    std::uint32_t size = 1;
    while (first < count) {
        const std::uint32_t taken = std::min(size, count - first);
        volumes.emplace_back(first, taken);
        first += taken;
        size = std::min<std::uint32_t>(size * 2, CRecoveryMatrix::kMaximumRecoverySlices);
    }
    // The widths depend on all the volumes, so they need a pass before the first name is made. The
    // largest count need not be the last: with 20 slices it is 8, not 5.
    std::uint32_t largestFirst = 0;
    std::uint32_t largestCount = 0;
    for (const auto& [start, taken] : volumes) {
        largestFirst = std::max(largestFirst, start);
        largestCount = std::max(largestCount, taken);
    }
    std::vector<std::pair<std::string, std::uint32_t>> names;
    for (const auto& [start, taken] : volumes)
        names.emplace_back(stem + ".vol" + Padded(start, DigitCount(largestFirst)) + "+" +
                               Padded(taken, DigitCount(largestCount)) + ".par2",
                           taken);
    return names;
}

// Plans from names, lengths and first bytes alone, so that a set over the limits is refused before
// whole files are read. Sets m_sliceSize, m_recoverySliceCount and m_outputNames, on which the
// later stages depend.
bool CRecoverySetWriter::Describe(CPlan& plan, std::string& error)
{
    if (!OpenFolder(m_folderPath, plan.folder)) {
        error = "cannot open the folder " + (m_folderPath.empty() ? std::string(".") : m_folderPath) + ": " +
                DescribeSystemError(plan.folder.systemError);
        return false;
    }
    std::vector<unsigned char> first(CRecoveryPackets::kFirstHashLength);
    for (const std::string& name : m_names) {
        CInputFile file;
        if (!OpenRegularInput(plan.folder, name, file, error))
            return false;
        if (plan.inputs.empty())
            plan.permissions = file.permissions;
        CInput input;
        input.description.name = name;
        input.description.length = static_cast<std::uint64_t>(file.length);
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(input.description.length, first.size()));
        std::size_t got = 0;
        if (!ReadStretch(file, name, 0, first.data(), wanted, got, error))
            return false;
        m_bytesRead += got;
        input.description.firstHash = CMd5::Of(first.data(), wanted);
        input.description.fileId =
            CRecoveryPackets::FileId(input.description.firstHash, input.description.length, name);
        plan.identities.push_back(file.identity);
        // An empty file has no slice to protect; the standard tools leave it out of the set, and so do we.
        if (input.description.length > 0)
            plan.inputs.push_back(std::move(input));
    }
    // This order fixes the numbering of the input slices, so it must be settled before firstSlice
    // is given out and before the main body, whose digest identifies the set, lists the files.
    std::sort(plan.inputs.begin(), plan.inputs.end(), [](const CInput& left, const CInput& right) {
        return CRecoveryPackets::IsBefore(left.description.fileId, right.description.fileId);
    });

    std::uint64_t total = 0;
    for (const CInput& input : plan.inputs)
        total += input.description.length;
    m_sliceSize = m_options.sliceSize;
    // Shares the total among the wanted slices, rounding up to whole bytes and then to a multiple
    // of 4: 10,000,001 bytes with a target of 2000 give 5001, then 5004. The lower bound of 4
    // covers a set without data, where the sum gives 0 and could not serve as a divisor.
    if (m_sliceSize == 0) {
        const std::uint64_t target = std::max<std::uint32_t>(1, m_options.targetSliceCount);
        m_sliceSize = std::max<std::uint64_t>(4, ((total + target - 1) / target + 3) / 4 * 4);
    }
    if (m_sliceSize % 4 != 0) {
        error = "the slice size " + std::to_string(m_sliceSize) + " is not a multiple of 4";
        return false;
    }
    // Files are counted one by one because a slice never spans two of them: files of 5 and 3 bytes
    // in slices of 4 make 2 + 1 = 3 slices, though 8 bytes would fill only 2.
    const auto countSlices = [&] {
        std::uint64_t count = 0;
        for (const CInput& input : plan.inputs)
            count += SliceCountOf(input.description.length, m_sliceSize);
        return count;
    };
    while (m_options.sliceSize == 0 && countSlices() > CRecoveryMatrix::kMaximumInputSlices)
        m_sliceSize *= 2;
    plan.inputSliceCount = countSlices();
    if (plan.inputSliceCount > CRecoveryMatrix::kMaximumInputSlices) {
        error = "the files make " + std::to_string(plan.inputSliceCount) + " slices, more than the " +
                std::to_string(CRecoveryMatrix::kMaximumInputSlices) + " a recovery set can protect";
        return false;
    }
    std::uint64_t next = 0;
    std::vector<CMd5Digest> fileIds;
    for (CInput& input : plan.inputs) {
        input.firstSlice = next;
        input.sliceCount = SliceCountOf(input.description.length, m_sliceSize);
        input.slices.resize(static_cast<std::size_t>(input.sliceCount));
        next += input.sliceCount;
        fileIds.push_back(input.description.fileId);
    }

    std::uint64_t recoveryCount = m_options.recoverySliceCount;
    // Adding 99 rounds the share up: 95 slices at 10 percent give 1049 / 100 = 10, and a single
    // slice still gives 1.
    if (recoveryCount == 0)
        recoveryCount = (plan.inputSliceCount * m_options.redundancyPercent + 99) / 100;
    // Without input slices there is nothing to rebuild, so even a count asked for outright is
    // dropped and only the index file is written.
    if (plan.inputSliceCount == 0)
        recoveryCount = 0;
    if (recoveryCount > CRecoveryMatrix::kMaximumRecoverySlices) {
        error = "a recovery set holds at most " + std::to_string(CRecoveryMatrix::kMaximumRecoverySlices) +
                " recovery slices, not " + std::to_string(recoveryCount);
        return false;
    }
    m_recoverySliceCount = static_cast<std::uint32_t>(recoveryCount);

    plan.mainBody = CRecoveryPackets::MainBody(m_sliceSize, fileIds);
    // Rests only on the slice size and the file identifiers, so it is ready when Compute starts
    // the packet hashes with it.
    plan.setId = CMd5::Of(plan.mainBody.data(), plan.mainBody.size());

    m_outputNames = {m_stem + ".par2"};
    const auto volumes = PlanVolumes(m_stem, m_recoverySliceCount);
    const std::uint64_t packetLength = CRecoveryPackets::kHeaderLength + 4 + m_sliceSize;
    plan.outputLength.assign(1, 0);
    for (const auto& [name, count] : volumes) {
        // The size of m_outputNames is the index this volume's name is about to take, so the name
        // must be added after the loop. With 10 recovery slices, exponent 5 goes to output 3,
        // which holds 3 to 6, at twice the packet length.
        for (std::uint32_t index = 0; index < count; ++index) {
            plan.volumeOf.push_back(m_outputNames.size());
            plan.packetOffset.push_back(index * packetLength);
        }
        plan.outputLength.push_back(count * packetLength);
        m_outputNames.push_back(name);
    }
    return true;
}

// Makes the slice checksums and whole-file hashes in a pass of its own, for when Compute works in
// stretches shorter than a slice and so does not meet a file's bytes in order.
bool CRecoverySetWriter::HashFiles(CPlan& plan, std::string& error, const std::function<bool()>& isCancelRequested)
{
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(m_sliceSize, kReadLength)));
    for (CInput& input : plan.inputs) {
        CInputFile file;
        if (!OpenRegularInput(plan.folder, input.description.name, file, error))
            return false;
        CMd5 fileHash;
        for (std::uint64_t slice = 0; slice < input.sliceCount; ++slice) {
            if (isCancelRequested && isCancelRequested()) {
                error = "stopped";
                return false;
            }
            CMd5 sliceHash;
            CCrc32 sliceCrc;
            for (std::uint64_t offset = 0; offset < m_sliceSize; offset += buffer.size()) {
                const std::size_t wanted =
                    static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), m_sliceSize - offset));
                std::size_t got = 0;
                if (!ReadStretch(file, input.description.name, slice * m_sliceSize + offset, buffer.data(), wanted, got,
                                 error))
                    return false;
                m_bytesRead += got;
                // The file's hash takes only the bytes the file has, while the slice's checksums
                // also take the zeros ReadStretch put after them, since a short last slice is
                // protected as a full one.
                fileHash.Add(buffer.data(), got);
                sliceHash.Add(buffer.data(), wanted);
                sliceCrc.Add(buffer.data(), wanted);
            }
            input.slices[static_cast<std::size_t>(slice)] = {sliceHash.Finish(), sliceCrc.Value()};
        }
        input.description.fullHash = fileHash.Finish();
        if (HasInputChanged(file)) {
            error = input.description.name + " changed while its recovery data was made";
            return false;
        }
    }
    return true;
}

// For each stretch, reads that part of every input slice, adds it into all the recovery slices and
// writes the results. With slices of 8 bytes and a stretch of 4, the first pass handles bytes 0 to
// 3 of each slice, the second 4 to 7. The outputs must already be created.
bool CRecoverySetWriter::Compute(CPlan& plan, std::string& error, const std::function<bool()>& isCancelRequested)
{
    const std::uint32_t recoveryCount = m_recoverySliceCount;
    // Every recovery slice is computed a stretch at a time, the same stretch of all of them at once, so
    // that each input byte is read once whatever the memory limit.
    const std::uint64_t stretch = CRecoveryAccumulator::StretchFor(m_sliceSize, recoveryCount, m_options.memoryLimit);
    // Only when a stretch is a whole slice does one pass meet each file's bytes in order, so only
    // then can the hashes come from the same reads.
    const bool hashesHere = stretch == m_sliceSize;
    if (!hashesHere && !HashFiles(plan, error, isCancelRequested))
        return false;

    const std::vector<std::uint16_t> constants =
        CRecoveryMatrix::InputConstants(static_cast<std::uint32_t>(plan.inputSliceCount));
    CRecoveryAccumulator accumulator(recoveryCount, static_cast<std::size_t>(stretch));
    std::vector<std::uint16_t> factors(recoveryCount);
    // A packet's hash also covers fields ahead of the data, so these go in before the first
    // stretch.
    for (std::uint32_t exponent = 0; exponent < recoveryCount; ++exponent) {
        plan.recoveryHashes.push_back(std::make_unique<CMd5>());
        const std::string start = CRecoveryPackets::RecoverySliceHashStart(plan.setId, exponent);
        plan.recoveryHashes.back()->Add(start.data(), start.size());
    }

    for (std::uint64_t from = 0; from < m_sliceSize; from += stretch) {
        const std::size_t length = static_cast<std::size_t>(std::min(stretch, m_sliceSize - from));
        accumulator.Start(length);
        for (CInput& entry : plan.inputs) {
            CInputFile file;
            if (!OpenRegularInput(plan.folder, entry.description.name, file, error))
                return false;
            std::unique_ptr<CMd5> fileHash = hashesHere ? std::make_unique<CMd5>() : nullptr;
            for (std::uint64_t slice = 0; slice < entry.sliceCount; ++slice) {
                if (isCancelRequested && isCancelRequested()) {
                    error = "stopped";
                    return false;
                }
                unsigned char* source = accumulator.NextSource();
                std::size_t got = 0;
                if (!ReadStretch(file, entry.description.name, slice * m_sliceSize + from, source, length, got, error))
                    return false;
                m_bytesRead += got;
                if (hashesHere) {
                    fileHash->Add(source, got);
                    CMd5 sliceHash;
                    sliceHash.Add(source, length);
                    CCrc32 sliceCrc;
                    sliceCrc.Add(source, length);
                    entry.slices[static_cast<std::size_t>(slice)] = {sliceHash.Finish(), sliceCrc.Value()};
                }
                // The stretch lies past the file's end and is all zeros, which add nothing to a
                // recovery slice. With slices of 8 bytes and a stretch of 4, a file of 10 bytes
                // has nothing at offset 12, the second half of its last slice. The checksums above
                // still had to count the zeros.
                if (got == 0)
                    continue;
                const std::uint16_t constant = constants[static_cast<std::size_t>(entry.firstSlice + slice)];
                for (std::uint32_t exponent = 0; exponent < recoveryCount; ++exponent)
                    factors[exponent] = CRecoveryMatrix::Factor(constant, exponent);
                accumulator.Take(factors.data());
            }
            if (hashesHere)
                entry.description.fullHash = fileHash->Finish();
            if (HasInputChanged(file)) {
                error = entry.description.name + " changed while its recovery data was made";
                return false;
            }
        }
        accumulator.Flush();
        for (std::uint32_t exponent = 0; exponent < recoveryCount; ++exponent) {
            const unsigned char* bytes = accumulator.Target(exponent);
            // The hash needs the data in packet order, which holds because the stretches come in
            // rising order.
            plan.recoveryHashes[exponent]->Add(bytes, length);
            const std::size_t volume = plan.volumeOf[exponent];
            // The 4 bytes after the header are left for the exponent, which Write fills in
            // together with the header.
            const std::uint64_t offset = plan.packetOffset[exponent] + CRecoveryPackets::kHeaderLength + 4 + from;
            if (CSystemResult written = WriteOutputAt(plan.outputs[volume], static_cast<std::int64_t>(offset),
                                                      reinterpret_cast<const char*>(bytes), length);
                !written) {
                error = "cannot write " + m_outputNames[volume] + ": " + DescribeSystemError(written.Code());
                return false;
            }
        }
    }
    return true;
}

bool CRecoverySetWriter::Write(std::string& error, const std::function<bool()>& isCancelRequested)
{
    // Checked first, as Describe already needs MD5 for the identifiers.
    if (!CMd5::IsAvailable()) {
        error = "MD5 digests, which recovery files need, cannot be made: the cryptographic library is missing";
        return false;
    }
    CPlan plan;
    if (!Describe(plan, error))
        return false;

    std::vector<std::string> created;
    // An output enters created only once it is made, at the same index as in plan.outputs, so a
    // file that was refused is left alone.
    const auto takeBack = [&] {
        for (std::size_t index = 0; index < created.size(); ++index) {
            plan.outputs[index].handle.Close();
            TakeBackOutputFile(plan.folder, created[index], plan.outputs[index].identity);
        }
    };
    plan.outputs.resize(m_outputNames.size());
    for (std::size_t index = 0; index < m_outputNames.size(); ++index) {
        const OutputCreation creation =
            CreateOutputFile(plan.folder, m_outputNames[index], plan.identities, plan.permissions, plan.outputs[index]);
        if (creation != OutputCreation::Created) {
            error = creation == OutputCreation::IsAnInput
                        ? "cannot write " + m_outputNames[index] + ": it is one of the files it would protect"
                    : creation == OutputCreation::Failed
                        ? "cannot create " + m_outputNames[index] + ": " +
                              DescribeSystemError(plan.outputs[index].systemError)
                        : "cannot write " + m_outputNames[index] + ": it is not a regular file";
            takeBack();
            return false;
        }
        created.push_back(m_outputNames[index]);
    }

    // Outputs now exist, so an exception, such as a failed allocation, must take them back as well
    // before it becomes an error text.
    try {
        if (!Compute(plan, error, isCancelRequested)) {
            takeBack();
            return false;
        }
        // The packets every file of the set carries, so that any one of them describes the whole set.
        std::string critical = CRecoveryPackets::Make(plan.setId, RecoveryPacketType::Main, plan.mainBody);
        // These packets can be built only now, since Compute filled in the full hashes and slice
        // checksums they carry.
        for (const CInput& input : plan.inputs) {
            critical += CRecoveryPackets::Make(plan.setId, RecoveryPacketType::FileDescription,
                                               CRecoveryPackets::FileDescriptionBody(input.description));
            if (input.sliceCount > 0)
                critical += CRecoveryPackets::Make(
                    plan.setId, RecoveryPacketType::SliceChecksums,
                    CRecoveryPackets::SliceChecksumsBody(input.description.fileId, input.slices));
        }
        critical += CRecoveryPackets::Make(plan.setId, RecoveryPacketType::Creator,
                                           CRecoveryPackets::CreatorBody(m_options.creator));
        // The header goes into the gap left before the data, and only this write completes the
        // packet, as its hash covers all the stretches.
        for (std::uint32_t exponent = 0; exponent < m_recoverySliceCount; ++exponent) {
            const std::string header = CRecoveryPackets::RecoverySliceHeader(plan.setId, exponent, m_sliceSize,
                                                                             plan.recoveryHashes[exponent]->Finish());
            const std::size_t volume = plan.volumeOf[exponent];
            if (CSystemResult written =
                    WriteOutputAt(plan.outputs[volume], static_cast<std::int64_t>(plan.packetOffset[exponent]),
                                  header.data(), header.size());
                !written) {
                error = "cannot write " + m_outputNames[volume] + ": " + DescribeSystemError(written.Code());
                takeBack();
                return false;
            }
        }
        // The shared packets land right behind a volume's last recovery packet, or at 0 in the
        // index file. A failure here also takes back the files already synced and closed.
        for (std::size_t index = 0; index < plan.outputs.size(); ++index) {
            CSystemResult result =
                WriteOutputAt(plan.outputs[index], static_cast<std::int64_t>(plan.outputLength[index]), critical.data(),
                              critical.size());
            if (result)
                result = SyncAndClose(plan.outputs[index]);
            if (!result) {
                error = "cannot write " + m_outputNames[index] + ": " + DescribeSystemError(result.Code());
                takeBack();
                return false;
            }
        }
    } catch (const std::exception& failure) {
        error = failure.what();
        takeBack();
        return false;
    }
    return true;
}

}  // namespace zandrel
