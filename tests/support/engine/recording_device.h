// A drawing context that records every primitive the drawing device sends
// it, with the engine colour index and raster-operation flags in force, so
// that display tests can assert what was drawn and in which order without
// looking at pixels. install() makes it the device's target; the destructor
// puts the device back to no target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/draw_context.h"
#include "host/gfx.h"

namespace zt {

struct recorded_call {
  char kind;  // 'p' pixel, 'l' line, 'r' rectangle, 'a' arc, 'c' disc
  int32_t v[6];
  int colour;     // engine colour index
  int rop_flags;  // 0 draw, 2 erase, bit 0 XOR, 8 overwrite
  int attr1, attr2;
};

class recording_device : public draw_context_if {
 public:
  recording_device() = default;
  ~recording_device() override { gfx_set_target(GFX_TARGET_NONE, nullptr, nullptr); }
  void install() { gfx_set_target(GFX_TARGET_CONTEXT, this, nullptr); }

  void SetRop(int) override {}
  void SetColor(rgb_t) override {}
  void SetBrushColor(rgb_t) override {}
  void SetPenStyle(int) override {}
  void SetAttributes(int, int, int) override {}
  void Pixel(int32_t x, int32_t y) override { add('p', {x, y, 0, 0, 0, 0}); }
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w) override {
    add('l', {x1, y1, x2, y2, w, 0});
  }
  void Rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    add('r', {x1, y1, x2, y2, 0, 0});
  }
  void Arc(int32_t cx, int32_t cy, int32_t r, int32_t s, int32_t sw, int32_t w) override {
    add('a', {cx, cy, r, s, sw, w});
  }
  void Circle(int32_t cx, int32_t cy, int32_t r) override { add('c', {cx, cy, r, 0, 0, 0}); }

  std::vector<recorded_call> calls;
  void clear() { calls.clear(); }
  // The calls as "kind:colour:rop" items, e.g. "c:3:0 l:12:0".
  std::string summary() const {
    std::string s;
    for (const recorded_call& c : calls) {
      if (!s.empty()) s += ' ';
      s += std::string(1, c.kind) + ':' + std::to_string(c.colour) + ':' +
           std::to_string(c.rop_flags);
    }
    return s;
  }
  int count(char kind) const {
    int n = 0;
    for (const recorded_call& c : calls) n += c.kind == kind;
    return n;
  }
  int count_colour(int colour) const {
    int n = 0;
    for (const recorded_call& c : calls) n += c.colour == colour;
    return n;
  }

 private:
  void add(char kind, std::initializer_list<int32_t> v) {
    recorded_call c{};
    c.kind = kind;
    int i = 0;
    for (int32_t x : v) c.v[i++] = x;
    c.colour = gfx_device.color;
    c.rop_flags = gfx_device.rop_flags;
    c.attr1 = gfx_device.attr1;
    c.attr2 = gfx_device.attr2;
    calls.push_back(c);
  }
};

}  // namespace zt
