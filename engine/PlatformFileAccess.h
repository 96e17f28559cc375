#pragma once

#include "engine/FileAccess.h"

// The openings and creations as each platform makes them: a failure leaves the system's reason where
// LastSystemError finds it at once, and FileAccess.cpp keeps it with the result.
namespace zandrel::platform {

InputOpening OpenInputFile(const CFolder& folder, const std::string& name, CInputFile& input, InputKinds kinds);

OutputCreation CreateOutputFile(const CFolder& folder, const std::string& name,
                                const std::vector<CFileIdentity>& inputs, std::uint32_t permissions,
                                COutputFile& output);

OutputCreation CreateStandInFile(const CFolder& folder, const std::string& name,
                                 const std::vector<CFileIdentity>& inputs, std::uint32_t permissions,
                                 COutputFile& output, std::string& standInName);

OutputCreation OpenStandardOutput(const std::vector<CFileIdentity>& inputs, COutputFile& output);

// The code of the system's reason for the call that failed last on this thread: errno, or Windows'
// last error.
int LastSystemError();

}  // namespace zandrel::platform
