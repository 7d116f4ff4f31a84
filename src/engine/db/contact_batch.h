// The straight copper pieces of every net, gathered once for a build of the
// connection lists, so that the contact lists of one net's objects walk that
// net's pieces only instead of the store's trees, which hold every net's.
//
// A net_pieces is a copy of the four coordinate trees of every layer (HOR,
// VER, D45, D135) sorted by net, layer, tree, line key and low end, and of
// the pad tree sorted by net, x and y. A sweep restricted to one net
// (net_pieces::of_net, a trc_piece_source for trc_sweep_in;
// net_pieces::pads_of_net, a pad_point_source for pad_sweep_in) reports what
// trc_sweep (pad_sweep) reports of that net's straight pieces (pads), in the
// same order; the contact lists take only copper and pads of the object's
// (or pad's) own net, so their lists made through it are the same lists.
//
// The vectors and arcs of every layer are copied too, by net, layer and list
// in list order with their boxes, so that a net's sweep walks only its own
// vectors and arcs (trc_piece_source::walk_list); polygons change while the
// lists are built (the splits) and always come from the store's lists.
//
// The copy stands for the store while no tree changed and no vector or arc
// list was linked into or unlinked from (current(): the coordinate trees'
// change count, the pad tree's with them, and the store's vector and arc
// change count are the ones it was made at). The connection builder changes
// no straight piece, vector or arc; a caller that finds it out of date asks
// the store.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/db/pad_sweep.h"
#include "engine/db/trc_query.h"

struct pad_rec;
struct trc_seg;

class net_pieces {
 public:
  // Copies every stored straight piece, vector and arc of layers
  // 1..TRC_LAYERS - 1 and every pad and via.
  net_pieces();
  // Hands the arrays' memory back for the next copy (see release_spare).
  ~net_pieces();
  net_pieces(const net_pieces&) = delete;
  net_pieces& operator=(const net_pieces&) = delete;

  // Whether the store's trees are still those it copied (and every piece's
  // net fits the copy's keys).
  bool current() const;
  // The pieces copied.
  size_t size() const { return pieces_.size(); }
  // The vectors and arcs copied.
  size_t listed_size() const { return listed_.size(); }
  // The pad or via at the point (the pad tree holds one a point), null when
  // none: what the pad tree finds there while the copy is current.
  pad_rec* pad_at(int32_t x, int32_t y) const;

  // A copy takes the arrays of the last copy destroyed (emptied, their
  // memory kept), so that a build after the first writes into pages already
  // mapped instead of fresh ones. Frees that kept memory; the bytes it holds
  // are spare_bytes().
  static void release_spare();
  static size_t spare_bytes();

  // The straight pieces of one net as a piece source (lives as long as this).
  class net_view : public trc_piece_source {
   public:
    net_view(const net_pieces* all, uint32_t net) : all_(all), net_(net) {}
    int walk(int layer, int t, int32_t a_lo, int32_t a_hi, int32_t b_lo, int32_t b_hi, bool bounded,
             int32_t need, piece_fn fn, void* context) const override;
    bool walk_list(int layer, int list, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   trc_list_fn fn, void* context) const override;

   private:
    const net_pieces* all_;
    uint32_t net_;
  };
  net_view of_net(uint32_t net) const { return net_view(this, net); }

  // The pads and vias of one net as a pad source (lives as long as this).
  class net_pads_view : public pad_point_source {
   public:
    net_pads_view(const net_pieces* all, uint32_t net) : all_(all), net_(net) {}
    void walk(int32_t x_lo, int32_t x_hi, int32_t y_lo, int32_t y_hi, point_fn fn,
              void* context) const override;

   private:
    const net_pieces* all_;
    uint32_t net_;
  };
  net_pads_view pads_of_net(uint32_t net) const { return net_pads_view(this, net); }

 private:
  // One piece: the key of its net, layer and tree, its line key, low end,
  // high end and record. Sorted by key, line key and low end.
  struct piece {
    uint32_t key;
    int32_t a, b, high;
    trc_seg* seg;
  };
  // The pieces [first, end) of one key, with the length of the longest.
  struct group {
    uint32_t key, first, end;
    int32_t span;
  };
  static uint32_t group_key(uint32_t net, int layer, int t) {
    return (net << 8) | (static_cast<uint32_t>(layer) << 2) | static_cast<uint32_t>(t);
  }
  // One vector or arc: the key of its net, layer and list, its box (as the
  // store's list index has it, clamped to 32 bits, which keeps every answer
  // against a 32-bit box) and record. Sorted by key, then list order.
  struct list_entry {
    uint32_t key;
    int32_t x1, y1, x2, y2;
    trc_listed* rec;
  };
  // Where each net's groups start in a sorted group array: first[net] up to
  // first[net + 1] (empty when the nets are too large for an index: the
  // groups are then found by binary search).
  // A group's net is its key >> shift (8 for pieces, vectors and arcs, 0
  // for pads).
  static void index_nets(const std::vector<group>& groups, int shift, std::vector<uint32_t>* first);
  static const group* find(const std::vector<group>& groups, const std::vector<uint32_t>& first,
                           int shift, uint32_t key);
  // One pad: its net, x, y and record. Sorted by net, x and y.
  struct pad_point {
    uint32_t key;
    int32_t a, b;
    pad_rec* rec;
  };
  struct arrays;
  static arrays& spare();
  std::vector<piece> pieces_;
  std::vector<group> groups_;
  std::vector<pad_point> pads_;
  std::vector<group> pad_groups_;
  std::vector<list_entry> listed_;
  // Per group of listed_ (same positions): its entries' positions by least
  // x, then position; the group's span is its widest box.
  std::vector<uint32_t> listed_by_x_;
  std::vector<group> listed_groups_;
  std::vector<uint32_t> net_groups_, net_pad_groups_, net_listed_groups_;
  // The pads by point: a table of open addressing (null: a free slot).
  std::vector<uint64_t> point_keys_;
  std::vector<pad_rec*> point_pads_;
  uint64_t change_count_;
  uint64_t list_change_count_;
  bool wide_net_ = false;  // a piece's net does not fit its key
};
