#pragma once

#include <cstdint>
#include <string>

// The title that shows a run's progress after seconds of running, as "Zandrel – 42 % – 180.0 MiB/s";
// without a known total (0, a stream) it shows the bytes done and the rate, as "Zandrel – 12.0 MiB – 3.0 MiB/s".
std::string MakeProgressTitle(const std::string& title, std::uint64_t bytesDone, std::uint64_t bytesTotal,
                              double seconds);
