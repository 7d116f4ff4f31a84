// The automatic swap run on small boards: gates pulled to the wrong side of
// their component are exchanged, crossed interchangeable pins are exchanged,
// each shortening the connections (the placement score falls); the swap
// level and the iteration counts limit what runs.
#include "engine/edit/swap_opt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/swap.h"
#include "engine/engine_life.h"
#include "engine/files/boardgen.h"
#include "engine/files/swap_data.h"
#include "engine/ui/modes.h"
#include "engine/ui/swap_cmd.h"
#include "host/backlog.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/pin_log.h"
#include "support/engine/recording_device.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

// Q1 (0, 0): "DUAL" on Q4, pins 1-4 at x = 0, 100, 200, 300; gates A (1, 2)
// and B (3, 4). Its gate A's nets (1, 2) go to T1 far to the right, gate B's
// (3, 4) to T2 far to the left: exchanging the gates shortens all four.
// R1 (0, 2000): "10K", pins 1 (x 0) and 2 (x 100) interchangeable; pin 1's
// net 5 goes to T3 on the right, pin 2's net 6 to T4 on the left: crossed.
class SwapOptimise : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    design_path = dir.file("BOARD.ddf");
    dir.write("PKG.DAT", "DUAL : Q4 (G A 1,2) (G B 3,4);\n10K : R2 (G A 1,2) (S 1,1);\n");
    swap_pkg_files_set(dir.file("PKG.DAT").c_str(), dir.file("NONE.DAT").c_str());
    b.shape({"Q4",
             {{"1", TH, 0, 0}, {"2", TH, 100, 0}, {"3", TH, 200, 0}, {"4", TH, 300, 0}},
             {},
             {},
             {}});
    b.shape({"R2", {{"1", TH, 0, 0}, {"2", TH, 100, 0}}, {}, {}, {}});
    for (int n = 0; n < 8; ++n) net_new(("N" + std::to_string(n)).c_str(), 0);
    b.component("Q1", "Q4", 0, 0, 0, "DUAL").component("R1", "R2", 0, 2000, 0, "10K");
    b.component("T1", "R2", 3000, 0).component("T2", "R2", -3000, 0);
    b.component("T3", "R2", 3000, 2000).component("T4", "R2", -3000, 2000);
    b.pin_net("Q1", 0, 1).pin_net("Q1", 1, 2).pin_net("Q1", 2, 3).pin_net("Q1", 3, 4);
    b.pin_net("T1", 0, 1).pin_net("T1", 1, 2).pin_net("T2", 0, 3).pin_net("T2", 1, 4);
    b.pin_net("R1", 0, 5).pin_net("R1", 1, 6).pin_net("T3", 0, 5).pin_net("T4", 0, 6);
    net_extents_recompute();
    swap_begin();
  }
  void TearDown() override {
    cmd_finish_call();
    engine_exit(0);
  }

  static std::string nets(const char* cmp, int count) { return zt::pin_nets(cmp, count); }
  // The back-annotation entries as "kind:text,text,...".
  static std::vector<std::string> backanno() { return zt::backanno_entries(); }

  scripted_engine_backend ui;
  board_builder b;
  TempDir dir;
};

