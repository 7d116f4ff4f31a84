// Placeholder bodies of the shape editor's mode, opening, storing, drawing
// and outline until they are built; the shape editor module replaces this
// file.
#include "engine/edit/shape_editor.h"
#include "engine/ui/shape_mode.h"

// Defines the editor's modified flag and edited name, which the pad, move and change code shares,
// together with functions that ignore their arguments, have no effect and return a fixed result.
// The flag is raised by edits made outside these functions, and nothing here lowers it again.
int shape_edit_modified = 0;
// The extra byte holds the terminating zero. While the name is empty, temporary_copy reports
// false.
char shp_edit_name[SHAPE_NAME_MAX + 1] = {};

int shape_mode_enter() { return 0; }
int shape_mode_exit() { return 1; }
int shape_edit(const char*) { return 0; }
int shape_edit_prompt() { return 0; }
int shape_edit_finish() { return 0; }
int shape_delete_cmd() { return 0; }
int shape_origin_set() { return 1; }
int shape_line_cmd() { return 1; }
int shape_arc_cmd() { return 1; }
int shape_vertex_move(int32_t, int32_t) { return 0; }
int shape_vertex_delete(int32_t, int32_t) { return 0; }
int shape_arc_move(shape_arc*, int32_t, int32_t) { return 0; }
int shape_arc_delete(shape_arc*) { return 0; }
int shape_in_use(const shape_rec*) { return 0; }
shape_vertex* shp_vertex_neighbour(shape_vertex*, int32_t, int32_t) { return nullptr; }
void shape_draw_objects(const char*) {}
void shape_draw_all(const char*, int) {}
void shape_pad_erase(shape_pin*) {}
void shape_pad_draw(shape_pin*) {}
void shp_arc_mark(shape_arc*, int) {}
void shp_vertex_mark(shape_vertex*, int) {}
void shp_pad_mark(shape_pin*, int) {}
void shp_name_mark(int) {}
void shp_alias_mark(int) {}
