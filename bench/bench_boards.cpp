// The rows of scripts/bench: the main operations on the realistic generated
// designs (engine/files/boardgen.h, bench/gen_board.h) of 1,000 and 5,000
// components on 2 and 4 layers, and on the pour-heavy board of 200
// components on 4 layers whose pours hold about 150,000 points, with load
// and the checks also at 2 and 4 times its pour points, and load and the
// checks on the filled board of 5,000 components on 2 layers. Every
// benchmark takes (components, layers, pours): pours 0 is the realistic
// board, 1, 2 or 4 the pour-heavy board at that scale, FILLED_POURS the
// filled board. It sets a label "count=N hash=H"
// describing its result, computed outside the timed loop or from the last
// timed run, so that a speed-up is seen not to change the answers.
//
// The design files are generated once into the folder named by
// ZUROZA_BENCH_BOARDS ("real<components>_<layers>.ddf" and
// "heavy<components>_<layers>_<pours>x.ddf") and kept there; without it into
// a temporary folder removed at exit. BM_Load also reports what the board
// holds: component pads, vias, straight and any-angle segments, arcs, and
// the points of the pours' fill contours; its hash covers those points as
// well as the canonical dump (which counts a pour's contours but does not
// list their points). BM_PeakMemory and BM_PeakMemoryChecked are meant to
// run alone in their process (--benchmark_filter=BM_PeakMemory/ or
// BM_PeakMemoryChecked) over files that already exist: they report the
// process's peak resident size after one load, and after one load and the
// two checks.
//
// The filled board (pours FILLED_POURS, "filled<components>_<layers>.ddf")
// pours every layer in one piece, each fill a few islands of a million points
// or more with every cut-out joined in (gen::filled_board). BM_RefillDrc and
// BM_RefillConnectivity load a board, refill every pour with the program's
// own refill (not timed) and run the check; BM_Refill times the refill
// itself. BM_Connectivity and BM_BatchDrc time the check a user gets right
// after opening the design: the board is loaded again (not timed) before
// every run, so that no run finds what an earlier one made and kept.
// ZUROZA_BENCH_DESIGN=FILE adds rows for an outside design (a copy of it in
// the folder): load, save, full redraw, contact lists, the two checks, the
// refill and the checks after it; a design that does not load gives those
// rows an error instead.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/checks/concheck.h"
#include "engine/checks/conn.h"
#include "engine/checks/drc_batch.h"
#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/disp/rats.h"
#include "engine/disp/redraw.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/pour.h"
#include "engine/engine_life.h"
#include "engine/files/boardgen.h"
#include "engine/files/ddf_load.h"
#include "engine/files/ddf_write.h"
#include "gen_board.h"
#include "host/gfx.h"
#include "host/raster.h"
#include "libs/graph/geom.h"
#include "libs/graph/hatch.h"
#include "libs/rtl/paths.h"

namespace {

using gen::fnv;
using gen::FNV_START;
using gen::mix;
using gen::read_file;

void set_digest(benchmark::State& state, uint64_t count, uint64_t hash) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "count=%llu hash=%016llx", static_cast<unsigned long long>(count),
                static_cast<unsigned long long>(hash));
  state.SetLabel(buf);
}

uint64_t dump_lines(const std::string& dump) {
  return static_cast<uint64_t>(std::count(dump.begin(), dump.end(), '\n'));
}

// The engine, started once, the design files, and which of them is loaded.
struct fixture {
  std::filesystem::path folder;
  bool own_folder = false;
  std::string loaded;

