/*
 * Keeps account of who may use which bit of the flag byte in copper, pad, text, component and net
 * records. The owners table says which bits are stored and which may be lent, and the outstanding
 * masks record the loans in force for each kind. An algorithm borrows bits, sets them on objects,
 * clears them and then returns them; flag_borrow_scope ties the return, and on request the
 * clearing, to the end of a block. Borrowing and returning touch only the masks, while scan visits
 * the objects themselves to count or clear bits. flag_leftovers examines both sides and reports
 * loans still open and bits still set.
 */
#include "engine/db/flag_bits.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/db/cmp.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"

namespace {

// Owner of each bit 0..7 per kind.
constexpr int S = FLAG_STORED, K = FLAG_STORE, B = FLAG_BORROWED, F = FLAG_FREE;
// The rows follow the order of the FLAG_ kind values and the columns are bits 0 to 7. For copper,
// bits 1, 2, 3 and 5 are borrowed, so the borrowable mask is 0x2E; with free bit 6 the transient
// mask is 0x6E. Text, component and net rows hold no borrowed bit, so flag_borrow refuses any mask
// for them.
constexpr int owners[FLAG_KINDS][8] = {
    // copper: split, chamfer chain, re-lay / chamfer, flood, autorouter, drag, -, Variable
    {K, B, B, B, K, B, F, S},
    // pad: shift code 0-2, free 3-5, flood / import, import / compare / via drag
    {S, S, S, F, F, F, B, B},
    // text: no owner
    {F, F, F, F, F, F, F, F},
    // component: the file keeps the whole byte
    {S, S, S, S, S, S, S, S},
    // net: code 0-5, router mark, selection (the import and the comparison
    // borrow bit 7 on top of it, under their own rules)
    {S, S, S, S, S, S, S, S},
};

// Bits currently lent, one mask per kind. There is no record of the borrower, so two users of the
// same bit are told apart only by the second one being refused.
uint8_t outstanding[FLAG_KINDS];

bool kind_ok(int kind) { return kind >= 0 && kind < FLAG_KINDS; }

uint8_t bits_of(int kind, int owner) {
  uint8_t m = 0;
  for (int b = 0; b < 8; ++b)
    if (owners[kind][b] == owner) m = static_cast<uint8_t>(m | (1u << b));
  return m;
}

// Travels through the walkers' void pointer, because their callbacks are lambdas without captures.
struct scan_state {
  uint8_t mask;
  long count;
  bool clear;
};

// An object counts once however many of the bits it has, and bits outside the mask survive. With
// mask 0x22, flags 0x2A add one to the count and become 0x08.
void scan_byte(scan_state* s, uint8_t* byte) {
  if (!(*byte & s->mask)) return;
  ++s->count;
  if (s->clear) *byte = static_cast<uint8_t>(*byte & ~s->mask);
}

// Shared by flag_bits_clear and flag_bits_count. The mask is not compared with the owners table or
// the loans, so a caller that clears must pass only bits it may wipe; a stored bit in it would be
// lost from every object of the kind.
long scan(int kind, uint8_t mask, bool clear) {
  scan_state s{mask, 0, clear};
  if (!kind_ok(kind) || !mask) return 0;
  switch (kind) {
    case FLAG_COPPER:
      if (!trc_seg_pool) return 0;
      for (int l = 1; l < TRC_LAYERS; ++l)
        trc_for_each(
            l, TRC_ALL,
            [](trc_handle* h, void* c) {
              scan_byte(static_cast<scan_state*>(c), &h->rec->flags);
              return 1;
            },
            &s);
      break;
    case FLAG_PAD:
      if (!pad_pool) return 0;
      pad_for_each(
          [](pad_handle* h, void* c) {
            scan_byte(static_cast<scan_state*>(c), &h->pad->flags);
            return 1;
          },
          &s);
      break;
    case FLAG_TEXT:
      if (!txt_pool) return 0;
      txt_for_each([](txt_rec* t, void* c) { scan_byte(static_cast<scan_state*>(c), &t->flag); },
                   &s);
      break;
    case FLAG_CMP:
      for_each_component(
          [](cmp_rec* r, void* c) { scan_byte(static_cast<scan_state*>(c), &r->flags); }, &s);
      break;
    case FLAG_NET:
      if (!net_pool) return 0;
      net_for_each(
          [](net_rec* r, uint32_t, void* c) { scan_byte(static_cast<scan_state*>(c), &r->flags); },
          &s);
      break;
    default:
      break;
  }
  return s.count;
}

const char* const kind_names[FLAG_KINDS] = {"copper", "pad", "text", "component", "net"};

// Collects findings as lines, keeping at most `max` of them.
struct report_state {
  std::string text;
  long found = 0;
  int max = 0;
  void add(const std::string& line) {
    // Findings past the limit are still counted, which is how flag_leftovers knows the number it
    // left out.
    if (found++ < max) text += line + "\n";
  }
};

std::string hex2(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", v & 0xFFu);
  return b;
}

}  // namespace

int flag_owner_of(int kind, int bit) {
  if (!kind_ok(kind) || bit < 0 || bit > 7) return FLAG_FREE;
  return owners[kind][bit];
}

