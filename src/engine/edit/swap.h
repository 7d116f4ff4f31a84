// Pin and gate swapping: the swap settings and the exchanges themselves.
// A pin swap gives two interchangeable pins of one gate each other's nets; a
// gate swap does so pin by pin for two alike gates, on one component or on
// two components of the same part type. Each exchange is one edit record
// (rolled back when it cannot be completed) and is logged for the schematic
// program (back-annotation kinds 13 "pins swapped" and 12 "gates swapped").
// The swap data come from engine/files/swap_data.h.
#pragma once

#include <cstdint>

#include "engine/files/swap_data.h"

struct cmp_rec;
struct pad_handle;

// ---- Settings ----
// The swap level (a design header value; a change marks the design
// changed): 0 no swaps, 1 external gates only, 2 external gates and pins,
// 3 all gates and pins, 4 all gates, no pins. Values above 4 are refused.
uint32_t swap_level_get();
void swap_level_set(uint32_t level);
// Whether the level allows pin swaps (2, 3), gate swaps of external gates
// (1 and up) and of internal gates (3, 4).
bool swap_pins_allowed();
bool swap_gates_allowed(bool internal);
// The iteration counts of the automatic run (program-wide, 10 by default).
uint32_t swap_gate_iterations_get();
void swap_gate_iterations_set(uint32_t n);
uint32_t swap_pin_iterations_get();
void swap_pin_iterations_set(uint32_t n);

// ---- Lookups ----
// The type named by the component's alias (normalised), or null.
const swap_type* swap_type_find(const char* alias, const swap_types& types);
// The index of the first entry of the gate holding the pin number (pin
// index + 1) and the pin's position in that gate; -1 when no gate holds it.
int swap_group_of_pin(const swap_type& type, int pin_number, int* position);
// The index of the first entry with the letter, or -1.
int swap_group_find(const swap_type& type, char letter);
// The number of entries of the gate starting at `first`.
int swap_gate_size(const swap_type& type, int first);
// Whether the type's gates are internal (its first gate is).
bool swap_type_internal(const swap_type& type);

// ---- Exchanges ----
// Exchanges the nets of two component pads whose swap entries are ea and
// eb. Refused (0) with ERR_PIN_CLASSES_DIFFER when the classes differ, and
// without a message for one pad twice. 1 done.
int pin_swap_apply(pad_handle* a, pad_handle* b, const swap_pin& ea, const swap_pin& eb);
// Exchanges the nets of gate `gate_a` (the index of its first entry) of
// component a with those of gate `gate_b` of component b, pin by pin in the
// order of the swap data. Refused (0): an internal gate between two
// components ("illegal external swap"), one gate with itself; a pin missing
// on either component (ERR_SWAP_PIN_MISSING): nothing changes and the
// design's swap cache is deleted so that the data are read again. With
// redraw the pads whose connected state changes are drawn again. 1 done.
int gate_swap_apply(cmp_rec* a, const swap_type& type, int gate_a, cmp_rec* b, int gate_b,
                    int redraw);

// A run that keeps a per-net index of the component pads (swap_index.h)
// lends it to the exchanges while it runs (null: none): each exchange keeps
// it current and, when the extents of the nets it changed must be rebuilt,
// rebuilds only those from it instead of every net's from the pad store
// (the same extents).
class swap_pad_index;
void swap_index_use(swap_pad_index* index);
swap_pad_index* swap_index_in_use();

// Exchanges made since program start (pin and gate swaps that were done,
// an exchange taken back again included): a caller compares two readings to
// learn whether a command exchanged anything.
uint64_t swap_exchanges_made();

// Back to the state at program start (tests).
void swap_settings_reset();