TEST_F(SwapOptimise, ExchangesGatesAndPinsAsTheLevelAllows) {
  struct row {
    int level;
    uint32_t gate_iterations, pin_iterations;
    const char* q1;  // Q1's nets afterwards
    const char* r1;  // R1's nets afterwards
    int64_t gain;    // the fall of the placement score
  };
  const row rows[] = {
      {2, 10, 10, "3 4 1 2", "6 5", 4 * 200 + 2 * 100},  // gates and pins
      {1, 10, 10, "3 4 1 2", "5 6", 4 * 200},            // gates only
      {4, 10, 10, "3 4 1 2", "5 6", 4 * 200},            // no pins at level 4
      {3, 0, 10, "1 2 3 4", "6 5", 2 * 100},             // no gate rounds
      {3, 10, 0, "3 4 1 2", "5 6", 4 * 200},             // no pin rounds
  };
  swap_level_set(3);
  const std::string before = dump_design();
  for (const row& r : rows) {
    SCOPED_TRACE(r.level);
    swap_level_set(static_cast<uint32_t>(r.level));
    swap_gate_iterations_set(r.gate_iterations);
    swap_pin_iterations_set(r.pin_iterations);
    const int64_t score = place_score();
    command_session s(ui);
    EXPECT_EQ(s.run([] { return swap_auto(); }), 1);
    EXPECT_EQ(nets("Q1", 4), r.q1);
    EXPECT_EQ(nets("R1", 2), r.r1);
    EXPECT_EQ(score - place_score(), r.gain);
    // Back to the start for the next row.
    swap_level_set(3);
    if (nets("Q1", 4) != "1 2 3 4") {
      ASSERT_EQ(gate_swap_apply(cmp_by_name("Q1"), *swap_type_find("DUAL", *swap_cmd_types()), 0,
                                cmp_by_name("Q1"), 2, 1),
                1);
    }
    if (nets("R1", 2) != "5 6") {
      pad_handle* a = cmp_pin_pad(cmp_by_name("R1"), 0);
      pad_handle* c = cmp_pin_pad(cmp_by_name("R1"), 1);
      ASSERT_EQ(pin_swap_apply(a, c, swap_pin{'A', 1, 1}, swap_pin{'A', 1, 2}), 1);
      pad_handle_free(a);
      pad_handle_free(c);
    }
    EXPECT_EQ(dump_design(), before);
  }
}

TEST_F(SwapOptimise, LogsEachExchangeAndStopsWhenNothingImproves) {
  swap_level_set(3);
  command_session s(ui);
  EXPECT_EQ(s.run([] { return swap_auto(); }), 1);
  EXPECT_EQ(backanno(), (std::vector<std::string>{"12:Q1,A,Q1,B", "13:R1,1,R1,2"}));
  // A second run finds nothing to improve.
  EXPECT_EQ(s.run([] { return swap_auto(); }), 1);
  EXPECT_EQ(backanno().size(), 2u);
}

TEST_F(SwapOptimise, TheGatePhaseNeverRaisesTheScore) {
  // Random nets over more DUAL parts and targets: whatever the vectors
  // suggest, an exchange that raised the score is taken back, so the score
  // only falls and the phase reports exactly its fall.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pos(-30, 30), net(1, 7);
  for (int i = 0; i < 6; ++i) {
    const std::string q = "Q" + std::to_string(i + 2), t = "T" + std::to_string(i + 5);
    b.component(q.c_str(), "Q4", (i % 3) * 1000 - 1000, (i / 3) * 1000 - 1500, 0, "DUAL");
    b.component(t.c_str(), "R2", pos(rng) * 100, pos(rng) * 60);
    for (int k = 0; k < 4; ++k) b.pin_net(q.c_str(), k, static_cast<uint32_t>(net(rng)));
    b.pin_net(t.c_str(), 0, static_cast<uint32_t>(net(rng)));
  }
  net_extents_recompute();
  swap_level_set(1);
  const swap_types* types = swap_cmd_types();
  ASSERT_NE(types, nullptr);
  const int64_t score = place_score();
  const int64_t gain = gate_swap_optimise(*types, 10);
  EXPECT_EQ(score - place_score(), gain);
  EXPECT_GT(gain, 0);
}

// The pin phase's status line: its title, iteration and gain label, and
// after every round the gain since the run started (the gate phase's gain
// included) as a percentage of the run's start score.
TEST_F(SwapOptimise, ThePinPhaseShowsTheRunsGainAfterEachRound) {
  swap_level_set(2);
  swap_gate_iterations_set(10);
  swap_pin_iterations_set(10);
  const int64_t start = place_score();
  command_session s(ui);
  EXPECT_EQ(s.run([] { return swap_auto(); }), 1);
  const int64_t gain = start - place_score();
  ASSERT_EQ(gain, 4 * 200 + 2 * 100);
  const std::string title = message_text(MSG_PIN_SWAP_OPTIMISATION);
  const std::string label = message_text(MSG_SWAP_GAIN);
  const std::string shown = swap_gain_text(gain, start);
  auto ends_with = [](const std::string& t, const std::string& end) {
    return t.size() >= end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0;
  };
  int labels = 0, gains = 0;
  for (const std::string& t : ui.status_texts()) {
    if (t.rfind(title, 0) != 0) continue;
    labels += ends_with(t, label) ? 1 : 0;
    gains += ends_with(t, shown) ? 1 : 0;
  }
  EXPECT_EQ(labels, 1);
  EXPECT_EQ(gains, 2);  // the first round exchanges R1's pins, the second nothing
}

