// The copier's policy from a table of situations and the decisions expected of it, with no kernel: what
// the copier measured of memory and the disk goes in, the way each stretch is copied, tight memory,
// write-back and read-ahead come out.

#include "engine/CopyPolicy.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

namespace zandrel::testing {
namespace {

constexpr std::uint64_t kMebibyte = 1024 * 1024;
constexpr std::uint64_t kUnknown = MemoryMeasures::kUnknown;

// The stretches the copier meets.
constexpr CopyStretch kFileToFile{.inputHasKnownLength = true, .outputIsStream = false, .digesting = false};
constexpr CopyStretch kStreamToFile{.inputHasKnownLength = false, .outputIsStream = false, .digesting = false};
constexpr CopyStretch kFileToStream{.inputHasKnownLength = true, .outputIsStream = true, .digesting = false};
constexpr CopyStretch kFileHashed{.inputHasKnownLength = true, .outputIsStream = false, .digesting = true};
constexpr CopyStretch kFileHashedToStream{.inputHasKnownLength = true, .outputIsStream = true, .digesting = true};

// A run's first look: a 1 GiB run with nothing copied yet, the disk's count at 100 MiB.
MemoryMeasures FirstLook(std::uint64_t inputBytesLeft, std::uint64_t memoryRoom,
                         std::uint64_t unwrittenLimit = kUnknown)
{
    return {.bytesTotal = 1024 * kMebibyte,
            .bytesDone = 0,
            .inputBytesLeft = inputBytesLeft,
            .readFromDisk = 100 * kMebibyte,
            .memoryRoom = memoryRoom,
            .unwrittenLimit = unwrittenLimit};
}

// A later look of the same run: bytesDone copied, the disk having read readSinceStart since the first.
MemoryMeasures LaterLook(std::uint64_t bytesDone, std::uint64_t readSinceStart)
{
    return {.bytesTotal = 1024 * kMebibyte,
            .bytesDone = bytesDone,
            .inputBytesLeft = 1024 * kMebibyte - bytesDone,
            .readFromDisk = readSinceStart == kUnknown ? kUnknown : 100 * kMebibyte + readSinceStart};
}

// How the file system answered a request to share extents.
enum class Sharing { NotTried, RefusedForPartialBlocks, RefusedForGood };

// The stretch the copier is about to copy where the look found the run.
CopyStretch StretchAt(const CopyStretch& stretch, const MemoryMeasures& look)
{
    CopyStretch at = stretch;
    at.bytesTotal = look.bytesTotal;
    at.bytesDone = look.bytesDone;
    at.inputBytesLeft = look.inputBytesLeft;
    return at;
}

// A system that tells what the look holds, counting what the policy asks of it.
struct CountingGauge {
    explicit CountingGauge(const MemoryMeasures& look)
        : gauge{[this, look] { return ++readFromDiskAsked, look.readFromDisk; },
                [this, look] { return ++memoryRoomAsked, look.memoryRoom; },
                [this, look] { return ++unwrittenLimitAsked, look.unwrittenLimit; }}
    {
    }
    CountingGauge(const CountingGauge&) = delete;
    CountingGauge& operator=(const CountingGauge&) = delete;

