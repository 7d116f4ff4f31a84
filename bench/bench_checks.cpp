// The connectivity check (connection lists of every net rebuilt, the ".con"
// report written) and the batch design-rule check (every copper object, pad
// and via checked, the ".err" report written) of generated boards of 1,000
// and 5,000 components (gen_board.h). The digests count the open
// connections and the report lines and hash the connection lists and the
// report texts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "engine/checks/concheck.h"
#include "engine/checks/conn.h"
#include "engine/checks/drc_batch.h"
#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/nets.h"
#include "engine/files/report.h"
#include "gen_board.h"

namespace {

std::filesystem::path work_dir() {
  const std::filesystem::path p = std::filesystem::temp_directory_path() / "zuroza_bench_checks";
  std::filesystem::create_directories(p);
  return p;
}

std::string read_all(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

int64_t count_lines(const std::string& text) {
  int64_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// The generated board with a net record for every net its pads name.
void board_up(int components) {
  gen::stores_up();
  for (uint32_t& n : plane_net) n = NO_NET;
  contacts_init();
  drc_marks_init();
  net_pool_create();
  conn_pools_init();
  gen::build_board(components, 20261216);
  static uint32_t max_net;
  max_net = 0;
  pad_for_each(
      [](pad_handle* h, void*) {
        if (h->pad->net != NO_NET && h->pad->net + 1 > max_net) max_net = h->pad->net + 1;
        return 0;
      },
      nullptr);
  for (uint32_t n = 0; n < max_net; ++n) net_new(("N" + std::to_string(n)).c_str(), 0);
  design_path = (work_dir() / "bench.ddf").string();
}

void board_down() {
  nets_clear();
  conn_pools_exit();
  drc_marks_exit();
  contacts_exit();
  gen::stores_down();
  net_pool_destroy();
}

uint64_t lists_digest() {
  uint64_t d = 1469598103934665603ull;
  for (uint32_t n = 0; n < net_count; ++n) {
    const net_rec* r = net_by_number(n);
    for (const conn_rec* c = r ? r->conn : nullptr; c; c = c->next) {
      d = gen::mix(d,
                   (uint64_t{static_cast<uint32_t>(c->x1)} << 32) | static_cast<uint32_t>(c->y1));
      d = gen::mix(d,
                   (uint64_t{static_cast<uint32_t>(c->x2)} << 32) | static_cast<uint32_t>(c->y2));
    }
  }
  return d;
}

void BM_ConnectivityCheck(benchmark::State& state) {
  board_up(static_cast<int>(state.range(0)));
  int result = 0;
  for (auto _ : state) {
    conncheck_single = 0;
    result = concheck_run();
  }
  const std::string text = read_all(work_dir() / "bench.con");
  state.counters["pins"] = static_cast<double>(conn_pins);
  state.counters["total"] = static_cast<double>(conn_total);
  state.counters["open"] = static_cast<double>(conn_open);
  state.counters["result"] = result;
  state.counters["lines"] = static_cast<double>(count_lines(text));
  state.counters["digest"] = static_cast<double>((lists_digest() ^ gen::fnv(text)) & 0xFFFFFFFFu);
  board_down();
}
BENCHMARK(BM_ConnectivityCheck)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_DesignRuleCheck(benchmark::State& state) {
  board_up(static_cast<int>(state.range(0)));
  int result = 0;
  for (auto _ : state) result = drc_run_all();
  const std::string text = read_all(work_dir() / "bench.err");
  state.counters["result"] = result;
  state.counters["positions"] = drc_error_count();
  state.counters["lines"] = static_cast<double>(count_lines(text));
  state.counters["digest"] = static_cast<double>(gen::fnv(text) & 0xFFFFFFFFu);
  drc_errors_clear();
  board_down();
}
BENCHMARK(BM_DesignRuleCheck)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// One unrouted net of many pins (a ground net without copper or plane),
// scattered over a grid: the chaining and the floods over kept connections
// on their worst case.
void BM_ConnectionsOneBigNet(benchmark::State& state) {
  gen::stores_up();
  for (uint32_t& n : plane_net) n = NO_NET;
  contacts_init();
  net_pool_create();
  conn_pools_init();
  const uint32_t net = net_new("GND", 0);
  const int pins = static_cast<int>(state.range(0));
  std::mt19937 rng(7);
  auto* cmp = reinterpret_cast<cmp_rec*>(&gen::fake_component);
  for (int placed = 0; placed < pins;) {
    const int32_t x = std::uniform_int_distribution<int>(-200, 200)(rng) * 100;
    const int32_t y = std::uniform_int_distribution<int>(-200, 200)(rng) * 100;
    if (pad_new(x, y, cmp, net, gen::CODE_SMD, 0, 0, 0, 1u, 0)) ++placed;
  }
  for (auto _ : state) {
    conn_dirty = 1;
    conn_build(NO_NET);
  }
  state.counters["pins"] = static_cast<double>(conn_pins);
  state.counters["open"] = static_cast<double>(conn_open);
  state.counters["digest"] = static_cast<double>(lists_digest() & 0xFFFFFFFFu);
  nets_clear();
  conn_pools_exit();
  contacts_exit();
  gen::stores_down();
  net_pool_destroy();
}
BENCHMARK(BM_ConnectionsOneBigNet)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