// What a view of the pin phase was given, in order: "show", "update" with
// each pin as "x,y:net>near_x,near_y", "erase".
std::vector<std::string> view_events;
std::string pins_text(const char* what, const std::vector<swap_pin_shown>& pins) {
  std::string t = what;
  for (const swap_pin_shown& p : pins)
    t += " " + std::to_string(p.x) + "," + std::to_string(p.y) + ":" + std::to_string(p.net) + ">" +
         std::to_string(p.near_x) + "," + std::to_string(p.near_y);
  return t;
}

// While the pin phase works on a component it shows the pins that may be
// exchanged, each with its nearest pad, moves the lines after an exchange
// and takes everything off before the next component and at its end. Q1's
// pins have no partner (every pin its own class): nothing is shown for it.
TEST_F(SwapOptimise, ThePinPhaseShowsThePinsItWorksOn) {
  swap_level_set(3);
  swap_gate_iterations_set(0);
  swap_pin_iterations_set(10);
  view_events.clear();
  const swap_pin_view view{
      [](const std::vector<swap_pin_shown>& p) { view_events.push_back(pins_text("show", p)); },
      [](const std::vector<swap_pin_shown>& p) { view_events.push_back(pins_text("update", p)); },
      [] { view_events.emplace_back("erase"); }};
  const swap_types* types = swap_cmd_types();
  ASSERT_NE(types, nullptr);
  command_session s(ui);
  EXPECT_EQ(s.run([&] { return swap_optimise(*types, &view) > 0 ? 1 : 0; }), 1);
  EXPECT_EQ(nets("R1", 2), "6 5");
  EXPECT_EQ(view_events, (std::vector<std::string>{
                             "show 0,2000:5>3000,2000 100,2000:6>-3000,2000",
                             "update 0,2000:6>-3000,2000 100,2000:5>3000,2000",
                             "erase",
                             "show 0,2000:6>-3000,2000 100,2000:5>3000,2000",
                             "erase",
                         }));
}

// The automatic run of the swap command shows them on the view: inverted
// lines to the nearest pads and pin marks, each drawn as often as taken off.
TEST_F(SwapOptimise, TheAutomaticRunDrawsThePinPhaseAndLeavesNothing) {
  swap_level_set(3);
  swap_gate_iterations_set(0);
  swap_pin_iterations_set(10);
  ui.set_view_mapping(-3500, -500, 8000);
  ui.paint();
  recording_device device;
  device.install();
  command_session s(ui);
  EXPECT_EQ(s.run([] { return swap_auto(); }), 1);
  EXPECT_EQ(nets("R1", 2), "6 5");
  std::map<std::string, int> inverted;
  for (const recorded_call& c : device.calls) {
    if (!(c.rop_flags & 1)) continue;
    std::string key(1, c.kind);
    for (int32_t v : c.v) key += " " + std::to_string(v);
    ++inverted[key];
  }
  EXPECT_FALSE(inverted.empty());
  for (const auto& [call, count] : inverted) EXPECT_EQ(count % 2, 0) << call;
  EXPECT_TRUE(pin_list().empty());
}

TEST_F(SwapOptimise, LevelZeroRefusesAndChangesNothing) {
  swap_level_set(0);
  const std::string before = dump_design();
  command_session s(ui);
  EXPECT_EQ(s.run([] { return swap_auto(); }), 1);
  EXPECT_EQ(s.numbers(message_channel::box), std::vector<int>{ERR_SWAP_OFF.number});
  EXPECT_EQ(dump_design(), before);
}

