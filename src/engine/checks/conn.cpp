#include "engine/checks/conn.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <new>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/db/cnode.h"
#include "engine/db/contact_batch.h"
#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/pads.h"
#include "engine/db/route_scope.h"
#include "engine/db/router_opts.h"
#include "engine/db/sizes.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/units.h"
#include "engine/files/report.h"
#include "host/pump.h"
#include "libs/graph/edgeidx.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"

blk_pool* conn_flood_pool = nullptr;

uint32_t conn_pins = 0;
uint32_t conn_pins_free = 0;
uint32_t conn_vias = 0;
uint32_t conn_total = 0;
uint32_t conn_open = 0;
uint32_t conn_open_sel = 0;

namespace {

// One queued object of a flood: a pad or via (kind 1) or a copper object
// (kind 0), with a copy of its handle.
struct flood_item {
  flood_item* next;
  uint16_t kind;
  pad_handle pad;
  trc_handle trc;
};

// Size of a flood queue item in its pool.
constexpr int CONN_FLOOD_ITEM_BYTES = 64;
static_assert(sizeof(flood_item) <= CONN_FLOOD_ITEM_BYTES);

struct kept_index;

// The contact lists the floods of one net's build asked for, kept for the
// floods after them: the copper at a pad on a layer, the pads at a copper
// object and the copper at a copper object, each as the handles of its
// entries in list order. While the connection lists are being built no copper
// changes but for the polygons the contact lists split (never merged back
// before the build ends), so a list asked for again is the same list as long
// as building it split no polygon and no polygon of it (or the object
// itself) that was whole then has been split since: a split moves islands of
// a whole polygon to a new record, which meets only what the polygon met.
struct contact_memo {
  // One kept list: its entries as ranges of the arrays below.
  struct list {
    bool valid = false;
    uint32_t copper_at = 0, copper_n = 0;
    uint32_t pads_at = 0, pads_n = 0;
    uint32_t whole_at = 0, whole_n = 0;  // whole polygons when it was made
  };
  // The copper lists of the pads, by the pad record's address and the layer
  // (1..32); a copper object's lists are kept beside its number (below).
  static uint64_t key(const void* rec, uint64_t what) {
    return (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(rec)) << 6) | what;
  }
  // The kept lists by key, in a table of open addressing (a net's build asks
  // for hundreds of thousands of lists, each once or a few times). A list
  // found stays where it is until the next look-up, which may move it.
  struct list_table {
    std::vector<uint64_t> keys;  // 0: a free slot (no key is 0: records have addresses)
    std::vector<list> lists;
    size_t count = 0;
    static size_t slot_of(uint64_t key, size_t mask) {
      key ^= key >> 33;
      key *= 0xff51afd7ed558ccdull;
      key ^= key >> 33;
      return static_cast<size_t>(key) & mask;
    }
    // The list of the key, a new invalid one when it has none.
    list& operator[](uint64_t key) {
      if (2 * (count + 1) > keys.size()) grow();
      const size_t mask = keys.size() - 1;
      size_t i = slot_of(key, mask);
      while (keys[i] != 0 && keys[i] != key) i = (i + 1) & mask;
      if (keys[i] == 0) {
        keys[i] = key;
        lists[i] = list();
        ++count;
      }
      return lists[i];
    }
    void grow() {
      std::vector<uint64_t> prev_keys(keys.empty() ? 16 : 2 * keys.size(), 0);
      std::vector<list> prev_lists(prev_keys.size());
      prev_keys.swap(keys);  // keys: the larger free table; prev_keys: what it held
      prev_lists.swap(lists);
      const size_t mask = keys.size() - 1;
      for (size_t j = 0; j < prev_keys.size(); ++j) {
        if (prev_keys[j] == 0) continue;
        size_t i = slot_of(prev_keys[j], mask);
        while (keys[i] != 0) i = (i + 1) & mask;
        keys[i] = prev_keys[j];
        lists[i] = prev_lists[j];
      }
    }
  };
  list_table lists;
  // The copy of the straight pieces by net the build made (null: none), for
  // the copper lists.
  const net_pieces* pieces = nullptr;
  std::vector<trc_handle> copper;
  std::vector<pad_handle> pads;
  std::vector<const trc_rec*> whole;

  // The objects the floods meet, by number: each copper object and each pad
  // gets one the first time a flood or a kept list holds it, so that a flood
  // goes from object to object through arrays (the floods of a net go over
  // the same objects again and again, once for each connection tested).
  struct number_table {
    std::vector<uint64_t> keys;  // 0: a free slot (records have addresses)
    std::vector<uint32_t> numbers;
    size_t count = 0;
    // The number of the key, or `fresh` (entered for it) when it has none.
    uint32_t find_or_add(uint64_t key, uint32_t fresh) {
      if (2 * (count + 1) > keys.size()) grow();
      const size_t mask = keys.size() - 1;
      size_t i = list_table::slot_of(key, mask);
      while (keys[i] != 0 && keys[i] != key) i = (i + 1) & mask;
      if (keys[i] == 0) {
        keys[i] = key;
        numbers[i] = fresh;
        ++count;
      }
      return numbers[i];
    }
    void grow() {
      std::vector<uint64_t> prev_keys(keys.empty() ? 64 : 2 * keys.size(), 0);
      std::vector<uint32_t> prev_numbers(prev_keys.size());
      prev_keys.swap(keys);
      prev_numbers.swap(numbers);
      const size_t mask = keys.size() - 1;
      for (size_t j = 0; j < prev_keys.size(); ++j) {
        if (prev_keys[j] == 0) continue;
        size_t i = list_table::slot_of(prev_keys[j], mask);
        while (keys[i] != 0) i = (i + 1) & mask;
        keys[i] = prev_keys[j];
        numbers[i] = prev_numbers[j];
      }
    }
  };
  number_table copper_numbers, pad_numbers;
  // By number: the handle (as first met), its kept lists (copper objects:
  // the pads at it and the copper at it) and whether the floods marked it
  // (pads: the mark of its record, kept beside the number so that a flood
  // reads the record only when it reaches the object first; copper: the
  // flood's mark itself, the record's is not set).
  std::vector<trc_handle> copper_objects;
  std::vector<list> copper_pads, copper_copper;
  std::vector<uint8_t> copper_marked;
  std::vector<pad_handle> pad_objects;
  std::vector<uint8_t> pad_marked;
  // The numbers of the entries of `copper` and `pads`.
  std::vector<uint32_t> copper_number_of, pad_number_of;
  // The numbers marked since the marks were last cleared.
  std::vector<uint32_t> marked_copper, marked_pads;
  // The flood's queue: numbers, pads with PAD_ITEM set.
  static constexpr uint32_t PAD_ITEM = 0x80000000u;
  std::vector<uint32_t> queue;
  size_t queue_head = 0;

  // The arrays above (not the tables), for contact_memo_arrays.
  auto arrays() {
    return std::tie(copper, pads, whole, copper_objects, copper_pads, copper_copper, copper_marked,
                    pad_objects, pad_marked, copper_number_of, pad_number_of, marked_copper,
                    marked_pads, queue);
  }
  // The arrays take the memory the last net's build left (emptied), so that
  // a net's build seldom grows them into fresh memory; the destructor
  // leaves them for the next net.
  contact_memo();
  ~contact_memo();
  contact_memo(const contact_memo&) = delete;
  contact_memo& operator=(const contact_memo&) = delete;

  uint32_t copper_number(const trc_handle& h) {
    const auto fresh = static_cast<uint32_t>(copper_objects.size());
    const uint32_t n = copper_numbers.find_or_add(
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h.rec)), fresh);
    if (n == fresh) {
      trc_handle copy = h;
      copy.kind = static_cast<uint8_t>(copy.kind & ~TRC_UNSTORED);
      copper_objects.push_back(copy);
      copper_pads.emplace_back();
      copper_copper.emplace_back();
      // 2: marked before the build (never cleared by the build's floods).
      copper_marked.push_back((h.rec->flags & TRC_VISITED) ? 2 : 0);
    }
    return n;
  }
  uint32_t pad_number(const pad_handle& h) {
    const auto fresh = static_cast<uint32_t>(pad_objects.size());
    const uint32_t n =
        pad_numbers.find_or_add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h.pad)), fresh);
    if (n == fresh) {
      pad_handle copy = h;
      copy.flags = 0;  // the copy never owns the record
      pad_objects.push_back(copy);
      pad_marked.push_back(0);
    }
    return n;
  }
};

