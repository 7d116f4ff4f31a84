// Designs whose copper pours are outlines of many points, as a pour stored by
// a design tool is: the fill of each pour follows every piece of other-net
// copper on its layer at its clearance, so it is one large contour with
// thousands of cut-outs.
//
// The board is the generator's 200-component, 4-layer design without its
// own pours (engine/files/boardgen.h, seed 20260101); each of its four layers
// gets a pour (ground on layers 1, 2 and 4, supply on layer 3) filled as the
// board's area minus a cut-out around every pad, via and segment of another
// net on the layer (8 points round a pad or via, a segment's round ends
// likewise), its holes joined into one outline as a design tool stores a
// fill (about 38,000 points on the four layers). The scale argument (1, 2,
// 4) cuts every edge of the fills into that many pieces, so the rows show
// how load and the checks grow with the points of the pours while the copper
// stays the same (up to the rounding of the points between). The design files are made
// once into the folder named by ZUROZA_BENCH_BOARDS ("pour200_4_x<scale>.ddf"),
// else into a temporary folder removed at exit. Each row's label is a
// digest as in bench_boards (counters: the pour points of the design).
//
// ZUROZA_BENCH_FILE=path runs the same rows (BM_File*) on a design file of
// one's own, copied into the temporary folder first (the checks write their
// reports beside the design); without it those rows are skipped.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/checks/concheck.h"
#include "engine/checks/conn.h"
#include "engine/checks/drc_batch.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/trc_rel.h"
#include "engine/disp/redraw.h"
#include "engine/engine_life.h"
#include "engine/files/boardgen.h"
#include "engine/files/ddf_load.h"
#include "engine/files/ddf_write.h"
#include "gen_board.h"
#include "host/gfx.h"
#include "host/raster.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/graph/polymerge.h"
#include "libs/rtl/paths.h"

namespace {

using gen::fnv;
using gen::FNV_START;
using gen::mix;
using gen::read_file;

constexpr uint64_t SEED = 20260101;
constexpr int COMPONENTS = 200;
constexpr int LAYERS = 4;
constexpr int POUR_CODE = 3;  // the generator's pour trace code
constexpr int32_t POUR_CLEARANCE = 16;

void set_digest(benchmark::State& state, uint64_t count, uint64_t hash) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "count=%llu hash=%016llx", static_cast<unsigned long long>(count),
                static_cast<unsigned long long>(hash));
  state.SetLabel(buf);
}

uint64_t dump_lines(const std::string& dump) {
  return static_cast<uint64_t>(std::count(dump.begin(), dump.end(), '\n'));
}

// ---- The pours ----------------------------------------------------------------------

// A closed outline through the points (x, y pairs).
gpoly* poly_of(const std::vector<int64_t>& xy) {
  gpnt* pts = nullptr;
  gpnt* tail = nullptr;
  for (size_t i = 0; i + 1 < xy.size(); i += 2)
    tail = pnt_insert(&pts, tail, static_cast<int32_t>(xy[i]), static_cast<int32_t>(xy[i + 1]));
  gpoly* p = poly_new(pts);
  pnt_free_list(&pts);
  return p;
}

// n points on the circle of radius r about (cx, cy), from angle a0 over
// `span` radians, pushed outwards so that the chords stay outside the circle.
void arc_points(std::vector<int64_t>* xy, double cx, double cy, double r, double a0, double span,
                int n, int n_total) {
  const double out = r / std::cos(M_PI / n_total) + 1;
  for (int i = 0; i <= n; ++i) {
    const double a = a0 + span * i / n;
    xy->push_back(std::llround(cx + out * std::cos(a)));
    xy->push_back(std::llround(cy + out * std::sin(a)));
  }
}

// Cut-outs run clockwise, as the holes of a fill do.
gpoly* circle_cutter(int32_t cx, int32_t cy, double r, int n) {
  std::vector<int64_t> xy;
  arc_points(&xy, cx, cy, r, -M_PI / n, -2 * M_PI * (n - 1) / n, n - 1, n);
  return poly_of(xy);
}

