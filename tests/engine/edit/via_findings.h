// The clearance findings a via drag or a layer push adds, for the random
// tests: a straight piece that already failed before and was only shortened
// or lengthened along its own line (a trimmed free end, a trace end
// stretched to the moved via) is reported again with new ends; it counts as
// the old finding when it lies on the same line and overlaps it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "support/engine/edit_oracles.h"

namespace zt {

inline std::string moved_findings(const drc_findings& before, const drc_findings& after) {
  static const std::regex item(
      R"((.*): ([-|])\s+S (-?\d+), S (-?\d+) :: S (-?\d+), S (-?\d+)\s*$)");
  struct leg {
    std::string head;
    char kind;
    int64_t a1, b1, a2, b2;
  };
  auto parse = [&](const std::string& text, leg* l) {
    std::smatch m;
    if (!std::regex_match(text, m, item)) return false;
    l->head = m[1];
    l->kind = m[2].str()[0];
    l->a1 = std::stoll(m[3]);
    l->b1 = std::stoll(m[4]);
    l->a2 = std::stoll(m[5]);
    l->b2 = std::stoll(m[6]);
    return true;
  };
  std::vector<leg> old;
  for (const std::string& t : before.items) {
    leg l;
    if (parse(t, &l)) old.push_back(l);
  }
  std::vector<std::string> left = before.items;
  std::string out;
  for (const std::string& t : after.items) {
    auto same = std::find(left.begin(), left.end(), t);
    if (same != left.end()) {
      left.erase(same);
      continue;
    }
    leg l;
    bool within = false;
    if (parse(t, &l)) {
      for (const leg& o : old) {
        if (o.head != l.head || o.kind != l.kind) continue;
        if (l.kind == '-')
          within = o.b1 == l.b1 && std::min(o.a1, o.a2) <= std::max(l.a1, l.a2) &&
                   std::max(o.a1, o.a2) >= std::min(l.a1, l.a2);
        else
          within = o.a1 == l.a1 && std::min(o.b1, o.b2) <= std::max(l.b1, l.b2) &&
                   std::max(o.b1, o.b2) >= std::min(l.b1, l.b2);
        if (within) break;
      }
    }
    if (!within) out += "new violation: " + t + "\n";
  }
  return out;
}

}  // namespace zt
