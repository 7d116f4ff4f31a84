// Contact lists and pad connection: what touches a pad or a copper object,
// with the point where they meet, and on which layers a pad is connected.
//
// A contact list is a chain of contact_rec, newest first. Copper contact
// lists (pad_contacts, trc_contacts) hold copies of trc_handles; pad contact
// lists (trc_pad_contacts) hold copies of pad_handles. The caller frees a
// list with contacts_free or pad_contacts_free.
//
// Polygon split: when a copper polygon enters a copper contact list, its fill
// contours away from the contact (islands that neither hold the point nor
// reach the pad under it) move to a second polygon record with the same
// settings, and the polygon gets TRC_SPLIT in its flags. Freeing the entry
// merges them back; while other list entries hold the same split (a list
// built while another lives, or a polygon met at two points), the last of
// them merges it back, and a polygon whose split-off half was split again
// for a list that still lives waits until that half is whole. The split mark lives in trc_flags;
// the store's own "free later" mark lives in trc_rec::sweep, so the two never mix. The partner of a
// split is remembered for the life of the entry, so the merge takes exactly that record back (never
// another polygon that happens to have the same net and box). While the connection lists are being
// built (conn_building) no merge happens; the builder merges at its end through poly_merge_back,
// which then finds the partner by net, code and box.
//
// A copper object touching two islands of one polygon yields entries for one
// island: the far islands are split off into a record the open sweep does not
// visit.
//
// What a builder works with lives on its own stack: the sweeps' callbacks may
// build any other contact list or run any other query. The live splits are
// the store's (a table of the split polygons and their partners).
#pragma once

#include <cstdint>
#include <vector>

class net_pieces;
struct pad_handle;
struct trc_handle;

constexpr int CONTACTS_PER_BLOCK = 64;

struct contact_rec {
  contact_rec* next;
  int32_t x, y;     // the contact point (pad lists: see trc_pad_contacts)
  trc_handle* trc;  // copper lists: the touching object (owned copy)
  pad_handle* pad;  // pad lists: the touching pad or via (owned copy)
};

// Create / destroy the two contact pools (engine start and exit).
void contacts_init();
void contacts_exit();

// A new trc_handle (the caller frees it) of a copper object of the kinds, of
// the pad's net, connected to the pad on the layer; null when none, when the
// pad's mask lacks the layer or the pad has no net. With best set the object
// nearest to the pad's centre wins, else the first one found.
trc_handle* pad_conn_copper(const pad_handle* pad, int layer, int kinds, int best);
// The number of the pad's layers (1..num_layers, its mask's) on which it is
// connected: copper found by pad_conn_copper, or the layer's plane net is
// the pad's net.
int pad_conn_count(const pad_handle* pad);
// The same, with the mask of those layers (bit layer - 1).
int pad_conn_layers(const pad_handle* pad, uint32_t* mask);
// 1 when connected on at least one layer.
int pad_is_connected(const pad_handle* pad);

// Copper of the kinds connected to the pad or via on the layer. The contact
// point, from the touch point T (the centre; for a shifted via its grid
// point): HOR T's x clamped to the segment on its line; VER likewise in y;
// diagonals the line's point at T's x when that lies in the x span, else at
// T's y when in the y span, else the nearest point; vectors and arcs the
// nearest point to T; polygons T itself.
contact_rec* pad_contacts(const pad_handle* pad, int kinds, int layer);
// Copper of the object's net connected to it (trc_overlap = 2), one entry
// per contact point (trc_contact_points(other, object)).
contact_rec* trc_contacts(const trc_handle* object);
// Pads and vias connected to the object (trc_pad_relation = 2). The entry
// holds the pad's centre (x, y), except for a D45 or D135 object, where it
// holds (x - y, x + y): read it with pad_contact_centre.
contact_rec* trc_pad_contacts(const trc_handle* object);
// The pad centre of an entry of trc_pad_contacts(object) of kind `kind`.
void pad_contact_centre(const contact_rec* entry, int kind, int32_t* x, int32_t* y);

// The handles of the entries of pad_contacts, trc_contacts and
// trc_pad_contacts appended to `out` in the order of the list those return,
// as if the list were made, its handles copied and the list freed: the same
// polygons are split at the same points, and let go of as the list's free
// would. For callers that keep only the handles (the connection builder).
//
// With `pieces`, the straight pieces and the pads are taken from the copy of
// the trees the connection builder made (engine/db/contact_batch.h), those of
// the pad's or the object's own net only: the same handles in the same order,
// the same splits. A copy that is out of date is not used (the store's trees
// are walked).
void pad_contacts_into(const pad_handle* pad, int kinds, int layer, std::vector<trc_handle>* out,
                       const net_pieces* pieces = nullptr);
void trc_contacts_into(const trc_handle* object, std::vector<trc_handle>* out,
                       const net_pieces* pieces = nullptr);
void trc_pad_contacts_into(const trc_handle* object, std::vector<pad_handle>* out,
                           const net_pieces* pieces = nullptr);

// Adds a copper contact at the front of the list (a copy of the handle); a
// copper polygon that is not split yet is split at the point.
contact_rec* contact_add(contact_rec** list, const trc_handle* object, int32_t x, int32_t y);

// Frees every entry with its handle; a split polygon is merged back first.
void contacts_free(contact_rec* list);
// Unlinks one entry of the list and frees it the same way.
void contact_unlink(contact_rec** list, contact_rec* entry);
// The same for pad contact lists.
void pad_contacts_free(contact_rec* list);
void pad_contact_unlink(contact_rec** list, contact_rec* entry);

// Merges a split polygon with its other half and clears its split mark,
// unless the connection lists are being built. The other half is the record
// split off for it, when that is still stored; for a polygon with no
// recorded partner (left split by the connection builder) the polygon of the
// same net, trace code, flag bit 7 and outline box. A polygon whose partner
// is gone (deleted or edited meanwhile) only loses the mark. 1 when merged.
int poly_merge_back(const trc_handle* polygon);
// The same under the name the checks use.
inline int trc_poly_merge_same(const trc_handle* polygon) { return poly_merge_back(polygon); }

// How many polygons the contact lists have split since start (or the last
// reset): a copper polygon's geometry changes only when it is split (or
// merged back), so a caller that sees the count unchanged over a list build
// knows that building the list split nothing.
uint64_t contacts_splits_made();

// Back to the start state (tests): the pools destroyed, the partner table
// emptied.
void contacts_reset();