// The arrays of the last contact_memo, emptied with their memory kept
// (conn_reset frees them).
struct contact_memo_arrays {
  std::vector<trc_handle> copper;
  std::vector<pad_handle> pads;
  std::vector<const trc_rec*> whole;
  std::vector<trc_handle> copper_objects;
  std::vector<contact_memo::list> copper_pads, copper_copper;
  std::vector<uint8_t> copper_marked;
  std::vector<pad_handle> pad_objects;
  std::vector<uint8_t> pad_marked;
  std::vector<uint32_t> copper_number_of, pad_number_of;
  std::vector<uint32_t> marked_copper, marked_pads;
  std::vector<uint32_t> queue;
  auto arrays() {
    return std::tie(copper, pads, whole, copper_objects, copper_pads, copper_copper, copper_marked,
                    pad_objects, pad_marked, copper_number_of, pad_number_of, marked_copper,
                    marked_pads, queue);
  }
};
contact_memo_arrays memo_spare;

// Moves `from`'s memory into `into` when it is the larger; `into` ends
// empty either way.
template <class T>
void take_array(std::vector<T>& from, std::vector<T>& into) {
  if (from.capacity() > into.capacity()) into.swap(from);
  into.clear();
}

template <class From, class Into, size_t... I>
void take_arrays(From from, Into into, std::index_sequence<I...>) {
  (take_array(std::get<I>(from), std::get<I>(into)), ...);
}

contact_memo::contact_memo() {
  auto from = memo_spare.arrays();
  take_arrays(from, arrays(), std::make_index_sequence<std::tuple_size_v<decltype(from)>>{});
}

contact_memo::~contact_memo() {
  auto into = memo_spare.arrays();
  take_arrays(arrays(), into, std::make_index_sequence<std::tuple_size_v<decltype(into)>>{});
}

// What the floods of one net's build (or of one connection test) work with:
// the width term W of the net, the connections kept for the net so far (the
// flood follows them) and the objects the floods marked since the marks
// were last cleared, so that clearing visits only them. It lives on the
// stack of the build.
struct net_work {
  int32_t width = 0;
  conn_rec* kept = nullptr;
  // The index of `kept` while the build keeps one (it stands for `kept` only
  // while kept is the list it made).
  const kept_index* index = nullptr;
  std::vector<pad_rec*> marked_pads;
  std::vector<trc_rec*> marked_copper;
  // The contact lists kept for this net's floods (null: every flood asks
  // the store).
  contact_memo* memo = nullptr;
};

// One flood: its queue, its target and the best candidate so far, on the
// stack of the connection test.
struct flood_state {
  net_work* work;
  flood_item* head = nullptr;
  flood_item* tail = nullptr;
  const pad_rec* target_pad = nullptr;
  const trc_rec* target_trc = nullptr;
  int target_layer = 0;
  int32_t target_x = 0, target_y = 0;
  int32_t best_score = 0, best_len = 0, best_x = 0, best_y = 0;
  int best_layer = 0;
};

// The copy of the straight pieces by net made for the build of every net's
// lists (null outside one).
const net_pieces* build_pieces = nullptr;

// Whether builds of every net make the copy (conn_batch_contacts_set).
bool batch_contacts = true;

// Sets build_pieces for the life of a build.
struct build_pieces_scope {
  explicit build_pieces_scope(const net_pieces* pieces) { build_pieces = pieces; }
  ~build_pieces_scope() { build_pieces = nullptr; }
  build_pieces_scope(const build_pieces_scope&) = delete;
  build_pieces_scope& operator=(const build_pieces_scope&) = delete;
};

bool routing_selected() { return route_selected_nets() != 0; }

// The pad or via at the point: from the build's copy while that is current
// (the same record: the pad tree holds one a point), else from the pad tree.
pad_rec* pad_rec_at(int32_t x, int32_t y) {
  if (build_pieces && build_pieces->current()) return build_pieces->pad_at(x, y);
  return static_cast<pad_rec*>(find2d_data(pad_tree, x, y));
}

// A handle of the pad at the point on the stack (pad_at's handle without
// its allocation); its pad is null when the point holds none.
pad_handle pad_handle_at(int32_t x, int32_t y) {
  return pad_handle{PAD_TAG, x, y, 0, pad_rec_at(x, y)};
}

// Score class and length of a candidate seen from a reference point, for a
// net of width term W. Inlined: the chaining calls it for every pair of a
// net's pins.
[[gnu::always_inline]] inline void classify(int32_t x, int32_t y, int32_t rx, int32_t ry,
                                            int32_t width, int32_t* score, int32_t* len) {
  const int64_t dx = std::llabs(int64_t{x} - rx), dy = std::llabs(int64_t{y} - ry);
  int32_t s = width;
  if ((dx <= 120 && dy <= 1200) || (dy <= 120 && dx <= 1200))
    s += 2;
  else if (dx <= 120 || dy <= 120)
    s += 1;
  *score = s;
  const int64_t l = dx + dy;
  *len = l > CONN_NO_LENGTH ? CONN_NO_LENGTH : static_cast<int32_t>(l);
}

bool beats(int32_t score, int32_t len, int32_t cur_score, int32_t cur_len) {
  return score > cur_score || (score == cur_score && len < cur_len);
}