    int readFromDiskAsked = 0;
    int memoryRoomAsked = 0;
    int unwrittenLimitAsked = 0;
    SystemGauge gauge;
};

// The plan of a stretch where the look found the run, the system telling what the look holds; the
// counts of what the policy asked go to asked, where not null.
CopyPlan PlanAt(CCopyPolicy& policy, const CopyStretch& stretch, const MemoryMeasures& look,
                CountingGauge* asked = nullptr)
{
    CountingGauge gauge(look);
    const CopyPlan plan = policy.Plan(StretchAt(stretch, look), gauge.gauge);
    if (asked) {
        asked->readFromDiskAsked = gauge.readFromDiskAsked;
        asked->memoryRoomAsked = gauge.memoryRoomAsked;
        asked->unwrittenLimitAsked = gauge.unwrittenLimitAsked;
    }
    return plan;
}

// A situation, as the looks the copier took and the refusals it met, and the decisions expected.
// A row names the kernel's refusal, the file system's answer to sharing, and the three rarer expectations
// (tight memory, read-ahead, pages given back at the last look) only where they are not the ordinary
// nothing.
struct PolicyCase {
    const char* name;
    bool runWaitsForDisk;
    std::vector<MemoryMeasures> looks;
    bool kernelRefused = false;
    Sharing sharing = Sharing::NotTried;
    CopyStretch stretch;
    // Expected:
    CopyMethod method;
    bool sharesBufferedBytes;
    bool memoryTight = false;
    bool wantsWriteback;
    bool readsAhead = false;
    bool lastLookGivesBackPages = false;
};

void PrintTo(const PolicyCase& policyCase, std::ostream* stream)
{
    *stream << policyCase.name;
}

const std::uint64_t kLargeRoom = 4096 * kMebibyte;
// The most the disk may read by the time 64 MiB are copied: the bytes, a sixteenth, and 32 MiB.
const std::uint64_t kAllowedAt64MiB = 64 * kMebibyte + 4 * kMebibyte + 32 * kMebibyte;

const PolicyCase kPolicyCases[] = {
    // The kernel copies a file in memory; a durable run has the disk start on every output.
    {.name = "FileWithRoomDurable",
     .runWaitsForDisk = true,
     .looks = {FirstLook(1024 * kMebibyte, kLargeRoom)},
     .stretch = kFileToFile,
     .method = CopyMethod::KernelCopy,
     .sharesBufferedBytes = true,
     .wantsWriteback = true},
    // A run that does not wait for the disk leaves the writing of a file in memory to the kernel.
    {.name = "FileWithRoomNoSync",
     .runWaitsForDisk = false,
     .looks = {FirstLook(1024 * kMebibyte, kLargeRoom)},
     .stretch = kFileToFile,
     .method = CopyMethod::KernelCopy,
     .sharesBufferedBytes = true,
     .wantsWriteback = false},
    // ... unless it writes more than the kernel keeps unwritten before writing by itself.
    {.name = "NoSyncBeyondTheUnwrittenLimit",
     .runWaitsForDisk = false,
     .looks = {FirstLook(1024 * kMebibyte, kLargeRoom, 512 * kMebibyte)},
     .stretch = kFileToFile,
     .method = CopyMethod::KernelCopy,
     .sharesBufferedBytes = true,
     .wantsWriteback = true},
    {.name = "NoSyncWithinTheUnwrittenLimit",
     .runWaitsForDisk = false,
     .looks = {FirstLook(1024 * kMebibyte, kLargeRoom, 2048 * kMebibyte)},
     .stretch = kFileToFile,
     .method = CopyMethod::KernelCopy,
     .sharesBufferedBytes = true,
     .wantsWriteback = false},
    // Streams and hashed bytes go through the buffer; hashed bytes of a file share its extents.
    {.name = "StreamInput",
     .runWaitsForDisk = true,
     .looks = {},
     .stretch = kStreamToFile,
     .method = CopyMethod::ReadWrite,
     .sharesBufferedBytes = false,
     .wantsWriteback = true},
    {.name = "StreamOutput",
     .runWaitsForDisk = true,
     .looks = {},
     .stretch = kFileToStream,
     .method = CopyMethod::ReadWrite,
     .sharesBufferedBytes = false,
     .wantsWriteback = true},
    {.name = "Hashed",
     .runWaitsForDisk = true,
     .looks = {},
     .stretch = kFileHashed,
     .method = CopyMethod::ReadWrite,
     .sharesBufferedBytes = true,
     .wantsWriteback = true},
    {.name = "HashedToStream",
     .runWaitsForDisk = true,
     .looks = {},
     .stretch = kFileHashedToStream,
     .method = CopyMethod::ReadWrite,
     .sharesBufferedBytes = false,
     .wantsWriteback = true},
    {.name = "HashedWhereSharingIsRefused",
     .runWaitsForDisk = true,
     .looks = {},
     .sharing = Sharing::RefusedForGood,
     .stretch = kFileHashed,
     .method = CopyMethod::ReadWrite,
     .sharesBufferedBytes = false,
     .wantsWriteback = true},
    {.name = "HashedWhereOnlyPartialBlocksWereRefused",
     .runWaitsForDisk = true,
     .looks = {},
     .sharing = Sharing::RefusedForPartialBlocks,
     .stretch = kFileHashed,
     .method = CopyMethod::ReadWrite,
     .sharesBufferedBytes = true,
     .wantsWriteback = true},
    // A kernel that refused to copy between the files leaves the rest of the run to the buffer.
    {.name = "KernelRefused",
     .runWaitsForDisk = true,
     .looks = {FirstLook(1024 * kMebibyte, kLargeRoom)},
     .kernelRefused = true,
     .stretch = kFileToFile,
     .method = CopyMethod::ReadWrite,
     .sharesBufferedBytes = true,
     .wantsWriteback = true},
    // An input larger than the memory cgroup's room: tight from the start, extents shared, the disk
    // starts on every output even without a sync.
    {.name = "InputLargerThanTheRoom",
     .runWaitsForDisk = false,
     .looks = {FirstLook(1024 * kMebibyte, 256 * kMebibyte, kLargeRoom)},
     .stretch = kFileToFile,
     .method = CopyMethod::ShareExtents,
     .sharesBufferedBytes = true,
     .memoryTight = true,
     .wantsWriteback = true},
    {.name = "InputLargerThanTheRoomWhereSharingIsRefused",
     .runWaitsForDisk = false,
     .looks = {FirstLook(1024 * kMebibyte, 256 * kMebibyte, kLargeRoom)},
     .sharing = Sharing::RefusedForGood,
     .stretch = kFileToFile,
     .method = CopyMethod::ReadWrite,
     .sharesBufferedBytes = false,
     .memoryTight = true,
     .wantsWriteback = true},
    {.name = "InputLargerThanTheRoomWherePartialBlocksWereRefused",
     .runWaitsForDisk = true,
     .looks = {FirstLook(1024 * kMebibyte, 256 * kMebibyte)},
     .sharing = Sharing::RefusedForPartialBlocks,
     .stretch = kFileToFile,
     .method = CopyMethod::ShareExtents,
     .sharesBufferedBytes = true,
     .memoryTight = true,
     .wantsWriteback = true},
    // No room at all, as a cgroup that holds more than its limit for a moment.
    {.name = "NoRoomLeft",
     .runWaitsForDisk = true,
     .looks = {FirstLook(1024 * kMebibyte, 0)},
     .stretch = kFileToFile,
     .method = CopyMethod::ShareExtents,
     .sharesBufferedBytes = true,
     .memoryTight = true,
     .wantsWriteback = true},
    // An input no larger than one stretch between looks is never measured against the room.
    {.name = "SmallInputBeyondTheRoom",
     .runWaitsForDisk = true,
     .looks = {FirstLook(8 * kMebibyte, 1 * kMebibyte)},
     .stretch = kFileToFile,
     .method = CopyMethod::KernelCopy,
     .sharesBufferedBytes = true,
     .wantsWriteback = true},
    // Midway, the disk read more than the bytes copied, a sixteenth and two read-ahead windows: memory
    // turned tight, the pages already copied are given back.
    {.name = "DiskReadBeyondTheAllowance",
     .runWaitsForDisk = false,
     .looks = {FirstLook(1024 * kMebibyte, kLargeRoom, kLargeRoom), LaterLook(64 * kMebibyte, kAllowedAt64MiB + 1)},
     .stretch = kFileToFile,
     .method = CopyMethod::ShareExtents,
     .sharesBufferedBytes = true,
     .memoryTight = true,
     .wantsWriteback = true,
     .readsAhead = true,
     .lastLookGivesBackPages = true},
    {.name = "DiskReadTheAllowanceExactly",
     .runWaitsForDisk = false,
     .looks = {FirstLook(1024 * kMebibyte, kLargeRoom, kLargeRoom), LaterLook(64 * kMebibyte, kAllowedAt64MiB)},
     .stretch = kFileToFile,
     .method = CopyMethod::KernelCopy,
     .sharesBufferedBytes = true,
     .wantsWriteback = true,
     .readsAhead = true},
    // Most bytes of the last stretch came from the disk: it paces the run, which reads the next input
    // ahead and has the disk start on every output.
    {.name = "InputFromTheDisk",
     .runWaitsForDisk = false,
     .looks = {FirstLook(1024 * kMebibyte, kLargeRoom, kLargeRoom), LaterLook(8 * kMebibyte, 8 * kMebibyte)},
     .stretch = kFileToFile,
     .method = CopyMethod::KernelCopy,
     .sharesBufferedBytes = true,
     .wantsWriteback = true,
     .readsAhead = true},
    {.name = "HalfOfTheStretchFromTheDisk",
     .runWaitsForDisk = false,
     .looks = {FirstLook(1024 * kMebibyte, kLargeRoom, kLargeRoom), LaterLook(8 * kMebibyte, 4 * kMebibyte)},
     .stretch = kFileToFile,
     .method = CopyMethod::KernelCopy,
     .sharesBufferedBytes = true,
     .wantsWriteback = false},
    {.name = "InputInMemory",
     .runWaitsForDisk = false,
     .looks = {FirstLook(1024 * kMebibyte, kLargeRoom, kLargeRoom), LaterLook(8 * kMebibyte, 0)},
     .stretch = kFileToFile,
     .method = CopyMethod::KernelCopy,
     .sharesBufferedBytes = true,
     .wantsWriteback = false},
    // A system that does not count what its disk reads leaves the copying to the kernel.
    {.name = "DiskReadsNotCounted",
     .runWaitsForDisk = false,
     .looks = {FirstLook(1024 * kMebibyte, kLargeRoom, kLargeRoom), LaterLook(512 * kMebibyte, kUnknown)},
     .stretch = kFileToFile,
     .method = CopyMethod::KernelCopy,
     .sharesBufferedBytes = true,
     .wantsWriteback = false},
};

class CopyPolicyDecisionTest : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(CopyPolicyDecisionTest, DecidesAsExpected)
{
    const PolicyCase& policyCase = GetParam();
    CCopyPolicy policy(policyCase.runWaitsForDisk);
    bool gaveBackPages = false;
    MemoryMeasures lastLook;
    for (const MemoryMeasures& look : policyCase.looks) {
        CountingGauge asked(look);
        gaveBackPages = PlanAt(policy, kFileToFile, look, &asked).givesBackPages;
        ASSERT_EQ(asked.readFromDiskAsked, 1) << "a look due at " << look.bytesDone;
        lastLook = look;
    }
    CopyOutcome outcome;
    outcome.kernelCopyRefused = policyCase.kernelRefused;
    if (policyCase.sharing == Sharing::RefusedForPartialBlocks)
        outcome.sharing = SharingAnswer::RefusedForPartialBlocks;
    if (policyCase.sharing == Sharing::RefusedForGood)
        outcome.sharing = SharingAnswer::RefusedForGood;
    policy.Learn(outcome);

