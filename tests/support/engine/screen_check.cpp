/*
 * Compares what a command left on the view's surface with a repaint of the same view, pixel by
 * pixel and by colour. screen_compare copies the surface, repaints it in place, copies it again
 * and collects the differences; screen_check turns the result into a text and can write images of
 * it. The first copy must be taken before the repaint, which overwrites the surface.
 */
#include "support/engine/screen_check.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "host/crsh.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "host/raster.h"
#include "support/engine/png8.h"
#include "support/host/scripted_backend.h"

namespace zt {

namespace {

// The surface's pixels (width columns of each row) and palette.
void copy_out(const CRasterSurface& s, int width, std::vector<uint8_t>* pixels,
              std::vector<uint32_t>* palette) {
  const int height = s.Height();
  pixels->assign(static_cast<size_t>(width) * height, 0);
  // Copied row by row because a surface row can be longer than the view is wide; the copy has no
  // gaps, so pixel (x, y) is at y * width + x.
  for (int y = 0; y < height; ++y)
    std::copy_n(s.Bits() + static_cast<size_t>(y) * s.RowLength(), width,
                pixels->data() + static_cast<size_t>(y) * width);
  palette->assign(s.Palette(), s.Palette() + 256);
}

png8_image image_of(const screen_diff& d, const std::vector<uint8_t>& pixels,
                    const std::vector<uint32_t>& palette) {
  png8_image im;
  im.width = d.width;
  im.height = d.height;
  im.pixels = pixels;
  // Only the first 32 colours are kept, which leaves the entries from 32 on free for the
  // difference image.
  im.palette.assign(palette.begin(), palette.begin() + 32);
  return im;
}

std::string write_images(const screen_diff& d, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::current_path() / "screen_check";
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string base = (folder / name).string();
  bool ok = png8_write(base + ".view.png", image_of(d, d.view, d.view_palette));
  // The write stands before `&& ok` so that it is still tried when an earlier image failed.
  ok = png8_write(base + ".fresh.png", image_of(d, d.fresh, d.fresh_palette)) && ok;
  // The view dimmed (entries 32..63) with the differing pixels red (64).
  png8_image diff = image_of(d, d.view, d.view_palette);
  // The mask clears the lowest bit of each colour byte, so the shift cannot carry it into the byte
  // below: 0x0101FF becomes 0x00007F.
  for (int i = 0; i < 32; ++i) diff.palette.push_back((d.view_palette[i] & 0xFEFEFE) >> 1);
  diff.palette.push_back(0x0000FF);
  for (size_t i = 0; i < diff.pixels.size(); ++i) {
    const bool same = d.view_palette[d.view[i]] == d.fresh_palette[d.fresh[i]];
    // A matching pixel of index 5 becomes 37, its dimmed twin.
    diff.pixels[i] = same ? static_cast<uint8_t>(32 + (d.view[i] & 31)) : uint8_t{64};
  }
  ok = png8_write(base + ".diff.png", diff) && ok;
  return ok ? "; images written to " + base + ".{view,fresh,diff}.png"
            : "; the images could not be written to " + folder.string();
}

}  // namespace

screen_diff screen_compare(scripted_host& ui) {
  screen_diff d;
  CRasterSurface* s = ui.view_surface();
  const redraw_fn redraw = redraw_callback();
  // Returns with `painted` still false, which screen_check reports as a fault, not as a match.
  if (!s || s->Height() <= 0 || s->Bits() == nullptr || !redraw) return d;
  d.painted = true;
  d.width = std::min(ui.view_width(), s->RowLength());
  d.height = s->Height();
  copy_out(*s, d.width, &d.view, &d.view_palette);

  // A repaint of the view, as its paint handler makes one, with the drawing
  // target put back afterwards.
  const gfx_device_state saved = gfx_device;
  const bool was_painting = ui.view_painting();
  ui.set_painting(true);
  gfx_target_view();
  s->Resize(d.width, d.height);  // the same size: cleared to the background
  redraw(0, 0, d.width, d.height);
  ui.set_painting(was_painting);
  gfx_set_target(saved.kind, saved.context, saved.surface);
  copy_out(*s, d.width, &d.fresh, &d.fresh_palette);

  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      const size_t i = static_cast<size_t>(y) * d.width + x;
      // Colours are compared, not indexes: the two palettes may differ, and two indexes may hold
      // the same colour.
      if (d.view_palette[d.view[i]] == d.fresh_palette[d.fresh[i]]) continue;
      // The first difference sets the box to a single pixel; later ones widen it.
      if (d.differing++ == 0) {
        d.left = d.right = x;
        d.top = d.bottom = y;
      } else {
        d.left = std::min(d.left, x);
        d.right = std::max(d.right, x);
        d.top = std::min(d.top, y);
        d.bottom = std::max(d.bottom, y);
      }
    }
  }
  return d;
}

std::string screen_check(scripted_host& ui, const screen_check_options& options) {
  std::string fault;
  // This fault is kept and joined with "; " to whatever the comparison finds.
  if (options.command_ended && crsh_count() > 0)
    fault = std::to_string(crsh_count()) + " cursor drawing(s) still installed after the command";
  const screen_diff d = screen_compare(ui);
  if (!d.painted) {
    if (!fault.empty()) fault += "; ";
    return fault + "the view has no painted surface to compare (paint it before the command)";
  }
  if (d.differing == 0) return fault;
  if (!fault.empty()) fault += "; ";
  fault += std::to_string(d.differing) + " pixel(s) differ from a fresh redraw in the box (" +
           std::to_string(d.left) + ", " + std::to_string(d.top) + ")-(" + std::to_string(d.right) +
           ", " + std::to_string(d.bottom) + ") of " + std::to_string(d.width) + " x " +
           std::to_string(d.height);
  if (!options.image_name.empty()) fault += write_images(d, options.image_name);
  return fault;
}

}  // namespace zt