int16_t clamp_score(int32_t s) {
  if (s > INT16_MAX) return INT16_MAX;
  if (s < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(s);
}

// W of a net: width plus twice the clearance of its default trace code,
// kept small enough that W + 3 fits the record's 16-bit score.
int32_t net_width(uint32_t net) {
  const net_rec* r = net_by_number(net);
  if (!r) return 0;
  const int code = r->flags & NET_CODE_MASK;
  const int32_t w = trc_code_width(code), c = trc_code_clearance(code);
  int64_t v = int64_t{w < 0 ? 0 : w} + 2 * int64_t{c < 0 ? 0 : c};
  if (v > INT16_MAX - 3) v = INT16_MAX - 3;
  return static_cast<int32_t>(v);
}

int lowest_layer(uint32_t mask) {
  for (int l = 1; l <= 32; ++l)
    if (mask & layer_bit(l)) return l;
  return 0;
}

// ---- Marks ------------------------------------------------------------------------------

void mark_pad(net_work& w, pad_rec* p) {
  p->flags |= PAD_VISITED;
  w.marked_pads.push_back(p);
}

void mark_copper(net_work& w, trc_rec* r) {
  r->flags |= TRC_VISITED;
  w.marked_copper.push_back(r);
}

// Clears the marks the floods of the build set (the same result as
// conn_marks_reset as long as only the floods mark).
void marks_clear_recorded(net_work& w) {
  for (pad_rec* p : w.marked_pads) p->flags &= static_cast<uint8_t>(~PAD_VISITED);
  for (trc_rec* r : w.marked_copper) r->flags &= static_cast<uint8_t>(~TRC_VISITED);
  w.marked_pads.clear();
  w.marked_copper.clear();
  if (contact_memo* memo = w.memo) {
    for (uint32_t n : memo->marked_pads) memo->pad_marked[n] = 0;
    for (uint32_t n : memo->marked_copper) memo->copper_marked[n] = 0;
    memo->marked_pads.clear();
    memo->marked_copper.clear();
  }
}

// ---- Queue -------------------------------------------------------------------------------

flood_item* item_new(flood_state& f, uint16_t kind) {
  auto* it = new (blkget(conn_flood_pool)) flood_item{};
  it->kind = kind;
  if (f.tail)
    f.tail->next = it;
  else
    f.head = it;
  f.tail = it;
  return it;
}

flood_item* item_pop(flood_state& f) {
  flood_item* it = f.head;
  if (it) {
    f.head = it->next;
    if (!f.head) f.tail = nullptr;
  }
  return it;
}

void item_free(flood_item* it) { blk_free(conn_flood_pool, it); }

void queue_free(flood_state& f) {
  while (flood_item* it = item_pop(f)) item_free(it);
}

// The pushes of a flood that keeps its lists (the net's build): by number.
void push_pad_number(flood_state& f, uint32_t n) {
  contact_memo& memo = *f.work->memo;
  if (memo.pad_marked[n]) return;
  pad_rec* rec = memo.pad_objects[n].pad;
  if (rec->flags & PAD_VISITED) return;
  mark_pad(*f.work, rec);
  memo.pad_marked[n] = 1;
  memo.marked_pads.push_back(n);
  memo.queue.push_back(n | contact_memo::PAD_ITEM);
}

// The copper record's own mark is neither set nor read here: the mark kept
// beside the number is the flood's (only the floods mark copper, and a build
// marks through the numbers alone), and a record that bore the mark when it
// got its number (left by someone else) counts as marked for the whole build
// (contact_memo::copper_number), as reading the record each time would.
void push_copper_number(flood_state& f, uint32_t n) {
  contact_memo& memo = *f.work->memo;
  if (memo.copper_marked[n]) return;
  memo.copper_marked[n] = 1;
  memo.marked_copper.push_back(n);
  memo.queue.push_back(n);
}

void push_pad(flood_state& f, const pad_handle* h) {
  if (!h || !h->pad || (h->pad->flags & PAD_VISITED)) return;
  if (contact_memo* memo = f.work->memo) {
    push_pad_number(f, memo->pad_number(*h));
    return;
  }
  mark_pad(*f.work, h->pad);
  flood_item* it = item_new(f, 1);
  pad_handle_copy(&it->pad, h);
  it->pad.flags = 0;  // the copy never owns the record
}

void push_copper(flood_state& f, const trc_handle* h) {
  if (!h || !h->rec || (h->rec->flags & TRC_VISITED)) return;
  if (contact_memo* memo = f.work->memo) {
    push_copper_number(f, memo->copper_number(*h));
    return;
  }
  mark_copper(*f.work, h->rec);
  flood_item* it = item_new(f, 0);
  trc_handle_copy(&it->trc, h);
  it->trc.kind = static_cast<uint8_t>(it->trc.kind & ~TRC_UNSTORED);
}

// ---- Candidates -----------------------------------------------------------------------

void approach_pad(flood_state& f, int32_t x, int32_t y) {
  int32_t s = 0, l = 0;
  classify(x, y, f.target_x, f.target_y, f.work->width, &s, &l);
  if (!beats(s, l, f.best_score, f.best_len)) return;
  f.best_score = s;
  f.best_len = l;
  f.best_x = x;
  f.best_y = y;
  f.best_layer = 0;
}

void approach_seg(flood_state& f, int32_t c, int32_t low, int32_t high, int layer, int kind) {
  if (f.best_score != f.work->width) return;
  int32_t x, y;
  if (kind == TRC_HOR) {
    x = f.target_x < low ? low : (f.target_x > high ? high : f.target_x);
    y = c;
  } else {
    x = c;
    y = f.target_y < low ? low : (f.target_y > high ? high : f.target_y);
  }
  const int64_t d = std::llabs(int64_t{x} - f.target_x) + std::llabs(int64_t{y} - f.target_y);
  if (d >= f.best_len) return;
  f.best_x = x;
  f.best_y = y;
  f.best_len = static_cast<int32_t>(d);
  f.best_layer = layer;
}

uint64_t point_key(int32_t x, int32_t y) {
  return (uint64_t{static_cast<uint32_t>(x)} << 32) | static_cast<uint32_t>(y);
}

// A list in the order conn_insert_sorted gives (score descending, then
// length ascending, then the order of insertion: an insertion goes after
// the records equal to it), with that order also kept in a search tree, so
// that an insertion finds its place in log time. The records' scores and
// lengths do not change while they are in the list.
class sorted_list {
 public:
  explicit sorted_list(conn_rec** head) : head_(head) {}
  void insert(conn_rec* c) {
    const key k{c->score, c->length, next_seq_++, c};
    seq_[c] = k.seq;
    const auto it = order_.insert(k).first;
    if (it == order_.begin()) {
      c->next = *head_;
      *head_ = c;
    } else {
      conn_rec* before = std::prev(it)->rec;
      c->next = before->next;
      before->next = c;
    }
  }
  // Whether a comes before b in the list (both in it).
  bool before(const conn_rec* a, const conn_rec* b) const {
    if (a->score != b->score) return a->score > b->score;
    if (a->length != b->length) return a->length < b->length;
    return seq_.at(a) < seq_.at(b);
  }

 private:
  struct key {
    int32_t score, length;
    uint64_t seq;
    conn_rec* rec;
    bool operator<(const key& o) const {
      if (score != o.score) return score > o.score;
      if (length != o.length) return length < o.length;
      return seq < o.seq;
    }
  };
  conn_rec** head_;
  std::set<key> order_;
  std::unordered_map<const conn_rec*, uint64_t> seq_;
  uint64_t next_seq_ = 0;
};

// The connections kept for the net being built (the list at `kept`), in
// their list order and by each of their end points, so that the flood finds
// the first one at a pad without walking the list. It stands for the list
// only while the list is the one it made.
struct kept_index {
  explicit kept_index(conn_rec** kept_list) : list(kept_list), kept(kept_list) {}
  sorted_list list;
  conn_rec** kept;
  std::unordered_map<uint64_t, std::vector<const conn_rec*>> at;
  conn_rec* head = nullptr;  // the list's head as the index left it
  void insert(conn_rec* c) {
    list.insert(c);
    at[point_key(c->x1, c->y1)].push_back(c);
    if (point_key(c->x2, c->y2) != point_key(c->x1, c->y1))
      at[point_key(c->x2, c->y2)].push_back(c);
    head = *kept;
  }
};

void follow_kept(flood_state& f, int32_t x, int32_t y) {
  const net_work& w = *f.work;
  if (w.index && w.index->head == w.kept) {
    // The first kept connection in list order with an end at the point.
    const auto it = w.index->at.find(point_key(x, y));
    if (it == w.index->at.end()) return;
    const conn_rec* k = nullptr;
    for (const conn_rec* c : it->second)
      if (!k || w.index->list.before(c, k)) k = c;
    const bool first_end = k->x1 == x && k->y1 == y;
    const pad_handle h = pad_handle_at(first_end ? k->x2 : k->x1, first_end ? k->y2 : k->y1);
    push_pad(f, &h);
    return;
  }
  for (const conn_rec* k = w.kept; k; k = k->next) {
    int32_t ox, oy;
    if (k->x1 == x && k->y1 == y) {
      ox = k->x2;
      oy = k->y2;
    } else if (k->x2 == x && k->y2 == y) {
      ox = k->x1;
      oy = k->y1;
    } else {
      continue;
    }
    const pad_handle h = pad_handle_at(ox, oy);
    push_pad(f, &h);
    return;
  }
}

// ---- Kept contact lists -------------------------------------------------------------------

bool memo_current(const contact_memo& memo, const contact_memo::list& m) {
  if (!m.valid) return false;
  for (uint32_t i = 0; i < m.whole_n; ++i)
    if (memo.whole[m.whole_at + i]->flags & TRC_SPLIT) return false;
  return true;
}

// Fills the kept list from the handles a contact list just appended to the
// arrays (from copper_from and pads_from on; self: the object the list is
// of, when it is copper); before: the split count when the list was begun.
// A list made again takes new ranges.
void memo_take(contact_memo& memo, contact_memo::list& m, size_t copper_from, size_t pads_from,
               const trc_handle* self, uint64_t before) {
  m.copper_at = static_cast<uint32_t>(copper_from);
  m.pads_at = static_cast<uint32_t>(pads_from);
  m.whole_at = static_cast<uint32_t>(memo.whole.size());
  auto note = [&memo](const trc_handle* h) {
    if ((h->kind & static_cast<uint8_t>(~TRC_UNSTORED)) == TRC_POLY && h->rec &&
        !(h->rec->flags & TRC_SPLIT))
      memo.whole.push_back(h->rec);
  };
  if (self) note(self);
  for (size_t i = copper_from; i < memo.copper.size(); ++i) {
    const trc_handle h = memo.copper[i];  // numbering may move the arrays
    memo.copper_number_of.push_back(memo.copper_number(h));
    note(&h);
  }
  for (size_t i = pads_from; i < memo.pads.size(); ++i) {
    const pad_handle h = memo.pads[i];
    memo.pad_number_of.push_back(memo.pad_number(h));
  }
  m.copper_n = static_cast<uint32_t>(memo.copper.size() - copper_from);
  m.pads_n = static_cast<uint32_t>(memo.pads.size() - pads_from);
  m.whole_n = static_cast<uint32_t>(memo.whole.size()) - m.whole_at;
  m.valid = contacts_splits_made() == before;
}

// The kept list of the copper at a pad on a layer, made when it is missing
// or out of date.
contact_memo::list memo_pad_copper(contact_memo& memo, const pad_handle* p, int layer) {
  contact_memo::list& m = memo.lists[contact_memo::key(p->pad, static_cast<uint64_t>(layer))];
  if (memo_current(memo, m)) return m;
  const uint64_t before = contacts_splits_made();
  const size_t copper_from = memo.copper.size(), pads_from = memo.pads.size();
  pad_contacts_into(p, TRC_ALL, layer, &memo.copper, memo.pieces);
  memo_take(memo, m, copper_from, pads_from, nullptr, before);
  return m;
}

// The same for the pads at a copper object (pads set) or its copper, by the
// object's number (its lists are kept beside the number).
contact_memo::list memo_copper_number(contact_memo& memo, uint32_t n, bool pads) {
  {
    const contact_memo::list& m = pads ? memo.copper_pads[n] : memo.copper_copper[n];
    if (memo_current(memo, m)) return m;
  }
  // Making the list numbers new objects: the arrays by number may move.
  const trc_handle t = memo.copper_objects[n];
  const uint64_t before = contacts_splits_made();
  contact_memo::list m;
  const size_t copper_from = memo.copper.size(), pads_from = memo.pads.size();
  if (pads)
    trc_pad_contacts_into(&t, &memo.pads, memo.pieces);
  else
    trc_contacts_into(&t, &memo.copper, memo.pieces);
  memo_take(memo, m, copper_from, pads_from, &t, before);
  (pads ? memo.copper_pads[n] : memo.copper_copper[n]) = m;
  return m;
}

// ---- Flood ------------------------------------------------------------------------------

// The flood of a net's build, with its lists kept: the same steps in the
// same order as the flood below, from object to object by number.
int flood_numbers(flood_state& f, int early_stop) {
  contact_memo& memo = *f.work->memo;
  int joined = 0;
  while (memo.queue_head < memo.queue.size()) {
    const uint32_t item = memo.queue[memo.queue_head++];
    if (item & contact_memo::PAD_ITEM) {
      const pad_handle pad = memo.pad_objects[item & ~contact_memo::PAD_ITEM];
      const pad_handle* p = &pad;
      if (!f.target_trc) {
        if (f.target_pad ? p->pad == f.target_pad
                         : (f.target_layer > 0 && (p->pad->mask & layer_bit(f.target_layer))))
          joined = 1;
        if (early_stop && joined) break;
      }
      if (f.target_pad && (early_stop || p->pad->cmp)) approach_pad(f, p->x, p->y);
      follow_kept(f, p->x, p->y);
      if (!(early_stop && joined)) {
        for (int l = 1; l <= num_layers && l <= 32; ++l) {
          if (!(p->pad->mask & layer_bit(l))) continue;
          const contact_memo::list m = memo_pad_copper(memo, p, l);
          for (uint32_t i = 0; i < m.copper_n; ++i)
            push_copper_number(f, memo.copper_number_of[m.copper_at + i]);
        }
      }
    } else {
      const trc_handle copper = memo.copper_objects[item];
      const trc_handle* t = &copper;
      if (f.target_trc && t->rec == f.target_trc) {
        joined = 1;
        if (early_stop) break;
      }
      if (early_stop && f.target_pad) {
        if (t->kind == TRC_HOR || t->kind == TRC_VER)
          approach_seg(f, t->a, t->b, static_cast<const trc_seg*>(t->rec)->high,
                       static_cast<int>(t->layer), t->kind);
      }
      const contact_memo::list pads = memo_copper_number(memo, item, true);
      for (uint32_t i = 0; i < pads.pads_n; ++i)
        push_pad_number(f, memo.pad_number_of[pads.pads_at + i]);
      if (!(early_stop && joined)) {
        const contact_memo::list list = memo_copper_number(memo, item, false);
        for (uint32_t i = 0; i < list.copper_n; ++i)
          push_copper_number(f, memo.copper_number_of[list.copper_at + i]);
      }
    }
  }
  memo.queue.clear();
  memo.queue_head = 0;
  return joined;
}

// The flood of a connection test outside a build: the store's contact lists.
int flood(flood_state& f, int early_stop) {
  if (f.work->memo) return flood_numbers(f, early_stop);
  int joined = 0;
  while (flood_item* it = item_pop(f)) {
    if (it->kind == 1) {
      const pad_handle* p = &it->pad;
      if (!f.target_trc) {
        if (f.target_pad ? p->pad == f.target_pad
                         : (f.target_layer > 0 && (p->pad->mask & layer_bit(f.target_layer))))
          joined = 1;
        if (early_stop && joined) {
          item_free(it);
          break;
        }
      }
      if (f.target_pad && (early_stop || p->pad->cmp)) approach_pad(f, p->x, p->y);
      follow_kept(f, p->x, p->y);
      if (!(early_stop && joined)) {
        for (int l = 1; l <= num_layers && l <= 32; ++l) {
          if (!(p->pad->mask & layer_bit(l))) continue;
          contact_rec* list = pad_contacts(p, TRC_ALL, l);
          for (const contact_rec* c = list; c; c = c->next) push_copper(f, c->trc);
          contacts_free(list);
        }
      }
    } else {
      const trc_handle* t = &it->trc;
      if (f.target_trc && t->rec == f.target_trc) {
        joined = 1;
        if (early_stop) {
          item_free(it);
          break;
        }
      }
      if (early_stop && f.target_pad) {
        if (t->kind == TRC_HOR || t->kind == TRC_VER)
          approach_seg(f, t->a, t->b, static_cast<const trc_seg*>(t->rec)->high,
                       static_cast<int>(t->layer), t->kind);
      }
      contact_rec* pads = trc_pad_contacts(t);
      for (const contact_rec* c = pads; c; c = c->next) push_pad(f, c->pad);
      pad_contacts_free(pads);
      if (!(early_stop && joined)) {
        contact_rec* list = trc_contacts(t);
        for (const contact_rec* c = list; c; c = c->next) push_copper(f, c->trc);
        contacts_free(list);
      }
    }
    item_free(it);
  }
  queue_free(f);
  return joined;
}

// ---- Gathering -----------------------------------------------------------------------------

// The gathering walk of a build: the net (or scope) it gathers and the
// column it is in (the elapsed time shows once per column).
struct gather_walk {
  uint32_t net = CONN_ALL_NETS;
  int32_t last_x = NO_POINT;
  bool first = true;
};

int gather_visit(pad_handle* h, void* context) {
  gather_walk& g = *static_cast<gather_walk*>(context);
  if (g.first || h->x != g.last_x) {
    g.first = false;
    g.last_x = h->x;
    elapsed_show();
  }
  const pad_rec* p = h->pad;
  if (!p->cmp) {
    ++conn_vias;
    return 0;
  }
  if (p->net == NO_NET) {
    ++conn_pins_free;
    return 0;
  }
  if (g.net != CONN_ALL_NETS && p->net != g.net) {
    // A one-net build gathers that net alone; the scoped build the pads in
    // the router's scope.
    if (g.net != CONN_ROUTE_SCOPE || !conn_pad_in_scope(h)) {
      ++conn_pins_free;
      return 0;
    }
  }
  net_rec* r = net_by_number(p->net);
  if (!r) {
    ++conn_pins_free;
    return 0;
  }
  ++conn_pins;
  // While the router routes the selected nets, the lists of the other nets
  // are kept as they are.
  if (routing_selected() && !(r->flags & NET_SELECTED)) return 0;
  conn_rec* c = conn_new(h->x, h->y, NO_POINT, NO_POINT, 0, 0, CONN_NO_LENGTH, 0);
  c->next = r->conn;
  r->conn = c;
  return 0;
}

// The search for the nearest pad or via of the net to a point
// (conn_add_nearest_pad).
struct near_search {
  uint32_t net = 0;
  int32_t x = 0, y = 0;
  int64_t dist = -1;
  int32_t bx = 0, by = 0;
};

int near_visit(pad_handle* h, void* context) {
  near_search& s = *static_cast<near_search*>(context);
  if (h->pad->net != s.net || (h->x == s.x && h->y == s.y)) return 0;
  const int64_t d = std::llabs(int64_t{h->x} - s.x) + std::llabs(int64_t{h->y} - s.y);
  if (s.dist < 0 || d < s.dist) {
    s.dist = d;
    s.bx = h->x;
    s.by = h->y;
  }
  return 0;
}

// Split copper polygons left by the contact lists of a build go back to one
// record each. The half split off a polygon is stored after it (and is
// itself marked split once a flood touched it), so the merges run from the
// end of each layer's list: every half is whole again before the polygon it
// came from takes it back.
int split_collect(trc_listed* rec, void* context) {
  if (rec->flags & TRC_SPLIT) static_cast<std::vector<trc_listed*>*>(context)->push_back(rec);
  return 0;
}

int find_record(trc_listed* rec, void* context) {
  return rec == *static_cast<trc_listed**>(context) ? 1 : 0;
}

void merge_split_polygons() {
  for (int layer = 1; layer <= num_layers && layer < TRC_LAYERS; ++layer) {
    std::vector<trc_listed*> split;
    trc_list_walk(layer, TRC_LIST_POLY, split_collect, &split);
    for (auto it = split.rbegin(); it != split.rend(); ++it) {
      trc_listed* rec = *it;
      // A merge takes later records out of the list: only records still
      // stored are handed over.
      if (!trc_list_walk(layer, TRC_LIST_POLY, find_record, &rec)) continue;
      if (!(rec->flags & TRC_SPLIT)) continue;
      const trc_handle h{TRC_TAG, TRC_POLY, 0, static_cast<uint32_t>(layer), 0, 0, rec};
      trc_poly_merge_same(&h);
    }
  }
}

void count_total() {
  if (!routing_selected()) ++conn_total;
}

// Ends a build that the user broke off (between nets: no flood has marks
// left).
int build_broken(uint32_t net) {
  conn_free_lists(net);
  conn_dirty = 1;
  conn_building_set(0);
  merge_split_polygons();
  return 0;
}

}  // namespace

