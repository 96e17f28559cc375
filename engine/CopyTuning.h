#pragma once

#include <chrono>
#include <cstdint>

// Every number that tunes the copier, each beside the measurement that chose it. The README's bench
// section gives the commands (bench/compare.sh) and the tables.

namespace zandrel::tuning {

constexpr std::uint64_t kMebibyte = 1024 * 1024;

// The buffer of a run where the kernel cannot copy by itself (Linux): the kernel keeps its pages as used
// once; a cold 1 GiB --no-sync split through it took 0.49 s against 0.46 s for GNU split.
constexpr std::uint64_t kLinuxBufferSize = 256 * 1024;

// The buffer of a run on Windows, where every byte goes through it: large enough to run at disk speed,
// small enough that progress moves and a stop is seen within a fraction of a second on a slow disk (not
// measured on its own).
constexpr std::uint64_t kWindowsBufferSize = 4 * kMebibyte;

// The least buffer of a run that hashes: the digests' threads take fewer, larger stretches; with it and
// the digests on threads of their own, the checked runs came to 0.97 of one openssl dgst pass.
constexpr std::uint64_t kDigestBufferSize = 2 * kMebibyte;

// The bytes handed to the kernel in one call at first: large enough to run at disk speed, small enough
// that progress and a stop request are seen soon.
constexpr std::uint64_t kFirstKernelChunk = 4 * kMebibyte;

// The bounds of the bytes handed to the kernel in one call: it grows while the kernel shares extents
// (a 1 GiB split on XFS in 0.03 s) and shrinks on a slow disk so that a stop is seen within a fraction
// of a second.
constexpr std::uint64_t kSmallestKernelChunk = 1 * kMebibyte;
constexpr std::uint64_t kLargestKernelChunk = 1024 * kMebibyte;

// The time one call to the kernel may take before the stretch shrinks; under a quarter of it, a call
// that did all it was asked doubles the stretch.
constexpr auto kKernelCallTime = std::chrono::milliseconds(20);

// The bytes written between two requests that the disk start writing: enough for one large request,
// few enough that the disk works while the rest is cut (the size every bench table was measured with;
// no other size was measured).
constexpr std::uint64_t kWritebackStretch = 8 * kMebibyte;

// The unwritten bytes a finished output must hold for the disk to be asked to start on it at once: a
// request for every 7K piece made the durable 7K-piece split 0.98 of its peer, 1 MiB made it 0.59.
constexpr std::uint64_t kLeastWritebackOfAFinishedOutput = 1 * kMebibyte;

// The bytes copied between two looks at what the disk read for the run; inputs no larger are never
// measured against the memory cgroup's room (one look costs two reads of /proc files).
constexpr std::uint64_t kMemoryWatchStretch = 8 * kMebibyte;

// What the disk may read beyond the bytes copied before memory counts as tight: two read-ahead windows
// of up to 8 MiB and the program's own pages; with 0, a cold split with memory to spare gave up the
// kernel's copy after 25 MB.
constexpr std::uint64_t kMostReadAhead = 32 * kMebibyte;

// The share of the bytes copied that the file system may read besides them (its own metadata) before
// memory counts as tight: one in 16.
constexpr std::uint64_t kFileSystemReadsDivisor = 16;

// The share of a stretch that must have come from the disk for the run to count as read from the disk:
// more than one half (a cold split reads 1.00 of its bytes, a warm one 0).
constexpr std::uint64_t kFromDiskDivisor = 2;

}  // namespace zandrel::tuning
