/*
 * Measures a board's clearance, connectivity and copper so that a test can tell whether an edit
 * made it worse. drc_findings_now and net_groups_now take snapshots, and the comparing functions
 * work on two of them, so the board may change in between. joinable_pairs, overlapping_vias and
 * lone_layer_vias judge the board as it stands and return text, which new_lines can compare before
 * and after. An empty text means nothing was found. The design-rule run borrows global settings
 * and puts them back afterwards.
 */
#include "support/engine/edit_oracles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>

#include "engine/checks/check_disp.h"
#include "engine/checks/drc_batch.h"
#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "host/status.h"
#include "libs/rtl/basetypes.h"

namespace zt {

// ---- Clearance before and after ---------------------------------------------------

namespace {

// Answers 2^40 for any path, so the check's outcome does not depend on the machine's free space.
int64_t plenty_of_space(const std::string&) { return int64_t{1} << 40; }

// A file that cannot be opened gives an empty text, which drc_findings_now turns into a test
// failure. Binary mode keeps carriage returns, so report_findings strips them.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The report's failing objects under their section headings.
std::vector<std::string> report_findings(const std::string& report) {
  // Each finding carries its heading without the colon: "x" under "Errors in A:" becomes "Errors
  // in A: x", so equal lines of different sections stay distinct.
  std::vector<std::string> items;
  std::istringstream in(report);
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.find("+++") != std::string::npos) continue;
    if (line.rfind("Errors in ", 0) == 0) {
      section = line;
      if (!section.empty() && section.back() == ':') section.pop_back();
      continue;
    }
    items.push_back(section + ": " + line);
  }
  // new_violations uses set_difference, which needs both lists sorted; it also makes the order
  // within the report irrelevant.
  std::sort(items.begin(), items.end());
  return items;
}

}  // namespace

// Runs the full check under a temporary design path and reads the findings back from its report.
// The path, the disk-space query, the DISP_DRC_ERROR item and the error list are saved first and
// restored at the end, so the edit under test goes on with the state it had.
drc_findings drc_findings_now(const std::string& folder) {
  drc_findings out;
  const std::string saved_path = design_path;
  const disk_space_fn saved_space = disk_space_query_set(plenty_of_space);
  const int saved_item = check_item_on(DISP_DRC_ERROR);
  std::vector<std::pair<int32_t, int32_t>> saved_errors;
  for (int i = 0; i < drc_error_count(); ++i) {
    int32_t x = 0, y = 0;
    if (drc_error_get(i, &x, &y)) saved_errors.emplace_back(x, y);
  }

  // The report is expected beside the design under the same base name: oracle.ddf gives
  // oracle.err.
  const std::filesystem::path path = std::filesystem::path(folder) / "oracle.ddf";
  const std::filesystem::path report = std::filesystem::path(folder) / "oracle.err";
  std::error_code ec;
  // Removes the report of an earlier run, which would otherwise be read as this one's if the check
  // wrote none. With the error code a missing file does not throw.
  std::filesystem::remove(report, ec);
  design_path = path.string();
  out.passed = drc_run_all();
  out.report = read_text(report.string());
  // EXPECT rather than ASSERT: a failure is recorded and the function still reaches the restoring
  // steps below.
  EXPECT_FALSE(out.report.empty()) << "the design-rule check wrote no report " << report.string();
  out.items = report_findings(out.report);

  // The run's own errors go first, so that the list ends up with just the saved ones.
  drc_errors_clear();
  for (const auto& [x, y] : saved_errors) drc_error_add(x, y);
  check_item_set(DISP_DRC_ERROR, saved_item);
  disk_space_query_set(saved_space);
  design_path = saved_path;
  return out;
}

// Repeats count: a finding listed twice before and three times after gives one line. Findings that
// disappeared are not mentioned.
std::string new_violations(const drc_findings& before, const drc_findings& after) {
  std::vector<std::string> fresh;
  std::set_difference(after.items.begin(), after.items.end(), before.items.begin(),
                      before.items.end(), std::back_inserter(fresh));
  std::string out;
  for (const std::string& f : fresh) out += "new violation: " + f + "\n";
  return out;
}

