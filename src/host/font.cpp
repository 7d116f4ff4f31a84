/*
 * Draws text as pen strokes from a loadable stroke font and measures it with the same drawing
 * code. font_draw_text places the text, walks its characters and sends scaled, rotated points to
 * the current sink; font_display_sink turns them into device lines, while collect swaps in a sink
 * that keeps only the extremes. font_load checks a whole image before it becomes current. The
 * image, digit style, sinks and measuring result are shared file-level state, so a sink must be
 * set before drawing, and a change to the strokes must raise font_generation or remembered boxes
 * would be wrong.
 */
#include "host/font.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/gfx.h"
#include "libs/graph/trig.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/mem.h"
#include "libs/rtl/paths.h"
#include "libs/rtl/status_sink.h"

namespace {

// The glyph used for every character while no font is loaded: a rectangle
// over the whole cell.
const uint8_t rect_glyph[] = {0x80, 0x70, 0x7D, 0x0D, 0x00, FONT_GLYPH_END};

// Owned here: font_load installs a checked image and font_unload frees it. While it is null,
// glyph_of returns the rectangle.
uint8_t* font_image = nullptr;
size_t font_image_size = 0;
int plain_digits_on = 0;
font_sink_fn cur_sink = nullptr;
font_sink_fn saved_sink = nullptr;

// Counts the changes of what the strokes of a text depend on (the font image
// and the digit style), so that remembered boxes of older strokes are not
// used.
uint32_t font_generation = 0;

// Boxes of font_text_bbox remembered by their arguments: the design-rule
// check and the router's free-space search measure the same texts many
// times, and each measure draws every stroke.
struct bbox_memo {
  bool used = false;
  uint32_t generation = 0;
  int32_t x = 0, y = 0, w = 0, h = 0, stroke = 0, angle = 0;
  int align = 0;
  char text[32] = {};
  int32_t box[4] = {};
};
// Each argument set maps to one slot, and a new text simply overwrites the slot's old entry, so
// the memory never grows.
constexpr size_t kBboxMemos = 512;
bbox_memo bbox_memos[kBboxMemos];

// Display sink state: stroke width and the last point.
int32_t display_width = 0;
int32_t display_x = 0;
int32_t display_y = 0;

// Entries are signed 16-bit values, low byte first. An offset of 0x8000 or more therefore reads as
// negative, which both the image check and glyph_of reject.
int16_t read_entry(const uint8_t* image, int entry) {
  return static_cast<int16_t>(static_cast<uint16_t>(image[2 * entry]) |
                              static_cast<uint16_t>(image[2 * entry + 1]) << 8);
}

void set_why(char* why, size_t why_size, const std::string& text) {
  if (!why || why_size == 0) return;
  // Leaves room for the terminator, so a long reason is cut rather than overflowing the buffer.
  size_t n = text.size() < why_size - 1 ? text.size() : why_size - 1;
  std::memcpy(why, text.data(), n);
  why[n] = 0;
}

// The glyph bytes of a character: from the loaded image, or the rectangle.
// The returned run ends with 0xFF or at *end, whichever comes first.
const uint8_t* glyph_of(unsigned code, const uint8_t** end) {
  if (font_image) {
    int entry = static_cast<int>(code);
    // Unless plain digits are on, digits come from a second set at entries 256 to 265: '3' is code
    // 51 and uses entry 51 + 208 = 259.
    if (code >= '0' && code <= '9' && !plain_digits_on) entry = static_cast<int>(code) + 208;
    int32_t off = read_entry(font_image, entry);
    if (off >= 0 && static_cast<size_t>(off) < font_image_size) {
      *end = font_image + font_image_size;
      return font_image + off;
    }
  }
  *end = rect_glyph + sizeof rect_glyph;
  return rect_glyph;
}

// Sums and products are formed in 64 bits and then held at the 32-bit limits, so extreme
// coordinates stick at the edge instead of wrapping to the other side.
int32_t clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// (vx, vy) rotated by the angle and added to (px, py).
void offset_point(int32_t px, int32_t py, int32_t vx, int32_t vy, int32_t angle, int32_t* x,
                  int32_t* y) {
  if (angle != 0) rotate_point(&vx, &vy, angle);
  *x = clamp32(static_cast<int64_t>(px) + vx);
  *y = clamp32(static_cast<int64_t>(py) + vy);
}

// Scaled height of the cell: h x 1.3.
int32_t cell_height(int32_t h) { return clamp32(static_cast<int64_t>(h) * 1300 / 1000); }

void draw_overline(int32_t ox, int32_t oy, int count, int32_t w, int32_t hh, int32_t angle) {
  // The line lies slightly above the cell: a cell height of 130 gives a lift of 130 * 15 / 14 =
  // 139. The lift is rotated with the text, so the line follows its direction.
  int32_t lift = clamp32(static_cast<int64_t>(hh) * 15 / 14);
  int32_t x, y;
  offset_point(ox, oy, 0, lift, angle, &x, &y);
  cur_sink(x, y, 1);
  offset_point(ox, oy, clamp32(static_cast<int64_t>(count) * w), lift, angle, &x, &y);
  cur_sink(x, y, 0);
}

void draw_glyph(unsigned code, int32_t px, int32_t py, int32_t w, int32_t hh, int32_t angle) {
  const uint8_t* end = nullptr;
  const uint8_t* p = glyph_of(code, &end);
  for (; p < end && *p != FONT_GLYPH_END; ++p) {
    // The low seven bits hold column * FONT_ROWS + row and the top bit is the pen flag. The end
    // byte has to be tested before this split, because its bits would also read as a point.
    int v = *p & 0x7F;
    int col = v / FONT_ROWS;
    int row = v % FONT_ROWS;
    // Multiplying before dividing keeps the precision of small sizes: column 3 at width 10 gives
    // 30 / 8 = 3, where 10 / 8 first would lose the fraction three times. Rows below FONT_BASE_ROW
    // give negative heights.
    int32_t gx = clamp32(static_cast<int64_t>(col) * w / 8);
    int32_t gy = clamp32(static_cast<int64_t>(row - FONT_BASE_ROW) * hh / 13);
    int32_t x, y;
    offset_point(px, py, gx, gy, angle, &x, &y);
    cur_sink(x, y, (*p & FONT_PEN_UP) ? 1 : 0);
  }
}

// Extremes collected by the measuring sink.
struct extremes {
  bool any;
  int32_t x1, y1, x2, y2;
};
extremes collected;

// Pen-up points count as well, so a move without a line still widens the box.
void collect_sink(int32_t x, int32_t y, int /*pen_up*/) {
  if (!collected.any) {
    collected = {true, x, y, x, y};
    return;
  }
  if (x < collected.x1) collected.x1 = x;
  if (x > collected.x2) collected.x2 = x;
  if (y < collected.y1) collected.y1 = y;
  if (y > collected.y2) collected.y2 = y;
}

// Runs fn with the collecting sink current and both sink slots kept.
template <class Fn>
extremes collect(Fn fn) {
  // Both slots are put back because fn may change the sinks itself. The result gathers in the one
  // shared variable, so fn must not start another measurement.
  font_sink_fn keep_cur = cur_sink;
  font_sink_fn keep_saved = saved_sink;
  collected = {false, 0, 0, 0, 0};
  cur_sink = collect_sink;
  fn();
  cur_sink = keep_cur;
  saved_sink = keep_saved;
  return collected;
}

void grow_box(const extremes& e, int32_t x, int32_t y, int32_t grow, int32_t* x1, int32_t* y1,
              int32_t* x2, int32_t* y2) {
  // With no points, as for an empty text or a zero size, the box shrinks to the anchor and is not
  // grown by the stroke.
  if (!e.any) {
    *x1 = *x2 = x;
    *y1 = *y2 = y;
    return;
  }
  *x1 = clamp32(static_cast<int64_t>(e.x1) - grow);
  *y1 = clamp32(static_cast<int64_t>(e.y1) - grow);
  *x2 = clamp32(static_cast<int64_t>(e.x2) + grow);
  *y2 = clamp32(static_cast<int64_t>(e.y2) + grow);
}

void report(const char* path, const char* why) {
  std::string text = "Font file ";
  text += path ? path : "";
  text += ": ";
  text += why;
  text += "\n";
  status_sink_write(text.c_str());
}

}  // namespace

