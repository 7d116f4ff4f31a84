// Reading a block file (engine/edit/block_file.h) into the design as a
// floating copy block, which the user then places as a Block Copy places its
// copy.
//
// The file is read in two passes. The first checks that the file is a
// design file whose layers fit the design (the same layer count and layer
// stack) and notes its nets. The second reads the objects into the stores
// inside an edit record while the design's own objects are taken out, takes
// copies of what was read, and rolls the record back: the stores are then
// exactly as before, whatever the file held, and the copies float.
//
// What the copies get:
// - Nets: one design net per file net the block uses, under the file's name
//   when the design has no net of that name, else a fresh "$COPY$n" net (as
//   Block Copy gives its copies): an imported block never joins a net of the
//   design by accident.
// - Components: the file's names, except that a name the design has (or an
//   earlier component of the block has) gets a new one by the rule of Block
//   Copy (the prefix and the highest number in use plus one).
// - Shapes: a shape of the file that the design does not have is stored
//   under its name; one the design has with the same contents is the
//   design's; one the design has with other contents is stored under a new
//   name ("NAME_1", "NAME_2", ...), so no shape of the design changes. A
//   shape the file lacks is found in the design or the libraries. Only the
//   shapes the block's components use are stored.
// - Trace and pad codes keep their numbers; their sizes are those of the
//   design's technology (the file's technology records are not read).
#pragma once

#include <vector>

struct shape_rec;

// Results of block_file_read besides BLOCK_FILE_OK (engine/edit/block_file.h).
enum : int {
  BLOCK_READ_UNREADABLE = -10,  // the file cannot be opened
  BLOCK_READ_FOREIGN = -11,     // not a design file, or a version that is not read
  BLOCK_READ_LAYERS = -12,      // its layer count or layer stack is not the design's
  BLOCK_READ_BAD = -13,         // a bad or cut record
  BLOCK_READ_EMPTY = -14,       // nothing to import
  BLOCK_READ_REFUSED = -15,     // a name did not fit, the net table is full, or memory ran out
};

// Reads the block file at path into the current block: a floating copy
// block (state BLOCK_COPY, keeping its own nets) whose outline is the
// rectangle over the objects, from its lower-left corner on the grid (the
// reference point). The nets the block uses are made in the design (inside
// the caller's edit record, when one is open); the stores hold nothing else
// of it until it is put down. Shapes stored for it are added to
// *shapes_added (block_import_shapes_drop takes them away again when the
// import is given up). No block may be pending. On failure the error is
// shown, nothing is current, and the design and the shapes are as before.
int block_file_read(const char* path, std::vector<shape_rec*>* shapes_added);

// Frees the shapes an import stored, when the block that used them was
// given up (nothing else uses them then); empties the list.
void block_import_shapes_drop(std::vector<shape_rec*>* shapes);