    // The stretch where the last look found the run: no look is due there again.
    const CopyPlan plan = PlanAt(policy, policyCase.stretch, lastLook);
    EXPECT_EQ(plan.method, policyCase.method);
    EXPECT_EQ(plan.sharesBufferedBytes, policyCase.sharesBufferedBytes);
    EXPECT_EQ(policy.IsMemoryTight(), policyCase.memoryTight);
    EXPECT_EQ(policy.WantsWriteback(), policyCase.wantsWriteback);
    EXPECT_EQ(policy.ReadsAhead(), policyCase.readsAhead);
    EXPECT_EQ(gaveBackPages, policyCase.lastLookGivesBackPages);
}

INSTANTIATE_TEST_SUITE_P(Situations, CopyPolicyDecisionTest, ::testing::ValuesIn(kPolicyCases), kCaseName);

TEST(CopyPolicyTest, AStretchWhoseExtentsCannotBeSharedGoesToTheKernelUnlessTheFileSystemRefusesForGood)
{
    CCopyPolicy policy(true);
    CopyOutcome partialBlocks;
    partialBlocks.sharing = SharingAnswer::RefusedForPartialBlocks;
    policy.Learn(partialBlocks);
    CopyPlan plan = PlanAt(policy, kFileToFile, FirstLook(1024 * kMebibyte, kLargeRoom));
    EXPECT_EQ(plan.afterPartialBlocksRefused, CopyMethod::KernelCopy);
    EXPECT_EQ(plan.afterSharingRefusedForGood, CopyMethod::ReadWrite);
    CopyOutcome forGood;
    forGood.sharing = SharingAnswer::RefusedForGood;
    policy.Learn(forGood);
    plan = PlanAt(policy, kFileToFile, FirstLook(1024 * kMebibyte, kLargeRoom));
    EXPECT_EQ(plan.afterPartialBlocksRefused, CopyMethod::ReadWrite);
}

TEST(CopyPolicyTest, LooksAtMemoryEveryEightMebibytesUntilItIsTight)
{
    CCopyPolicy policy(false);
    CountingGauge asked(MemoryMeasures{});
    EXPECT_FALSE(
        PlanAt(policy, kFileToFile, FirstLook(1024 * kMebibyte, kLargeRoom, kLargeRoom), &asked).givesBackPages);
    EXPECT_EQ(asked.readFromDiskAsked, 1);
    EXPECT_EQ(asked.unwrittenLimitAsked, 1);
    EXPECT_EQ(asked.memoryRoomAsked, 1);
    // The kernel's limit and the cgroup's room are measured at the first look only.
    PlanAt(policy, kFileToFile, LaterLook(8 * kMebibyte - 1, 0), &asked);
    EXPECT_EQ(asked.readFromDiskAsked, 0) << "no look before 8 MiB are copied";
    EXPECT_TRUE(PlanAt(policy, kFileToFile, LaterLook(8 * kMebibyte, 200 * kMebibyte), &asked).givesBackPages);
    EXPECT_EQ(asked.readFromDiskAsked, 1);
    EXPECT_EQ(asked.unwrittenLimitAsked, 0);
    EXPECT_EQ(asked.memoryRoomAsked, 0);
    PlanAt(policy, kFileToFile, LaterLook(1024 * kMebibyte, 200 * kMebibyte), &asked);
    EXPECT_EQ(asked.readFromDiskAsked, 0) << "memory once tight stays tight: no more looks";
}

// The cgroup's room is measured only for an input with more bytes left than one stretch between looks.
TEST(CopyPolicyTest, MeasuresTheMemoryRoomOnlyForAnInputLargerThanOneStretchBetweenLooks)
{
    for (const auto& [bytesLeft, measured] : {std::pair{8 * kMebibyte + 1, 1}, std::pair{8 * kMebibyte, 0}}) {
        CCopyPolicy policy(false);
        CountingGauge asked(MemoryMeasures{});
        PlanAt(policy, kFileToFile, FirstLook(bytesLeft, kLargeRoom), &asked);
        EXPECT_EQ(asked.memoryRoomAsked, measured) << bytesLeft << " bytes left";
    }
}

TEST(CopyPolicyTest, ARunThatWaitsForTheDiskNeverMeasuresTheUnwrittenLimit)
{
    CCopyPolicy policy(true);
    CountingGauge asked(MemoryMeasures{});
    PlanAt(policy, kFileToFile, FirstLook(1024 * kMebibyte, kLargeRoom), &asked);
    EXPECT_EQ(asked.readFromDiskAsked, 1);
    EXPECT_EQ(asked.unwrittenLimitAsked, 0);
    EXPECT_TRUE(policy.RunWaitsForDisk());
}

// Neither a stream nor a run that writes nothing, the digests alone taking its bytes, has memory looked at.
TEST(CopyPolicyTest, LooksOnlyBeforeAFileWrittenOut)
{
    CopyStretch digestsOnly = kFileHashed;
    digestsOnly.writesOutput = false;
    for (const CopyStretch& stretch : {kStreamToFile, digestsOnly}) {
        CCopyPolicy policy(false);
        CountingGauge asked(MemoryMeasures{});
        PlanAt(policy, stretch, FirstLook(1024 * kMebibyte, 0), &asked);
        EXPECT_EQ(asked.readFromDiskAsked + asked.memoryRoomAsked + asked.unwrittenLimitAsked, 0);
    }
}

// Calls to the kernel, each the bytes it did and the time it took, and the stretch handed to it next.
struct KernelChunkCase {
    const char* name;
    std::vector<std::pair<std::uint64_t, std::chrono::nanoseconds>> calls;
    std::uint64_t nextChunk;
};

void PrintTo(const KernelChunkCase& chunkCase, std::ostream* stream)
{
    *stream << chunkCase.name;
}

using std::chrono::milliseconds;

const KernelChunkCase kKernelChunkCases[] = {
    {"FirstCall", {}, 4 * kMebibyte},
    {"FastAndWhole", {{4 * kMebibyte, milliseconds(1)}}, 8 * kMebibyte},
    {"FastButShort", {{3 * kMebibyte, milliseconds(1)}}, 4 * kMebibyte},
    {"InBetween", {{4 * kMebibyte, milliseconds(10)}}, 4 * kMebibyte},
    {"Slow", {{4 * kMebibyte, milliseconds(21)}}, 2 * kMebibyte},
    {"SlowNeverBelowOneMebibyte",
     {{4 * kMebibyte, milliseconds(50)}, {2 * kMebibyte, milliseconds(50)}, {1 * kMebibyte, milliseconds(50)}},
     1 * kMebibyte},
    {"SharedExtentsGrowItToOneGibibyteAtMost",
     {{4 * kMebibyte, milliseconds(1)},
      {8 * kMebibyte, milliseconds(1)},
      {16 * kMebibyte, milliseconds(1)},
      {32 * kMebibyte, milliseconds(1)},
      {64 * kMebibyte, milliseconds(1)},
      {128 * kMebibyte, milliseconds(1)},
      {256 * kMebibyte, milliseconds(1)},
      {512 * kMebibyte, milliseconds(1)},
      {1024 * kMebibyte, milliseconds(1)}},
     1024 * kMebibyte},
};

class KernelChunkTest : public ::testing::TestWithParam<KernelChunkCase> {};

TEST_P(KernelChunkTest, FollowsTheTimeOfTheLastCall)
{
    CCopyPolicy policy(true);
    for (const auto& [done, took] : GetParam().calls) {
        CopyOutcome call;
        call.kernelBytes = done;
        call.kernelTime = took;
        policy.Learn(call);
    }
    EXPECT_EQ(PlanAt(policy, kStreamToFile, MemoryMeasures{}).chunk, GetParam().nextChunk);
}

INSTANTIATE_TEST_SUITE_P(Calls, KernelChunkTest, ::testing::ValuesIn(kKernelChunkCases), kCaseName);

// The write-back requests: one every 8 MiB written, and one for a finished output with 1 MiB or more left.
TEST(CopyPolicyTest, AsksTheDiskToWriteEveryEightMebibytesAndAtTheEndOfAnOutputWithAMebibyteLeft)
{
    const CCopyPolicy policy(true);
    EXPECT_FALSE(policy.IsWritebackStretchDone(8 * kMebibyte - 1));
    EXPECT_TRUE(policy.IsWritebackStretchDone(8 * kMebibyte));
    EXPECT_FALSE(policy.IsFinishedOutputWorthWriteback(kMebibyte - 1));
    EXPECT_TRUE(policy.IsFinishedOutputWorthWriteback(kMebibyte));
}

}  // namespace
}  // namespace zandrel::testing
