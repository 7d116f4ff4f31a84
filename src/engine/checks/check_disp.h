// What the checks ask of the display: the two display items that show their
// marks ("Connectivity error", "DRC error"), noting the display flags as
// drawn, hiding the cursor graphics, and drawing the connectivity marks. The
// display registers its functions at start-up; until it does, the items are
// kept here (both off) and nothing is drawn.
#pragma once

#include <cstdint>

// Display items, as bits of the display flags.
constexpr uint32_t DISP_CONN_ERROR = 0x4000;  // "Connectivity error"
constexpr uint32_t DISP_DRC_ERROR = 0x8000;   // "DRC error"

// Colour index of the check marks.
constexpr int CHECK_MARK_COLOUR = 15;

struct check_disp_hooks {
  int (*item_get)(uint32_t item) = nullptr;
  void (*item_set)(uint32_t item, int on) = nullptr;
  // The current display flags become the ones last drawn (switching an item
  // on then causes no full redraw by itself).
  void (*flags_drawn)() = nullptr;
  void (*cursor_hide)() = nullptr;
  // A cross of the half size, and a connection line (a bracket when both
  // ends share x or y); raster-op flags 0 draw, 2 erase.
  void (*cross)(int32_t x, int32_t y, int32_t half, int colour, int rop) = nullptr;
  void (*bracket)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int colour, int rop) = nullptr;
};
// Registers the hooks; returns the previous ones.
check_disp_hooks check_disp_hooks_set(const check_disp_hooks& hooks);

int check_item_on(uint32_t item);
void check_item_set(uint32_t item, int on);
void check_flags_drawn();
void check_cursor_hide();
void check_draw_cross(int32_t x, int32_t y, int32_t half, int colour, int rop);
void check_draw_bracket(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int colour, int rop);

// Back to the state at program start (tests call it between cases).
void check_disp_reset();
