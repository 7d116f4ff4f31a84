// The registry of record flag bits: every bit of the flag bytes of copper,
// pad and via, text, component and net records, with its owner.
//
// Owners:
//   stored    the design file keeps the bit; loading sets it, saving writes it.
//   store     a store keeps the bit across commands (not in the file).
//   borrowed  a command or query sets the bit for its run and clears it on
//             every record it set before it returns, also on cancel and on
//             error. Two borrowers of one bit never run nested: a borrow
//             taken through flag_borrow is refused while another holds it.
//   free      no owner; never set in a record that a store holds.
//
// The store headers (trc.h, pads.h, text.h, cmp.h, nets.h) include this one,
// so every constant below is reachable where the record is.
//
// Rulings where two modules wanted the same bit (docs/ARCHITECTURE.md, "Flag
// bits", lists them with their reasons):
//  1. Copper bit 0 is the polygon split of the contact lists only; the
//     chamfer's in-chain mark takes the free bit 1 (TRC_CHAMFER_CHAIN).
//  2. Copper bit 2 has two borrowers (re-lay during a segment drag, the
//     chamfer walk); they never nest, and the registry refuses the second.
//  3.-5. The copper pour keeps its four per-run marks of copper (far, near,
//     visited, voided) and of pads and texts in a side set of its own, never
//     in flag bits: its layer-wide end clear would otherwise wipe the
//     connection flood (bit 3), the autorouter's mark that files keep (bit 4)
//     and the drag's rebuild mark (bit 5).
//  6. Pad bit 6 has two borrowers (the connection floods, the netlist
//     import's "assigned" mark); they never nest.
//  7. Pad bit 7 has three borrowers (the netlist import and comparison's
//     "named" mark, the via drag's re-lay mark); they never nest.
//  8. The via shift code is bits 0-2 (codes 0..4), not bits 0-1.
//  9. Clearing a via's shift clears PAD_SHIFT_MASK only, never the byte.
// 10. Net bit 7 is the stored selection; the netlist import borrows it for
//     its run and clears bits 6-7 of every net when it ends, so it drops the
//     selection. The comparison keeps its matched nets apart and, like the
//     import, clears bits 6-7 of every net when it ends.
// 11. Net bit 6, the router's via-reduction mark, is stored (the whole byte
//     is written); the import clears it with bit 7: a new netlist starts the
//     reduction again.
// 12. The via-type byte keeps PAD_CODE_LOCKED whenever the span index is
//     changed, except by the router's via widening, which drops it.
// 13. The Variable bit (TRC_VARIABLE) is changed only through the copper
//     store's functions, under the running command's edit record.
// 14. The trace-code byte holds the code in bits 0-5 only (the store masks
//     it); it carries no flag bits.
// 15. Copies of records (block copies) copy the flag byte, so stored and
//     store bits travel with a copy; no bit is borrowed while a block is
//     copied, which the "no borrowed bit left" check confirms.
#pragma once

#include <cstdint>

// ---- Record kinds ----------------------------------------------------------------------

// The records whose flag bytes the registry lists (a via is a pad record).
enum flag_kind : int {
  FLAG_COPPER = 0,  // trc_rec::flags
  FLAG_PAD = 1,     // pad_rec::flags (pads and vias)
  FLAG_TEXT = 2,    // txt_rec::flag
  FLAG_CMP = 3,     // cmp_rec::flags
  FLAG_NET = 4,     // net_rec::flags
  FLAG_KINDS = 5,
};

// ---- Copper: trc_rec::flags ---------------------------------------------------------------

// bit 0, store: a copper polygon split for a contact list (its far islands
// held by a second record until the list ends).
constexpr uint8_t TRC_SPLIT = 0x01;
// bit 1, borrowed by the chamfer command: the segment belongs to the chain
// being walked.
constexpr uint8_t TRC_CHAMFER_CHAIN = 0x02;
// bit 2, borrowed by the re-laying of a segment drag: the moved segment
// while its contacts are re-laid.
constexpr uint8_t TRC_RELAY_MOVED = 0x04;
// bit 2, borrowed by the chamfer command: segment handled by the walk.
constexpr uint8_t TRC_CHAMFER_VISITED = 0x04;
// bit 3, borrowed by the connection floods (connection lists, router set-up).
constexpr uint8_t TRC_VISITED = 0x08;
// bit 4, store (and stored for vectors, arcs and polygons): placed by the
// autorouter and not yet cleaned up. Copper insertion sets or clears it.
constexpr uint8_t TRC_AUTOROUTED = 0x10;
// bit 5, borrowed by the outermost segment drag: piece rebuilt during it.
constexpr uint8_t TRC_DRAG_DONE = 0x20;
// bit 6: free. Old files used it for "Variable"; readers turn it into bit 7.
// bit 7, stored: trace type "Variable" (clear: "Fixed").
constexpr uint8_t TRC_VARIABLE = 0x80;

// The bits a design file keeps for vectors, arcs and polygons (straight
// segments keep TRC_VARIABLE alone).
constexpr uint8_t TRC_FILE_FLAGS = TRC_VARIABLE | TRC_AUTOROUTED;

// Store marks of the deferred unlink, in their own byte (trc_rec::sweep),
// apart from the flag bits.
constexpr uint8_t TRC_MARK_DELETED = 0x01;  // removed while a sweep of its list is open
constexpr uint8_t TRC_MARK_FREE = 0x02;     // freed meanwhile: free at the deferred unlink