// ---- Pools and records ------------------------------------------------------------------

void conn_pools_init() {
  if (!conn_pool) conn_pool = blk_create(sizeof(conn_rec), CONN_RECS_PER_BLOCK);
  if (!conn_flood_pool) conn_flood_pool = blk_create(CONN_FLOOD_ITEM_BYTES, CONN_FLOOD_PER_BLOCK);
}

void conn_pools_exit() {
  blk_destroy(conn_pool);
  conn_pool = nullptr;
  blk_destroy(conn_flood_pool);
  conn_flood_pool = nullptr;
}

conn_rec* conn_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t end1, uint16_t end2,
                   int32_t length, int16_t score) {
  conn_pools_init();
  auto* c = static_cast<conn_rec*>(blkget(conn_pool));
  c->next = nullptr;
  c->x1 = x1;
  c->y1 = y1;
  c->x2 = x2;
  c->y2 = y2;
  c->end1 = end1;
  c->end2 = end2;
  c->length = length;
  c->score = score;
  return c;
}

void conn_free(conn_rec* conn) {
  if (conn) blk_free(conn_pool, conn);
}

namespace {
void free_net_list(net_rec* r, uint32_t, void*) {
  if (routing_selected() && !(r->flags & NET_SELECTED)) return;
  conn_list_free(&r->conn);
}
}  // namespace