// ---- The run as first written ----------------------------------------------------------
// The automatic run with the table of every net's pads walked afresh for
// every gate and every pin it looks at (before the table was kept current
// through the exchanges): the run of swap_opt.h must make exactly the same
// exchanges in the same order. Without its status texts and break polls.
namespace reference {

struct point {
  int64_t x = 0, y = 0;
};
int64_t dist(const point& a, const point& b) {
  return std::llabs(a.x - b.x) + std::llabs(a.y - b.y);
}

class net_pins {
 public:
  net_pins() {
    pad_for_each(
        [](pad_handle* h, void* p) {
          if (h->pad && h->pad->cmp && h->pad->net != NO_NET)
            (*static_cast<std::map<uint32_t, std::vector<point>>*>(p))[h->pad->net].push_back(
                {h->x, h->y});
          return 1;
        },
        &pins_);
  }
  point nearest(uint32_t net, const point& at) const {
    point best = at;
    int64_t best_d = INT64_MAX;
    auto it = pins_.find(net);
    if (net == NO_NET || it == pins_.end()) return at;
    for (const point& q : it->second) {
      if (q.x == at.x && q.y == at.y) continue;
      if (dist(q, at) < best_d) {
        best_d = dist(q, at);
        best = q;
      }
    }
    return best;
  }
  bool centre(uint32_t net, point* c) const {
    auto it = pins_.find(net);
    if (it == pins_.end() || it->second.empty()) return false;
    point sum;
    for (const point& q : it->second) sum = {sum.x + q.x, sum.y + q.y};
    const auto n = static_cast<int64_t>(it->second.size());
    *c = {sum.x / n, sum.y / n};
    return true;
  }