// The segment grown by r with round ends of n / 2 steps each.
gpoly* capsule_cutter(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double r, int n) {
  const double a = std::atan2(double(y2) - y1, double(x2) - x1);
  std::vector<int64_t> xy;
  arc_points(&xy, x2, y2, r, a + M_PI / 2, -M_PI, n / 2, n);
  arc_points(&xy, x1, y1, r, a - M_PI / 2, -M_PI, n / 2, n);
  return poly_of(xy);
}

struct cutter_sink {
  int layer;
  uint32_t net;
  int points;
  std::vector<gpoly*> cutters;
};
cutter_sink* sink = nullptr;

int pad_cutter(pad_handle* h, void*) {
  if (h->pad->net == sink->net || !(h->pad->mask & layer_bit(sink->layer))) return 0;
  int32_t x1, y1, x2, y2, corner = 0, clear = 0;
  pad_rect(h, sink->layer, &x1, &y1, &x2, &y2, &corner, &clear);
  const double hw = (double(x2) - x1) / 2, hh = (double(y2) - y1) / 2;
  const double r = std::sqrt(hw * hw + hh * hh) + corner + std::max(clear, POUR_CLEARANCE) + 2;
  sink->cutters.push_back(circle_cutter(h->x, h->y, r, sink->points));
  return 0;
}

int copper_cutter(trc_handle* h, void*) {
  if (h->rec->net == sink->net) return 0;
  int32_t x1, y1, x2, y2;
  if (!trc_seg_ends(h, &x1, &y1, &x2, &y2)) return 0;
  const double r =
      (trc_obj_width(h) + 1) / 2 + std::max<int32_t>(trc_obj_clearance(h), POUR_CLEARANCE) + 2;
  sink->cutters.push_back(capsule_cutter(x1, y1, x2, y2, r, sink->points));
  return 0;
}

// Joins every hole of the area into the outline around it, as a design tool
// stores a fill: from the hole's leftmost point a cut runs left to the first
// edge met, and the outline goes along the cut, round the hole and back.
// The holes are taken from left to right, so the first edge met always
// bounds the copper the cut runs through. The copper stays the same: the cut
// is a slit of no width.
class fracture {
 public:
  explicit fracture(glist* fill) {
    std::vector<const gpoly*> all;
    for (glist* g = fill; g; g = g->next)
      if (g->item && g->item->pnts) all.push_back(g->item);
    for (const gpoly* c : all) {
      // A hole lies inside an odd number of the other contours.
      int depth = 0;
      const int32_t x = c->pnts->x, y = c->pnts->y;
      for (const gpoly* d : all) {
        const gbox* b = d->box;
        if (d == c || x < b->x1 || x > b->x2 || y < b->y1 || y > b->y2) continue;
        depth += pnt_in_poly_test(x, y, d, 0) == 1;
      }
      if (depth % 2) {
        holes_.push_back(c);
        continue;
      }
      const int first = static_cast<int>(nodes_.size());
      int prev = -1;
      for (const gpnt* p = c->pnts; p; p = p->next) {
        const int i = add(p->x, p->y);
        if (prev >= 0) nodes_[static_cast<size_t>(prev)].next = i;
        prev = i;
      }
      nodes_[static_cast<size_t>(prev)].next = first;
      starts_.push_back(first);
      for (int i = first; i <= prev; ++i) index_edge(i);
    }
  }

  // The fill as one contour per piece of copper, every edge cut into
  // `pieces` pieces (the points between rounded to the unit).
  glist* joined(int pieces) {
    std::sort(holes_.begin(), holes_.end(), [](const gpoly* a, const gpoly* b) {
      return leftmost(a)->x != leftmost(b)->x ? leftmost(a)->x < leftmost(b)->x
                                              : leftmost(a)->y < leftmost(b)->y;
    });
    for (const gpoly* h : holes_) join(h);
    glist* out = nullptr;
    for (int s : starts_) {
      std::vector<int64_t> xy;
      int i = s;
      do {
        const node& a = nodes_[static_cast<size_t>(i)];
        const node& b = nodes_[static_cast<size_t>(a.next)];
        for (int k = 0; k < pieces; ++k) {
          xy.push_back(a.x + std::llround((double(b.x) - a.x) * k / pieces));
          xy.push_back(a.y + std::llround((double(b.y) - a.y) * k / pieces));
        }
        i = a.next;
      } while (i != s);
      poly_list_push(&out, poly_of(xy));
    }
    return out;
  }

