// Loading 300 shapes from a text library of 3,600 shapes (about 1 MB): the
// first lookup indexes the library, every later one is a seek.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/db/shape.h"
#include "engine/engine_life.h"
#include "engine/files/shplib.h"

namespace {

// Times cold loads from a generated library file. The file is written once to a temporary folder;
// each round then empties the shape store and resets the library index, both inside the timing,
// before loading its shapes by name. The digest of the loaded shapes is taken with the timer
// paused.
constexpr int COPIES = 100;
constexpr int LOADS = 300;

const char* const BODY =
    "0 -100 60 0 50 100\n0 100 60 0 50 100\n0.0\n"
    "-119,-50,120,-50,120,50,-120,50,-120,-50;\n16,0,1,-60,0,1,\n16,0,1,60,0,2;\n;\nVALUE=R;\n";

uint64_t fnv(const std::string& s, uint64_t h = 1469598103934665603ull) {
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

void BM_ShapeLoadTextLibrary(benchmark::State& state) {
  engine_start();
  char folder[] = "/tmp/zuroza_bench_XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(folder) + "/BIG.LIB";
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs("*P BIG 4 80\n", f);
  for (int i = 0; i < COPIES * 36; ++i) std::fprintf(f, "*S S%05d\n%s", i, BODY);
  std::fclose(f);
  uint64_t digest = 0;
  for (auto _ : state) {
    shape_free_all();
    shplib_reset();  // a cold index every round
    for (int k = 0; k < LOADS; ++k) {
      char name[16];
      // 7919 shares no factor with 3600, so the 300 names are distinct and jump about the file: 0,
      // 719, 1438 and so on.
      std::snprintf(name, sizeof name, "S%05d", (k * 7919) % (COPIES * 36));
      if (shp_load(path.c_str(), name) != 0) state.SkipWithError("not found");
    }
    state.PauseTiming();
    digest = 1469598103934665603ull;
    for (shape_rec* s = shape_list; s; s = s->next) digest = fnv(shape_dump(s), digest);
    state.ResumeTiming();
  }
  state.SetLabel("shapes " + std::to_string(shape_count()) + " digest " +
                 std::to_string(digest % 1000000007ull));
  // The file goes first because rmdir removes only an empty folder.
  std::remove(path.c_str());
  rmdir(folder);
  engine_exit(0);
}
BENCHMARK(BM_ShapeLoadTextLibrary)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