 private:
  std::map<uint32_t, std::vector<point>> pins_;
};

struct gate {
  cmp_rec* cmp = nullptr;
  int first = 0;
  std::vector<uint32_t> nets;
  std::vector<point> pos;
  point start, end;
};

std::vector<gate> gates_of(const swap_type& type) {
  std::vector<gate> out;
  for (cmp_rec* c = cmp_list; c; c = c->next) {
    if (swap_alias_name(c->alias) != type.name) continue;
    const swap_groups& g = *type.groups;
    for (size_t i = 0; i < g.size();) {
      const int size = swap_gate_size(type, static_cast<int>(i));
      gate r{c, static_cast<int>(i), {}, {}, {}, {}};
      bool whole = true;
      for (int k = 0; k < size; ++k) {
        pad_handle* h = cmp_pin_pad(c, g[i + static_cast<size_t>(k)].pin - 1);
        if (h) {
          r.nets.push_back(h->pad->net);
          r.pos.push_back({h->x, h->y});
        }
        whole = whole && h;
        pad_handle_free(h);
      }
      if (whole && size > 0) out.push_back(std::move(r));
      i += static_cast<size_t>(size);
    }
  }
  return out;
}

void vectors(std::vector<gate>& gates, const net_pins& pins, int phase) {
  for (gate& g : gates) {
    point centre, sum;
    for (const point& q : g.pos) centre = {centre.x + q.x, centre.y + q.y};
    const auto n = static_cast<int64_t>(g.pos.size());
    centre = {centre.x / n, centre.y / n};
    int64_t count = 0;
    for (size_t k = 0; k < g.pos.size(); ++k) {
      if (g.nets[k] == NO_NET) continue;
      const point near = pins.nearest(g.nets[k], g.pos[k]);
      point c = near;
      if (phase != 2 && !pins.centre(g.nets[k], &c)) c = near;
      const point aim = phase == 0   ? c
                        : phase == 2 ? near
                                     : point{(c.x + near.x) / 2, (c.y + near.y) / 2};
      sum = {sum.x + aim.x, sum.y + aim.y};
      ++count;
    }
    g.start = centre;
    g.end = count ? point{sum.x / count, sum.y / count} : centre;
  }
}

int64_t try_gate(std::vector<gate>& gates, size_t i, const swap_type& type) {
  const gate& g1 = gates[i];
  const bool internal = swap_type_internal(type), g1_net = g1.nets[0] != NO_NET;
  const int64_t l1 = g1_net ? dist(g1.start, g1.end) : 0;
  int64_t best = 0;
  size_t best_j = gates.size();
  for (size_t j = 0; j < gates.size(); ++j) {
    const gate& g2 = gates[j];
    if (j == i || (internal && g2.cmp != g1.cmp)) continue;
    if (swap_gate_size(type, g1.first) != swap_gate_size(type, g2.first)) continue;
    const bool g2_net = g2.nets[0] != NO_NET;
    const int64_t gain = l1 + (g2_net ? dist(g2.start, g2.end) : 0) -
                         (g1_net ? dist(g2.start, g1.end) : 0) -
                         (g2_net ? dist(g1.start, g2.end) : 0);
    if (gain > best) {
      best = gain;
      best_j = j;
    }
  }
  if (best_j == gates.size()) return 0;
  gate& g2 = gates[best_j];
  const int64_t s0 = place_score();
  if (!gate_swap_apply(g1.cmp, type, g1.first, g2.cmp, g2.first, 1)) return 0;
  const int64_t s1 = place_score();
  if (s1 > s0) {
    gate_swap_apply(g1.cmp, type, g1.first, g2.cmp, g2.first, 1);
    return 0;
  }
  std::swap(gates[i].nets, g2.nets);
  return s0 - s1;
}

void gates_run(const swap_types& types, uint32_t iterations) {
  int64_t total = 0;
  bool changed = true;
  for (uint32_t round = 1; round <= iterations && changed; ++round) {
    const int64_t before = total;
    for (int phase = 0; phase < 3; ++phase)
      for (const swap_type& t : types) {
        if (!t.groups || !swap_gates_allowed(swap_type_internal(t))) continue;
        std::vector<gate> gates = gates_of(t);
        for (size_t i = 0; i < gates.size(); ++i) {
          vectors(gates, net_pins(), phase);
          total += try_gate(gates, i, t);
        }
      }
    changed = total != before;
  }
}

void pins_run(const swap_types& types, uint32_t iterations) {
  bool changed = true;
  for (uint32_t round = 1; round <= iterations && changed; ++round) {
    changed = false;
    for (const swap_type& t : types) {
      if (!t.groups) continue;
      const swap_groups& g = *t.groups;
      std::vector<cmp_rec*> cmps;
      for (cmp_rec* c = cmp_list; c; c = c->next)
        if (swap_alias_name(c->alias) == t.name) cmps.push_back(c);
      for (cmp_rec* c : cmps)
        for (size_t a = 0; a < g.size(); ++a) {
          const int first = swap_group_of_pin(t, g[a].pin, nullptr);
          const int size = swap_gate_size(t, first);
          pad_handle* pa = cmp_pin_pad(c, g[a].pin - 1);
          if (!pa) continue;
          const net_pins pins;
          const point at{pa->x, pa->y};
          const uint32_t na = pa->pad->net;
          const point near_a = pins.nearest(na, at);
          const int64_t la = na != NO_NET ? dist(at, near_a) : 0;
          int64_t best = 0;
          int best_b = -1;
          for (int k = first; k < first + size; ++k) {
            if (static_cast<size_t>(k) == a || g[static_cast<size_t>(k)].cls != g[a].cls) continue;
            pad_handle* pb = cmp_pin_pad(c, g[static_cast<size_t>(k)].pin - 1);
            if (pb && pb->pad->net != na) {
              const point bt{pb->x, pb->y};
              const uint32_t nb = pb->pad->net;
              const point near_b = pins.nearest(nb, bt);
              const int64_t gain = la + (nb != NO_NET ? dist(bt, near_b) : 0) -
                                   (nb != NO_NET ? dist(at, near_b) : 0) -
                                   (na != NO_NET ? dist(bt, near_a) : 0);
              if (gain > best) {
                best = gain;
                best_b = k;
              }
            }
            pad_handle_free(pb);
          }
          if (best_b >= 0) {
            pad_handle* pb = cmp_pin_pad(c, g[static_cast<size_t>(best_b)].pin - 1);
            if (pin_swap_apply(pa, pb, g[a], g[static_cast<size_t>(best_b)])) changed = true;
            pad_handle_free(pb);
          }
          pad_handle_free(pa);
        }
    }
  }
}

void run(const swap_types& types) {
  gates_run(types, swap_gate_iterations_get());
  if (swap_pin_iterations_get() != 0 && swap_pins_allowed())
    pins_run(types, swap_pin_iterations_get());
}

}  // namespace reference

