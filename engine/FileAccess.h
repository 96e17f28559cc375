#pragma once

#include "engine/FileHandle.h"
#include "engine/SystemResult.h"

#include <functional>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The engine's one way to the file system: every system call the runs make goes through here, with one
// implementation per platform. An opening or creation that fails keeps the system's reason with the file
// or folder it gives; any other call that fails gives the reason with its result. Each reason is taken from
// the failing call itself, inside the platform's own file: no caller reads errno or GetLastError.
namespace zandrel {

// Names one file whatever path, link or hard link reaches it.
struct CFileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;

    friend bool operator==(const CFileIdentity&, const CFileIdentity&) = default;
};

// Whether the identity is one of those given.
inline bool IsAmong(const CFileIdentity& identity, const std::vector<CFileIdentity>& identities)
{
    for (const CFileIdentity& other : identities)
        if (other == identity)
            return true;
    return false;
}

// What a name in a folder stands for, links followed.
enum class FileKind { Missing, Regular, Folder, Other };

// One name of a folder's listing, with what it stands for.
struct CFolderEntry {
    std::string name;
    FileKind kind = FileKind::Missing;
    CFileIdentity identity;
};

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

// Splits a path into its folder part (empty for a bare name) and its file's own name.
void SplitPath(const std::string& path, std::string& folderPath, std::string& name);

// Whether the system can hold a file of this name in a folder: the piece counter can step into
// characters that a name may not hold, and some names stand for devices.
bool IsUsableFileName(const std::string& name);

// Whether the name is one the system keeps for a device in every folder (Windows' CON, NUL, COM1, ...,
// with any extension): a file of that name could not be removed by the user's own tools.
bool IsDeviceName(const std::string& name);

// The name as the system takes a name typed in a path: on Windows without its final dots and spaces.
std::string TakeFileNameAsTyped(const std::string& name);

// How many characters of a path its root takes, which no file or folder name is part of: a drive, the
// "\\?\" or "\\.\" prefix and what it names, a network server and share; none on POSIX systems.
std::size_t PathRootLength(const std::string& path);

// Opens a folder, "" meaning the current one; returns false when it does not open, the system's reason
// kept in folder.systemError.
bool OpenFolder(const std::string& folderPath, CFolder& folder);

// Opens a file of a folder for reading; the opening never waits, not even for a pipe's writer.
InputOpening OpenInputFile(const CFolder& folder, const std::string& name, CInputFile& input,
                           InputKinds kinds = InputKinds::Any);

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

// The file that a merge's new file is to replace, held open for writing from before anything is made
// until the new file takes its name, so that the file checked is the file replaced.
struct CReplacedFile {
    // Open for writing, never cut; none where no file has the name.
    CFileHandle handle;
    CFileIdentity identity;
    // Why the opening failed, in the system's own code, taken from the call that failed; 0 when it did
    // not.
    int systemError = 0;

    // Whether a file had the name.
    bool Exists() const { return handle.IsOpen(); }
};

// Opens the file at the path for writing, without cutting it, as the system's own opening for writing
// would: links are followed only where the system follows them, and a file is taken only where the
// system lets this process write it (permissions, access list, read-only file system or attribute, a
// running program, a file another user left in a shared folder). Gives Created where it opened or where
// no file has the name (handle none), and refuses a folder, anything but a regular file and an input.
OutputCreation OpenReplacedFile(const std::string& path, const std::vector<CFileIdentity>& inputs,
                                CReplacedFile& replaced);

// Creates a new hidden file in the folder, under a name of its own that no other file has, readable
// and writable by its owner alone, to stand in for the named file until its bytes are complete, so that
// the file at that name stays as it is until then. Refuses, before anything is made, a name that
// stands for one of the inputs, a folder or anything but a regular file, and one that no longer stands
// for the replaced file (or, where there was none, stands for a file now). Where nothing is replaced,
// the stand-in takes the permissions CreateOutputFile gives a new file.
OutputCreation CreateStandInFile(const CFolder& folder, const std::string& name,
                                 const std::vector<CFileIdentity>& inputs, std::uint32_t permissions,
                                 const CReplacedFile& replaced, COutputFile& output, std::string& standInName);

// Gives a complete stand-in what the file it replaces has besides its bytes: owner and group, permission
// bits, access list and extended attributes (security labels where the system lets them be set); fails
// rather than let more people at the bytes than the replaced file let in.
CSystemResult TakeOnReplacedFile(const COutputFile& standIn, const CReplacedFile& replaced);

// Moves a complete, closed stand-in over the name it stands in for, replacing the file there in one
// step, once the name is seen to stand for the replaced file still (or, where there was none, for no
// file); fails, leaving both as they were, when it cannot. Closes the replaced file.
CSystemResult ReplaceWithStandIn(const CFolder& folder, const std::string& standInName, const std::string& name,
                                 CReplacedFile& replaced);

// Gives the path of the file that a path's last name leads to through symbolic links, which a file
// put in its place must replace so that the links stay; the path itself when it is no link.
std::string FollowLinks(const std::string& path);

// Reads a whole input of at most limit bytes; fails when it cannot, or, with no system reason (code 0),
// when it is longer.
CSystemResult ReadWholeFile(const CInputFile& input, std::size_t limit, std::string& bytes);

// Writes the bytes at the start of an empty output; fails when they are not all written.
CSystemResult WriteWholeFile(const COutputFile& output, std::string_view bytes);

// Lists the names of a folder that start with the prefix and are exactly nameLength bytes long;
// fails when the folder cannot be listed.
CSystemResult ListFolder(const CFolder& folder, const std::string& prefix, std::size_t nameLength,
                         std::vector<CFolderEntry>& entries);

// Tells what one name of a folder stands for, and its identity when it is there.
FileKind FindFileKind(const CFolder& folder, const std::string& name, CFileIdentity& identity);

// Takes back an output that a stopped run wrote: removes the file, or, where its name is a link, keeps
// the link and empties the file written through it; leaves alone a name that now stands for another
// file than the one written.
void TakeBackOutputFile(const CFolder& folder, const std::string& name, const CFileIdentity& identity);

// Waits until an open file's or folder's bytes are on the disk; fails when the disk reports an error.
CSystemResult SyncFile(const CFileHandle& file);

// Waits until every file written in the folder's file system since the folder was opened is on the
// disk, names included; fails when the disk reports an error.
CSystemResult SyncFileSystem(const CFolder& folder);

// Gives the full path of a path as typed, the way a file picker gives it: its folder part resolved
// through the file system, links and ".." included, and its file's own name kept as typed.
std::string MakeFullPath(const std::string& path);

}  // namespace zandrel
