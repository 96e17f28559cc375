#pragma once

#include "engine/RunFiles.h"

#include <vector>

// The process's standard input, output and error as files of a run: opened, and told apart from the
// files a run reads and writes; one implementation per platform.
namespace zandrel {

// Opens the process's standard input, read as a stream from where it stands, whatever it is; returns
// false when it does not open, the system's reason kept in input.systemError.
bool OpenStandardInput(CInputFile& input);

// Which of the process's standard streams a call is about.
enum class StandardStream { Output, Error };

// What a standard stream is bound to, for the comparison with the files a run reads and writes.
enum class StreamBinding {
    // A file, pipe or block device: the identity is filled in.
    File,
    // A terminal, a character device such as /dev/null, a socket or nothing: no file of a run is it.
    NoFile,
    // The system cannot tell which file it is.
    Unknown
};

// Tells which file a standard stream writes to.
StreamBinding IdentifyStandardStream(StandardStream stream, CFileIdentity& identity);

// Whether standard output and standard error write to one file, pipe or socket, by one open description
// or two, so that what goes to one is mixed into the other; a device that keeps nothing (a terminal,
// /dev/null) is none.
bool AreStandardStreamsOneFile();

// Opens the process's standard output, written as a stream from where it stands; refuses an output
// that is one of the inputs.
OutputCreation OpenStandardOutput(const std::vector<CFileIdentity>& inputs, COutputFile& output);

}  // namespace zandrel