// ---- Connectivity -----------------------------------------------------------------

namespace {

// Nodes are numbered in the order of add, and net_groups_now relies on that to keep node_net in
// step.
struct union_find {
  std::vector<size_t> parent;
  size_t add() {
    parent.push_back(parent.size());
    return parent.size() - 1;
  }
  // Halves the path while walking: in the chain 3, 2, 1, 0 a search from 3 links 3 to 1 and moves
  // on to 1.
  size_t find(size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  }
  void join(size_t a, size_t b) { parent[find(a)] = find(b); }
};

// The two special values name no single net, so copper and pads carrying them get no node.
bool has_net(uint32_t net) { return net != NO_NET && net != ANY_NET; }

// Describes a pad by place, code and net rather than by its record's address, so it can be found
// again in a later snapshot. A pad that was moved or given another net counts as a different one.
std::string pad_key(const pad_handle& p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") code " +
         std::to_string(p.pad->code) + " net " + std::to_string(p.pad->net);
}

}  // namespace

// Makes a node of each piece of copper, pad and plane that has a net, joins them through the
// copper's contact lists, and counts the separate groups of each net. Pads are joined only through
// copper or a plane; two pads that merely overlap stay apart.
net_groups net_groups_now() {
  const std::vector<trc_handle> copper = all_copper();
  const std::vector<pad_handle> pads = all_pads();
  union_find uf;
  std::map<const void*, size_t> node;
  std::vector<uint32_t> node_net;
  // Both containers grow together, so node_net[i] is the net of node i. The plane loop below has
  // to keep the same step.
  auto add = [&](const void* key, uint32_t net) {
    node[key] = uf.add();
    node_net.push_back(net);
  };
  for (const trc_handle& t : copper)
    if (t.layer != LAYER_BOARD && has_net(t.rec->net)) add(t.rec, t.rec->net);
  for (const pad_handle& p : pads)
    if (has_net(p.pad->net)) add(p.pad, p.pad->net);
  // One node per plane layer; the pads of the plane's net on it join it.
  std::map<int, size_t> plane;
  for (int l = 1; l <= num_layers && l <= 32; ++l) {
    if (!has_net(plane_net[l - 1])) continue;
    plane[l] = uf.add();
    node_net.push_back(plane_net[l - 1]);
  }
  for (const pad_handle& p : pads) {
    if (!has_net(p.pad->net)) continue;
    for (const auto& [l, n] : plane)
      if (plane_net[l - 1] == p.pad->net && (p.pad->mask & layer_bit(l))) uf.join(node[p.pad], n);
  }

  for (const trc_handle& t : copper) {
    auto self = node.find(t.rec);
    if (self == node.end()) continue;
    contact_rec* list = trc_contacts(&t);
    for (const contact_rec* c = list; c; c = c->next) {
      // An entry names a stored record; a polygon's split-off half (which
      // lives only as long as the list) is no node and joins nothing.
      auto other = node.find(c->trc->rec);
      // Only contacts within one net join. Copper touching another net is a matter for the
      // clearance check and must not merge the groups of two nets.
      if (other != node.end() && c->trc->rec->net == t.rec->net)
        uf.join(self->second, other->second);
    }
    contacts_free(list);
    list = trc_pad_contacts(&t);
    for (const contact_rec* c = list; c; c = c->next) {
      auto other = node.find(c->pad->pad);
      if (other != node.end() && c->pad->pad->net == t.rec->net)
        uf.join(self->second, other->second);
    }
    pad_contacts_free(list);
  }

  net_groups out;
  std::map<uint32_t, std::set<size_t>> roots;
  for (size_t i = 0; i < node_net.size(); ++i) roots[node_net[i]].insert(uf.find(i));
  for (const auto& [net, r] : roots) out.groups[net] = static_cast<int>(r.size());
  // Counts only groups that hold a component pad or the plane. A net with two joined pins and a
  // stray trace has 2 groups but 1 pin group.
  std::map<uint32_t, std::set<size_t>> pin_roots;
  for (const pad_handle& p : pads)
    if (p.pad->cmp && has_net(p.pad->net)) pin_roots[p.pad->net].insert(uf.find(node[p.pad]));
  // A plane is where its net's pins go: it counts as a pin of its net.
  for (const auto& [l, n] : plane) pin_roots[plane_net[l - 1]].insert(uf.find(n));
  for (const auto& [net, r] : pin_roots) out.pin_groups[net] = static_cast<int>(r.size());
  // The pads keyed by what they are; the group numbers are the roots.
  std::map<std::string, int> seen;
  for (const pad_handle& p : pads) {
    if (!has_net(p.pad->net)) continue;
    std::string key = pad_key(p);
    // Pads alike in place, code and net are told apart by their order in the walk: the second gets
    // " #2", the third " #3".
    if (const int n = seen[key]++) key += " #" + std::to_string(n + 1);
    // The number is a root's index and has a meaning only within this snapshot; connectivity_loss
    // never compares the numbers of two snapshots directly.
    out.pad_group[key] = static_cast<int>(uf.find(node[p.pad]));
    out.pad_net[key] = p.pad->net;
  }
  return out;
}

