// Stroke font: every text on the board is drawn and measured with it.
//
// The font file ("ibm.fnt") is read whole into memory. It starts with 266
// little-endian signed 16-bit entries, the byte offsets (from the start of the
// file) of the glyphs of character codes 0..255 and of ten alternative digit
// glyphs for '0'..'9' (entries 256..265). A glyph is a run of bytes ended by
// 0xFF; each byte b below 0xFF is one point: bit 7 set moves the pen there,
// clear strokes from the previous point; v = b & 0x7F gives column v / 14
// (0..8) and row v % 14 (0..13). Row 2 is the base line, rows 0 and 1 hold
// descenders. For character width w and text height h, with H = h x 1.3, a
// point lies at (column x w / 8, (row - 2) x H / 13) from the pen, so row 12
// is the nominal height h; the pen advances by w after each character.
//
// Every point goes to the current stroke sink. The display sink draws lines on
// the drawing device; the measuring functions install sinks that only collect
// extremes. A '^' in a text switches an overline on and off.
//
// A file is checked before it is used: every offset must lie inside the file
// and every glyph must end with 0xFF before the end of the file; a file that
// fails is refused (font_load returns 0). While no font is loaded every
// character is drawn as a rectangle over its whole cell.
#pragma once

#include <cstddef>
#include <cstdint>

// Entries of the offset table: 256 codes and ten alternative digits.
constexpr int FONT_ENTRIES = 266;
// Entry of the alternative glyph of '0'; '0' + 208.
constexpr int FONT_ALT_DIGIT0 = 256;
// Size of the offset table in bytes.
constexpr int FONT_TABLE_BYTES = FONT_ENTRIES * 2;
// Ends every glyph.
constexpr uint8_t FONT_GLYPH_END = 0xFF;
// Set in a glyph byte: move to the point without drawing.
constexpr uint8_t FONT_PEN_UP = 0x80;
// Grid of a glyph cell: columns 0..8, rows 0..13, base line at row 2.
constexpr int FONT_COLUMNS = 9;
constexpr int FONT_ROWS = 14;
constexpr int FONT_BASE_ROW = 2;
// Largest font file accepted (a real one is a few kilobytes).
constexpr size_t FONT_FILE_MAX = 1 << 20;

// Stroke sink: pen_up nonzero moves to (x, y); zero draws a line from the
// previous point to (x, y).
using font_sink_fn = void (*)(int32_t x, int32_t y, int pen_up);

// Sets the sink and the plain-digit switch, then reads and checks the font
// file (any font loaded before is dropped). 1 when loaded; 0 when the file is
// missing or malformed (the reason goes to the status sink), and characters
// are then drawn as rectangles.
int font_load(font_sink_fn sink, const char* path, int plain_digits);
// Reads a whole file into a new image (mem_alloc, at least the file size) and
// stores its size in *size when size is not null. The file is opened with
// path_fopen, so a plain name is found in the data folder and along PATH.
// Null when the file cannot be opened, or cannot be read or is larger than
// FONT_FILE_MAX (these two with a status message). The image is not
// checked; the caller frees it (mem_free).
uint8_t* font_img(const char* path, size_t* size = nullptr);
// Checks a font image: 1 when it is safe to draw from. Otherwise 0, and when
// why is not null it receives a short reason (at most why_size bytes).
int font_img_check(const uint8_t* image, size_t size, char* why = nullptr, size_t why_size = 0);
// font_load with the display sink. The engine loads "ibm.fnt" this way at
// start-up with plain digits, and stops with its missing-file message on 0.
int font_load_display(const char* path, int plain_digits);
// Frees the font image, when one is loaded; drawing falls back to rectangles.
void font_unload();
// 1 while a font image is loaded.
int font_loaded();

// Saves the current sink (one slot) and makes fn current.
void font_set_sink(font_sink_fn fn);
// Makes the saved sink current again.
void font_restore_sink();
// The current sink (null when none is set).
font_sink_fn font_current_sink();
// The sink that draws on the drawing device with the display stroke width.
void font_display_sink(int32_t x, int32_t y, int pen_up);
// Sets the plain-digit switch: set, digits use entries '0'..'9'; clear, the
// alternative digits 256..265. Returns the previous setting.
int font_set_plain_digits(int plain_digits);

// Draws a text with the current sink. Alignment: align % 3 picks the left
// end, the middle or the right end (0, 1, 2); align / 3 the base line, the
// middle or the top (0, 1, 2) of the cell height h x 1.3; other values act as
// 0. The angle is in 1/64 degree, negative for a mirrored text. Nothing is
// drawn when w or h is 0 or no sink is set.
void font_draw_text(const char* text, int32_t x, int32_t y, int32_t w, int32_t h, int align,
                    int32_t angle);
// Sets the display sink's stroke width and the device attributes (solid line
// style, solid wide lines, the colour and raster-operation flags), then draws
// the text with the current sink.
void font_draw_display(const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
                       int32_t stroke_width, int colour, int rop, int align, int32_t angle);
// Number of characters other than '^'.
int font_visible_len(const char* text);
// Box of every point of the drawn text (moves included), grown by
// (stroke_width + 1) / 2 on every side; the point (x, y) when nothing would be
// drawn. The current sink is kept.
void font_text_bbox(const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
                    int32_t stroke_width, int align, int32_t angle, int32_t* x1, int32_t* y1,
                    int32_t* x2, int32_t* y2);
// Box of the text drawn at the angle and turned by half a turn (negative
// angles: angle + 11520; others: angle + 11520, less a full turn above one),
// grown by (stroke_width + 1) / 2, or stroke_width / 2 for a negative width;
// the point (x, y) when nothing would be drawn. Measured through
// font_draw_display with colour 15 and raster operation 0, which leaves the
// device attributes as such a drawing does.
void font_text_extent(const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
                      int32_t stroke_width, int32_t angle, int align, int32_t* x1, int32_t* y1,
                      int32_t* x2, int32_t* y2);
// The text's frame computed without drawing: n x w wide and h + 3h/14 high
// (more by a fourteenth when the text holds '^'), placed by the alignment,
// turned by the angle, and moved to (x, y).
void font_text_frame(const char* text, int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle,
                     int align, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);

// Back to the state at program start (tests call it between cases).
// No font loaded, no sink.
void font_reset();
