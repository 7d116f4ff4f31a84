// The anchor of a heading of the user guide: its letters and digits in
// lower case, a blank or a dash as a dash, everything else left out. The
// help generator names the sections of the help page with it and the
// program opens them by it, so both must use this one rule.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

inline std::string heading_anchor(std::string_view heading) {
  std::string out;
  for (char c : heading) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u))
      out += static_cast<char>(std::tolower(u));
    else if (c == ' ' || c == '-')
      out += '-';
  }
  return out;
}
