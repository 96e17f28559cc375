#pragma once

#include "engine/FileDescriptor.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace zandrel {

// Names one file whatever path, link or hard link reaches it.
struct CFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    friend bool operator==(const CFileIdentity&, const CFileIdentity&) = default;
};

// What the engine learns of a file it opens for reading.
struct CInputFile {
    CFileDescriptor descriptor;
    CFileIdentity identity;
    bool isDirectory = false;
    bool isRegular = false;
    bool isSparse = false;
    off_t length = 0;
};

// An output file the engine has created or emptied.
struct COutputFile {
    CFileDescriptor descriptor;
    CFileIdentity identity;
    bool isRegular = false;
};

// How the creation of an output file went.
enum class OutputCreation { Created, Failed, IsAnInput };

// Opens a file for reading; returns false when it does not open.
bool OpenInputFile(const std::string& path, CInputFile& input);

// Gives the identity of the file at a path, or nothing when there is none.
bool FindFileIdentity(const std::string& path, CFileIdentity& identity);

// Creates or empties an output file, refusing, before anything is cut, a file that is one of the inputs.
OutputCreation CreateOutputFile(const std::string& path, const std::vector<CFileIdentity>& inputs,
                                COutputFile& output);

}  // namespace zandrel