// Reads the whole file into a block that the caller must release with mem_free. A missing path or
// a file that cannot be opened gives null without a message; later failures are reported. The size
// stays 0 whenever null is returned.
uint8_t* font_img(const char* path, size_t* size) {
  if (size) *size = 0;
  if (!path || !*path) return nullptr;
  std::FILE* f = path_fopen(path, "rb");
  if (!f) return nullptr;
  uint8_t* image = nullptr;
  long len = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) len = std::ftell(f);
  if (len < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    report(path, "cannot be read");
  } else if (static_cast<size_t>(len) > FONT_FILE_MAX) {
    report(path, "too large for a font file");
  } else {
    // One byte more than the file, so that an empty file still gets a block.
    image = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(len) + 1));
    if (std::fread(image, 1, static_cast<size_t>(len), f) != static_cast<size_t>(len)) {
      report(path, "cannot be read");
      mem_free(image);
      image = nullptr;
    } else if (size) {
      *size = static_cast<size_t>(len);
    }
  }
  std::fclose(f);
  return image;
}

int font_img_check(const uint8_t* image, size_t size, char* why, size_t why_size) {
  // The length is tested first because the loop below reads every table entry without a further
  // bounds check.
  if (!image || size < static_cast<size_t>(FONT_TABLE_BYTES)) {
    set_why(why, why_size, "shorter than its offset table");
    return 0;
  }
  for (int entry = 0; entry < FONT_ENTRIES; ++entry) {
    int32_t off = read_entry(image, entry);
    if (off < 0 || static_cast<size_t>(off) >= size) {
      set_why(why, why_size,
              "glyph " + std::to_string(entry) + " starts outside the file (" +
                  std::to_string(off) + ")");
      return 0;
    }
    // Requiring an end byte between the glyph's start and the end of the file means a glyph walk
    // stops at its own data or a later glyph's end byte, not at the edge of the image.
    if (!std::memchr(image + off, FONT_GLYPH_END, size - static_cast<size_t>(off))) {
      set_why(why, why_size, "glyph " + std::to_string(entry) + " has no end byte");
      return 0;
    }
  }
  return 1;
}

