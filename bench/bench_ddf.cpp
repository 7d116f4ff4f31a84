// Loading and saving generated designs of 100, 1,000 and 5,000 components
// (engine/files/boardgen.h, two layers, one seed). Each run prints the size of
// the file and a hash of the canonical dump of the design it loaded (or of
// the file it wrote), so that a speed-up is seen not to change the result.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/engine_life.h"
#include "engine/files/boardgen.h"
#include "engine/files/ddf_load.h"
#include "engine/files/ddf_write.h"
#include "gen_board.h"
#include "host/backend.h"
#include "libs/rtl/paths.h"

namespace {

using gen::fnv;
using gen::read_file;

// The engine, started once, and a generated file per size in a temporary
// folder.
struct fixture {
  std::filesystem::path folder;
  fixture() {
    path_data_dir_set(ZUROZA_BUILD_DATA_DIR);
    engine_start();
    folder = std::filesystem::temp_directory_path() / "zuroza_bench_ddf";
    std::filesystem::create_directories(folder);
  }
  ~fixture() {
    engine_exit(0);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string file_for(int components) {
    const std::string path = (folder / ("gen" + std::to_string(components) + ".ddf")).string();
    if (!std::filesystem::exists(path)) {
      boardgen_options o;
      o.components = components;
      o.seed = 20260101;
      boardgen_build(o);
      ddf_save(path.c_str());
    }
    return path;
  }
};

fixture& engine() {
  static fixture f;
  return f;
}

void BM_DdfLoad(benchmark::State& state) {
  const std::string path = engine().file_for(static_cast<int>(state.range(0)));
  int result = 0;
  for (auto _ : state) {
    design_path = path;
    result = ddf_load();
    benchmark::DoNotOptimize(result);
  }
  const std::string dump = dump_design();
  char digest[96];
  std::snprintf(digest, sizeof digest, "result=%d bytes=%zu dump=%016llx", result,
                read_file(path).size(), static_cast<unsigned long long>(fnv(dump)));
  state.SetLabel(digest);
}

void BM_DdfSave(benchmark::State& state) {
  const std::string path = engine().file_for(static_cast<int>(state.range(0)));
  design_path = path;
  ddf_load();
  const std::string out = (engine().folder / "saved.ddf").string();
  int result = 0;
  for (auto _ : state) {
    result = ddf_save(out.c_str());
    benchmark::DoNotOptimize(result);
  }
  const std::string text = read_file(out);
  char digest[96];
  std::snprintf(digest, sizeof digest, "result=%d bytes=%zu file=%016llx", result, text.size(),
                static_cast<unsigned long long>(fnv(text)));
  state.SetLabel(digest);
}

}  // namespace

BENCHMARK(BM_DdfLoad)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DdfSave)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