// On generated boards with swap data (resistors, capacitors, LM358 and
// 74HC00 gates; external gates, interchangeable pins and a net of every
// ground pin), the run makes exactly the exchanges the run as first written
// makes, in the same order, and ends with the same nets.
TEST(SwapOptimiseBoards, TheRunMatchesTheRunAsFirstWritten) {
  scripted_engine_backend ui;
  TempDir dir;
  engine_start();
  dir.write("PKG.DAT",
            "10K, 4K7, 100R, 1K, 22K : RES2 (G A 1,2) (S 1,1);\n"
            "100N, 10U, 1N : CAP2 (G A 1,2) (S 1,1);\n"
            "LM358 : SO8 (G A 1,2,3) (G B 7,6,5) (S 1,2,2);\n"
            "74HC00 : DIP14 (G A 1,2,3) (G B 4,5,6) (G C 9,10,8) (G D 12,13,11) (S 1,1,2);\n");
  swap_pkg_files_set(dir.file("PKG.DAT").c_str(), dir.file("NONE.DAT").c_str());
  for (const uint64_t seed : {5u, 11u}) {
    SCOPED_TRACE(seed);
    boardgen_options o;
    o.components = 36;
    o.seed = seed;
    o.realistic = true;
    o.pours = false;
    ASSERT_EQ(boardgen_build(o), 0);
    design_path = dir.file("BOARD" + std::to_string(seed) + ".ddf");
    swap_level_set(3);
    swap_types types = swap_data_load();
    ASSERT_GE(types.size(), 3u);
    const std::string start = dump_design();
    edit_begin();
    reference::run(types);
    const std::string expected = dump_design();
    const std::vector<std::string> expected_log = backanno_entries();
    edit_rollback();
    ASSERT_EQ(dump_design(), start);
    ASSERT_GT(expected_log.size(), 10u);
    command_session s(ui);
    // The program's run, drawn through the swap command's view.
    EXPECT_EQ(s.run([&] { return swap_optimise(types, &swap_auto_view()) > 0 ? 1 : 0; }), 1);
    EXPECT_TRUE(dump_design() == expected);
    // The run's entries follow the reference's in the log, the same ones.
    const std::vector<std::string> log = backanno_entries();
    ASSERT_EQ(log.size(), 2 * expected_log.size());
    EXPECT_TRUE(std::equal(expected_log.begin(), expected_log.end(),
                           log.begin() + static_cast<std::ptrdiff_t>(expected_log.size())));
    swap_data_free(&types);
  }
  engine_exit(0);
}

// The gain in the status line: a percentage of the start score with two
// decimals and its own sign; nothing for a start score of 0.
TEST(SwapOptimiseGain, TextTable) {
  struct row {
    int64_t gain, start;
    const char* text;
  };
  const row rows[] = {
      {0, 0, ""},
      {5, 0, ""},
      {1234, 10000, "   12.34% "},
      {-50, 10000, "   -0.50% "},
      {-1234, 10000, "  -12.34% "},
      {123456, 1000, "12345.60% "},
      {int64_t{3} << 40, int64_t{1} << 40, "  300.00% "},
      {0, 9, "    0.00% "},
  };
  for (const row& r : rows) EXPECT_EQ(swap_gain_text(r.gain, r.start), r.text) << r.gain;
}

}  // namespace
}  // namespace zt
