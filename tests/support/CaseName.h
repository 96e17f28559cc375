#pragma once

#include <string>

namespace zandrel::testing {

// Names each case of a parametrised test after the name in its row: INSTANTIATE_TEST_SUITE_P's last argument.
inline constexpr auto kCaseName = [](const auto& info) { return std::string(info.param.name); };

}  // namespace zandrel::testing