void conn_free_lists(uint32_t net) {
  if (net == CONN_ALL_NETS || net == CONN_ROUTE_SCOPE) {
    net_for_each(free_net_list, nullptr);
    return;
  }
  if (net_rec* r = net_by_number(net)) conn_list_free(&r->conn);
}

// ---- Marks ---------------------------------------------------------------------------------

namespace {
int clear_pad_mark(pad_handle* h, void*) {
  h->pad->flags &= static_cast<uint8_t>(~PAD_VISITED);
  return 0;
}
int clear_copper_mark(trc_handle* h, void*) {
  h->rec->flags &= static_cast<uint8_t>(~TRC_VISITED);
  return 0;
}
}  // namespace

void conn_marks_reset() {
  if (pad_pool) pad_walk(clear_pad_mark, 0, 0, nullptr);
  if (trc_seg_pool) {
    for (int layer = 1; layer < TRC_LAYERS; ++layer)
      trc_for_each(layer, TRC_ALL, clear_copper_mark, nullptr);
  }
}

// ---- Scores and order ------------------------------------------------------------------------

int conn_score(conn_rec* conn, int32_t x, int32_t y, int which, int32_t width) {
  int32_t s = 0, l = 0;
  if (which)
    classify(x, y, conn->x1, conn->y1, width, &s, &l);
  else
    classify(x, y, conn->x2, conn->y2, width, &s, &l);
  if (!beats(s, l, conn->score, conn->length)) return 0;
  if (which) {
    conn->x2 = x;
    conn->y2 = y;
  } else {
    conn->x1 = x;
    conn->y1 = y;
  }
  conn->score = clamp_score(s);
  conn->length = l;
  return 1;
}

int conn_cmp(const conn_rec* a, const conn_rec* b) {
  return b->score > a->score || (b->score == a->score && b->length < a->length) ? 1 : 0;
}

void conn_insert_sorted(conn_rec** head, conn_rec* conn) {
  conn_rec** at = head;
  while (*at && !conn_cmp(*at, conn)) at = &(*at)->next;
  conn->next = *at;
  *at = conn;
}

// ---- Scope -----------------------------------------------------------------------------------

int conn_pad_in_scope(const pad_handle* pad) {
  if (!autoroute_active() || !pad || !pad->pad) return 0;
  switch (route_mode & ROUTE_SCOPE_MASK) {
    case 2: {
      const net_rec* r = net_by_number(pad->pad->net);
      return r && (r->flags & NET_SELECTED) ? 1 : 0;
    }
    case 4:
      return pad->x >= route_window.x1 && pad->x <= route_window.x2 && pad->y >= route_window.y1 &&
                     pad->y <= route_window.y2
                 ? 1
                 : 0;
    case 8:
      return route_cmp && pad->pad->cmp == route_cmp ? 1 : 0;
    default:
      return 0;
  }
}

int conn_add_nearest_pad(conn_rec* list) {
  if (!list) return 0;
  pad_handle* p = pad_at(list->x1, list->y1);
  if (!p) return 0;
  near_search s;
  s.net = p->pad->net;
  pad_handle_free(p);
  s.x = list->x1;
  s.y = list->y1;
  pad_sweep(-WORLD_LIMIT, -WORLD_LIMIT, WORLD_LIMIT, WORLD_LIMIT, 1, 0, 0, near_visit, &s);
  if (s.dist < 0) return 0;
  conn_rec* c = conn_new(s.bx, s.by, NO_POINT, NO_POINT, 0, 0, CONN_NO_LENGTH, 0);
  c->next = list->next;
  list->next = c;
  return 1;
}

// ---- Plane nets and chaining -----------------------------------------------------------------

