#pragma once

#include <cstdint>
#include <string>

// The title that shows a run's progress after seconds of running, as "Zandrel – 42 % – 180.0 MiB/s";
// without a known total it shows the rate alone.
std::string MakeProgressTitle(const std::string& title, std::uint64_t bytesDone, std::uint64_t bytesTotal,
                              double seconds);
