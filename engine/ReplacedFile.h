#pragma once

#include "engine/RunFiles.h"
#include "engine/SystemResult.h"

#include <cstdint>
#include <string>
#include <vector>

// The replacement of a file by a merge's new one: the file held open from the start, a hidden stand-in
// written in its place, and the move of the stand-in over its name; one implementation per platform.
namespace zandrel {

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

// The half of OpenReplacedFile that each platform has of its own: opens the named file of an open folder
// as OpenReplacedFile does, once the caller has cleared replaced.systemError.
OutputCreation OpenReplacedFileIn(const CFolder& folder, const std::string& name,
                                  const std::vector<CFileIdentity>& inputs, CReplacedFile& replaced);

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

}  // namespace zandrel
