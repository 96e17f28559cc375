#pragma once

#include "engine/RunFiles.h"
#include "engine/SystemResult.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

// The small steps around Linux's file calls that every part of the file access takes: identities,
// kinds and times from a status, descriptors from handles, and the failures with errno's reason.
namespace zandrel {

// The identity of the file a status describes.
CFileIdentity IdentityOf(const struct stat& status);

// When the file a status describes last changed, in nanoseconds.
std::int64_t ChangeTimeOf(const struct stat& status);

// What the file a status describes is.
FileKind KindOf(const struct stat& status);

// The descriptor a handle holds.
int Descriptor(const CFileHandle& handle);

// The failure of the system call that has just failed, with errno's reason taken at once.
CSystemResult FailureNow();

// An input's opening that has just failed at a system call: the file keeps errno's reason.
InputOpening FailOpening(CInputFile& input);

// An output's creation that has just failed at a system call: the file keeps errno's reason.
OutputCreation FailCreation(COutputFile& output);

// Opens a name relative to a folder as openat does, again where a signal interrupted the call.
int OpenAtRetryingInterrupts(int folder, const char* path, int flags, mode_t mode = 0);

}  // namespace zandrel
