// The automatic pin and gate swap run (engine/edit/swap_opt.h) on the
// generated realistic boards of 60 to 5,000 components (2 layers, without
// their pours, the seed of scripts/bench) with the shipped package data
// ("PKG.DAT": the resistors, capacitors, LM358 and 74HC00 of those boards
// have swap data) at swap level 3 and the default iteration counts. The
// design has a path in a temporary folder, so the run writes its
// back-annotation log and the swap cache as it does for the user. The pin
// phase shows its pins through the swap command's view, as the command's
// run does (there is no view surface here, so only the drawing's own work is
// timed, not the pixels).
//
// Every iteration starts from the same board: the nets of the component
// pins are put back untimed after the run. The label is a digest of the
// swaps made: the exchanges counted by the swap module, the placement score
// before and after, and a hash of every component pin's net (components in
// list order, pins in order) after the run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/swap.h"
#include "engine/edit/swap_opt.h"
#include "engine/files/swap_data.h"
#include "engine/ui/swap_cmd.h"
#include "gen_board.h"

namespace {

using gen::mix;

// Every component pin's net, components in list order.
std::vector<uint32_t> pin_nets() {
  std::vector<uint32_t> nets;
  for (const cmp_rec* c = cmp_list; c; c = c->next) {
    const int n = c->shape ? c->shape->pin_count : 0;
    for (int i = 0; i < n; ++i) {
      pad_handle* h = cmp_pin_pad(c, i);
      nets.push_back(h ? h->pad->net : NO_NET - 1);
      pad_handle_free(h);
    }
  }
  return nets;
}

// The nets back as they were (in one edit record, as a command would).
void pin_nets_restore(const std::vector<uint32_t>& nets) {
  size_t k = 0;
  edit_scope scope;
  for (const cmp_rec* c = cmp_list; c; c = c->next) {
    const int n = c->shape ? c->shape->pin_count : 0;
    for (int i = 0; i < n; ++i, ++k) {
      pad_handle* h = cmp_pin_pad(c, i);
      if (h && h->pad->net != nets[k]) pad_set_net(h, nets[k], LAYER_MASK_ALL);
      pad_handle_free(h);
    }
  }
  scope.commit();
  net_extents_recompute();
}

struct board {
  std::unique_ptr<gen::engine_board> engine;
  std::filesystem::path dir;
  swap_types types;
  std::vector<uint32_t> start_nets;
  explicit board(int components) {
    engine = std::make_unique<gen::engine_board>(gen::unpoured_board(components, 2));
    dir = std::filesystem::temp_directory_path() /
          ("zuroza-bench-swap-" + std::to_string(components) + "-" +
           std::to_string(static_cast<long long>(::getpid())));
    std::filesystem::create_directories(dir);
    design_path = (dir / "SWAP.DDF").string();
    swap_pkg_files_set(ZUROZA_BUILD_DATA_DIR "/PKG.DAT", (dir / "NONE.DAT").string().c_str());
    swap_level_set(3);
    types = swap_data_load();
    net_extents_recompute();
    start_nets = pin_nets();
  }
  ~board() {
    swap_data_free(&types);
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void BM_SwapAutomatic(benchmark::State& state) {
  const int components = static_cast<int>(state.range(0));
  static std::map<int, std::unique_ptr<board>> boards;
  // One board at a time: the engine holds one design.
  if (!boards.count(components)) {
    boards.clear();
    boards[components] = std::make_unique<board>(components);
  }
  board& b = *boards[components];
  uint64_t exchanges = 0;
  int64_t before = 0, after = 0;
  uint64_t hash = gen::FNV_START;
  for (auto _ : state) {
    state.PauseTiming();
    before = place_score();
    const uint64_t made = swap_exchanges_made();
    state.ResumeTiming();
    swap_optimise(b.types, &swap_auto_view());
    state.PauseTiming();
    exchanges = swap_exchanges_made() - made;
    after = place_score();
    hash = gen::FNV_START;
    for (uint32_t n : pin_nets()) hash = mix(hash, n);
    pin_nets_restore(b.start_nets);
    state.ResumeTiming();
  }
  char label[128];
  std::snprintf(label, sizeof label, "types=%zu exchanges=%llu score=%lld->%lld nets=%016llx",
                b.types.size(), static_cast<unsigned long long>(exchanges),
                static_cast<long long>(before), static_cast<long long>(after),
                static_cast<unsigned long long>(hash));
  state.SetLabel(label);
}

}  // namespace

BENCHMARK(BM_SwapAutomatic)
    ->Arg(60)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
