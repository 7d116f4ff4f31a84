// The canonical text dump of the design stores: one line per object in a
// fixed order, so that a test (or a tool) compares a whole store with one
// text. Later stores add their sections here.
//
// Copper, per layer 1..33 that holds any:
//   L<layer> HOR y=<a> x=<low>..<high> net=<n> code=<c> flags=<hex>
//   L<layer> VER x=<a> y=<low>..<high> ...
//   L<layer> D45 d=<a> s=<low>..<high> (<x1>,<y1>)-(<x2>,<y2>) ...
//   L<layer> D135 s=<a> d=<low>..<high> (<x1>,<y1>)-(<x2>,<y2>) ...
//   L<layer> VEC (<x1>,<y1>)-(<x2>,<y2>) ...
//   L<layer> ARC c=(<x>,<y>) r=<r> a=<start>..<end> ...
//   L<layer> POLY pts=(x,y)... fill=<contours> pat=<p> dist=<d> clr=<c> th=<t> ...
// Straight segments in tree order (kinds HOR, VER, D45, D135; constant
// coordinate ascending, low end ascending), then vectors, arcs and polygons
// in list order. Net numbers are plain numbers (NO_NET shows as 65535).
// Then one line "USE <code> <count>" per trace code in use and a line
// "MAXTRC width=<w> clearance=<c>" when the technology tables exist.
// Then pads, shapes and components (below).
#pragma once

#include <string>

struct dump_options {
  // Also show list records still linked under an open sweep (with their
  // store marks); the canonical dump leaves them out.
  bool marked = false;
};

// Header values, one line per group:
//   DESIGN name=<name>
//   BOARD (<min>)-(<max>) ref=(<x>,<y>)
//   GRID <grid> swap=<level> res=<num>/<den>
//   LAYERS <count> stack=<expression> spans=<from>-<to>,...
//   VIADEF code=<c> shift=<s> rot=<r>
//   ROUTER opts=<hex> backup=<s> step=<step>
//   LAYERDIR <32 values>
//   PLANES <32 net numbers>
std::string dump_header();
// Technology rows that are not all zero, then the board values:
//   TRC <code> width=<w> clearance=<c>
//   PADSHAPE <group>/<code> x1= x2= y= corner= clr= d=<h>,<v> th=<h>,<v>
//   DRILL <code> dia=<d> rad=<r>
//   BOARDVALUES tol=<t> outline=<c> mask=<hex> wave=<dir>,<top>,<bottom>
std::string dump_tech();
std::string dump_copper(const dump_options& options = {});
// Pads and vias in walk order (x ascending, then y):
//   PAD (<x>,<y>) cmp=<name> pin=<i>|via net=<n> code=<c> mask=<hex> rot=<r> type=<t> flags=<hex>
// then "PADUSE <code> <count>" per pad code in use.
std::string dump_pads();
// Every shape in memory in name order, as shape_dump writes it.
std::string dump_shapes();
// Components in list (name) order, one line each:
//   CMP <name> /<alias> shape=<s> at=(<x>,<y>) rot=<r> flags=<hex> name=(..) a= h= w= l=
//   alias=(..) ... force=(<x>,<y>) place=<w1>,<w2>,<long>,<real> KEY=value; ...
std::string dump_components();
// Nets in number order, then texts in list order:
//   NET <n> name="<name>" flags=<hex> ext=(<min>)-(<max>) sum=(<x>,<y>) pins=<n>
//   TEXT (<x>,<y>) h=<h> w=<w> line=<l> rot=<r> layer=<l> "<text>"
std::string dump_nets();
std::string dump_texts();
// The clearance markers in list order (newest first), then the state:
//   MARK (<x>,<y>)
//   MARKS count=<n> drawn=<0|1> result=<bits> inherit=<net>
std::string dump_markers();
// Every store this build has, in a fixed order: header, technology, copper,
// pads, shapes, components, nets, texts.
std::string dump_design(const dump_options& options = {});
