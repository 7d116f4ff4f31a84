// The store work of the trace edit commands that the commands themselves
// may not do (engine/ui calls into engine/edit): deleting one picked copper
// object with its short stubs, and changing the shift of a via under a
// clearance check. Each runs in an edit record of its own (a nested level
// when the command has one open) and leaves the design as it was when it
// refuses.
#pragma once

#include <cstdint>

struct pad_handle;
struct trc_handle;

// Takes the stored copper object out of the store and off the screen; when
// `stub_kind` is one of TRC_HOR, TRC_VER, TRC_D45, TRC_D135 (0: none), the
// short stubs of that kind touching the object's span are removed as well
// (trc_stub_cleanup with the object's end points, layer, net and code).
// Marks the design changed (copper). 1 deleted, 0 when the object is not
// stored (nothing changed).
int trc_delete_object(const trc_handle* object, int stub_kind);

// Gives the stored via the shift code `code` (0..4): the via moves from its
// grid point (its position less its present shift offset) to the grid point
// plus the new code's offset when a via of its net, code, rotation, mask and
// type is clear there (the via itself lifted out for the check). 1 changed,
// 0 refused (no stored via, position taken or not clear: nothing changed),
// -1 when the via has that code already.
int via_shift_change(pad_handle* via, int code);
