#pragma once

#include <string>
#include <vector>

namespace zandrel::testing {

// The log a split writes up to its piece lines.
inline std::string SplitLogStart(const std::string& source, const std::vector<std::string>& pieces)
{
    std::string log = "Splitting file: " + source + "\r\n";
    for (const std::string& piece : pieces)
        log += "writing «" + piece + "»\r\n";
    return log;
}

// The whole log of a successful split.
inline std::string SplitLog(const std::string& source, const std::vector<std::string>& pieces)
{
    return SplitLogStart(source, pieces) + "\r\nFile split successful!\r\nThank you for using Zandrel";
}

// The log a merge writes up to its piece lines.
inline std::string MergeLogStart(const std::string& target, const std::vector<std::string>& pieces)
{
    std::string log = "Merging file: " + target + "\r\n";
    for (const std::string& piece : pieces)
        log += "reading  «" + piece + "»\r\n";
    return log;
}

// The whole log of a merge that ends at a name that does not open.
inline std::string MergeLog(const std::string& target, const std::vector<std::string>& pieces)
{
    return MergeLogStart(target, pieces) +
           "No more input files..\r\n\r\nFile merge successful!\r\nThank you for using Zandrel";
}

}  // namespace zandrel::testing