// Looks for loss in two ways, because a count can hide one: if an edit parts pads A and B but
// joins B to C, the number of groups stays the same, and only the comparison of pads shows it.
std::string connectivity_loss(const net_groups& before, const net_groups& after) {
  std::string out;
  for (const auto& [net, groups] : after.groups) {
    auto b = before.groups.find(net);
    const int was = b == before.groups.end() ? 0 : b->second;
    if (groups > was)
      out += "net " + std::to_string(net) + ": " + std::to_string(groups) + " group(s), " +
             std::to_string(was) + " before\n";
  }
  // Pads that shared a group before and do not now: the first of each
  // group before is compared with the others.
  std::map<int, std::string> first_of;
  for (const auto& [key, group] : before.pad_group) {
    auto now = after.pad_group.find(key);
    // A pad that no longer exists is no loss. The test stands before the emplace, so the first pad
    // kept for a group is known to exist in the later snapshot and its lookup below succeeds.
    if (now == after.pad_group.end()) continue;
    auto [it, is_first] = first_of.emplace(group, key);
    if (is_first) continue;
    auto first_now = after.pad_group.find(it->second);
    if (first_now->second != now->second)
      out += "net " + std::to_string(before.pad_net.at(key)) + ": " + it->second + " and " + key +
             " were joined and are not\n";
  }
  return out;
}

// ---- Joinable pieces --------------------------------------------------------------

