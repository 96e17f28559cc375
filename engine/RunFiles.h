#pragma once

#include "engine/FileHandle.h"
#include "engine/FileRules.h"
#include "engine/SystemResult.h"

#include <functional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The folders and files a run opens, creates, reads whole, writes whole and takes back, with one
// implementation per platform (engine/linux, engine/win32). An opening or creation that fails keeps the
// system's reason with the file or folder it gives; any other call that fails gives the reason with its
// result. Each reason is taken from the failing call itself, inside the platform's own file: no caller
// reads errno or GetLastError.
namespace zandrel {

// What a name in a folder stands for, links followed.
enum class FileKind { Missing, Regular, Folder, Other };

// A folder opened once for a run: its files are reached relative to it, so that a path of any length
// the file system accepts works, and the folder cannot change under the run.
struct CFolder {
    CFileHandle handle;
    CFileIdentity identity;
    // Why the opening failed, in the system's own code, taken from the call that failed; 0 when it did
    // not.
    int systemError = 0;
};

// A file opened for reading, with what the engine learns of it when it opens.
struct CInputFile {
    CFileHandle handle;
    CFileIdentity identity;
    bool isRegular = false;
    bool isSparse = false;
    // The length of a regular file when it was opened; 0 for anything else.
    std::int64_t length = 0;
    // When the file's data or state last changed, in nanoseconds, as it stood when it was opened.
    std::int64_t changeTime = 0;
    // Who may read and write the file: the permission bits that the files made from it take.
    std::uint32_t permissions = 0;
    // Why the opening failed, in the system's own code (errno, or Windows' error), taken from the call
    // that failed; 0 when it did not, or when the run itself refused the file.
    int systemError = 0;
};

// How the opening of an input went.
enum class InputOpening { Opened, Missing, IsAFolder, IsNoRegularFile, Failed };

// Which inputs an opening takes: the file the user picked may be a stream, while a name the run only
// looks at must be a regular file and is never opened when it is not one.
enum class InputKinds { Any, RegularOnly };

// How a wait for a stream's next bytes ended.
enum class InputWait { Ready, Cancelled, Failed };

// An output the engine writes: a regular file it has created or emptied, or the process's standard
// output.
struct COutputFile {
    CFileHandle handle;
    CFileIdentity identity;
    // Written in order from where it stands, as a pipe is: no holes skipped, no offsets of its own.
    bool isStream = false;
    // Whether the output is a file or a block device on a disk, which can be synced.
    bool isRegular = true;
    // Why the creation failed, in the system's own code, taken from the call that failed; 0 when it did
    // not.
    int systemError = 0;
};

// How the creation of an output file went.
enum class OutputCreation { Created, Failed, IsAnInput, IsAFolder, IsNoRegularFile };

// Opens a folder, "" meaning the current one; returns false when it does not open, the system's reason
// kept in folder.systemError.
bool OpenFolder(const std::string& folderPath, CFolder& folder);

// Opens a file of a folder for reading; the opening never waits, not even for a pipe's writer.
InputOpening OpenInputFile(const CFolder& folder, const std::string& name, CInputFile& input,
                           InputKinds kinds = InputKinds::Any);

// Waits until a stream input has bytes to read or has ended, asking now and then whether the run is to
// stop; a regular file is always ready. A failed wait gives the system's reason in systemError.
InputWait WaitForInput(CFileHandle::Native input, const std::function<bool()>& isCancelRequested, int& systemError);

// Whether a regular input's length or change time now differ from those it had when it was opened.
bool HasInputChanged(const CInputFile& input);

// Creates or empties a regular output file, refusing, before anything is cut, a file that is one of
// the inputs, and anything that is not a regular file. A new file takes the permissions of the input
// it is made from, always readable and writable by its owner and masked as the user's new files are;
// a file that is replaced keeps its own.
OutputCreation CreateOutputFile(const CFolder& folder, const std::string& name,
                                const std::vector<CFileIdentity>& inputs, std::uint32_t permissions,
                                COutputFile& output);

// Reads a whole input of at most limit bytes; fails when it cannot, or, with no system reason (code 0),
// when it is longer.
CSystemResult ReadWholeFile(const CInputFile& input, std::size_t limit, std::string& bytes);

// Writes the bytes at the start of an empty output; fails when they are not all written.
CSystemResult WriteWholeFile(const COutputFile& output, std::string_view bytes);

// Takes back an output that a stopped run wrote: removes the file, or, where its name is a link, keeps
// the link and empties the file written through it; leaves alone a name that now stands for another
// file than the one written.
void TakeBackOutputFile(const CFolder& folder, const std::string& name, const CFileIdentity& identity);

}  // namespace zandrel
