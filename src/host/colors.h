// The engine's colour table: 32 colours by index 0..31 and the background
// colour, shared by the settings, the colour dialogs and the drawing.
//
// A colour value keeps the layout the settings store: 0x00BBGGRR. Every change
// of a colour or of the background is announced to the registered listeners
// (the raster surfaces refresh their palettes; the view refreshes the colour
// table of its image).
#pragma once

#include <cstdint>

using rgb_t = uint32_t;

constexpr rgb_t rgb_make(int r, int g, int b) {
  return static_cast<rgb_t>(r & 255) | static_cast<rgb_t>(g & 255) << 8 |
         static_cast<rgb_t>(b & 255) << 16;
}
constexpr int rgb_red(rgb_t c) { return static_cast<int>(c & 255); }
constexpr int rgb_green(rgb_t c) { return static_cast<int>(c >> 8 & 255); }
constexpr int rgb_blue(rgb_t c) { return static_cast<int>(c >> 16 & 255); }

constexpr int COLOR_COUNT = 32;
// The index a listener receives when the background changed.
constexpr int COLOR_BACKGROUND = -1;

// A negative index selects entry 0, an index of 32 or more entry 31.
void color_rgb_set(int index, rgb_t rgb);
rgb_t color_rgb_get(int index);
void background_rgb_set(rgb_t rgb);
rgb_t background_rgb_get();
// Puts the 32 default colours and the black background back (listeners are
// told about every entry that changed).
void color_table_reset();

// Called after a colour changed: index 0..31, or COLOR_BACKGROUND.
using color_listener_fn = void (*)(void* context, int index);
void color_listener_add(color_listener_fn fn, void* context);
// Removes every registration of (fn, context); unknown pairs are ignored.
void color_listener_remove(color_listener_fn fn, void* context);