int font_load(font_sink_fn sink, const char* path, int plain_digits) {
  // The sink and digit style take effect before the file is read, and the old font is released.
  // After a failed load they stay set and text is drawn with the rectangle glyph.
  cur_sink = sink;
  plain_digits_on = plain_digits ? 1 : 0;
  ++font_generation;
  font_unload();
  size_t size = 0;
  uint8_t* image = font_img(path, &size);
  if (!image) return 0;
  char why[96];
  if (!font_img_check(image, size, why, sizeof why)) {
    report(path, why);
    mem_free(image);
    return 0;
  }
  font_image = image;
  font_image_size = size;
  ++font_generation;
  return 1;
}

int font_load_display(const char* path, int plain_digits) {
  return font_load(font_display_sink, path, plain_digits);
}

void font_unload() {
  if (font_image) mem_free(font_image);
  font_image = nullptr;
  font_image_size = 0;
  ++font_generation;
}

int font_loaded() { return font_image ? 1 : 0; }

void font_set_sink(font_sink_fn fn) {
  // Only one earlier sink is remembered: a second call before font_restore_sink overwrites it, so
  // nested use loses the outer sink.
  saved_sink = cur_sink;
  cur_sink = fn;
}

void font_restore_sink() { cur_sink = saved_sink; }

font_sink_fn font_current_sink() { return cur_sink; }

int font_set_plain_digits(int plain_digits) {
  int old = plain_digits_on;
  plain_digits_on = plain_digits ? 1 : 0;
  if (plain_digits_on != old) ++font_generation;
  return old;
}

void font_display_sink(int32_t x, int32_t y, int pen_up) {
  // The line starts at the last point received, which may belong to an earlier text, so a stroke
  // sequence has to open with a pen-up point.
  if (!pen_up) gfx_line(display_x, display_y, x, y, display_width);
  display_x = x;
  display_y = y;
}

int font_visible_len(const char* text) {
  int n = 0;
  if (!text) return 0;
  for (const char* p = text; *p; ++p)
    if (*p != '^') ++n;
  return n;
}

