#include "engine/FolderListing.h"

#include "engine/linux/FileCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace zandrel {

CSystemResult ListFolder(const CFolder& folder, const std::string& prefix, std::size_t nameLength,
                         std::vector<CFolderEntry>& entries)
{
    const int listing = OpenAtRetryingInterrupts(Descriptor(folder.handle), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return FailureNow();
    DIR* stream = ::fdopendir(listing);
    if (stream == nullptr) {
        const CSystemResult failure = FailureNow();
        ::close(listing);
        return failure;
    }
    entries.clear();
    // Some file systems (those in user space among them) list numbers that are not their files' own:
    // the first regular file tells whether the listing's numbers can be taken.
    enum class ListedNumbers { Unknown, Trusted, Untrusted } numbers = ListedNumbers::Unknown;
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view name(entry->d_name);
        if (name.size() != nameLength || name.substr(0, prefix.size()) != prefix)
            continue;
        CFolderEntry found;
        found.name = name;
        if (entry->d_type == DT_REG && numbers == ListedNumbers::Unknown) {
            found.kind = FindFileKind(folder, found.name, found.identity);
            const bool same = found.kind == FileKind::Regular && found.identity.file == entry->d_ino;
            numbers = same ? ListedNumbers::Trusted : ListedNumbers::Untrusted;
        } else if (entry->d_type == DT_REG && numbers == ListedNumbers::Trusted) {
            found.kind = FileKind::Regular;
            found.identity = {folder.identity.volume, static_cast<std::uint64_t>(entry->d_ino)};
        } else {
            // Links, folders and names whose kind the listing does not tell need a look of their own.
            found.kind = FindFileKind(folder, found.name, found.identity);
        }
        entries.push_back(std::move(found));
        errno = 0;
    }
    const CSystemResult listed = errno == 0 ? CSystemResult() : FailureNow();
    ::closedir(stream);
    return listed;
}

FileKind FindFileKind(const CFolder& folder, const std::string& name, CFileIdentity& identity)
{
    struct stat status {};
    if (::fstatat(Descriptor(folder.handle), name.c_str(), &status, 0) != 0)
        return errno == ENOENT ? FileKind::Missing : FileKind::Other;
    identity = IdentityOf(status);
    return KindOf(status);
}

}  // namespace zandrel
