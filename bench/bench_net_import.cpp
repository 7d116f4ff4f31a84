// Importing a netlist of 10,000 nets over 5,000 eight-pin components (40,000
// pins) into a board whose pins already carry the nets of an older netlist,
// so that entries take over existing nets, release and move pins, and the
// nets the new netlist no longer names are dropped.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/engine_life.h"
#include "engine/files/net_import.h"
#include "gen_board.h"

namespace {

using gen::fnv;

constexpr int COMPONENTS = 5000;
constexpr int PINS = 8;
constexpr int NET_PINS = 4;

std::string name_of(int c) { return "U" + std::to_string(c + 1); }

// A pseudo-random order of all pins (fixed seed).
std::vector<int> shuffled(uint32_t seed) {
  std::vector<int> v(COMPONENTS * PINS);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int>(i);
  for (size_t i = v.size() - 1; i > 0; --i) {
    seed = seed * 1664525u + 1013904223u;
    std::swap(v[i], v[seed % (i + 1)]);
  }
  return v;
}

void build_board() {
  design_new();
  shape_work_clear();
  for (int i = 0; i < PINS; ++i) {
    shape_pin p{16, 0, 0xFFFFFFFFu, (i % 4) * 60 - 90, i < 4 ? -60 : 60};
    shape_work_pin_add(p, std::to_string(i + 1).c_str());
  }
  shape_rec* s = shape_store("P8");
  for (int c = 0; c < COMPONENTS; ++c)
    cmp_new_from_shape((c % 100) * 400 - 20000, (c / 100) * 600 - 15000, s, name_of(c).c_str(), "",
                       0, 0);
  // The older netlist: every other group of the first order named OLD<k>.
  const std::vector<int> old_order = shuffled(7);
  for (size_t k = 0; k * NET_PINS < old_order.size(); k += 2) {
    const uint32_t n = net_new(("OLD" + std::to_string(k)).c_str(), 1);
    for (int j = 0; j < NET_PINS; ++j) {
      const int pin = old_order[k * NET_PINS + j];
      pad_handle* h = cmp_pin_pad(cmp_by_name(name_of(pin / PINS).c_str()), pin % PINS);
      pad_set_net(h, n, h->pad->mask);
      pad_handle_free(h);
    }
  }
}

std::string write_netlist(const std::string& dir) {
  const std::vector<int> order = shuffled(11);
  std::string text;
  for (size_t k = 0; k * NET_PINS < order.size(); ++k) {
    text += "*N" + std::to_string(k) + "\n";
    for (int j = 0; j < NET_PINS; ++j) {
      const int pin = order[k * NET_PINS + j];
      text += name_of(pin / PINS) + "-" + std::to_string(pin % PINS + 1) + " ";
    }
    text += "\n";
  }
  const std::string path = dir + "/bench.net";
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return path;
}

void BM_NetImport(benchmark::State& state) {
  engine_start();
  char folder[] = "/tmp/zuroza_bench_XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  pcbs_folder = folder;
  const std::string path = write_netlist(folder);
  uint64_t digest = 0;
  int named = 0;
  for (auto _ : state) {
    state.PauseTiming();
    build_board();
    state.ResumeTiming();
    net_import_file(path.c_str(), 1);
    state.PauseTiming();
    named = 0;
    for (uint32_t n = 0; n < net_count; ++n)
      if (const net_rec* r = net_by_number(n); r && r->name[0]) ++named;
    digest = fnv(dump_nets() + dump_pads());
    state.ResumeTiming();
  }
  state.SetLabel("nets " + std::to_string(named) + " digest " +
                 std::to_string(digest % 1000000007ull));
  std::remove(path.c_str());
  rmdir(folder);
  engine_exit(0);
}
BENCHMARK(BM_NetImport)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
