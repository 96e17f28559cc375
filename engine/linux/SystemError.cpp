#include "engine/RunFailure.h"

#include <cerrno>
#include <cstring>

namespace zandrel {

std::string DescribeLastSystemError()
{
    return DescribeSystemError(errno);
}

std::string DescribeSystemError(int code)
{
    if (code == 0)
        return "Unknown error";
    return std::strerror(code);
}

}  // namespace zandrel
