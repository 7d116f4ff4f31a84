// The plain ratsnest (engine/disp/rats_plain.h) under the names the tests
// use.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/disp/rats_plain.h"

namespace zt {

inline std::vector<rat_line> rats_reference_net(uint32_t net) { return rat_plain_net(net); }
inline std::vector<rat_line> rats_reference_all() { return rat_plain_all(); }
inline uint64_t rats_digest(const std::vector<rat_line>& lines) { return rat_lines_digest(lines); }

}  // namespace zt