  fixture() {
    path_data_dir_set(ZUROZA_BUILD_DATA_DIR);
    engine_start();
    if (const char* dir = std::getenv("ZUROZA_BENCH_BOARDS"); dir && *dir) {
      folder = dir;
    } else {
      folder = std::filesystem::temp_directory_path() /
               ("zuroza_bench_boards_" + std::to_string(::getpid()));
      own_folder = true;
    }
    std::filesystem::create_directories(folder);
  }
  ~fixture() {
    engine_exit(0);
    if (own_folder) {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  }
  // The board's file, generated when it is missing.
  std::string file_for(int components, int layers, int pours) {
    const std::string size = std::to_string(components) + "_" + std::to_string(layers);
    const std::string name = pours == 0 ? "real" + size + ".ddf"
                             : pours == gen::FILLED_POURS
                                 ? "filled" + size + ".ddf"
                                 : "heavy" + size + "_" + std::to_string(pours) + "x.ddf";
    const std::string path = (folder / name).string();
    if (!std::filesystem::exists(path)) {
      boardgen_options o = pours == 0                   ? gen::realistic_board(components, layers)
                           : pours == gen::FILLED_POURS ? gen::filled_board(components, layers)
                                                        : gen::pour_heavy_board(pours);
      if (o.components != components || o.layers != layers) std::abort();
      if (boardgen_build(o) != 0 || ddf_save(path.c_str()) != 0) std::abort();
      loaded.clear();
    }
    return path;
  }
  // The outside design of ZUROZA_BENCH_DESIGN, copied into the folder once
  // (so that the checks' reports go there, not beside the original).
  std::string design_copy() {
    const std::filesystem::path from = std::getenv("ZUROZA_BENCH_DESIGN");
    const std::filesystem::path to = folder / ("design_" + from.filename().string());
    if (!std::filesystem::exists(to)) std::filesystem::copy_file(from, to);
    return to.string();
  }
  // Loads the file unless it is loaded already: 0, or the loader's error.
  int load_path(const std::string& path) {
    if (loaded == path) return 0;
    loaded.clear();
    design_path = path;
    if (const int r = ddf_load(); r != 0) return r;
    loaded = path;
    return 0;
  }
};

fixture& engine() {
  static fixture f;
  return f;
}

int components_of(const benchmark::State& s) { return static_cast<int>(s.range(0)); }
int layers_of(const benchmark::State& s) { return static_cast<int>(s.range(1)); }
int pours_of(const benchmark::State& s) { return static_cast<int>(s.range(2)); }

// Set while a row of the outside design runs (those rows take no arguments).
bool outside = false;

// The file of the benchmark's board, generated when it is missing.
std::string board_path(const benchmark::State& s) {
  if (outside) return engine().design_copy();
  return engine().file_for(components_of(s), layers_of(s), pours_of(s));
}

// Loads the benchmark's board unless it is loaded already: true, or false
// with the benchmark ended as an error (an outside design that does not
// load; a generated board that does not load ends the program).
bool load_board(benchmark::State& s) {
  if (const int r = engine().load_path(board_path(s)); r != 0) {
    if (!outside) std::abort();
    s.SkipWithError(("the design does not load: error " + std::to_string(r) + " at line " +
                     std::to_string(ddf_last_error.line))
                        .c_str());
    return false;
  }
  return true;
}

// ---- What a board holds ------------------------------------------------------------

struct contents {
  int64_t pins = 0, vias = 0, segments = 0, arcs = 0, pours = 0, pour_points = 0;
  uint64_t fill_hash = FNV_START;  // over the fill contours' points (the dump counts contours)
};
contents* tally = nullptr;

contents board_contents() {
  contents c;
  tally = &c;
  pad_for_each(
      [](pad_handle* h, void*) {
        ++(h->pad->cmp ? tally->pins : tally->vias);
        return 0;
      },
      nullptr);
  trc_for_each(
      0, TRC_ALL,
      [](trc_handle* h, void*) {
        const int kind = h->kind & static_cast<uint8_t>(~TRC_UNSTORED);
        if (kind == TRC_ARC) {
          ++tally->arcs;
        } else if (kind == TRC_POLY) {
          ++tally->pours;
          for (const glist* l = static_cast<const trc_poly*>(h->rec)->fill; l; l = l->next) {
            for (const gpnt* p = l->item ? l->item->pnts : nullptr; p; p = p->next) {
              ++tally->pour_points;
              tally->fill_hash =
                  mix(tally->fill_hash,
                      (uint64_t{static_cast<uint32_t>(p->x)} << 32) | static_cast<uint32_t>(p->y));
            }
            tally->fill_hash = mix(tally->fill_hash, 0xC0FFEEull);  // end of a contour
          }
        } else {
          ++tally->segments;
        }
        return 0;
      },
      nullptr);
  tally = nullptr;
  return c;
}

void BM_Load(benchmark::State& state) {
  const std::string path = board_path(state);
  if (!load_board(state)) return;
  for (auto _ : state) {
    design_path = path;
    if (ddf_load() != 0) std::abort();
  }
  engine().loaded = path;
  const std::string dump = dump_design();
  const contents c = board_contents();
  state.counters["pins"] = static_cast<double>(c.pins);
  state.counters["vias"] = static_cast<double>(c.vias);
  state.counters["segments"] = static_cast<double>(c.segments);
  state.counters["arcs"] = static_cast<double>(c.arcs);
  state.counters["pour_points"] = static_cast<double>(c.pour_points);
  set_digest(state, dump_lines(dump), mix(fnv(dump), c.fill_hash));
}

void BM_Save(benchmark::State& state) {
  if (!load_board(state)) return;
  const std::string out = (engine().folder / "saved.ddf").string();
  for (auto _ : state) {
    if (ddf_save(out.c_str()) != 0) std::abort();
  }
  const std::string text = read_file(out);
  set_digest(state, text.size(), fnv(text));
  std::error_code ignored;
  std::filesystem::remove(out, ignored);
}

// ---- Redraw -------------------------------------------------------------------------

constexpr int W = 1920, H = 1080;
// 20 mm in design units (1200 per inch).
constexpr int64_t WINDOW_20MM = 20 * 1200 * 10 / 254;

// first: every redraw starts without the kept hatch lines, as the first one
// after loading, after a pour changed or after a zoom that changes the
// hatch spacing does.
void redraw(benchmark::State& state, bool zoomed, bool first = false) {
  if (!load_board(state)) return;
  CRasterSurface s(8);
  s.Resize(W, H);
  const int64_t bw = int64_t(board_max.x) - board_min.x, bh = int64_t(board_max.y) - board_min.y;
  const int64_t cx = (int64_t(board_min.x) + board_max.x) / 2;
  const int64_t cy = (int64_t(board_min.y) + board_max.y) / 2;
  const int64_t scale = zoomed ? std::max<int64_t>(1, WINDOW_20MM * 100 / W)
                               : std::max(bw * 105 / W, bh * 105 / H) + 1;
  s.SetOriginXY(static_cast<int32_t>(cx - scale * W / 200),
                static_cast<int32_t>(cy - scale * H / 200));
  s.SetFlipY(1);
  s.SetScale(static_cast<int32_t>(scale));
  gfx_set_target(GFX_TARGET_VIEW, nullptr, &s);
  for (auto _ : state) {
    if (first) {
      state.PauseTiming();
      poly_list_hatch_forget();
      state.ResumeTiming();
    }
    redraw_view_rect(0, 0, W, H);
  }
  uint64_t drawn = 0, hash = FNV_START;
  const uint8_t* p = s.Bits();
  const size_t n = size_t(s.RowLength()) * s.Height();
  for (size_t i = 0; i < n; ++i) {
    drawn += p[i] != 0;
    hash = (hash ^ p[i]) * 1099511628211ull;
  }
  set_digest(state, drawn, hash);
  gfx_set_target(GFX_TARGET_NONE, nullptr, nullptr);
}

void BM_RedrawFull(benchmark::State& state) { redraw(state, false); }
void BM_RedrawWindow20mm(benchmark::State& state) { redraw(state, true); }
void BM_RedrawFullFirst(benchmark::State& state) { redraw(state, false, true); }

// ---- Queries ------------------------------------------------------------------------

constexpr int32_t MM20 = 945;

int count_fn(trc_handle* h, void* c) {
  auto* acc = static_cast<uint64_t*>(c);
  acc[0] += 1;
  acc[1] = mix(acc[1], static_cast<uint64_t>(h->kind) << 56 ^
                           static_cast<uint64_t>(static_cast<uint32_t>(h->a)) << 24 ^
                           static_cast<uint32_t>(h->b));
  return 0;
}

// A 20 mm window on every layer at 1024 fixed places over the board; the
// time is that of one query.
void BM_WindowQuery20mm(benchmark::State& state) {
  if (!load_board(state)) return;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> px(board_min.x, std::max(board_min.x, board_max.x - MM20));
  std::uniform_int_distribution<int32_t> py(board_min.y, std::max(board_min.y, board_max.y - MM20));
  std::vector<std::pair<int32_t, int32_t>> at(1024);
  for (auto& p : at) p = {px(rng), py(rng)};
  uint64_t digest[2] = {0, FNV_START};
  for (const auto& [x, y] : at)
    trc_sweep(x, y, x + MM20, y + MM20, 1, 0, 0, TRC_ALL, count_fn, digest);
  size_t i = 0;
  uint64_t acc[2] = {0, 0};
  for (auto _ : state) {
    const auto& [x, y] = at[i++ & 1023];
    trc_sweep(x, y, x + MM20, y + MM20, 1, 0, 0, TRC_ALL, count_fn, acc);
  }
  benchmark::DoNotOptimize(acc[0]);
  set_digest(state, digest[0], digest[1]);
}

// ---- Contacts -----------------------------------------------------------------------

std::vector<pad_handle>* pad_sink = nullptr;

std::vector<pad_handle> all_pads() {
  std::vector<pad_handle> v;
  pad_sink = &v;
  pad_for_each(
      [](pad_handle* h, void*) {
        pad_sink->push_back(*h);
        return 0;
      },
      nullptr);
  pad_sink = nullptr;
  return v;
}

// The copper contact list of every pad and via on each of its layers.
void BM_PadContacts(benchmark::State& state) {
  if (!load_board(state)) return;
  const std::vector<pad_handle> pads = all_pads();
  uint64_t entries = 0, hash = 0;
  for (auto _ : state) {
    entries = 0;
    hash = FNV_START;
    for (const pad_handle& p : pads) {
      for (int layer = 1; layer <= num_layers; ++layer) {
        if (!(p.pad->mask & (1u << (layer - 1)))) continue;
        contact_rec* list = pad_contacts(&p, TRC_ALL, layer);
        for (const contact_rec* e = list; e; e = e->next) {
          ++entries;
          hash = mix(hash, (static_cast<uint64_t>(static_cast<uint32_t>(e->x)) << 32) |
                               static_cast<uint32_t>(e->y));
        }
        contacts_free(list);
      }
    }
  }
  state.counters["pads"] = static_cast<double>(pads.size());
  set_digest(state, entries, hash);
}

// ---- Ratsnest -----------------------------------------------------------------------

// The lines of every net (each pad tested with the real connection test).
void BM_Ratsnest(benchmark::State& state) {
  if (!load_board(state)) return;
  std::vector<rat_line> lines;
  for (auto _ : state) {
    lines.clear();
    if (!rat_all_lines(&lines)) std::abort();
  }
  uint64_t hash = FNV_START;
  for (const rat_line& l : lines) {
    hash = mix(hash, l.net);
    hash = mix(hash, (static_cast<uint64_t>(static_cast<uint32_t>(l.x1)) << 32) |
                         static_cast<uint32_t>(l.y1));
    hash = mix(hash, (static_cast<uint64_t>(static_cast<uint32_t>(l.x2)) << 32) |
                         static_cast<uint32_t>(l.y2));
  }
  set_digest(state, lines.size(), hash);
}

// ---- Checks -------------------------------------------------------------------------

// The text of the report beside the loaded design with the extension.
std::string report_text(const char* extension) {
  std::filesystem::path p = design_path;
  p.replace_extension(extension);
  return read_file(p.string());
}

// With `fresh`, every timed run is the check a user gets right after
// opening the design: the board is loaded again before it (not timed), so
// that nothing an earlier run made and kept (the rows of the inside test of
// a pour's edge index, the box index of the copper lists, the record
// pools' blocks) is there for it. Without it (a refilled board, which is
// not the file's design) the first run makes them and the later runs find
// them.
void fresh_load(benchmark::State& state, bool fresh) {
  if (!fresh) return;
  state.PauseTiming();
  engine().loaded.clear();
  load_board(state);
  state.ResumeTiming();
}

// The connectivity check of every net: the connection lists rebuilt and the
// ".con" report written. The digest counts the report's lines and hashes
// the report and the connection lists.
void connectivity(benchmark::State& state, bool fresh) {
  bool first = true;
  for (auto _ : state) {
    if (!first) fresh_load(state, fresh);
    first = false;
    conncheck_single = 0;
    concheck_run();
  }
  const std::string text = report_text(".con");
  uint64_t hash = fnv(text);
  for (uint32_t n = 0; n < net_count; ++n) {
    const net_rec* r = net_by_number(n);
    for (const conn_rec* c = r ? r->conn : nullptr; c; c = c->next) {
      hash =
          mix(hash, (uint64_t{static_cast<uint32_t>(c->x1)} << 32) | static_cast<uint32_t>(c->y1));
      hash =
          mix(hash, (uint64_t{static_cast<uint32_t>(c->x2)} << 32) | static_cast<uint32_t>(c->y2));
    }
  }
  state.counters["open"] = static_cast<double>(conn_open);
  set_digest(state, dump_lines(text), hash);
}

void BM_Connectivity(benchmark::State& state) {
  engine().loaded.clear();
  if (load_board(state)) connectivity(state, true);
}

// The batch design-rule check of every net, the ".err" report written. The
// digest counts the report's lines and hashes the report.
void batch_drc(benchmark::State& state, bool fresh) {
  bool first = true;
  for (auto _ : state) {
    if (!first) fresh_load(state, fresh);
    first = false;
    drc_run_all();
  }
  const std::string text = report_text(".err");
  state.counters["positions"] = drc_error_count();
  set_digest(state, dump_lines(text), fnv(text));
  drc_errors_clear();
}

void BM_BatchDrc(benchmark::State& state) {
  engine().loaded.clear();
  if (load_board(state)) batch_drc(state, true);
}

// ---- After a refill ------------------------------------------------------------------

// The board loaded and every pour refilled by the program (Update All, not
// timed): the refill leaves each pour as its outer contours and one hole
// contour for every cut-out, thousands of contours where the file had a few.
// The design is not the file's any more, so the next row loads it again.
// The counter `contours` counts the fill contours after the refill.
// The fill contours of every pour of the board.
int64_t fill_contours() {
  int64_t contours = 0;
  trc_for_each(
      0, TRC_POLY,
      [](trc_handle* h, void* context) {
        for (const glist* l = static_cast<const trc_poly*>(h->rec)->fill; l; l = l->next)
          ++*static_cast<int64_t*>(context);
        return 0;
      },
      &contours);
  return contours;
}

bool load_refilled(benchmark::State& s) {
  engine().loaded.clear();
  if (!load_board(s)) return false;
  engine().loaded.clear();
  edit_scope record;
  poly_refill_all();
  record.commit();
  const int64_t contours = fill_contours();
  s.counters["contours"] = static_cast<double>(contours);
  return true;
}

// The refill itself: every pour of the loaded board refilled by the program
// (Update All), the board loaded again (not timed) before every run. The
// digest counts the fill contours and hashes their points, the counter
// `points` counts the points.
void BM_Refill(benchmark::State& state) {
  engine().loaded.clear();
  if (!load_board(state)) return;
  bool first = true;
  for (auto _ : state) {
    if (!first) {
      state.PauseTiming();
      engine().loaded.clear();
      load_board(state);
      state.ResumeTiming();
    }
    first = false;
    edit_scope record;
    poly_refill_all();
    record.commit();
  }
  engine().loaded.clear();
  const int64_t contours = fill_contours();
  const contents c = board_contents();
  state.counters["points"] = static_cast<double>(c.pour_points);
  set_digest(state, static_cast<uint64_t>(contours), c.fill_hash);
}

void BM_RefillConnectivity(benchmark::State& state) {
  if (load_refilled(state)) connectivity(state, false);
}

void BM_RefillDrc(benchmark::State& state) {
  if (load_refilled(state)) batch_drc(state, false);
}

// ---- Memory -------------------------------------------------------------------------

// The peak resident size of this process after one load (run it alone).
void BM_PeakMemory(benchmark::State& state) {
  const std::string path = board_path(state);
  for (auto _ : state) {
    design_path = path;
    if (ddf_load() != 0) std::abort();
  }
  engine().loaded = path;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
  const std::string dump = dump_design();
  set_digest(state, dump_lines(dump), mix(fnv(dump), board_contents().fill_hash));
}

// The peak resident size of this process after one load and the two checks
// (run it alone). The digest is that of the design-rule check's report.
void BM_PeakMemoryChecked(benchmark::State& state) {
  const std::string path = board_path(state);
  for (auto _ : state) {
    design_path = path;
    if (ddf_load() != 0) std::abort();
    conncheck_single = 0;
    concheck_run();
    drc_run_all();
  }
  engine().loaded = path;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
  state.counters["positions"] = drc_error_count();
  const std::string text = report_text(".err");
  set_digest(state, dump_lines(text), fnv(text));
  drc_errors_clear();
}

// The realistic boards and the pour-heavy board at scale 1.
void sizes(benchmark::internal::Benchmark* b) {
  for (int components : {1000, 5000})
    for (int layers : {2, 4}) b->Args({components, layers, 0});
  b->Args({gen::POUR_HEAVY_COMPONENTS, gen::POUR_HEAVY_LAYERS, 1});
  b->ArgNames({"components", "layers", "pours"})->Unit(benchmark::kMillisecond);
}

// The same, and the pour-heavy board at 2 and 4 times its pour points.
void sizes_and_pours(benchmark::internal::Benchmark* b) {
  sizes(b);
  for (int scale : {2, 4}) b->Args({gen::POUR_HEAVY_COMPONENTS, gen::POUR_HEAVY_LAYERS, scale});
}

// The same, and the filled boards of 1,000 components on 2 and 4 layers
// and of 5,000 components on 2 layers.
void sizes_pours_filled(benchmark::internal::Benchmark* b) {
  sizes_and_pours(b);
  for (int layers : {2, 4}) b->Args({1000, layers, gen::FILLED_POURS});
  b->Args({5000, 2, gen::FILLED_POURS});
}

// The filled boards of 1,000 components (refilled).
void refilled(benchmark::internal::Benchmark* b) {
  for (int layers : {2, 4}) b->Args({1000, layers, gen::FILLED_POURS});
  b->ArgNames({"components", "layers", "pours"})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Load)->Apply(sizes_pours_filled);
BENCHMARK(BM_Save)->Apply(sizes);
BENCHMARK(BM_RedrawFull)->Apply(sizes);
BENCHMARK(BM_RedrawWindow20mm)->Apply(sizes);
BENCHMARK(BM_RedrawFullFirst)->Apply(sizes);
BENCHMARK(BM_WindowQuery20mm)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PadContacts)->Apply(sizes);
BENCHMARK(BM_Ratsnest)->Apply(sizes);
BENCHMARK(BM_Connectivity)->Apply(sizes_pours_filled);
BENCHMARK(BM_BatchDrc)->Apply(sizes_pours_filled);
BENCHMARK(BM_Refill)->Apply(refilled);
BENCHMARK(BM_RefillConnectivity)->Apply(refilled);
BENCHMARK(BM_RefillDrc)->Apply(refilled);
// ZUROZA_BENCH_DESIGN=FILE adds rows for that design (named "design:FILE"):
// load, save, full redraw, contact lists, connectivity and the design-rule
// check.
const bool outside_rows = [] {
  const char* file = std::getenv("ZUROZA_BENCH_DESIGN");
  if (!file || !*file) return false;
  const std::string name = "design:" + std::filesystem::path(file).filename().string();
  auto add = [&](const char* family, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark((std::string(family) + "/" + name).c_str(),
                                 [fn](benchmark::State& st) {
                                   outside = true;
                                   fn(st);
                                   outside = false;
                                 })
        ->Unit(benchmark::kMillisecond);
  };
  add("BM_Load", BM_Load);
  add("BM_Save", BM_Save);
  add("BM_RedrawFull", BM_RedrawFull);
  add("BM_PadContacts", BM_PadContacts);
  add("BM_Connectivity", BM_Connectivity);
  add("BM_BatchDrc", BM_BatchDrc);
  add("BM_Refill", BM_Refill);
  add("BM_RefillConnectivity", BM_RefillConnectivity);
  add("BM_RefillDrc", BM_RefillDrc);
  return true;
}();

BENCHMARK(BM_PeakMemory)
    ->Args({5000, 4, 0})
    ->ArgNames({"components", "layers", "pours"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemoryChecked)
    ->Args({5000, 2, gen::FILLED_POURS})
    ->ArgNames({"components", "layers", "pours"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
