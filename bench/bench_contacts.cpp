// Contact lists of every pad of a generated 5,000-component board (about
// 38,000 pads, gen_board.h). The digest counts the entries of every list and
// hashes their points.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/db/contacts.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "gen_board.h"

namespace {

constexpr int COMPONENTS = 5000;

void BM_PadContacts(benchmark::State& state) {
  gen::stores_up();
  contacts_init();
  gen::build_board(COMPONENTS, 20261216);
  // The handles are copies, but their pads belong to the stores, so they may be used only until
  // `stores_down`.
  const std::vector<pad_handle> pads = gen::all_pads();
  uint64_t digest = 0;
  int64_t entries = 0;
  for (auto _ : state) {
    digest = 1469598103934665603ull;
    entries = 0;
    for (const pad_handle& p : pads) {
      for (int layer = 1; layer <= 2; ++layer) {
        // Bit 0 stands for layer 1 and bit 1 for layer 2; a pad with both bits set gives two
        // lists.
        if (!(p.pad->mask & (1u << (layer - 1)))) continue;
        contact_rec* list = pad_contacts(&p, TRC_ALL, layer);
        for (const contact_rec* e = list; e; e = e->next) {
          ++entries;
          // Going through uint32_t first stops sign extension: y = -1 fills only the low half and
          // leaves x in the high half intact.
          digest = gen::mix(digest, (static_cast<uint64_t>(static_cast<uint32_t>(e->x)) << 32) |
                                        static_cast<uint32_t>(e->y));
        }
        // The caller owns the list, so its freeing is part of the measured time.
        contacts_free(list);
      }
    }
  }
  state.counters["pads"] = static_cast<double>(pads.size());
  state.counters["entries"] = static_cast<double>(entries);
  // Counters are doubles, which hold integers exactly only up to 53 bits, so just the low 32 bits
  // are shown.
  state.counters["digest"] = static_cast<double>(digest & 0xFFFFFFFFu);
  contacts_exit();
  gen::stores_down();
}
BENCHMARK(BM_PadContacts)->Unit(benchmark::kMillisecond);

// pad_is_connected of every pad (two directional sweeps per layer).
void BM_PadIsConnected(benchmark::State& state) {
  gen::stores_up();
  contacts_init();
  gen::build_board(COMPONENTS, 20261216);
  const std::vector<pad_handle> pads = gen::all_pads();
  int64_t connected = 0;
  uint64_t digest = 0;
  for (auto _ : state) {
    connected = 0;
    digest = 1469598103934665603ull;
    for (const pad_handle& p : pads) {
      const int c = pad_is_connected(&p);
      connected += c;
      // Hashing each answer in pad order shows two swapped answers, which the plain count would
      // miss.
      digest = gen::mix(digest, static_cast<uint64_t>(c));
    }
  }
  state.counters["pads"] = static_cast<double>(pads.size());
  state.counters["connected"] = static_cast<double>(connected);
  state.counters["digest"] = static_cast<double>(digest & 0xFFFFFFFFu);
  contacts_exit();
  gen::stores_down();
}
BENCHMARK(BM_PadIsConnected)->Unit(benchmark::kMillisecond);

}  // namespace
