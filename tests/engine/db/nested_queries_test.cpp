// Queries inside queries: the walks, sweeps, contact lists, clearance checks
// and connection tests keep what they work with on their own stacks, so one
// may run inside the callback of another, and while contact lists live. On
// seeded random boards, every answer given nested is compared with the same
// query run alone, one after the other.
//
// A live contact list holds the polygons it met split (their far islands in
// a second record with the same outline): a copper query inside sees the
// two halves, so copper is compared by what it is (kind, layer, net, code and
// geometry; a pour by its net, code and outline box), and a pour's answers
// are those of both halves together.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/checks/conn.h"
#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/pads.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/files/ddf_load.h"
#include "libs/graph/geom.h"
#include "libs/rtl/fmt.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/random_board.h"
#include "support/host/scripted_backend.h"

namespace zt {
namespace {

// The checks' technology on four layers with the four via spans, the text
// pool, and a random board of every copper and pad kind.
struct Nested : ::testing::TestWithParam<uint32_t> {
  scripted_backend host;
  board_builder b = check_tech(4);
  void SetUp() override {
    via_spans[0] = {0, 3};
    via_spans[1] = {0, 1};
    via_spans[2] = {2, 3};
    via_spans[3] = {1, 2};
    via_spans[4] = {LAYER_SPAN_END, LAYER_SPAN_END};
    txt_pool_init();
    random_board_options o;
    o.layers = 4;
    o.copper = 70;
    o.nets = {1, 2, NO_NET};
    o.span = 300;
    o.length = 400;
    o.kinds = {random_kind::hor, random_kind::ver, random_kind::d45,  random_kind::d135,
               random_kind::vec, random_kind::arc, random_kind::pour, random_kind::pour};
    o.pour_min = 100;
    o.pour_max = 500;
    o.pour_islands = true;
    o.texts = 4;
    o.pads = 30;
    o.pad_mix = random_pads::every_kind;
    o.long_smd = o.asym_smd = SMD;
    o.cmp = fake_cmp();
    random_board(GetParam(), o);
    tech_changed();
  }
};

int kind_of(const trc_handle* h) { return h->kind & ~TRC_UNSTORED; }

// What a copper object is, whichever record holds it.
std::string copper_key(const trc_handle* h) {
  const trc_rec* r = h->rec;
  std::string k = str_format_string("k%d l%u n%u c%u ", kind_of(h), h->layer,
                                    static_cast<unsigned>(r->net), static_cast<unsigned>(r->code));
  int32_t x1, y1, x2, y2;
  if (kind_of(h) == TRC_POLY) {
    const gbox* box = poly_update_box(static_cast<const trc_poly*>(r)->outline);
    return k + str_format_string("box %d,%d,%d,%d", box->x1, box->y1, box->x2, box->y2);
  }
  if (kind_of(h) == TRC_ARC) {
    const garc* a = static_cast<const trc_arc*>(r)->arc;
    k += str_format_string("arc %d,%d r%d %d..%d ", a->cx, a->cy, a->r, a->start, a->end);
  }
  trc_seg_ends(h, &x1, &y1, &x2, &y2);
  return k + str_format_string("%d,%d-%d,%d", x1, y1, x2, y2);
}

std::string pad_key(const pad_handle* p) { return str_format_string("pad %d,%d", p->x, p->y); }

// Answers by what they were asked about: each key's answers together.
using answers = std::map<std::string, std::set<std::string>>;

std::vector<pad_handle> every_pad() {
  std::vector<pad_handle> v;
  pad_for_each(
      [](pad_handle* h, void* out) {
        static_cast<std::vector<pad_handle>*>(out)->push_back(*h);
        return 0;
      },
      &v);
  return v;
}

std::vector<trc_handle> every_copper() {
  std::vector<trc_handle> v;
  trc_for_each(
      0, TRC_ALL,
      [](trc_handle* h, void* out) {
        static_cast<std::vector<trc_handle>*>(out)->push_back(*h);
        return 0;
      },
      &v);
  return v;
}

// The contact list of a pad on a layer, as text.
std::set<std::string> contact_texts(const contact_rec* list) {
  std::set<std::string> out;
  for (const contact_rec* c = list; c; c = c->next)
    out.insert(copper_key(c->trc) + str_format_string(" at %d,%d", c->x, c->y));
  return out;
}

// The pads of a copper object's extent grown by 30.
std::set<std::string> pads_near(const trc_handle* h) {
  int32_t x1, y1, x2, y2;
  const int box = trc_extent(h, &x1, &y1, &x2, &y2);
  std::set<std::string> out;
  pad_sweep(
      x1, y1, x2, y2, box, 30, static_cast<int>(h->layer),
      [](pad_handle* p, void* context) {
        static_cast<std::set<std::string>*>(context)->insert(pad_key(p));
        return 0;
      },
      &out);
  return out;
}

// The pads the contact list of a copper object holds.
std::set<std::string> pad_contact_texts(const trc_handle* h) {
  contact_rec* list = trc_pad_contacts(h);
  std::set<std::string> out;
  for (const contact_rec* c = list; c; c = c->next) out.insert(pad_key(c->pad));
  pad_contacts_free(list);
  return out;
}

// The copper of a pad's layer near the pad.
template <class Visit>
void copper_near(const pad_handle& p, int layer, Visit visit) {
  trc_sweep(
      p.x, p.y, p.x, p.y, 1, 80, layer, TRC_ALL,
      [](trc_handle* h, void* context) {
        (*static_cast<Visit*>(context))(h);
        return 0;
      },
      &visit);
}

// Three levels: the contact list of each pad on each of its layers, then
// the copper near the pad (a copper query) while that list lives, then for
// each copper object found the pads near it (a pad sweep) and the pads its
// own contact list holds (a contact-list build), inside the copper query's
// callback. The contact-list build of the outer level itself runs a pad
// sweep inside its copper query (the pad under a polygon's contact point).
TEST_P(Nested, PadSweepInsideCopperQueryInsideContactListBuild) {
  const std::vector<pad_handle> pads = every_pad();
  const std::string before = dump_copper() + dump_pads();

  // One after the other.
  answers lists_alone, copper_alone, sweep_alone, builds_alone;
  for (const pad_handle& p : pads)
    for (int layer = 1; layer <= 4; ++layer) {
      const std::string at = pad_key(&p) + str_format_string(" l%d", layer);
      contact_rec* list = pad_contacts(&p, TRC_ALL, layer);
      lists_alone[at] = contact_texts(list);
      contacts_free(list);
    }
  for (const pad_handle& p : pads)
    for (int layer = 1; layer <= 4; ++layer) {
      const std::string at = pad_key(&p) + str_format_string(" l%d", layer);
      std::vector<trc_handle> found;
      copper_near(p, layer, [&](trc_handle* h) { found.push_back(*h); });
      for (const trc_handle& h : found) copper_alone[at].insert(copper_key(&h));
      for (const trc_handle& h : found) {
        const std::set<std::string> s = pads_near(&h);
        sweep_alone[copper_key(&h)].insert(s.begin(), s.end());
        const std::set<std::string> c = pad_contact_texts(&h);
        builds_alone[copper_key(&h)].insert(c.begin(), c.end());
      }
    }
  EXPECT_EQ(dump_copper() + dump_pads(), before);

  // Nested, inside a walk of the pads.
  struct nested_run {
    answers lists, copper, sweep, builds;
  } run;
  pad_for_each(
      [](pad_handle* p, void* context) {
        nested_run& r = *static_cast<nested_run*>(context);
        for (int layer = 1; layer <= 4; ++layer) {
          const std::string at = pad_key(p) + str_format_string(" l%d", layer);
          contact_rec* list = pad_contacts(p, TRC_ALL, layer);
          r.lists[at] = contact_texts(list);
          copper_near(*p, layer, [&](trc_handle* h) {
            r.copper[at].insert(copper_key(h));
            const std::set<std::string> s = pads_near(h);
            r.sweep[copper_key(h)].insert(s.begin(), s.end());
            const std::set<std::string> c = pad_contact_texts(h);
            r.builds[copper_key(h)].insert(c.begin(), c.end());
          });
          contacts_free(list);
        }
        return 0;
      },
      &run);
  EXPECT_EQ(run.lists, lists_alone);
  EXPECT_EQ(run.copper, copper_alone);
  EXPECT_EQ(run.sweep, sweep_alone);
  EXPECT_EQ(run.builds, builds_alone);
  // Every split polygon is whole again.
  EXPECT_EQ(dump_copper() + dump_pads(), before);
}

// The clearance check of every copper object and every pad, run alone, then
// inside a copper query (and a pad sweep) while the contact lists of the
// object checked live and more are built around it: the same result bits
// and the same markers. (Outside the batch check, pours are neither checked
// nor checked against, so the split halves do not change a check.)
TEST_P(Nested, ClearanceChecksWithContactListsAroundAndInside) {
  const std::vector<trc_handle> copper = every_copper();
  const std::vector<pad_handle> pads = every_pad();
  auto marks = [] {
    std::set<std::pair<int32_t, int32_t>> out;
    for (const drc_mark* m = drc_marks(); m; m = m->next) out.insert({m->x, m->y});
    return out;
  };
  struct result {
    int clear, bits;
    std::set<std::pair<int32_t, int32_t>> marks;
    bool operator==(const result&) const = default;
  };
  std::vector<result> trc_alone, pad_alone;
  for (const trc_handle& h : copper) {
    const int clear = drc_check_trc(&h);
    trc_alone.push_back({clear, drc_result_get(), marks()});
  }
  for (const pad_handle& p : pads) {
    const int clear = drc_check_pad(&p, 1);
    pad_alone.push_back({clear, 0, marks()});
  }

  // Each copper object checked inside a copper query around it, with its
  // contact lists alive, and contact lists built between the checks.
  struct nested_run {
    const trc_handle* object;
    result got;
    bool done;
  };
  for (size_t i = 0; i < copper.size(); ++i) {
    const trc_handle& h = copper[i];
    if (kind_of(&h) == TRC_POLY) continue;  // outside the batch check: always clear
    nested_run run{&h, {}, false};
    int32_t x1, y1, x2, y2;
    const int box = trc_extent(&h, &x1, &y1, &x2, &y2);
    trc_sweep(
        x1, y1, x2, y2, box, 0, static_cast<int>(h.layer), TRC_ALL,
        [](trc_handle* found, void* context) {
          nested_run& r = *static_cast<nested_run*>(context);
          if (r.done) return 0;
          contact_rec* around = trc_contacts(found);
          contact_rec* pads_around = trc_pad_contacts(r.object);
          const int clear = drc_check_trc(r.object);
          r.got.clear = clear;
          r.got.bits = drc_result_get();
          for (const drc_mark* m = drc_marks(); m; m = m->next) r.got.marks.insert({m->x, m->y});
          pad_contacts_free(pads_around);
          contacts_free(around);
          r.done = true;
          return 0;
        },
        &run);
    ASSERT_TRUE(run.done);
    EXPECT_EQ(run.got, trc_alone[i]) << copper_key(&h);
  }
  // Each pad checked inside a pad sweep at its place, with its contact
  // lists alive on every layer.
  for (size_t i = 0; i < pads.size(); ++i) {
    struct pad_run {
      const pad_handle* pad;
      result got;
    } run{&pads[i], {}};
    pad_sweep(
        pads[i].x, pads[i].y, pads[i].x, pads[i].y, 1, 0, 0,
        [](pad_handle*, void* context) {
          pad_run& r = *static_cast<pad_run*>(context);
          std::vector<contact_rec*> lists;
          for (int layer = 1; layer <= 4; ++layer)
            lists.push_back(pad_contacts(r.pad, TRC_ALL, layer));
          r.got.clear = drc_check_pad(r.pad, 1);
          for (const drc_mark* m = drc_marks(); m; m = m->next) r.got.marks.insert({m->x, m->y});
          for (contact_rec* l : lists) contacts_free(l);
          return 1;
        },
        &run);
    EXPECT_EQ(run.got, pad_alone[i]) << pad_key(&pads[i]);
  }
}

// Contact lists built while others live, freed in either order: every
// polygon split is merged back once the last list holding it goes, and the
// store is as it was.
TEST_P(Nested, ContactListsBuiltWhileOthersLive) {
  const std::string before = dump_copper();
  const std::vector<pad_handle> pads = every_pad();
  for (int order = 0; order < 2; ++order) {
    std::vector<contact_rec*> lists;
    for (const pad_handle& p : pads)
      for (int layer = 1; layer <= 4; ++layer) lists.push_back(pad_contacts(&p, TRC_ALL, layer));
    if (order == 1) std::reverse(lists.begin(), lists.end());
    for (contact_rec* l : lists) contacts_free(l);
    EXPECT_EQ(dump_copper(), before) << "freed " << (order ? "last first" : "first first");
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Nested, ::testing::Range(1u, 16u));

// The connection test of every open connection, run alone and inside a
// copper query and a pad walk: the same answer and the same moved ends, and
// no flood mark left.
struct NestedConn : ::testing::TestWithParam<uint32_t> {
  scripted_backend host;
  board_builder b = check_tech();
};

TEST_P(NestedConn, ConnectionTestsInsideQueriesAndWalks) {
  random_conn_board(GetParam(), 30, 20);
  conn_dirty = 1;
  ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
  struct view {
    int joined;
    int32_t x1, y1, x2, y2;
    bool operator==(const view&) const = default;
  };
  struct one {
    conn_rec copy;
    uint32_t net;
  };
  std::vector<one> open;
  for (uint32_t n = 0; n < net_count; ++n)
    if (const net_rec* r = net_by_number(n))
      for (const conn_rec* c = r->conn; c; c = c->next) open.push_back({*c, n});
  ASSERT_FALSE(open.empty());
  auto test = [](const one& o) {
    conn_rec c = o.copy;
    c.next = nullptr;
    const int joined = conn_recheck(&c, o.net);
    return view{joined, c.x1, c.y1, c.x2, c.y2};
  };
  for (const one& o : open) {
    const view alone = test(o);
    struct nested_run {
      const one* o;
      view (*test)(const one&);
      std::vector<view> got;
    } run{&o, +test, {}};
    // Inside a copper query at its first end, inside a pad walk.
    pad_walk(
        [](pad_handle*, void* context) {
          nested_run& r = *static_cast<nested_run*>(context);
          if (r.got.size() >= 2) return 0;
          r.got.push_back(r.test(*r.o));
          trc_sweep(
              r.o->copy.x1, r.o->copy.y1, r.o->copy.x1, r.o->copy.y1, 1, 200, 0, TRC_ALL,
              [](trc_handle*, void* c) {
                nested_run& inner = *static_cast<nested_run*>(c);
                if (inner.got.size() < 2) inner.got.push_back(inner.test(*inner.o));
                return 1;
              },
              &r);
          return 0;
        },
        0, 1, &run);
    for (const view& v : run.got) EXPECT_EQ(v, alone);
  }
  bool marked = false;
  for (const pad_handle& p : every_pad()) marked = marked || (p.pad->flags & PAD_VISITED);
  for (const trc_handle& h : every_copper()) marked = marked || (h.rec->flags & TRC_VISITED);
  EXPECT_FALSE(marked);
}

INSTANTIATE_TEST_SUITE_P(Seeds, NestedConn, ::testing::Range(1u, 11u));

}  // namespace
}  // namespace zt