int conn_plane_split(conn_rec** list, int32_t width) {
  if (!list || !*list) return 0;
  const pad_rec* first = pad_rec_at((*list)->x1, (*list)->y1);
  if (!first) return 0;
  const uint32_t net = first->net;
  int owns = 0;
  for (int layer = 1; layer <= num_layers && layer <= 32; ++layer) {
    if (plane_net[layer - 1] != net) continue;
    owns = 1;
    conn_rec** at = list;
    while (*at) {
      conn_rec* r = *at;
      const pad_rec* p = pad_rec_at(r->x1, r->y1);
      const uint32_t mask = p ? p->mask : 0;
      if (mask & layer_bit(layer)) {
        *at = r->next;
        conn_free(r);
        count_total();
        continue;
      }
      r->x2 = r->x1;
      r->y2 = r->y1;
      r->end1 = static_cast<uint16_t>((r->end1 & ~CONN_LAYER_MASK) | lowest_layer(mask));
      r->end2 = static_cast<uint16_t>((r->end2 & ~CONN_LAYER_MASK) | layer);
      r->length = 0;
      r->score = clamp_score(width + 3);
      at = &r->next;
    }
  }
  // Every plane connection is a connection needed, so that the board's
  // completion (total - open) / total never goes below zero.
  if (owns)
    for (const conn_rec* r = *list; r; r = r->next) count_total();
  return owns;
}

namespace {
bool at_point(const conn_rec* k, int end, int32_t x, int32_t y) {
  return end == 1 ? k->x1 == x && k->y1 == y : k->x2 == x && k->y2 == y;
}

// The pins of a net's list in a grid, for the search of each pin's partner
// among the pins after it in the list. The partner is the pin with the best
// score class, then the shortest length, then the first in the list, as a
// scan of every pin after it finds: the classes are searched one after the
// other (the cross of class 2, the two bands of class 1, then everywhere by
// growing rings), each as far as a pin of it could still be better.
class pin_grid {
 public:
  pin_grid(const std::vector<const conn_rec*>& pins, int32_t width) : pins_(pins), width_(width) {
    int64_t x1 = pins[0]->x1, y1 = pins[0]->y1, x2 = x1, y2 = y1;
    for (const conn_rec* p : pins) {
      x1 = std::min<int64_t>(x1, p->x1), x2 = std::max<int64_t>(x2, p->x1);
      y1 = std::min<int64_t>(y1, p->y1), y2 = std::max<int64_t>(y2, p->y1);
    }
    x0_ = x1, y0_ = y1;
    const auto n = static_cast<double>(pins.size());
    // About one pin a cell.
    cell_ = std::max<int64_t>(
        1, static_cast<int64_t>(std::sqrt(double(x2 - x1 + 1) * double(y2 - y1 + 1) / n)));
    while ((x2 - x1) / cell_ + 1 > 4 * static_cast<int64_t>(n) + 16 ||
           (y2 - y1) / cell_ + 1 > 4 * static_cast<int64_t>(n) + 16 ||
           ((x2 - x1) / cell_ + 1) * ((y2 - y1) / cell_ + 1) > 4 * static_cast<int64_t>(n) + 16)
      cell_ *= 2;
    cols_ = (x2 - x1) / cell_ + 1;
    rows_ = (y2 - y1) / cell_ + 1;
    cells_.resize(static_cast<size_t>(cols_ * rows_));
    for (uint32_t i = 0; i < pins.size(); ++i)
      cells_[static_cast<size_t>(cell_of(pins[i]->x1, pins[i]->y1))].pins.push_back(i);
  }

  // The best partner of pin `at` (its own coordinates rx, ry) among the pins
  // after it: its list position, or -1 when there is none.
  int64_t partner(uint32_t at, int32_t rx, int32_t ry) {
    at_ = at, rx_ = rx, ry_ = ry;
    found_ = -1;
    const int64_t cx = col(rx), cy = row(ry);
    // Class 2: the cross of the arms 120 x 1200 about the pin.
    class_ = 2;
    visit_range(col(int64_t{rx} - 120), col(int64_t{rx} + 120), row(int64_t{ry} - 1200),
                row(int64_t{ry} + 1200));
    visit_range(col(int64_t{rx} - 1200), col(int64_t{rx} + 1200), row(int64_t{ry} - 120),
                row(int64_t{ry} + 120));
    if (found_ >= 0) return found_;
    // Class 1: the bands |dx| <= 120 and |dy| <= 120 (no pin of class 2 is
    // left), from the pin outwards while a cell could hold a pin as near.
    class_ = 1;
    const int64_t c_lo = col(int64_t{rx} - 120), c_hi = col(int64_t{rx} + 120);
    const int64_t r_lo = row(int64_t{ry} - 120), r_hi = row(int64_t{ry} + 120);
    for (int64_t k = 0; k < std::max(rows_, cols_); ++k) {
      if (found_ >= 0 && past(k)) break;
      for (int64_t r : {cy - k, cy + k}) {
        if (r >= 0 && r < rows_) visit_range(c_lo, c_hi, r, r);
        if (k == 0) break;
      }
      for (int64_t c : {cx - k, cx + k}) {
        if (c >= 0 && c < cols_) visit_range(c, c, r_lo, r_hi);
        if (k == 0) break;
      }
    }
    if (found_ >= 0) return found_;
    // Class 0: every pin is of it now; rings of cells about the pin.
    class_ = 0;
    for (int64_t k = 0; k < std::max(rows_, cols_); ++k) {
      if (found_ >= 0 && past(k)) break;
      visit_range(cx - k, cx + k, cy - k, cy - k);
      if (k > 0) visit_range(cx - k, cx + k, cy + k, cy + k);
      visit_range(cx - k, cx - k, cy - k + 1, cy + k - 1);
      if (k > 0) visit_range(cx + k, cx + k, cy - k + 1, cy + k - 1);
    }
    return found_;
  }

 private:
  struct cell {
    std::vector<uint32_t> pins;  // list positions, ascending
    size_t first = 0;            // the pins before it are no longer after the pin asked about
  };
  const std::vector<const conn_rec*>& pins_;
  int32_t width_;
  int64_t x0_ = 0, y0_ = 0, cell_ = 1, cols_ = 1, rows_ = 1;
  std::vector<cell> cells_;
  uint32_t at_ = 0;
  int32_t rx_ = 0, ry_ = 0;
  int class_ = 0;  // the class searched: other pins are passed over
  int64_t found_ = -1;
  int32_t best_len_ = 0;

  int64_t col(int64_t x) const {
    return std::clamp<int64_t>(x - x0_ < 0 ? -1 : (x - x0_) / cell_, -1, cols_);
  }
  int64_t row(int64_t y) const {
    return std::clamp<int64_t>(y - y0_ < 0 ? -1 : (y - y0_) / cell_, -1, rows_);
  }
  int64_t cell_of(int32_t x, int32_t y) const { return row(y) * cols_ + col(x); }
  // Every cell k or more steps from the pin's cell (in a band's direction or
  // any) holds pins at least (k - 1) cells away: none as near as the best.
  bool past(int64_t k) const {
    const int64_t d = (k - 1) * cell_;
    return std::min<int64_t>(d, CONN_NO_LENGTH) > best_len_;
  }
  void visit_range(int64_t c1, int64_t c2, int64_t r1, int64_t r2) {
    c1 = std::max<int64_t>(c1, 0), c2 = std::min(c2, cols_ - 1);
    r1 = std::max<int64_t>(r1, 0), r2 = std::min(r2, rows_ - 1);
    for (int64_t r = r1; r <= r2; ++r)
      for (int64_t c = c1; c <= c2; ++c) visit(cells_[static_cast<size_t>(r * cols_ + c)]);
  }
  void visit(cell& cl) {
    while (cl.first < cl.pins.size() && cl.pins[cl.first] <= at_) ++cl.first;
    for (size_t i = cl.first; i < cl.pins.size(); ++i) {
      const uint32_t pos = cl.pins[i];
      const conn_rec* s = pins_[pos];
      int32_t sc = 0, l = 0;
      classify(s->x1, s->y1, rx_, ry_, width_, &sc, &l);
      if (sc - width_ != class_) continue;
      if (found_ < 0 || l < best_len_ || (l == best_len_ && pos < found_)) {
        found_ = pos;
        best_len_ = l;
      }
    }
  }
};

// Nets with fewer pins than this scan the pins left for each partner.
constexpr size_t CHAIN_GRID_MIN = 64;
}  // namespace

