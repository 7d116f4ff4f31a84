// Component renumbering: the components whose names match a mask get new
// numbers in the order of their places on the board, prefix by prefix, row
// by row (or column by column) from a start corner.
//
// A name is a prefix and its trailing digits; a number with leading zeros
// adds a "0" to the prefix and keeps its width (R007 is numbered in the group
// "R0" with width 2). Each group is numbered from 1. Rows are found from a
// density histogram across them: a band of rows ends where the density of
// components has passed a minimum, and within a band the components are
// taken along the rows, one per position along the row and pass.
//
// Two rules keep the names usable as keys (netlists, placement files, the
// back-annotation log): a new name that a component outside the renumbered
// set already holds (one that does not match the mask, or that shares its
// reference corner with another) is skipped and the next number taken, and a
// name that would not fit the name field is not given (the component keeps
// its name). The renamed components are linked again in name order, so the
// list stays sorted.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/shp_geom.h"
#include "engine/disp/cmp_draw.h"
#include "engine/disp/disp_state.h"
#include "engine/edit/component_edit.h"
#include "engine/edit/edit_record.h"
#include "host/backlog.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/names.h"
#include "libs/rtl/str.h"

namespace {

constexpr int kMaskMax = 23;
constexpr int kCellMax = 60;
constexpr int64_t kCellsMax = 1 << 20;

struct renumber_group {
  std::string prefix;   // as first seen; compared without regard to case
  int next_number = 1;  // the next number given
  int width = 0;        // zero-fill width of the numbers
  // The group's components by (outer key, inner key) of their reference
  // corners.
  std::map<std::pair<int32_t, int32_t>, cmp_rec*> tree;
};

struct renumber_run {
  char mask[kMaskMax + 1] = "*";
  int axis = 1;    // 1 rows along x stacked along y; 2 columns along y stacked along x
  int corner = 0;  // 0 upper left, 1 lower left, 2 upper right, 3 lower right
  int cell = 1;    // histogram cell size
  int32_t range_min = NO_POINT, range_max = NO_POINT;  // cross-axis range
  bool rows_ascending = true;                          // the row sense
  bool bands_upward = true;                            // the band sense
  std::vector<renumber_group> groups;
  std::vector<uint16_t> histogram;
  size_t cell_index = 0;  // the next cell a band starts at
  int64_t band_limit = 0;
  // Names the new names must not take: those of the components left out.
  std::unordered_set<std::string> taken;
  std::vector<cmp_rec*> entered;  // every component in a group's tree
};

bool names_shown() { return disp_flag(DISP_CMP_OUTLINE) && disp_flag(DISP_CMP_REFDES); }

// Splits a name as the groups see it: "R007" gives prefix "R0", digits
// "007" and width 2; "R7" gives "R", "7" and 0. False without digits.
bool split_name(const char* name, std::string* prefix, std::string* digits, int* width) {
  char pre[CMP_NAME_MAX + 8], num[CMP_NAME_MAX + 8];
  if (name_split_digits(pre, num, name, sizeof pre) < 0) return false;
  if (num[0] == '\0') return false;
  *prefix = pre;
  *digits = num;
  *width = 0;
  if (num[0] == '0') {
    *prefix += '0';
    *width = static_cast<int>(std::strlen(num)) - 1;
  }
  return true;
}

bool same_prefix(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (chr_upper(a[i]) != chr_upper(b[i])) return false;
  return true;
}

// The component's extent on the board.
void placed_extent(const cmp_rec* c, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  shp_extent_rotated(c->shape, c->rotation, x0, y0, x1, y1);
  *x0 += c->x;
  *x1 += c->x;
  *y0 += c->y;
  *y1 += c->y;
}

// The reference corner of the component for the run's start corner; with
// widen, the cross-axis range grows to hold its extent.
void renumber_corner(renumber_run& run, const cmp_rec* c, int32_t* px, int32_t* py, bool widen) {
  int32_t x0, y0, x1, y1;
  placed_extent(c, &x0, &y0, &x1, &y1);
  *px = (run.corner == 0 || run.corner == 1) ? x0 : x1;
  *py = (run.corner == 0 || run.corner == 2) ? y1 : y0;
  if (!widen) return;
  const int32_t lo = run.axis == 1 ? y0 : x0;
  const int32_t hi = run.axis == 1 ? y1 : x1;
  if (run.range_min == NO_POINT || lo < run.range_min) run.range_min = lo;
  if (run.range_max == NO_POINT || hi > run.range_max) run.range_max = hi;
}

// The tree key: outer along the rows, inner across them.
std::pair<int32_t, int32_t> tree_key(const renumber_run& run, int32_t px, int32_t py) {
  return run.axis == 1 ? std::make_pair(px, py) : std::make_pair(py, px);
}

void cmp_renumber_collect(renumber_run& run, cmp_rec* c) {
  if (str_wildcmp(c->name, run.mask) != 0) return;
  std::string prefix, digits;
  int width = 0;
  if (!split_name(c->name, &prefix, &digits, &width)) return;
  int32_t px, py;
  renumber_corner(run, c, &px, &py, true);
  renumber_group* group = nullptr;
  for (renumber_group& g : run.groups)
    if (same_prefix(g.prefix, prefix)) group = &g;
  if (group) {
    group->width = std::max(group->width, width);
  } else {
    run.groups.push_back(renumber_group{prefix, 1, width, {}});
    group = &run.groups.back();
  }
  // A second component at the same corner keeps its name.
  if (!group->tree.emplace(tree_key(run, px, py), c).second) return;
  run.entered.push_back(c);
  if (names_shown()) cmp_name_draw(c, 2);
}

// Adds 1 to every cell that the component's cross-axis extent overlaps,
// cells counted from the range end where the bands start.
void renumber_band_count(renumber_run& run, const cmp_rec* c) {
  int32_t x0, y0, x1, y1;
  placed_extent(c, &x0, &y0, &x1, &y1);
  const int64_t lo = run.axis == 1 ? y0 : x0;
  const int64_t hi = run.axis == 1 ? y1 : x1;
  int64_t first, last;
  if (run.bands_upward) {
    first = (lo - run.range_min) / run.cell;
    last = (hi - run.range_min) / run.cell;
  } else {
    first = (int64_t(run.range_max) - hi) / run.cell;
    last = (int64_t(run.range_max) - lo) / run.cell;
  }
  const int64_t n = static_cast<int64_t>(run.histogram.size());
  first = std::clamp<int64_t>(first, 0, n - 1);
  last = std::clamp<int64_t>(last, 0, n - 1);
  for (int64_t i = first; i <= last; ++i)
    if (run.histogram[i] < UINT16_MAX) ++run.histogram[i];
}

// Start mode: counts the group into the histogram and puts the band limit at
// the range end. Otherwise moves the limit on by the next band: the cells of
// one rise and fall of the counts, up to the next rise. The last band reaches
// past every component.
void renumber_band_next(renumber_run& run, const renumber_group* start) {
  if (start) {
    std::fill(run.histogram.begin(), run.histogram.end(), 0);
    for (const auto& kv : start->tree) renumber_band_count(run, kv.second);
    run.cell_index = 0;
    run.band_limit = run.bands_upward ? run.range_min : run.range_max;
    return;
  }
  const size_t n = run.histogram.size();
  size_t i = run.cell_index;
  if (i >= n) {
    run.band_limit = run.bands_upward ? INT64_MAX : INT64_MIN;
    return;
  }
  size_t taken = 1;
  ++i;
  while (i < n && run.histogram[i] >= run.histogram[i - 1]) ++i, ++taken;
  while (i < n && run.histogram[i] <= run.histogram[i - 1]) ++i, ++taken;
  run.cell_index = i;
  if (i >= n) {
    run.band_limit = run.bands_upward ? INT64_MAX : INT64_MIN;
    return;
  }
  const int64_t length = static_cast<int64_t>(taken) * run.cell;
  run.band_limit += run.bands_upward ? length : -length;
}

// The new name of a component: the group's next number not held by a
// component left out. Empty when the name would not fit.
std::string next_free_name(renumber_run& run, renumber_group& g, const std::string& prefix) {
  for (;;) {
    std::string number = std::to_string(g.next_number);
    while (static_cast<int>(number.size()) < g.width) number.insert(number.begin(), '0');
    std::string name = prefix + number;
    if (!cmp_name_valid(name.c_str())) return {};
    if (!run.taken.count(name)) return name;
    ++g.next_number;
  }
}

void cmp_renumber_one(renumber_run& run, renumber_group& g, cmp_rec* c) {
  std::string prefix, digits;
  int width = 0;
  split_name(c->name, &prefix, &digits, &width);
  const std::string name = next_free_name(run, g, prefix);
  if (name.empty()) return;  // too long: the component keeps its name
  const std::string old = c->name;
  backanno_log_entry(14, old.c_str(), old.c_str(), name.c_str());
  cmp_journal(c);
  str_copy(c->name, name.c_str(), sizeof c->name);
  run.taken.insert(name);
  ++g.next_number;
}

// One pass along the rows: per outer key, the component nearest the band
// start is renumbered when it lies before the band limit. The number taken.
int renumber_row_take(renumber_run& run, renumber_group& g) {
  std::vector<std::map<std::pair<int32_t, int32_t>, cmp_rec*>::iterator> picks;
  auto consider = [&](auto first, auto last) {
    for (auto it = first; it != last;) {
      const int32_t outer = it->first.first;
      auto end = it;
      while (end != last && end->first.first == outer) ++end;
      // The keys of one outer value run ascending by inner key.
      auto pick = run.bands_upward ? it : std::prev(end);
      const int64_t inner = pick->first.second;
      if (run.bands_upward ? inner < run.band_limit : inner > run.band_limit) picks.push_back(pick);
      it = end;
    }
  };
  consider(g.tree.begin(), g.tree.end());
  if (!run.rows_ascending) std::reverse(picks.begin(), picks.end());
  for (auto it : picks) {
    cmp_renumber_one(run, g, it->second);
    g.tree.erase(it);
  }
  return static_cast<int>(picks.size());
}

void cmp_renumber_run(renumber_run& run) {
  const bool c_left = run.corner == 0 || run.corner == 1;
  const bool c_lower = run.corner == 1 || run.corner == 3;
  if (run.axis == 1) {
    run.rows_ascending = c_left;
    run.bands_upward = c_lower;
  } else {
    run.rows_ascending = c_lower;
    run.bands_upward = c_left;
  }
  run.groups.clear();
  run.range_min = run.range_max = NO_POINT;
  run.cell = std::clamp<int>(grid_size, 1, kCellMax);
  for (cmp_rec* c = cmp_list; c; c = c->next) cmp_renumber_collect(run, c);
  if (run.groups.empty()) return;
  std::unordered_set<const cmp_rec*> in_tree(run.entered.begin(), run.entered.end());
  for (cmp_rec* c = cmp_list; c; c = c->next)
    if (!in_tree.count(c)) run.taken.insert(c->name);
  // Components spread over a huge range with a fine grid would need a
  // histogram of billions of cells: the cells then grow to keep it bounded.
  const int64_t span = int64_t(run.range_max) - run.range_min;
  if (span / run.cell + 1 > kCellsMax) run.cell = static_cast<int>(span / kCellsMax + 1);
  run.histogram.assign(static_cast<size_t>(span / run.cell + 1), 0);
  for (renumber_group& g : run.groups) {
    renumber_band_next(run, &g);
    int last_pass = 0;
    while (!g.tree.empty()) {
      if (last_pass == 0) renumber_band_next(run, nullptr);
      last_pass = renumber_row_take(run, g);
    }
  }
  run.histogram.clear();
  cmp_list_resort();
  if (names_shown())
    for (cmp_rec* c : run.entered) cmp_name_draw(c, 0);
}

}  // namespace

int cmp_renumber(const char* mask, int direction, int corner) {
  renumber_run run;
  str_copy(run.mask, mask ? mask : "", sizeof run.mask);
  run.axis = direction == 0 ? 1 : 2;
  run.corner = std::clamp(corner, 0, 3);
  edit_scope scope;
  cmp_renumber_run(run);
  design_changed(OBJ_CMP);
  scope.commit();
  return 1;
}