void font_draw_text(const char* text, int32_t x, int32_t y, int32_t w, int32_t h, int align,
                    int32_t angle) {
  if (!text || w == 0 || h == 0 || !cur_sink) return;
  int64_t len = static_cast<int64_t>(font_visible_len(text)) * w;
  int32_t hh = cell_height(h);
  int64_t dx = 0, dy = 0;
  // The remainder by 3 picks left, centre or right and the quotient bottom, middle or top. Align 5
  // is right and middle: four characters of width 10 with a cell height of 13 shift by dx = -40
  // and dy = -6. Other values behave like 0.
  if (align >= 0 && align <= 8) {
    switch (align % 3) {
      case 1:
        dx = -(len >> 1);
        break;
      case 2:
        dx = -len;
        break;
      default:
        break;
    }
    switch (align / 3) {
      case 1:
        dy = -(static_cast<int64_t>(hh) >> 1);
        break;
      case 2:
        dy = -static_cast<int64_t>(hh);
        break;
      default:
        break;
    }
  }
  int32_t px, py;
  // The shift is rotated together with the text, so the alignment holds relative to the text's own
  // direction and the anchor stays the centre of rotation.
  offset_point(x, y, clamp32(dx), clamp32(dy), angle, &px, &py);
  int32_t step_x = w, step_y = 0;
  // The advance is rotated once and then added for each character, which keeps the characters
  // evenly spaced at any angle.
  if (angle != 0) rotate_point(&step_x, &step_y, angle);

  bool over_open = false;
  int32_t ox = 0, oy = 0;
  int over_count = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == '^') {
      // The first '^' notes the pen position and the next one draws the line over the characters
      // counted since then, so the overline comes after its characters.
      if (over_open)
        draw_overline(ox, oy, over_count, w, hh, angle);
      else {
        ox = px;
        oy = py;
        over_count = 0;
      }
      over_open = !over_open;
      continue;
    }
    draw_glyph(*p, px, py, w, hh, angle);
    px = clamp32(static_cast<int64_t>(px) + step_x);
    py = clamp32(static_cast<int64_t>(py) + step_y);
    ++over_count;
  }
  // An overline that was never closed runs to the end of the text.
  if (over_open) draw_overline(ox, oy, over_count, w, hh, angle);
}

void font_draw_display(const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
                       int32_t stroke_width, int colour, int rop, int align, int32_t angle) {
  // font_display_sink reads the width from this variable because a sink receives only points. The
  // current sink is used as it is, so lines reach the device only when font_display_sink has been
  // set.
  display_width = stroke_width;
  // Solid line style, solid wide lines with round caps whatever the previous
  // drawing left (attribute 2); attribute 3 is kept.
  gfx_set_attr(0, 1, 2, -1, colour, rop);
  font_draw_text(text, x, y, w, h, align, angle);
}

void font_text_bbox(const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
                    int32_t stroke_width, int align, int32_t angle, int32_t* x1, int32_t* y1,
                    int32_t* x2, int32_t* y2) {
  // The box is a function of the arguments and the font: a text short
  // enough to be remembered is looked up first.
  const size_t len = text ? std::strlen(text) : 0;
  bbox_memo* memo = nullptr;
  // Only texts of up to 31 characters fit the entry with their terminator; longer ones are
  // measured each time.
  if (text && len < sizeof bbox_memo::text) {
    uint64_t k = 1469598103934665603ull;
    auto mix = [&k](uint64_t v) { k = (k ^ v) * 1099511628211ull; };
    for (size_t i = 0; i < len; ++i) mix(static_cast<unsigned char>(text[i]));
    for (int64_t v : {int64_t{x}, int64_t{y}, int64_t{w}, int64_t{h}, int64_t{stroke_width},
                      int64_t{align}, int64_t{angle}})
      mix(static_cast<uint64_t>(v));
    // The remainder by 512 keeps the low nine bits, and multiplication carries only upwards, so
    // arguments differing by a multiple of 512 would share a slot without the folded-in high bits.
    // The hash only picks the slot; the full comparison below decides, so a collision costs a new
    // measurement and not a wrong box.
    memo = &bbox_memos[(k ^ (k >> 29)) % kBboxMemos];
    if (memo->used && memo->generation == font_generation && memo->x == x && memo->y == y &&
        memo->w == w && memo->h == h && memo->stroke == stroke_width && memo->align == align &&
        memo->angle == angle && std::strcmp(memo->text, text) == 0) {
      *x1 = memo->box[0], *y1 = memo->box[1], *x2 = memo->box[2], *y2 = memo->box[3];
      return;
    }
  }
  extremes e = collect([&] { font_draw_text(text, x, y, w, h, align, angle); });
  // Half the stroke width is rounded up, so a stroke of 5 grows the box by 3 on each side.
  grow_box(e, x, y, clamp32((static_cast<int64_t>(stroke_width) + 1) / 2), x1, y1, x2, y2);
  if (memo) {
    memo->used = true;
    memo->generation = font_generation;
    memo->x = x, memo->y = y, memo->w = w, memo->h = h;
    memo->stroke = stroke_width, memo->align = align, memo->angle = angle;
    std::memcpy(memo->text, text, len + 1);
    memo->box[0] = *x1, memo->box[1] = *y1, memo->box[2] = *x2, memo->box[3] = *y2;
  }
}

