/*
 * Turns an errno value into readable text, with zero answered apart.
 */
#include "engine/RunFailure.h"

#include <cstring>

namespace zandrel {

std::string DescribeSystemError(int code)
{
    if (code == 0)
        return "Unknown error";
    return std::strerror(code);
}

}  // namespace zandrel
