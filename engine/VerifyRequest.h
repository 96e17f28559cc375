#pragma once

#include <string>

namespace zandrel {

// Which series one check reads against its checksum file.
struct CVerifyRequest {
    // A piece of the series: the series and its checksum file are found from it.
    std::string piecePath{};
};

}  // namespace zandrel
