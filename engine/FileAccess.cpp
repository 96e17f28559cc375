#include "engine/FileAccess.h"

#include "engine/PlatformFileAccess.h"

// The openings and creations keep the system's reason of a failure with their result, taken from the
// failing call itself: a later call, such as one that looks at what a name stands for, would replace it.

namespace zandrel {

InputOpening OpenInputFile(const CFolder& folder, const std::string& name, CInputFile& input, InputKinds kinds)
{
    const InputOpening opening = platform::OpenInputFile(folder, name, input, kinds);
    input.systemError = opening == InputOpening::Opened ? 0 : platform::LastSystemError();
    return opening;
}

OutputCreation CreateOutputFile(const CFolder& folder, const std::string& name,
                                const std::vector<CFileIdentity>& inputs, std::uint32_t permissions,
                                COutputFile& output)
{
    const OutputCreation creation = platform::CreateOutputFile(folder, name, inputs, permissions, output);
    output.systemError = creation == OutputCreation::Created ? 0 : platform::LastSystemError();
    return creation;
}

OutputCreation CreateStandInFile(const CFolder& folder, const std::string& name,
                                 const std::vector<CFileIdentity>& inputs, std::uint32_t permissions,
                                 COutputFile& output, std::string& standInName)
{
    const OutputCreation creation = platform::CreateStandInFile(folder, name, inputs, permissions, output, standInName);
    output.systemError = creation == OutputCreation::Created ? 0 : platform::LastSystemError();
    return creation;
}

OutputCreation OpenStandardOutput(const std::vector<CFileIdentity>& inputs, COutputFile& output)
{
    const OutputCreation creation = platform::OpenStandardOutput(inputs, output);
    output.systemError = creation == OutputCreation::Created ? 0 : platform::LastSystemError();
    return creation;
}

}  // namespace zandrel
