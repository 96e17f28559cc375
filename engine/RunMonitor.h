#pragma once

#include <cstdint>

namespace zandrel {

// What a front end gives a split or merge run to follow it and to stop it; called on the run's thread.
class CRunMonitor {
public:
    virtual ~CRunMonitor() = default;

    // Told now and then how far the run has come: bytes copied so far and bytes the run expects to copy,
    // 0 while it cannot know them (a split of a stream).
    virtual void OnProgress(std::uint64_t bytesDone, std::uint64_t bytesTotal) = 0;

    // Whether the user has asked the run to stop; a stopped run removes what it wrote and logs that it
    // was cancelled.
    virtual bool IsCancelRequested() const = 0;
};

}  // namespace zandrel
