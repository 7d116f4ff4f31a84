// Changing the trace code and the type (fixed or variable) of one picked
// copper object: the Traces/Change command's store change.
#pragma once

struct trc_handle;

// Gives the stored object the trace code (bits 0-5 of its code byte, the
// other bits kept) and the type (0 fixed, 128 variable; any other value
// counts as fixed) in one edit record: erased, changed, drawn again. The
// design is marked changed (copper) when something changed. 1 when the
// object changed, 0 when it already had both values or the handle is null
// or not stored.
int trc_code_type_set(trc_handle* h, int code, int type);