namespace {

struct piece {
  int layer;
  uint32_t net;
  int code;
  int kind;
  int32_t x1, y1, x2, y2;
};

// The kind must be one of the listed values, since at() throws for others; joinable_pairs clears
// the TRC_UNSTORED bit beforehand.
std::string describe(const piece& p) {
  static const std::map<int, const char*> names = {{TRC_HOR, "horizontal"},
                                                   {TRC_VER, "vertical"},
                                                   {TRC_D45, "45-degree"},
                                                   {TRC_D135, "135-degree"},
                                                   {TRC_VEC, "any-angle"}};
  return std::string(names.at(p.kind)) + " (" + std::to_string(p.x1) + ", " + std::to_string(p.y1) +
         ")-(" + std::to_string(p.x2) + ", " + std::to_string(p.y2) + ")";
}

std::string pair_text(const piece& a, const piece& b) {
  return "layer " + std::to_string(a.layer) + " net " + std::to_string(a.net) + " code " +
         std::to_string(a.code) + ": " + describe(a) + " and " + describe(b) + " can be one\n";
}

// The direction of a vector reduced to lowest terms with dx > 0, or dx = 0
// and dy > 0.
std::pair<int64_t, int64_t> direction(const piece& p) {
  // Widened before subtracting, as the difference of two 32-bit coordinates may not fit in 32
  // bits. From (300, 100) to (100, 200) the step (-200, 100) reduces to (-2, 1) and turns into (2,
  // -1), the same as for the piece drawn the other way.
  int64_t dx = int64_t{p.x2} - p.x1, dy = int64_t{p.y2} - p.y1;
  const int64_t g = std::gcd(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
  // Zero only for a piece without length, which keeps the direction (0, 0) instead of dividing by
  // zero.
  if (g) {
    dx /= g;
    dy /= g;
  }
  if (dx < 0 || (dx == 0 && dy < 0)) {
    dx = -dx;
    dy = -dy;
  }
  return {dx, dy};
}

bool same_point(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return x1 == x2 && y1 == y2; }

}  // namespace

// Lists pieces of the same layer, net and code that lie on one line and could be stored as one.
// Straight kinds and any-angle pieces follow different rules, so they are gathered and tested
// apart.
std::string joinable_pairs() {
  std::vector<piece> straight, vectors;
  for (const trc_handle& t : all_copper()) {
    const int kind = t.kind & ~TRC_UNSTORED;
    if (t.layer == LAYER_BOARD || !((kind & TRC_STRAIGHT) || kind == TRC_VEC)) continue;
    piece p{static_cast<int>(t.layer), t.rec->net, t.rec->code & 0x3F, kind, 0, 0, 0, 0};
    trc_seg_ends(&t, &p.x1, &p.y1, &p.x2, &p.y2);
    (kind == TRC_VEC ? vectors : straight).push_back(p);
  }
  std::string out;

  // Straight pieces: grouped by layer, net, code, kind and line; along the
  // line in order of their low ends, a piece that starts at or before the
  // furthest end so far touches or overlaps an earlier one.
  using line_key = std::tuple<int, uint32_t, int, int, int64_t>;
  std::map<line_key, std::vector<std::pair<std::pair<int64_t, int64_t>, const piece*>>> lines;
  // The groups keep pointers into the vectors, which therefore must not grow from here on.
  for (const piece& p : straight) {
    int64_t line = 0, a1 = 0, a2 = 0;
    trc_line_coords(p.kind, p.x1, p.y1, &line, &a1);
    trc_line_coords(p.kind, p.x2, p.y2, &line, &a2);
    lines[{p.layer, p.net, p.code, p.kind, line}].push_back(
        {{std::min(a1, a2), std::max(a1, a2)}, &p});
  }
  for (auto& [key, spans] : lines) {
    std::sort(spans.begin(), spans.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // Comparing with the neighbour alone would miss overlaps: of the spans 0-100, 20-30 and 90-120
    // the third misses the second but overlaps the first. Each piece is paired only with the
    // furthest-reaching one before it, so not every overlapping pair is listed.
    size_t reach = 0;  // the span reaching furthest so far
    for (size_t i = 1; i < spans.size(); ++i) {
      if (spans[i].first.first <= spans[reach].first.second)
        out += pair_text(*spans[reach].second, *spans[i].second);
      if (spans[i].first.second > spans[reach].first.second) reach = i;
    }
  }

  // Any-angle pieces: grouped by layer, net, code, direction and line.
  using vec_key = std::tuple<int, uint32_t, int, int64_t, int64_t, int64_t>;
  std::map<vec_key, std::vector<const piece*>> vlines;
  for (const piece& p : vectors) {
    const auto [dx, dy] = direction(p);
    // With direction (2, 1) the points (0, 0) and (200, 100) both give 0, while (0, 10) on a
    // parallel line gives -20.
    const int64_t offset = dy * p.x1 - dx * p.y1;  // the same for every point of the line
    vlines[{p.layer, p.net, p.code, dx, dy, offset}].push_back(&p);
  }
  for (auto& [key, group] : vlines) {
    const int64_t dx = std::get<3>(key), dy = std::get<4>(key);
    // Position along the line, scaled by the direction's squared length; the scale is the same
    // within a group, so comparing is valid.
    auto along = [dx, dy](int32_t x, int32_t y) { return dx * x + dy * y; };
    for (size_t i = 0; i < group.size(); ++i) {
      for (size_t j = i + 1; j < group.size(); ++j) {
        const piece& a = *group[i];
        const piece& b = *group[j];
        const int64_t alo = std::min(along(a.x1, a.y1), along(a.x2, a.y2));
        const int64_t ahi = std::max(along(a.x1, a.y1), along(a.x2, a.y2));
        const int64_t blo = std::min(along(b.x1, b.y1), along(b.x2, b.y2));
        const int64_t bhi = std::max(along(b.x1, b.y1), along(b.x2, b.y2));
        // Any-angle pieces count as joinable only when one covers the other, or when they have the
        // same step and meet end to start. After (0,0)-(200,100), the piece (200,100)-(400,200)
        // qualifies, but (200,100)-(300,150) does not, and neither does a partial overlap.
        const bool holds = (alo <= blo && bhi <= ahi) || (blo <= alo && ahi <= bhi);
        const bool same_step = int64_t{a.x2} - a.x1 == int64_t{b.x2} - b.x1 &&
                               int64_t{a.y2} - a.y1 == int64_t{b.y2} - b.y1;
        const bool meet = same_point(a.x2, a.y2, b.x1, b.y1) || same_point(a.x1, a.y1, b.x2, b.y2);
        if (holds || (same_step && meet)) out += pair_text(a, b);
      }
    }
  }
  return out;
}

// Like new_violations, but also lets pass a finding that lies on the line of an old one with the
// same heading and overlaps or touches it, such as a leg that was lengthened. With diagonals the
// slanted kinds get this allowance too; otherwise they must match an old finding exactly.
std::string new_violations_off_old_lines(const drc_findings& before, const drc_findings& after,
                                         bool diagonals, bool count_repeats) {
  static const std::regex straight(
      R"((.*): ([-|])\s+S (-?\d+), S (-?\d+) :: S (-?\d+), S (-?\d+)\s*$)");
  static const std::regex any(
      R"((.*): ([-|/\\])\s+S (-?\d+), S (-?\d+) :: S (-?\d+), S (-?\d+)\s*$)");
  const std::regex& item = diagonals ? any : straight;
  struct leg {
    std::string head;
    char kind;
    int64_t a1, b1, a2, b2;
  };
  // Returns false for a finding of any other form; such a finding passes only as an exact repeat.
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
    // With count_repeats each old finding accounts for one equal new one, and a further copy goes
    // on to the line test; without it any number of copies pass.
    auto same = std::find(left.begin(), left.end(), t);
    if (same != left.end()) {
      if (count_repeats) left.erase(same);
      continue;
    }
    leg l;
    bool within = false;
    if (parse(t, &l)) {
      for (const leg& o : old) {
        if (o.head != l.head || o.kind != l.kind) continue;
        // The ends may come in either order, hence min and max. An old leg from 0 to 400 overlaps
        // a new one from 300 to 700 but not one from 500 to 700. For slanted legs the difference
        // or the sum of the coordinates is what stays constant along the line.
        const bool overlap_a = std::min(o.a1, o.a2) <= std::max(l.a1, l.a2) &&
                               std::max(o.a1, o.a2) >= std::min(l.a1, l.a2);
        if (l.kind == '-')
          within = o.b1 == l.b1 && overlap_a;
        else if (l.kind == '|')
          within = o.a1 == l.a1 && std::min(o.b1, o.b2) <= std::max(l.b1, l.b2) &&
                   std::max(o.b1, o.b2) >= std::min(l.b1, l.b2);
        else if (l.kind == '/')
          within = o.a1 - o.b1 == l.a1 - l.b1 && overlap_a;
        else
          within = o.a1 + o.b1 == l.a1 + l.b1 && overlap_a;
        if (within) break;
      }
    }
    if (!within) out += "new violation: " + t + "\n";
  }
  return out;
}

// ---- Vias ------------------------------------------------------------------------

namespace {

struct via_at {
  int32_t x, y;
  uint32_t net;
  pad_handle h;
};

// A via here is any pad without a component that has a real net. The handles are copies pointing
// at the stored records, so they are for use before the pads change.
std::vector<via_at> all_vias() {
  std::vector<via_at> out;
  pad_for_each(
      [](pad_handle* h, void* context) {
        if (h->pad && !h->pad->cmp && h->pad->net != NO_NET && h->pad->net != ANY_NET)
          static_cast<std::vector<via_at>*>(context)->push_back({h->x, h->y, h->pad->net, *h});
        return 0;
      },
      &out);
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

}  // namespace

std::string overlapping_vias() {
  std::vector<via_at> vias = all_vias();
  // Brings the vias of a net together, so the inner loop can stop at the first other net, and
  // gives the text an order that does not depend on the store's.
  std::sort(vias.begin(), vias.end(), [](const via_at& a, const via_at& b) {
    return std::tie(a.net, a.x, a.y) < std::tie(b.net, b.x, b.y);
  });
  std::string out;
  for (size_t i = 0; i < vias.size(); ++i) {
    for (size_t j = i + 1; j < vias.size() && vias[j].net == vias[i].net; ++j) {
      const uint32_t common = vias[i].h.pad->mask & vias[j].h.pad->mask;
      for (int layer = 1; layer <= num_layers; ++layer) {
        if (!(common & layer_bit(layer))) continue;
        // Each via is its box grown by its corner radius: two overlap when
        // the boxes lie closer than the two radii.
        int32_t a[4], b[4], ca = 0, cb = 0;
        pad_rect(&vias[i].h, layer, &a[0], &a[1], &a[2], &a[3], &ca, nullptr);
        pad_rect(&vias[j].h, layer, &b[0], &b[1], &b[2], &b[3], &cb, nullptr);
        // The gap between the boxes in x, 0 when they overlap there: 0 to 10 and 30 to 40 give 20.
        const int64_t dx =
            std::max<int64_t>(0, std::max(a[0], b[0]) - int64_t{std::min(a[2], b[2])});
        const int64_t dy =
            std::max<int64_t>(0, std::max(a[1], b[1]) - int64_t{std::min(a[3], b[3])});
        const int64_t r = int64_t{ca} + cb;
        // Compares squares to stay in integers. With radii 10 and 10, a gap of (12, 12) gives 288
        // < 400 and overlaps; a gap of (20, 0) gives 400 and only touches, which is not reported.
        if (dx * dx + dy * dy >= r * r) continue;
        out += "(" + std::to_string(vias[i].x) + "," + std::to_string(vias[i].y) + ") and (" +
               std::to_string(vias[j].x) + "," + std::to_string(vias[j].y) + ") of net " +
               std::to_string(vias[i].net) + " on layer " + std::to_string(layer) + "\n";
        // One shared layer is enough, so a pair is listed once, with its lowest overlapping layer.
        break;
      }
    }
  }
  return out;
}

// Lists the vias whose pad_conn_count is below 2, in the order of the store; new_lines does not
// depend on that order.
std::string lone_layer_vias() {
  std::string out;
  for (const via_at& v : all_vias()) {
    if (pad_conn_count(&v.h) >= 2) continue;
    out += "(" + std::to_string(v.x) + "," + std::to_string(v.y) + ") of net " +
           std::to_string(v.net) + "\n";
  }
  return out;
}

// Each old line cancels one equal new line, so a line present once before and twice after is
// returned once. Neither text needs to be sorted.
std::string new_lines(const std::string& before, const std::string& after) {
  std::multiset<std::string> old;
  for (const std::string& l : lines_of(before)) old.insert(l);
  std::string out;
  for (const std::string& l : lines_of(after)) {
    const auto it = old.find(l);
    if (it != old.end())
      old.erase(it);
    else
      out += l + "\n";
  }
  return out;
}

// Copies the handles out, so callers can query contacts after the walk has ended instead of inside
// its callback.
std::vector<trc_handle> all_copper() {
  std::vector<trc_handle> copper;
  trc_for_each(
      0, TRC_ALL,
      [](trc_handle* h, void* context) {
        static_cast<std::vector<trc_handle>*>(context)->push_back(*h);
        return 0;
      },
      &copper);
  return copper;
}

std::vector<pad_handle> all_pads() {
  std::vector<pad_handle> pads;
  // Without a pad store there is nothing to walk, and the result is empty.
  if (!pad_pool) return pads;
  pad_for_each(
      [](pad_handle* h, void* context) {
        static_cast<std::vector<pad_handle>*>(context)->push_back(*h);
        return 0;
      },
      &pads);
  return pads;
}

}  // namespace zt