 private:
  struct node {
    int32_t x, y;
    int next;
  };
  static constexpr int32_t ROW = 64;
  std::vector<node> nodes_;
  std::vector<int> starts_;
  std::vector<const gpoly*> holes_;
  std::unordered_map<int32_t, std::vector<int>> rows_;  // edges by the rows they span

  static int32_t row_of(int32_t y) { return y >= 0 ? y / ROW : -((-y + ROW - 1) / ROW); }
  static const gpnt* leftmost(const gpoly* c) {
    const gpnt* best = c->pnts;
    for (const gpnt* p = c->pnts; p; p = p->next)
      if (p->x < best->x || (p->x == best->x && p->y < best->y)) best = p;
    return best;
  }
  int add(int32_t x, int32_t y) {
    nodes_.push_back({x, y, -1});
    return static_cast<int>(nodes_.size()) - 1;
  }
  void index_edge(int i) {
    const node& a = nodes_[static_cast<size_t>(i)];
    const node& b = nodes_[static_cast<size_t>(a.next)];
    for (int32_t r = row_of(std::min(a.y, b.y)); r <= row_of(std::max(a.y, b.y)); ++r)
      rows_[r].push_back(i);
  }
  void join(const gpoly* hole) {
    const gpnt* h = leftmost(hole);
    // The edge met first by the cut from h to the left.
    int hit = -1;
    double hit_x = 0;
    for (int i : rows_[row_of(h->y)]) {
      const node& a = nodes_[static_cast<size_t>(i)];
      const node& b = nodes_[static_cast<size_t>(a.next)];
      if (std::min(a.y, b.y) > h->y || std::max(a.y, b.y) < h->y) continue;
      const double x = a.y == b.y
                           ? std::max(a.x, b.x)
                           : a.x + (double(h->y) - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
      if (x <= h->x && (hit < 0 || x > hit_x)) hit = i, hit_x = x;
    }
    if (hit < 0) return;  // not inside any outline: left out
    node a = nodes_[static_cast<size_t>(hit)];
    const node b = nodes_[static_cast<size_t>(a.next)];
    int from = hit;  // the node the cut starts from
    const int32_t cx = static_cast<int32_t>(std::floor(hit_x));
    if (!(a.x == cx && a.y == h->y)) {
      if (b.x == cx && b.y == h->y) {
        from = a.next;
      } else {
        from = add(cx, h->y);
        nodes_[static_cast<size_t>(from)].next = a.next;
        nodes_[static_cast<size_t>(hit)].next = from;
        index_edge(hit);
        index_edge(from);
      }
    }
    // from -> h, round the hole back to h -> from again -> on.
    const int after = nodes_[static_cast<size_t>(from)].next;
    int prev = from;
    auto link = [&](int32_t x, int32_t y) {
      const int i = add(x, y);
      nodes_[static_cast<size_t>(prev)].next = i;
      prev = i;
    };
    const gpnt* p = h;
    do {
      link(p->x, p->y);
      p = p->next ? p->next : hole->pnts;
    } while (p != h);
    link(h->x, h->y);
    link(nodes_[static_cast<size_t>(from)].x, nodes_[static_cast<size_t>(from)].y);
    nodes_[static_cast<size_t>(prev)].next = after;
    for (int i = nodes_[static_cast<size_t>(from)].next; i != after;
         i = nodes_[static_cast<size_t>(i)].next)
      index_edge(i);
    index_edge(from);
  }
};

// Pours the layer for the net: the board inset by 40 less the cut-outs, its
// holes joined into the outline.
void add_pour(int layer, uint32_t net, int scale) {
  const int32_t ax = board_min.x + 40, ay = board_min.y + 40;
  const int32_t bx = board_max.x - 40, by = board_max.y - 40;
  cutter_sink s{layer, net, 8, {}};
  sink = &s;
  pad_for_each(pad_cutter, nullptr);
  trc_for_each(layer, TRC_STRAIGHT | TRC_VEC, copper_cutter, nullptr);
  sink = nullptr;
  glist* cutters = nullptr;
  for (auto it = s.cutters.rbegin(); it != s.cutters.rend(); ++it) poly_list_push(&cutters, *it);
  glist* area = nullptr;
  poly_list_push(&area, poly_of({ax, ay, bx, ay, bx, by, ax, by}));
  poly_list_subtract(cutters, &area, nullptr);
  poly_list_free(&cutters);
  glist* fill = fracture(area).joined(scale);
  poly_list_free(&area);
  gpoly* outline = poly_of({ax, ay, bx, ay, bx, by, ax, by});
  if (!trc_store_poly(outline, fill, layer, net, POUR_CODE, 0, 0, 20, POUR_CLEARANCE, 1)) {
    poly_free(outline);
    poly_list_free(&fill);
  }
}

int64_t pour_points() {
  int64_t n = 0;
  for (int layer = 1; layer <= num_layers; ++layer)
    for (const trc_listed* r = trc_lists[layer][TRC_LIST_POLY].head; r; r = r->next)
      for (const glist* g = static_cast<const trc_poly*>(r)->fill; g; g = g->next)
        n += list_count(g->item ? g->item->pnts : nullptr);
  return n;
}

// ---- The fixture ----------------------------------------------------------------------

struct fixture {
  std::filesystem::path folder;
  bool own_folder = false;
  std::string loaded;
  std::string own_file;  // the copy of ZUROZA_BENCH_FILE, empty without one