// ---- Pads and vias: pad_rec::flags and pad_rec::via_type --------------------------------

// flags bits 0-2, stored: the via shift code 0..4 (0 on component pads).
constexpr uint8_t PAD_SHIFT_MASK = 0x07;
// flags bits 3-5: free (the copper pour keeps its pad marks in a side set).
// flags bit 6, borrowed by the connection floods: reached by the flood.
constexpr uint8_t PAD_VISITED = 0x40;
// flags bit 6, borrowed by the netlist import: pin given its net by it.
constexpr uint8_t PAD_ASSIGNED = 0x40;
// flags bit 7, borrowed by the netlist import and comparison: pin named by
// the current netlist entry.
constexpr uint8_t PAD_MARK = 0x80;
constexpr uint8_t PAD_NAMED = PAD_MARK;
// flags bit 7, borrowed by the via drag: via whose traces are being re-laid.
constexpr uint8_t PAD_VIA_RELAY = 0x80;

// via_type bits 0-4, stored: the index into the via spans.
constexpr uint8_t PAD_VIA_TYPE_MASK = 0x1F;
// via_type bit 5, stored: the pad code is locked.
constexpr uint8_t PAD_CODE_LOCKED = 0x20;

// ---- Texts: txt_rec::flag --------------------------------------------------------------

// Every bit free: files keep none, new texts start at 0, and the copper pour
// keeps its text marks in a side set.

// ---- Components: cmp_rec::flags --------------------------------------------------------

// bit 6, stored: glued (move and drag refuse it; blocks leave it out unless
// asked). The file keeps the whole byte; the other bits have no meaning.
constexpr uint8_t CMP_GLUED = 64;

// ---- Nets: net_rec::flags --------------------------------------------------------------

// bits 0-5, stored: the net's default trace code.
constexpr uint8_t NET_CODE_MASK = 0x3F;
// bit 6, stored: the router's via-reduction "done" mark.
constexpr uint8_t NET_DONE = 0x40;
// bit 7, stored: selected (route selected nets).
constexpr uint8_t NET_SELECTED = 0x80;
// bit 7, borrowed by the netlist import: net named by it.
constexpr uint8_t NET_NAMED = 0x80;

// ---- Borrowed values --------------------------------------------------------------------

// The net number the routing's net take-over writes into copper and vias
// while it floods; replaced by the taken-over net before the route ends.
constexpr uint32_t NET_TAKEOVER_MARK = 0xFFFFFFFEu;

// ---- The registry ------------------------------------------------------------------------

enum flag_owner : int {
  FLAG_FREE = 0,
  FLAG_STORED = 1,
  FLAG_STORE = 2,
  FLAG_BORROWED = 3,
};

// The owner of bit `bit` (0..7) of records of `kind`: FLAG_FREE for a kind
// or bit out of range. A bit with a stored or store owner and a borrower
// (net bit 7) answers its stored owner.
int flag_owner_of(int kind, int bit);
// The bits of `kind` that commands may borrow.
uint8_t flag_borrowable(int kind);
// The bits of `kind` that no stored record may keep when no command runs:
// the borrowable and the free bits. 0 for components and nets, whose whole
// byte the file keeps.
uint8_t flag_transient(int kind);

// Takes `mask` of `kind` for the caller's run: 1, or 0 (nothing taken) when
// the mask is empty, holds a bit that is not borrowable, or holds a bit that
// another borrow has not returned.
int flag_borrow(int kind, uint8_t mask);
// Gives back bits taken with flag_borrow: 1, or 0 (nothing changes) when
// some bit of the mask is not borrowed. The caller has cleared the bits on
// every record it set; flag_return does not look at the records.
int flag_return(int kind, uint8_t mask);
// The bits of `kind` borrowed and not returned.
uint8_t flag_borrowed(int kind);

// Clears the bits of `mask` on every record of `kind` in the stores (copper
// on every layer, the board outline's copy included). For commands that end
// a borrow by a sweep instead of by the records they set.
void flag_bits_clear(int kind, uint8_t mask);
// The number of records of `kind` in the stores with a bit of `mask` set.
long flag_bits_count(int kind, uint8_t mask);

// Scans the stores for what a command may have left behind: a transient bit
// set on any copper, pad or text record, a copper object or via holding
// NET_TAKEOVER_MARK, and borrows not returned. The number found (0: none);
// with `report` non-null, one line per finding (at most `max_lines`, then a
// count of the rest) is written there, terminated, within `size` bytes.
long flag_leftovers(char* report, int size, int max_lines);

// A borrow for one scope: taken on construction (ok() tells whether it was
// granted) and returned on destruction, after clearing the bits on every
// record of the kind when `clear_on_exit` is set, so that an exception or an
// early return leaves no bit behind.
class flag_borrow_scope {
 public:
  flag_borrow_scope(int kind, uint8_t mask, bool clear_on_exit);
  ~flag_borrow_scope();
  flag_borrow_scope(const flag_borrow_scope&) = delete;
  flag_borrow_scope& operator=(const flag_borrow_scope&) = delete;
  bool ok() const { return taken_; }

 private:
  int kind_;
  uint8_t mask_;
  bool clear_;
  bool taken_;
};

// Returns every outstanding borrow (engine reset).
void flag_bits_reset();
