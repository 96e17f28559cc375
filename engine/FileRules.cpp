#include "engine/FileRules.h"

#include "engine/FilePaths.h"
#include "engine/ReplacedFile.h"
#include "engine/RunFiles.h"

#include <atomic>
#include <cstdio>
#include <random>

namespace zandrel {

std::string MakeStandInName(std::uint64_t processNumber)
{
    static std::atomic<unsigned> made{0};
    std::random_device random;
    // The low 48 bits, kept below, mix the counter, the process number from bit 4 and the random
    // bits from bit 20 on.
    const unsigned long long number = (static_cast<unsigned long long>(random()) << 20) ^
                                      (static_cast<unsigned long long>(processNumber) << 4) ^ made++;
    // 26 characters and the closing zero fit.
    char name[40];
    std::snprintf(name, sizeof name, ".zandrel-%012llx.part", number & 0xFFFFFFFFFFFFull);
    return name;
}

OutputCreation OpenReplacedFile(const std::string& path, const std::vector<CFileIdentity>& inputs,
                                CReplacedFile& replaced)
{
    replaced.systemError = 0;
    std::string folderPath;
    std::string name;
    SplitPath(path, folderPath, name);
    CFolder folder;
    if (!OpenFolder(folderPath, folder)) {
        replaced.systemError = folder.systemError;
        return OutputCreation::Failed;
    }
    return OpenReplacedFileIn(folder, name, inputs, replaced);
}

}  // namespace zandrel
