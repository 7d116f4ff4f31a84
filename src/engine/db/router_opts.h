// The autorouter's options, run scope and run state that the rest of the
// engine reads and the design file and settings write.
//
// The options live in one store, the option mask, read and written only
// through the accessors below; the defaults are written once
// (ROUTER_OPTS_DEFAULT and the values of router_opts_default).
#pragma once

#include <cstdint>

// Option bits of the mask.
constexpr uint32_t ROUTER_SHIFT = 1;       // "Allow shift"
constexpr uint32_t ROUTER_LONG_FIRST = 2;  // "Long connections first"
constexpr uint32_t ROUTER_REDUCE = 4;      // "Reduce after initial"
constexpr uint32_t ROUTER_HUGGING = 8;     // "Hugging"
constexpr uint32_t ROUTER_BIT16 = 16;      // unnamed: stored as read
constexpr uint32_t ROUTER_NO_VIAS = 32;    // "No vias"
constexpr uint32_t ROUTER_FINE_STEP = 64;  // positions step by route_step instead of the grid

// Allow shift, reduce after initial, bit 16 and the fine step are on in a new
// design. The fine step is part of the mask, so a saved design reads back
// with the options it was saved with.
constexpr uint32_t ROUTER_OPTS_DEFAULT =
    ROUTER_SHIFT | ROUTER_REDUCE | ROUTER_BIT16 | ROUTER_FINE_STEP;

// The whole mask, as the design file stores it (from version 4.20 on).
uint32_t router_opts_get();
// Sets the mask read from a design file; every option follows it.
void router_opts_from_mask(uint32_t mask);
// Sets the four switches of a design file older than 4.20 (no vias, bit 16
// and the fine step are then cleared).
void router_opts_from_switches(uint32_t shift, uint32_t long_first, uint32_t reduce,
                               uint32_t hugging);
// Restores every option and the run state to their start-up values.
void router_opts_default();

// Each getter returns 1 when the option is on, else 0; each setter turns it on
// for a value of 1 or more, else off. Bit 16 and the fine step have no setter:
// only a design file sets them.
int router_no_vias_get();
void router_no_vias_set(int on);
int router_reduce_get();
void router_reduce_set(int on);
int router_shift_get();
void router_shift_set(int on);
int router_hugging_get();
void router_hugging_set(int on);
// Switches Hugging off for the runs to come while the mask keeps its bit:
// a run on a grid coarser than 30 units calls it. Any later setter, mask or
// reset of the options ends it.
void router_hugging_run_off();
int router_long_first_get();
void router_long_first_set(int on);
int router_bit16_get();
int router_fine_step_get();

// The fine step in design units (at least 1: values below 2 become 1).
int32_t route_step_get();
void route_step_set(int32_t step);
// "Backup time" in seconds: stored and shown only.
uint32_t router_backup_time_get();
void router_backup_time_set(uint32_t seconds);
// 'O' orthogonal, 'A' all direction, 'N' via reduction.
char route_method_get();
void route_method_set(char method);

// Scope of the current run: low four bits 1 all nets, 2 selected nets,
// 4 window, 8 component; bit 32 a bus run. Bit 16: refuse vias near components.
extern uint32_t route_mode;
constexpr uint32_t ROUTE_SCOPE_MASK = 15;
constexpr uint32_t ROUTE_NO_VIAS_NEAR_CMP = 16;

extern uint32_t autoroute_flag;  // 1 while a run is in progress
extern int route_win_layer;      // non-zero while a bus connection is routed
extern int hug_drag_active;      // non-zero during a hugging drag of the clean-up

// Nonzero while the autorouter runs.
int autoroute_active();
// 1 when copper stored now carries the placed-by-the-router mark: a run is in
// progress, no bus connection is being routed and no hugging drag runs.
int autoroute_marks_copper();
