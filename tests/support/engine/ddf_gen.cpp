#include "support/engine/ddf_gen.h"

namespace zt {

namespace {

std::string repeat(const char* item, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += item;
  }
  return out + "\n";
}

}  // namespace

std::string ddf_generate(int major, int minor) {
  const int v = major * 100 + minor;
  // The board is (0,0)-(7559,4724) in the file; the loader moves it by
  // (-3720, -2280), so every coordinate below is written at its final value
  // plus that offset.
  auto X = [](int x) { return std::to_string(x + 3720); };
  auto Y = [](int y) { return std::to_string(y + 2280); };
  std::string f = "*P TEST " + std::to_string(major) + " " + std::to_string(minor) + "\n";
  if (major < 4) {
    f += "7559,4724,60,0;\n";
  } else {
    f += "7559,4724,0,0,60,0,";
    if (v >= 480) f += "1,";
    f += "2 (|)\n";
    if (minor > 0) f += "0,0\n";
    if (minor >= 3) {
      f += "240 0 0\n";
      f += v >= 420 ? "0 5 60\n" : "0 0 0 0 5\n";
      f += repeat("0", 32);
    }
    if (minor >= 10) f += repeat("65535", 32);
  }
  // Technology.
  const std::string via = v >= 420 ? "240" : "33";
  f += "*TT 1,15,11\n*TT 2,24,15\n";
  for (const char* g : {"0", "1", "2"}) {
    for (const std::string& code : {std::string("16"), via}) {
      f += std::string("*T") + g + " " + code +
           (code == "16" ? ",35,35,28,14,10" : ",24,24,48,24,11");
      // D-codes from 4.05, thermal D-codes from 4.10 (set on the top row).
      const bool top = std::string(g) == "1" && code == "16";
      if (v >= 405) f += top ? ",7,8" : ",0,0";
      if (v >= 410) f += top ? ",9,10" : ",0,0";
      f += "\n";
    }
  }
  // Drill diameter 28: tenths of a millimetre before 4, the radius up to
  // 4.10, the diameter from 4.11.
  f += "*TD " + via + "," + (v < 400 ? "6" : v <= 410 ? "14" : "28") + "\n";
  f += v >= 480 ? "*TC 2 48\n" : "*TC 2\n";
  f += "*TP FFFFFFFF\n*TS H 0 0\n";
  // Copper: a horizontal chain on net 0 at y 0 from x -600 to -60.
  if (major < 4) {
    f += "*LH 1 " + Y(0) + "\n" + X(-600) + " " + X(-60) + " 0 2V;\n";
  } else {
    f += "*L 1 " + Y(0) + "\n" + X(-600) + " " + X(-60) + " 1 0 2";
    if (v >= 411) f += " 128";
    f += ";\n";
    // Files 4.00 to 4.03 write "Variable" as bit 4.
    const char* variable = v <= 403 ? "16" : "128";
    f += "*LV 1 " + X(-600) + " " + Y(0) + " " + X(-700) + " " + Y(50) + " 0 2 " + variable + "\n";
    f += "*LA 1 " + X(0) + " " + Y(0) + " 300 0 5760 1 2 0\n";
    f += "*LP 2 1 3 20 2 ";
    if (v >= 412) f += "11 ";
    if (v >= 480) f += "1 ";
    f += "0\n";
    f += X(-500) + " " + Y(-500) + " " + X(500) + " " + Y(-500) + " " + X(500) + " " + Y(500) +
         " " + X(-500) + " " + Y(500) + ":";
    f += X(-100) + " " + Y(-100) + " " + X(100) + " " + Y(-100) + " " + X(100) + " " + Y(100) +
         " " + X(-100) + " " + Y(100) + ";\n";
  }
  // One via at (-700, 50).
  if (major < 4) {
    f += "*V " + X(-700) + "\n" + Y(50) + " 0 0 3000;\n";
  } else {
    f += "*V " + X(-700) + "\n" + Y(50) + " 0 " + std::string(v >= 416 ? "240" : "33") +
         " 3 0 0 0 0;\n";
  }
  // Nets (the pin extents as the file holds them, before the offset) and a
  // text at (-1000, -2000).
  f += "*N \"GND 130 " + X(-60) + " " + X(-60) + " " + Y(0) + " " + Y(0) + " " + X(-60) + " " +
       Y(0) + " 1;\n";
  f += "*N \"SIG 130 " + X(60) + " " + X(60) + " " + Y(0) + " " + Y(0) + " " + X(60) + " " + Y(0) +
       " 1;\n";
  f += "*N \" 0 -60000 -60000 -60000 -60000 0 0 0;\n";
  f += "*X " + X(-1000) + " " + Y(-2000) + " 120 " + (major < 4 ? "" : "90 ") + "100 0 " +
       (major < 4 ? "" : "0 ") + "HELLO\n";
  return f;
}

}  // namespace zt
