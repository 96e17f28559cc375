#pragma once

#include "engine/FileOrStream.h"

#include <string>

namespace zandrel {

// Which series one merge joins and where it writes the joined bytes.
struct CMergeRequest {
    // The picked piece: the join starts with it and takes every following piece of its series.
    std::string piecePath{};

    // The file to create, or standard output, where bytes written before a failure stay written.
    CFileOrStream target{};
};

}  // namespace zandrel
