// Block files: a block written to a file of its own and read back. A block
// file is a design file (engine/files/ddf_write.h) that holds only the
// block's objects: its components with their shapes, copper, vias, texts
// and copper polygons. The technology, the shapes in memory and the net
// records come along as they are in the design, so the file loads as a
// design as well. Block Import reads it back into a design
// (engine/edit/block_import.h).
#pragma once

struct gpoly;

// Results of block_file_write.
enum : int {
  BLOCK_FILE_OK = 0,
  BLOCK_FILE_EMPTY = 1,    // nothing the include flags choose lies inside the outline
  BLOCK_FILE_FAILED = -1,  // the writer refused or failed (its error shown)
};

// Writes the elements the include flags (engine/edit/block.h) choose inside
// the outline to path as a design file, through a temporary file renamed
// over path, so a failure leaves an old file as it was. The design is left
// exactly as it was (the work runs inside an edit record that is rolled
// back) and is not marked changed. No block may float while it runs.
int block_file_write(const gpoly* outline, int include, const char* path);

// A polygon far beyond the working area on every side (the caller frees
// it): everything of the design lies inside.
gpoly* block_file_everywhere();
