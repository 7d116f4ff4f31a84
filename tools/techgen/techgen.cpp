// Writes the built-in default technology (trace sizes, pad shapes of the
// three layer groups, drill sizes and the drill tolerance) as a technology
// file, the shipped "DEFAULT.tec". Usage: techgen <output>
#include <cstdio>

#include "engine/db/tech.h"
#include "libs/rtl/safefile.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: techgen <output.tec>\n");
    return 2;
  }
  tech_alloc();
  safe_file out;
  if (!out.open(argv[1])) {
    std::perror(argv[1]);
    return 1;
  }
  FILE* f = out.stream();
  std::fprintf(f, "*V 4 80\n");
  for (int g = 0; g < PAD_GROUPS; ++g)
    for (int c = 0; c < PAD_CODES; ++c) {
      const pad_shape& p = pad_shape_get(g, c);
      if (!p.x1 && !p.x2 && !p.y && !p.corner && !p.clearance && !p.dcode_h && !p.dcode_v &&
          !p.thermal_h && !p.thermal_v)
        continue;
      std::fprintf(f, "*P%d %d,%d,%d,%d,%d,%d,%d,%d,%d,%d\n", g, c, p.x1, p.x2, p.y, p.corner,
                   p.clearance, p.dcode_h, p.dcode_v, p.thermal_h, p.thermal_v);
    }
  std::fprintf(f, "*C %d\n", drill_tolerance);
  for (int c = 0; c < PAD_CODES; ++c)
    if (drill_diameter(c)) std::fprintf(f, "*D %d,%d\n", c, drill_diameter(c));
  for (int c = 0; c < TRC_CODES; ++c)
    if (trc_code_width(c) || trc_code_clearance(c))
      std::fprintf(f, "*T %d,%d,%d\n", c, trc_code_width(c), trc_code_clearance(c));
  const bool written = out.commit();
  if (!written) std::perror(argv[1]);
  tech_free();
  return written ? 0 : 1;
}
