/*
 * Opens and reads input files for the recovery code, turning each outcome into true or an error
 * text that names the file. OpenRegularInput comes first, and ReadStretch then works on the file
 * it opened.
 */
#include "engine/recovery/StretchReading.h"

#include "engine/InputReading.h"
#include "engine/RunFailure.h"

#include <cstring>

namespace zandrel {

bool ReadStretch(const CInputFile& input, const std::string& name, std::uint64_t offset, unsigned char* buffer,
                 std::size_t wanted, std::size_t& got, std::string& error)
{
    got = 0;
    // A read may give fewer bytes than asked, so each round goes on from what has arrived.
    while (got < wanted) {
        std::size_t part = 0;
        int systemError = 0;
        const InputRead read = ReadInputAt(input, static_cast<std::int64_t>(offset + got),
                                           reinterpret_cast<char*>(buffer + got), wanted - got, part, systemError);
        if (read == InputRead::Failed) {
            error = "cannot read " + name + ": " + DescribeSystemError(systemError);
            return false;
        }
        // Stopping on an empty read as well keeps the loop from running forever without progress.
        if (read == InputRead::Ended || part == 0)
            break;
        got += part;
    }
    // Callers hash and compute over all the wanted bytes, so nothing from an earlier read may
    // remain in the buffer.
    std::memset(buffer + got, 0, wanted - got);
    return true;
}

bool OpenRegularInput(const CFolder& folder, const std::string& name, CInputFile& input, std::string& error)
{
    switch (OpenInputFile(folder, name, input, InputKinds::RegularOnly)) {
    case InputOpening::Opened: return true;
    case InputOpening::Missing:
        error = "cannot open " + name + ": " + DescribeSystemError(input.systemError);
        return false;
    case InputOpening::IsAFolder: error = "cannot read " + name + ": it is a folder"; return false;
    case InputOpening::IsNoRegularFile: error = "cannot read " + name + ": it is not a regular file"; return false;
    case InputOpening::Failed: break;
    }
    error = "cannot open " + name + ": " + DescribeSystemError(input.systemError);
    return false;
}

}  // namespace zandrel