  fixture() {
    path_data_dir_set(ZUROZA_BUILD_DATA_DIR);
    engine_start();
    if (const char* dir = std::getenv("ZUROZA_BENCH_BOARDS"); dir && *dir) {
      folder = dir;
    } else {
      folder = std::filesystem::temp_directory_path() /
               ("zuroza_bench_pours_" + std::to_string(::getpid()));
      own_folder = true;
    }
    std::filesystem::create_directories(folder);
    if (const char* file = std::getenv("ZUROZA_BENCH_FILE"); file && *file) {
      own_file = (folder / ("own_" + std::filesystem::path(file).filename().string())).string();
      std::filesystem::copy_file(file, own_file, std::filesystem::copy_options::overwrite_existing);
    }
  }
  ~fixture() {
    engine_exit(0);
    std::error_code ignored;
    if (own_folder) std::filesystem::remove_all(folder, ignored);
    if (!own_folder && !own_file.empty()) std::filesystem::remove(own_file, ignored);
  }
  std::string file_for(int scale) {
    const std::string path = (folder / ("pour200_4_x" + std::to_string(scale) + ".ddf")).string();
    if (!std::filesystem::exists(path)) {
      boardgen_options o;
      o.components = COMPONENTS;
      o.layers = LAYERS;
      o.seed = SEED;
      o.pours = false;
      boardgen_build(o);
      char gnd[] = "GND", vcc[] = "VCC";
      const uint32_t g = net_num_by_name(gnd), v = net_num_by_name(vcc);
      for (int layer = 1; layer <= LAYERS; ++layer) add_pour(layer, layer == 3 ? v : g, scale);
      ddf_save(path.c_str());
      loaded.clear();
    }
    return path;
  }
  void load(const std::string& path) {
    if (loaded == path) return;
    design_path = path;
    if (ddf_load() != 0) std::abort();
    loaded = path;
  }
};

fixture& engine() {
  static fixture f;
  return f;
}

// The design of the row: the pour board of the scale, or the own file.
std::string path_of(benchmark::State& state, bool own) {
  if (!own) return engine().file_for(static_cast<int>(state.range(0)));
  if (engine().own_file.empty()) state.SkipWithError("ZUROZA_BENCH_FILE is not set");
  return engine().own_file;
}

std::string report_text(const char* extension) {
  std::filesystem::path p = design_path;
  p.replace_extension(extension);
  return read_file(p.string());
}

void load_row(benchmark::State& state, bool own) {
  const std::string path = path_of(state, own);
  if (path.empty()) return;
  for (auto _ : state) {
    design_path = path;
    if (ddf_load() != 0) std::abort();
  }
  engine().loaded = path;
  const std::string dump = dump_design();
  state.counters["pour_points"] = static_cast<double>(pour_points());
  set_digest(state, dump_lines(dump), fnv(dump));
}

void save_row(benchmark::State& state, bool own) {
  const std::string path = path_of(state, own);
  if (path.empty()) return;
  engine().load(path);
  const std::string out = (engine().folder / "saved_pours.ddf").string();
  for (auto _ : state) {
    if (ddf_save(out.c_str()) != 0) std::abort();
  }
  const std::string text = read_file(out);
  set_digest(state, text.size(), fnv(text));
  std::error_code ignored;
  std::filesystem::remove(out, ignored);
}

void connectivity_row(benchmark::State& state, bool own) {
  const std::string path = path_of(state, own);
  if (path.empty()) return;
  engine().load(path);
  for (auto _ : state) {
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

void drc_row(benchmark::State& state, bool own) {
  const std::string path = path_of(state, own);
  if (path.empty()) return;
  engine().load(path);
  for (auto _ : state) drc_run_all();
  const std::string text = report_text(".err");
  state.counters["positions"] = drc_error_count();
  set_digest(state, dump_lines(text), fnv(text));
  drc_errors_clear();
}

// The full view redrawn into a 1920 x 1080 surface.
void redraw_row(benchmark::State& state, bool own) {
  const std::string path = path_of(state, own);
  if (path.empty()) return;
  engine().load(path);
  constexpr int W = 1920, H = 1080;
  CRasterSurface s(8);
  s.Resize(W, H);
  const int64_t bw = int64_t(board_max.x) - board_min.x, bh = int64_t(board_max.y) - board_min.y;
  const int64_t cx = (int64_t(board_min.x) + board_max.x) / 2;
  const int64_t cy = (int64_t(board_min.y) + board_max.y) / 2;
  const int64_t scale = std::max(bw * 105 / W, bh * 105 / H) + 1;
  s.SetOriginXY(static_cast<int32_t>(cx - scale * W / 200),
                static_cast<int32_t>(cy - scale * H / 200));
  s.SetFlipY(1);
  s.SetScale(static_cast<int32_t>(scale));
  gfx_set_target(GFX_TARGET_VIEW, nullptr, &s);
  for (auto _ : state) redraw_view_rect(0, 0, W, H);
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

void BM_PourLoad(benchmark::State& s) { load_row(s, false); }
void BM_PourSave(benchmark::State& s) { save_row(s, false); }
void BM_PourConnectivity(benchmark::State& s) { connectivity_row(s, false); }
void BM_PourDrc(benchmark::State& s) { drc_row(s, false); }
void BM_PourRedrawFull(benchmark::State& s) { redraw_row(s, false); }
void BM_FileLoad(benchmark::State& s) { load_row(s, true); }
void BM_FileSave(benchmark::State& s) { save_row(s, true); }
void BM_FileConnectivity(benchmark::State& s) { connectivity_row(s, true); }
void BM_FileDrc(benchmark::State& s) { drc_row(s, true); }
void BM_FileRedrawFull(benchmark::State& s) { redraw_row(s, true); }

void scales(benchmark::internal::Benchmark* b) {
  for (int scale : {1, 2, 4}) b->Arg(scale);
  b->ArgName("scale")->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_PourLoad)->Apply(scales);
BENCHMARK(BM_PourSave)->Apply(scales);
BENCHMARK(BM_PourRedrawFull)->Apply(scales);
BENCHMARK(BM_PourConnectivity)->Apply(scales);
BENCHMARK(BM_PourDrc)->Apply(scales);
BENCHMARK(BM_FileLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileRedrawFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileConnectivity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileDrc)->Unit(benchmark::kMillisecond);