uint8_t flag_borrowable(int kind) { return kind_ok(kind) ? bits_of(kind, FLAG_BORROWED) : 0; }

uint8_t flag_transient(int kind) {
  if (!kind_ok(kind)) return 0;
  return static_cast<uint8_t>(bits_of(kind, FLAG_BORROWED) | bits_of(kind, FLAG_FREE));
}

// All or nothing: one bit that is not borrowable or is already lent refuses the whole mask and
// changes nothing. After copper 0x0A is lent, a request for 0x0C fails because of bit 3, until
// that bit is returned.
int flag_borrow(int kind, uint8_t mask) {
  if (!kind_ok(kind) || !mask) return 0;
  if (mask & ~flag_borrowable(kind)) return 0;
  if (mask & outstanding[kind]) return 0;
  outstanding[kind] = static_cast<uint8_t>(outstanding[kind] | mask);
  return 1;
}

// Refuses a mask with any bit that is not on loan. The bits in the objects stay as they are, so
// the borrower has to clear them beforehand.
int flag_return(int kind, uint8_t mask) {
  if (!kind_ok(kind) || !mask || (mask & ~outstanding[kind])) return 0;
  outstanding[kind] = static_cast<uint8_t>(outstanding[kind] & ~mask);
  return 1;
}

uint8_t flag_borrowed(int kind) { return kind_ok(kind) ? outstanding[kind] : 0; }

void flag_bits_clear(int kind, uint8_t mask) { scan(kind, mask, true); }

long flag_bits_count(int kind, uint8_t mask) { return scan(kind, mask, false); }

// Components and nets are not walked, since their rows have no transient bits. The result is the
// number of findings, including those that did not fit in the report.
long flag_leftovers(char* report, int size, int max_lines) {
  report_state r;
  r.max = max_lines < 0 ? 0 : max_lines;
  for (int k = 0; k < FLAG_KINDS; ++k)
    if (outstanding[k])
      r.add(std::string(kind_names[k]) + " bits " + hex2(outstanding[k]) +
            " borrowed and not returned");

  // Copper: transient bits and the take-over net.
  if (trc_seg_pool) {
    for (int l = 1; l < TRC_LAYERS; ++l)
      trc_for_each(
          l, TRC_ALL,
          [](trc_handle* h, void* c) {
            auto* rs = static_cast<report_state*>(c);
            const uint8_t left = h->rec->flags & flag_transient(FLAG_COPPER);
            const auto where = "copper kind " + std::to_string(h->kind & ~TRC_UNSTORED) +
                               " layer " + std::to_string(h->layer) + " at (" +
                               std::to_string(h->a) + ", " + std::to_string(h->b) + ")";
            if (left) rs->add(where + " flags " + hex2(left) + " left set");
            // Tested apart from the flags, so one object can give two findings.
            if (h->rec->net == NET_TAKEOVER_MARK) rs->add(where + " holds the take-over net");
            return 1;
          },
          &r);
  }
  if (pad_pool) {
    pad_for_each(
        [](pad_handle* h, void* c) {
          auto* rs = static_cast<report_state*>(c);
          const uint8_t left = h->pad->flags & flag_transient(FLAG_PAD);
          const auto where = std::string(h->pad->cmp ? "pad" : "via") + " at (" +
                             std::to_string(h->x) + ", " + std::to_string(h->y) + ")";
          if (left) rs->add(where + " flags " + hex2(left) + " left set");
          if (h->pad->net == NET_TAKEOVER_MARK) rs->add(where + " holds the take-over net");
          return 1;
        },
        &r);
  }
  if (txt_pool) {
    txt_for_each(
        [](txt_rec* t, void* c) {
          // All text bits are free, so the transient mask is 0xFF and any set bit is a finding.
          const uint8_t left = t->flag & flag_transient(FLAG_TEXT);
          if (left)
            static_cast<report_state*>(c)->add("text \"" + std::string(t->text) + "\" flag " +
                                               hex2(left) + " left set");
        },
        &r);
  }
  // With a limit of 2 and 5 findings, the text has two lines and then "... and 3 more".
  if (r.found > r.max) r.text += "... and " + std::to_string(r.found - r.max) + " more\n";
  if (report && size > 0) {
    // At most size - 1 characters are copied, leaving room for the terminator; a longer report is
    // cut.
    const size_t n = std::min(r.text.size(), static_cast<size_t>(size - 1));
    r.text.copy(report, n);
    report[n] = '\0';
  }
  return r.found;
}

// A refused loan leaves taken_ false, and the object then does nothing at its end.
flag_borrow_scope::flag_borrow_scope(int kind, uint8_t mask, bool clear_on_exit)
    : kind_(kind), mask_(mask), clear_(clear_on_exit), taken_(flag_borrow(kind, mask) != 0) {}

// Without a loan of its own it must not clear or return, as the bits may belong to another
// borrower. Clearing comes before the return so that the next borrower finds them zero.
flag_borrow_scope::~flag_borrow_scope() {
  if (!taken_) return;
  if (clear_) flag_bits_clear(kind_, mask_);
  flag_return(kind_, mask_);
}

// Forgets the loans only; bits already set in objects remain.
void flag_bits_reset() {
  for (uint8_t& o : outstanding) o = 0;
}