conn_rec* conn_chain(conn_rec* list, int32_t width) {
  conn_rec* result = nullptr;
  std::vector<conn_rec*> touched;
  // The chained records by each of their end points, and their order in
  // the result list.
  std::unordered_map<uint64_t, std::vector<conn_rec*>> chained;
  sorted_list order(&result);
  std::vector<const conn_rec*> pins;
  for (const conn_rec* c = list; c; c = c->next) pins.push_back(c);
  std::optional<pin_grid> grid;
  if (pins.size() >= CHAIN_GRID_MIN) grid.emplace(pins, width);
  uint32_t at = 0;
  conn_rec* rest = list;
  while (rest && rest->next) {
    conn_rec* r = rest;
    rest = rest->next;
    r->next = nullptr;
    // The best pin of the rest seen from end 1: conn_score(r, s->x1, s->y1, 1)
    // for each s in order, with r's score and length kept in locals until
    // the end of the scan: the best class, then the shortest length, then
    // the first in the list, when it beats what r holds.
    {
      int32_t cur_score = r->score, cur_len = r->length;
      const conn_rec* best = nullptr;
      if (grid) {
        const int64_t pos = grid->partner(at, r->x1, r->y1);
        if (pos >= 0) {
          const conn_rec* s = pins[static_cast<size_t>(pos)];
          int32_t sc = 0, l = 0;
          classify(s->x1, s->y1, r->x1, r->y1, width, &sc, &l);
          if (beats(sc, l, cur_score, cur_len)) {
            cur_score = clamp_score(sc);
            cur_len = l;
            best = s;
          }
        }
      } else {
        for (const conn_rec* s = rest; s; s = s->next) {
          int32_t sc = 0, l = 0;
          classify(s->x1, s->y1, r->x1, r->y1, width, &sc, &l);
          if (beats(sc, l, cur_score, cur_len)) {
            cur_score = clamp_score(sc);
            cur_len = l;
            best = s;
          }
        }
      }
      if (best) {
        r->x2 = best->x1;
        r->y2 = best->y1;
        r->score = static_cast<int16_t>(cur_score);
        r->length = cur_len;
      }
    }
    ++at;
    // Rounds over the chained records: each one with an unmarked end at one
    // of r's ends is marked and offers its other end to r, until a round
    // changes nothing. The rounds visit the records in list order; rather
    // than walking the whole list, each step takes the first record after
    // the last one visited that can act at r's ends as they are now (the
    // records between could not act, so the outcome is the same).
    bool changed = true;
    while (changed) {
      changed = false;
      const conn_rec* cursor = nullptr;
      for (;;) {
        conn_rec* k = nullptr;
        auto consider = [&](int32_t x, int32_t y, uint16_t conn_rec::*end) {
          const auto it = chained.find(point_key(x, y));
          if (it == chained.end()) return;
          for (conn_rec* c : it->second)
            if (!(c->*end & CONN_MARK) && (!cursor || order.before(cursor, c)) &&
                (!k || order.before(c, k)))
              k = c;
        };
        consider(r->x1, r->y1, &conn_rec::end1);
        consider(r->x2, r->y2, &conn_rec::end2);
        if (!k) break;
        if (!(k->end1 & CONN_MARK) &&
            (at_point(k, 1, r->x1, r->y1) || at_point(k, 2, r->x1, r->y1))) {
          k->end1 |= CONN_MARK;
          touched.push_back(k);
          changed = true;
          if (at_point(k, 1, r->x1, r->y1))
            conn_score(r, k->x2, k->y2, 0, width);
          else
            conn_score(r, k->x1, k->y1, 0, width);
        }
        if (!(k->end2 & CONN_MARK) &&
            (at_point(k, 1, r->x2, r->y2) || at_point(k, 2, r->x2, r->y2))) {
          k->end2 |= CONN_MARK;
          touched.push_back(k);
          changed = true;
          if (at_point(k, 1, r->x2, r->y2))
            conn_score(r, k->x2, k->y2, 1, width);
          else
            conn_score(r, k->x1, k->y1, 1, width);
        }
        cursor = k;
      }
    }
    // Only the records marked above carry a mark.
    for (conn_rec* k : touched) {
      k->end1 &= static_cast<uint16_t>(~CONN_MARK);
      k->end2 &= static_cast<uint16_t>(~CONN_MARK);
    }
    touched.clear();
    order.insert(r);
    chained[point_key(r->x1, r->y1)].push_back(r);
    if (point_key(r->x2, r->y2) != point_key(r->x1, r->y1))
      chained[point_key(r->x2, r->y2)].push_back(r);
    // A mark r brought with it goes with the next round's clearing.
    if ((r->end1 | r->end2) & CONN_MARK) touched.push_back(r);
    count_total();
  }
  conn_list_free(&rest);
  return result;
}

// ---- Testing one connection ------------------------------------------------------------------

namespace {

// conn_test with the build's work: the marks of the floods are recorded in
// it (and stay set without early stop, for the build to read).
int test_connection(conn_rec* c, int early_stop, net_work& w) {
  conn_pools_init();
  flood_state f{&w};
  f.best_score = c->score;
  f.best_len = c->length;
  f.best_x = c->x2;
  f.best_y = c->y2;
  f.best_layer = c->end2 & CONN_LAYER_MASK;
  int joined = 0;
  pad_handle* p1 = pad_at(c->x1, c->y1);
  pad_handle* p2 = pad_at(c->x2, c->y2);
  if (p1 && p2) {
    if (p1->pad == p2->pad) {
      f.target_layer = c->end2 & CONN_LAYER_MASK;
      push_pad(f, p1);
      joined = flood(f, early_stop);
    } else {
      f.target_pad = p2->pad;
      f.target_x = p2->x;
      f.target_y = p2->y;
      push_pad(f, p1);
      joined = flood(f, early_stop);
      if (!joined) {
        if (beats(f.best_score, f.best_len, c->score, c->length)) {
          c->x1 = f.best_x;
          c->y1 = f.best_y;
          c->end1 = static_cast<uint16_t>((c->end1 & ~CONN_LAYER_MASK) | f.best_layer);
          c->score = clamp_score(f.best_score);
          c->length = f.best_len;
        }
        // From the other side: the target is the pad at end 1 as it is now.
        pad_handle* q1 = pad_at(c->x1, c->y1);
        f.target_pad = q1 ? q1->pad : p1->pad;
        f.target_x = c->x1;
        f.target_y = c->y1;
        pad_handle_free(q1);
        push_pad(f, p2);
        flood(f, early_stop);
      }
    }
  } else if (p1 || p2) {
    if (!p1) {
      // The ends change places, so that the pad is at end 1.
      c->x2 = c->x1;
      c->y2 = c->y1;
      c->end2 = static_cast<uint16_t>((c->end2 & ~CONN_LAYER_MASK) | (c->end1 & CONN_LAYER_MASK));
      c->x1 = p2->x;
      c->y1 = p2->y;
      c->end1 = static_cast<uint16_t>(c->end1 & ~CONN_LAYER_MASK);
      p1 = p2;
      p2 = nullptr;
    }
    const int layer2 = c->end2 & CONN_LAYER_MASK;
    if (layer2) {
      f.target_pad = p1->pad;
      f.target_x = p1->x;
      f.target_y = p1->y;
      f.target_layer = layer2;
      if (trc_handle* t = trc_find_near(c->x2, c->y2, 1, layer2, TRC_ALL)) {
        push_copper(f, t);
        trc_handle_free(t);
        joined = flood(f, early_stop);
      }
    }
  } else {
    const int layer1 = c->end1 & CONN_LAYER_MASK, layer2 = c->end2 & CONN_LAYER_MASK;
    if (layer1 && layer2) {
      trc_handle* t1 = trc_find_near(c->x1, c->y1, 1, layer1, TRC_ALL);
      trc_handle* t2 = trc_find_near(c->x2, c->y2, 1, layer2, TRC_ALL);
      if (t1 && t2) {
        f.target_trc = t1->rec;
        push_copper(f, t2);
        joined = flood(f, early_stop);
      }
      trc_handle_free(t1);
      trc_handle_free(t2);
    }
  }
  pad_handle_free(p1);
  pad_handle_free(p2);
  if (early_stop) marks_clear_recorded(w);
  if (!joined && beats(f.best_score, f.best_len, c->score, c->length)) {
    c->x2 = f.best_x;
    c->y2 = f.best_y;
    c->end2 = static_cast<uint16_t>((c->end2 & ~CONN_LAYER_MASK) | f.best_layer);
    c->score = clamp_score(f.best_score);
    c->length = f.best_len;
  }
  return joined;
}

}  // namespace

