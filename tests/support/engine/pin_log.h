// What pin and gate exchanges leave behind, in forms a test compares as
// text: the nets of a component's pins and the back-annotation entries of
// the current design.
#pragma once

#include <string>
#include <vector>

namespace zt {

// The net numbers of the first `count` pins of component `cmp`, separated
// by blanks ("-" for a pin the component does not have).
std::string pin_nets(const char* cmp, int count);
// The back-annotation entries of the current design as "kind:text,text,...".
std::vector<std::string> backanno_entries();

}  // namespace zt
