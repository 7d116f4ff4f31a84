// The display tests' board (engine/files/display_board.h), under the name
// the tests use.
#pragma once

#include "engine/files/display_board.h"

namespace zt {

inline void display_board(int components) { display_board_build(components); }

}  // namespace zt