int conn_test(conn_rec* c, int early_stop, int32_t width, conn_rec* kept) {
  net_work w;
  w.width = width;
  w.kept = kept;
  const int joined = test_connection(c, early_stop, w);
  // The marks are the test's own: none is left behind.
  marks_clear_recorded(w);
  return joined;
}

namespace {

// The list a net's build works through: its records in order, each with the
// pads at its two ends (null where none), looked up once (the pad tree does
// not change while the list is worked through), the records still in the
// list linked both ways, and for each pad the records that end at it.
struct work_list {
  struct entry {
    conn_rec* rec;  // null once taken out
    const pad_rec* pad1;
    const pad_rec* pad2;
    size_t prev, next;  // neighbours still in the list (NONE: none)
  };
  static constexpr size_t NONE = SIZE_MAX;
  std::vector<entry> entries;
  std::unordered_map<const pad_rec*, std::vector<size_t>> by_pad;
  conn_rec** head;

  work_list(conn_rec** list) : head(list) {
    for (conn_rec* r = *list; r; r = r->next) {
      const size_t i = entries.size();
      entries.push_back(
          {r, pad_rec_at(r->x1, r->y1), pad_rec_at(r->x2, r->y2), i == 0 ? NONE : i - 1, NONE});
      if (i > 0) entries[i - 1].next = i;
      if (entries[i].pad1) by_pad[entries[i].pad1].push_back(i);
      if (entries[i].pad2 && entries[i].pad2 != entries[i].pad1)
        by_pad[entries[i].pad2].push_back(i);
    }
  }
  // Takes entry i out of the list, its record with it.
  void unlink(size_t i) {
    entry& e = entries[i];
    conn_rec* after = e.next == NONE ? nullptr : entries[e.next].rec;
    if (e.prev == NONE)
      *head = after;
    else
      entries[e.prev].rec->next = after;
    if (e.prev != NONE) entries[e.prev].next = e.next;
    if (e.next != NONE) entries[e.next].prev = e.prev;
    e.rec = nullptr;
  }
  static const pad_rec* pad_rec_at(int32_t x, int32_t y) {
    // The record itself: no handle is needed to read its mark.
    return ::pad_rec_at(x, y);
  }
};

bool marked(const pad_rec* p) { return p && (p->flags & PAD_VISITED); }

// Frees every record left in the list whose two end pads the last floods
// reached, in list order, then clears the marks. Only records at a reached
// pad can go, so they are found from the reached pads.
void drop_visited(net_work& w, work_list& work) {
  if (!w.marked_pads.empty()) {
    std::vector<size_t> gone;
    for (const pad_rec* p : w.marked_pads) {
      const auto it = work.by_pad.find(p);
      if (it == work.by_pad.end()) continue;
      for (size_t i : it->second) {
        const work_list::entry& e = work.entries[i];
        if (e.rec && marked(e.pad1) && marked(e.pad2)) gone.push_back(i);
      }
    }
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    for (size_t i : gone) {
      conn_rec* r = work.entries[i].rec;
      work.unlink(i);
      conn_free(r);
    }
  }
  marks_clear_recorded(w);
}

}  // namespace

conn_rec* conn_net_make(conn_rec* list, int32_t width) {
  conn_rec* work = list;
  if (!conn_plane_split(&work, width)) work = conn_chain(work, width);
  net_work w;
  w.width = width;
  // While the lists are being built the floods of the net share the contact
  // lists they asked for (outside a build the contact lists merge their
  // polygons back as they are freed, so nothing is kept).
  contact_memo memo;
  if (conn_building()) {
    w.memo = &memo;
    memo.pieces = build_pieces;
  }
  kept_index kept(&w.kept);
  // The flood finds the kept connections through the index while this net
  // is built.
  w.index = &kept;
  work_list entries(&work);
  size_t at = 0;
  while (work) {
    conn_rec* r = work;
    // r is the first record left: its entry is the first one still linked.
    while (entries.entries[at].rec != r) ++at;
    entries.unlink(at);
    r->next = nullptr;
    if (!test_connection(r, 0, w)) {
      kept.insert(r);
      if (routing_selected())
        ++conn_open_sel;
      else
        ++conn_open;
      elapsed_show();
    } else {
      conn_free(r);
    }
    drop_visited(w, entries);
  }
  marks_clear_recorded(w);
  return w.kept;
}

// ---- Build -------------------------------------------------------------------------------------

int conn_build(uint32_t net) {
  if (!conn_dirty && net != CONN_ROUTE_SCOPE) return 1;
  conn_pools_init();
  // The fill contours change only by the contact lists' splits and merges
  // while the lists are built: their lists get indexes for the queries.
  const contour_index_scope contour_indexes;
  conn_building_set(1);
  if (net == CONN_ALL_NETS) conn_dirty = 0;
  conn_free_lists(net);
  if (routing_selected()) {
    conn_open_sel = 0;
  } else {
    conn_total = 0;
    conn_open = 0;
    if (net == CONN_ROUTE_SCOPE) conn_dirty = 1;
  }
  conn_vias = conn_pins_free = conn_pins = 0;

  gather_walk gather;
  gather.net = net;
  if (pad_pool) pad_walk(gather_visit, 0, 0, &gather);

  const bool all = net == CONN_ALL_NETS || net == CONN_ROUTE_SCOPE;
  const uint32_t first = all ? 0 : net, end = all ? net_count : net + 1;
  // The straight pieces by net, copied once for the nets' copper lists (a
  // build of one net walks the store's trees).
  std::optional<net_pieces> pieces;
  if (all && batch_contacts) pieces.emplace();
  const build_pieces_scope pieces_scope(pieces ? &*pieces : nullptr);
  for (uint32_t n = first; n < end; ++n) {
    if (abort_poll()) return build_broken(net);
    net_rec* r = net_by_number(n);
    if (!r) continue;
    if (!r->name[0]) {
      conn_list_free(&r->conn);
      continue;
    }
    if (routing_selected() && !(r->flags & NET_SELECTED)) continue;
    if (!r->conn) continue;
    elapsed_show();
    const int32_t width = net_width(n);
    if (!r->conn->next) {
      const bool cmp_scope = autoroute_active() && (route_mode & ROUTE_SCOPE_MASK) == 8;
      if (!cmp_scope || !conn_add_nearest_pad(r->conn)) {
        conn_list_free(&r->conn);
        continue;
      }
    }
    conn_rec* list = r->conn;
    r->conn = nullptr;
    r->conn = conn_net_make(list, width);
  }
  conn_building_set(0);
  merge_split_polygons();
  return 1;
}

int conn_recheck(conn_rec* conn, uint32_t net) {
  if (!conn) return 0;
  const int32_t width = net_width(net);
  int32_t s = 0, l = 0;
  classify(conn->x2, conn->y2, conn->x1, conn->y1, width, &s, &l);
  conn->score = clamp_score(s);
  // No kept connection is followed: those of the last build belong to
  // their net's list.
  return conn_test(conn, 1, width, nullptr);
}

int conn_batch_contacts_set(int on) {
  const int was = batch_contacts ? 1 : 0;
  batch_contacts = on != 0;
  return was;
}

void conn_reset() {
  batch_contacts = true;
  net_pieces::release_spare();
  memo_spare = contact_memo_arrays{};
  conn_pools_exit();
  conn_pins = conn_pins_free = conn_vias = 0;
  conn_total = conn_open = conn_open_sel = 0;
  conn_building_set(0);
}
