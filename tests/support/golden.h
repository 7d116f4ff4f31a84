// Golden files: results a test compares with files under tests/data (report
// and dump texts, images). With ZUROZA_UPDATE_GOLDENS=1 in the environment
// every golden is written from the current result instead
// (scripts/update-goldens); look at the differences before committing them.
#pragma once

#include <string>

namespace zt {

// The environment variable that makes the golden tests write their goldens.
constexpr const char* GOLDEN_UPDATE_VARIABLE = "ZUROZA_UPDATE_GOLDENS";

// 1 when ZUROZA_UPDATE_GOLDENS is "1".
bool golden_update();

// The full path of a file under tests/data.
std::string golden_path(const char* relative);

// The text of the golden file under tests/data that `actual` is compared
// with. While golden_update(), the file is first written with `actual`; a
// file that cannot be written fails the test with the path and the reason,
// so that no golden is left stale unnoticed.
std::string golden_text(const char* relative, const std::string& actual);

}  // namespace zt