void font_text_extent(const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
                      int32_t stroke_width, int32_t angle, int align, int32_t* x1, int32_t* y1,
                      int32_t* x2, int32_t* y2) {
  int64_t turned = static_cast<int64_t>(angle) + ANGLE_180;
  // Keeps the half-turned angle within one turn: 270 degrees would become 450, so 90 is used
  // instead.
  if (angle >= 0 && turned > ANGLE_FULL) turned = static_cast<int64_t>(angle) - ANGLE_180;
  // The text is measured as given and turned by half a circle about its anchor, so one box covers
  // both. Although the points go to the collecting sink, font_draw_display still sets the device
  // attributes and display_width, so a caller must set its own attributes again before drawing.
  extremes e = collect([&] {
    font_draw_display(text, x, y, w, h, stroke_width, 15, 0, align, angle);
    font_draw_display(text, x, y, w, h, stroke_width, 15, 0, align, clamp32(turned));
  });
  int64_t grow = stroke_width >= 0 ? (static_cast<int64_t>(stroke_width) + 1) / 2
                                   : static_cast<int64_t>(stroke_width) / 2;
  grow_box(e, x, y, clamp32(grow), x1, y1, x2, y2);
}

void font_text_frame(const char* text, int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle,
                     int align, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  int64_t nw = static_cast<int64_t>(font_visible_len(text)) * w;
  // Works from the cell size alone, without any strokes: a height of 140 gives 140 + 420 / 14 =
  // 170.
  int64_t hf = static_cast<int64_t>(h) + 3 * static_cast<int64_t>(h) / 14;
  if (align < 0 || align > 8) align = 0;
  int64_t left = 0, right = nw, bottom = 0, top = hf;
  switch (align % 3) {
    case 1:
      // An odd width is rounded up on both sides: 25 gives -13 to 13. The height below keeps its
      // exact total instead: 17 gives -9 to 8.
      left = -(nw + 1) / 2;
      right = (nw + 1) / 2;
      break;
    case 2:
      left = -nw;
      right = 0;
      break;
    default:
      break;
  }
  switch (align / 3) {
    case 1:
      bottom = -(hf + 1) / 2;
      top = hf - (hf + 1) / 2;
      break;
    case 2:
      bottom = -hf;
      top = 0;
      break;
    default:
      break;
  }
  // The room for an overline is added after the alignment, so it extends the top edge only and
  // leaves the text where it was.
  if (text && std::strchr(text, '^')) top += hf / 14;

  int32_t cx[4] = {clamp32(left), clamp32(right), clamp32(left), clamp32(right)};
  int32_t cy[4] = {clamp32(bottom), clamp32(top), clamp32(top), clamp32(bottom)};
  int corners = 4;
  if (angle != 0) {
    // The first two corners are opposite ones. After a quarter turn the frame's sides are still
    // parallel to the axes, so these two give the extremes; at other angles all four are needed.
    corners = angle % ANGLE_90 == 0 ? 2 : 4;
    for (int i = 0; i < corners; ++i) rotate_point(&cx[i], &cy[i], angle);
  }
  int32_t lx = cx[0], hx = cx[0], ly = cy[0], hy = cy[0];
  for (int i = 1; i < corners; ++i) {
    if (cx[i] < lx) lx = cx[i];
    if (cx[i] > hx) hx = cx[i];
    if (cy[i] < ly) ly = cy[i];
    if (cy[i] > hy) hy = cy[i];
  }
  *x1 = clamp32(static_cast<int64_t>(lx) + x);
  *x2 = clamp32(static_cast<int64_t>(hx) + x);
  *y1 = clamp32(static_cast<int64_t>(ly) + y);
  *y2 = clamp32(static_cast<int64_t>(hy) + y);
}

void font_reset() {
  font_unload();
  plain_digits_on = 0;
  // The remembered boxes are not cleared, but the new generation keeps them from matching.
  ++font_generation;
  cur_sink = nullptr;
  saved_sink = nullptr;
  display_width = display_x = display_y = 0;
  collected = extremes();
}
