// Every name under which the front end, the checks and the autorouter call
// an editing service is declared, with the arguments they pass: the address
// of each is taken in an unevaluated context, so the test links before the
// bodies exist. Aliases of the work area, which exists already, are checked
// to be the very same objects.

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

#include "engine/db/objlist.h"
#include "engine/db/shape.h"
#include "engine/db/tech.h"
#include "engine/edit/block.h"
#include "engine/edit/component_edit.h"
#include "engine/edit/drag.h"
#include "engine/edit/pour.h"
#include "engine/edit/pour_void.h"
#include "engine/edit/shape_editor.h"
#include "engine/edit/trace_edit.h"
#include "engine/edit/via_edit.h"
#include "engine/ui/block_mode.h"
#include "engine/ui/component_mode.h"
#include "engine/ui/poly_mode.h"
#include "engine/ui/route.h"
#include "engine/ui/shape_mode.h"
#include "engine/ui/text_mode.h"
#include "engine/ui/trace_mode.h"

// Incomplete types are enough, because the checks below use these six only behind pointers. They
// are declared at global scope on purpose: a declaration inside the unnamed namespace would create
// a new, different type of the same name, and the signatures that mention it would no longer match
// those in the headers.
struct gpnt;
struct gpoly;
struct pad_handle;
struct trc_handle;
struct trc_listed;
struct txt_rec;

namespace {

// The comparison is exact and allows no conversion: a changed return type, a lost const behind a
// pointer, or int32_t turned into uint32_t stops the build with the name in the message. For a
// function, &name gives a function pointer; for a variable, it gives a pointer to the variable's
// type, so an entry written int* stands for an int object. An overloaded name fails too, since
// decltype cannot choose among the overloads. Default arguments are not part of the type and go
// unnoticed.
#define DECLARED(name, ...) \
  static_assert(std::is_same_v<decltype(&name), __VA_ARGS__>, #name " is declared as called")

using cmd = int (*)();
using act = void (*)();

// Blocks.
DECLARED(block_continue, cmd);
// cmd and act differ only in the return type, so a command that changes from int to void fails
// here even if its callers ignore the result.
DECLARED(block_copy, cmd);
DECLARED(block_current, block_rec* (*)());
DECLARED(block_defined, cmd);
DECLARED(block_delete, cmd);
DECLARED(block_free, act);
DECLARED(block_incl_get, cmd);
DECLARED(block_incl_set, void (*)(int));
DECLARED(block_mode_enter, cmd);
DECLARED(block_mode_exit, cmd);
DECLARED(block_move, cmd);
DECLARED(block_move_cmps, cmd);
DECLARED(block_outline_hide, act);
DECLARED(block_reset, act);
DECLARED(block_select, int (*)(int, int, const char*));
DECLARED(block_undo, cmd);
DECLARED(block_state_get, cmd);
DECLARED(block_take, int (*)(int, int, const char*));
DECLARED(block_define, gpnt* (*)());
DECLARED(block_drag, int (*)(int));
// The two lists are passed by address, so the callee can change the caller's own obj_list
// variables.
DECLARED(block_collect, int (*)(const gpoly*, obj_list*, obj_list*, int, int));
DECLARED(block_put_back, void (*)(obj_list*));
DECLARED(block_list_free, void (*)(obj_list*));
// Here obj_list is passed by value, unlike in the two entries above. The callee gets its own copy
// of the list variable, and an obj_list* in this place would not match.
DECLARED(block_draw_list, void (*)(obj_list, int));
DECLARED(block_draw_list_hl, void (*)(obj_list, int));
DECLARED(block_outline_show, act);
DECLARED(block_redraw, act);
DECLARED(block_redraw_cmps, act);
DECLARED(obj_move_list, void (*)(obj_list, int32_t, int32_t, int32_t, int32_t, int32_t));
// Only types are compared. The two lists, or two of the five int32_t values, could change places
// in the declaration and this check would still pass, so a reordering has to be followed up at the
// callers by hand.
DECLARED(block_place_check,
         int (*)(obj_list, obj_list, int32_t, int32_t, int32_t, int32_t, int32_t));
DECLARED(block_place, void (*)(int32_t, int32_t, int32_t));
DECLARED(block_drop_copy, int (*)(obj_list, obj_list));
DECLARED(cmp_copy_rename, int (*)(obj_list));
DECLARED(block_net_rename, void (*)(obj_list, obj_list));
DECLARED(conflict_point_add, void (*)(int32_t, int32_t));
DECLARED(conflict_marks_draw, void (*)(int));
DECLARED(conflict_points_free, act);

// Chamfer.
DECLARED(chamfer_distance, int32_t*);
DECLARED(trc_chamfer, cmd);

// Components.
DECLARED(cmp_pick, cmp_rec* (*)());
// A variable, not a function: the front end reads or writes the int directly. Replacing it with a
// getter of the same name would turn &cmp_place_angle into a function pointer and fail here.
DECLARED(cmp_place_angle, int*);
DECLARED(cmp_place_at, int (*)(cmp_rec*, int32_t, int32_t, int));
// The const applies to the shape behind the pointer and so belongs to the type. A const on the
// parameter itself would be dropped from the function type and make no difference.
DECLARED(cmp_place_drag_begin, void (*)(const shape_rec*, int32_t, int32_t));
DECLARED(cmp_place_drag_end, act);
DECLARED(cmp_place_prompt, void (*)(const char*));
DECLARED(cmp_renumber, int (*)(const char*, int, int));
DECLARED(cmp_text_move_any, cmd);
DECLARED(cmp_text_move_of, int (*)(cmp_rec*));
DECLARED(component_delete, cmd);
DECLARED(component_drag, cmd);
DECLARED(component_glue, cmd);
DECLARED(component_mode_enter, cmd);
DECLARED(component_mode_exit, cmd);
DECLARED(component_move, cmd);
DECLARED(force_vec_update, act);
DECLARED(histo_update, act);
DECLARED(move_rats_get, cmd);
DECLARED(move_rats_set, void (*)(int));

// Copper statistics and the Modify traces selection.
DECLARED(garc_length, int64_t (*)(const garc*));
// Results come back through six pointers, five to int64_t and a last one to int32_t. Moving the
// 32-bit one is caught; swapping two of the 64-bit ones is not.
DECLARED(net_trace_lengths,
         void (*)(uint32_t, int64_t*, int64_t*, int64_t*, int64_t*, int64_t*, int32_t*));
DECLARED(trc_layer_stats, void (*)(int, int64_t*, int32_t*));
DECLARED(trc_length_text, char* (*)(int64_t, char*));
DECLARED(trc_modify_enter, cmd);
DECLARED(trc_modify_exit, cmd);
DECLARED(trc_net_change, void (*)(uint32_t, int, int));
DECLARED(trc_sel_apply, void (*)(int, int));
DECLARED(trc_sel_code_get, cmd);
DECLARED(trc_sel_delete, act);
// Layers and net are uint32_t, while the code and type getters return int and can share cmd.
// Mixing the two up fails, although both have the same width on common platforms.
DECLARED(trc_sel_layers_get, uint32_t (*)());
DECLARED(trc_sel_mark, act);
DECLARED(trc_sel_net_get, uint32_t (*)());
DECLARED(trc_sel_new_code_get, cmd);
DECLARED(trc_sel_new_code_set, void (*)(int));
DECLARED(trc_sel_new_type_get, cmd);
DECLARED(trc_sel_new_type_set, void (*)(int));
DECLARED(trc_sel_set_code, void (*)(int));
DECLARED(trc_sel_set_layers, void (*)(uint32_t));
DECLARED(trc_sel_set_net, void (*)(uint32_t));
DECLARED(trc_sel_set_type, void (*)(int));
DECLARED(trc_sel_type_get, cmd);
DECLARED(trc_sel_unmark, act);

// Padstack layers.
DECLARED(padstack_enable_top, cmd);
DECLARED(padstack_disable_top, cmd);
DECLARED(padstack_enable_inner, cmd);
DECLARED(padstack_disable_inner, cmd);
DECLARED(padstack_enable_bottom, cmd);
DECLARED(padstack_disable_bottom, cmd);
DECLARED(padstack_sel_set, void (*)(int, int));

// Trace mode, highlight and the trace commands.
DECLARED(highlighted_net, uint32_t*);
DECLARED(item_info, cmd);
DECLARED(layer_keys_bind, act);
DECLARED(layer_keys_unbind, act);
DECLARED(net_highlight, void (*)(uint32_t));
DECLARED(trace_arc, cmd);
DECLARED(trace_continue, cmd);
DECLARED(trace_delete, cmd);
DECLARED(trace_delete_all, cmd);
DECLARED(trace_delete_net, cmd);
DECLARED(trace_delete_open_ends, cmd);
DECLARED(trace_layer_push, cmd);
DECLARED(trace_mode_enter, cmd);
DECLARED(trace_mode_exit, cmd);
DECLARED(trace_move, cmd);
DECLARED(trace_new, cmd);
// The routing services that the trace edit commands and the trace bar share.
DECLARED(route_highlight_reset, act);
DECLARED(route_highlight_set, void (*)(int));
DECLARED(rule_violation_ask, cmd);
DECLARED(trace_hl_key_bind, act);
DECLARED(trace_hl_key_unbind, act);
DECLARED(trace_keys_restore, act);
DECLARED(trace_keys_save, act);
DECLARED(via_shift_choose, cmd);
// The route net and copper_touched below are shared variables: code that names them works on the
// object itself, so their types must stay exactly uint32_t and int.
DECLARED(route_net, uint32_t*);
DECLARED(copper_touched, int*);

// The geometry services of the autorouter and the checks.
DECLARED(trc_cut_area,
         void (*)(uint32_t, int, int, uint32_t, int32_t, int32_t, int32_t, int32_t, int));
DECLARED(trc_drag, int (*)(int32_t, int32_t, int32_t, int32_t, int));
DECLARED(trc_expand, int (*)(int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int,
                             uint32_t, int, int));
DECLARED(trc_join_add,
         int (*)(int32_t, int32_t, int32_t, int32_t, int, uint32_t, int, int, int, int));
DECLARED(via_can_widen, int (*)(pad_handle*, pad_handle*));
DECLARED(via_delete_pick, cmd);
DECLARED(via_delete_unused, cmd);
DECLARED(via_drag_to, int (*)(pad_handle*, int32_t, int32_t, int));
DECLARED(via_shift_allowed, cmd);

// Object lists.
DECLARED(obj_list_walk_all, obj_node* (*)(obj_list, obj_walk_fn, void*));

// Copper polygons.
DECLARED(poly_create, void (*)(uint32_t, int, int, int, int, int));
DECLARED(poly_delete, cmd);
DECLARED(poly_delete_islands, cmd);
DECLARED(poly_edit_word_set, void (*)(trc_handle*));
DECLARED(poly_enter, int (*)(int));
DECLARED(poly_fill_code, int (*)(int));
DECLARED(poly_fill_index, int (*)(int));
DECLARED(poly_outline_erase, act);
DECLARED(poly_pick, cmd);
DECLARED(poly_picked, trc_handle* (*)());
DECLARED(poly_points, gpnt* (*)());
DECLARED(poly_refill, void (*)(trc_handle*));
DECLARED(poly_refill_all, act);
DECLARED(poly_void, glist* (*)(const gpoly*, uint32_t, int, int, int, int));
// The steps of poly_void.
DECLARED(trc_find_free, int (*)(trc_handle*, void*));
// The steps take their state as an untyped void*, so the compiler cannot check what a caller
// passes there. Only the first parameter, the kind of object visited, is pinned down by type.
DECLARED(pad_find_free, int (*)(pad_handle*, void*));
DECLARED(poly_find_free, int (*)(trc_listed*, void*));
// The text steps return void, here and in txt_void_conn, where the trace, pad and polygon steps
// return int. They therefore cannot hand a result back to their caller except through the context.
DECLARED(txt_find_free, void (*)(txt_rec*, void*));
DECLARED(trc_check_conn_void, int (*)(void*));
DECLARED(trc_void_conn, int (*)(trc_handle*, void*));
DECLARED(pad_void_conn, int (*)(pad_handle*, void*));
DECLARED(poly_void_conn, int (*)(trc_listed*, void*));
DECLARED(txt_void_conn, void (*)(txt_rec*, void*));
DECLARED(poly_update_all, cmd);
DECLARED(poly_vertex_add, cmd);
DECLARED(poly_vertex_delete, cmd);
DECLARED(poly_vertex_edit, cmd);
DECLARED(poly_vertex_edit_end, cmd);
DECLARED(poly_vertex_move, cmd);

// The shape editor.
DECLARED(shape_choose_open, cmd);
DECLARED(shape_edit, int (*)(const char*));
DECLARED(shape_edit_active, int*);
DECLARED(shape_edit_load, void (*)(const shape_rec*));
DECLARED(shape_edit_modified, int*);
DECLARED(shape_edit_store, cmd);
DECLARED(shape_extents, void (*)(int32_t*, int32_t*, int32_t*, int32_t*));
DECLARED(shape_in_use, int (*)(const shape_rec*));
DECLARED(shape_mode_enter, cmd);
DECLARED(shape_mode_exit, cmd);
DECLARED(shape_pad_angle, int*);
DECLARED(shape_pad_code_get, cmd);
DECLARED(shape_pad_code_set, void (*)(int));
DECLARED(shape_pad_draw, void (*)(shape_pin*));
DECLARED(shape_pad_erase, void (*)(shape_pin*));
DECLARED(shape_pad_layers_get, uint32_t (*)());
DECLARED(shape_pad_layers_set, void (*)(uint32_t));
// Twelve arguments, with char and int32_t alternating near the end. Callers would convert silently
// between char and int, but the two are distinct types here, so widening a char parameter to int
// is reported.
DECLARED(shape_pad_row_place,
         int (*)(int, int32_t, int32_t, int, char*, int, int, int32_t, char, int32_t, char, int));
DECLARED(shape_store, shape_rec* (*)(const char*));
DECLARED(shape_work_att_count, int*);
// The variable is itself a shape_attr*, and taking its address adds the second star. The same
// holds for the other double pointers in this group.
DECLARED(shape_work_atts, shape_attr**);
DECLARED(shape_work_draw, void (*)(const char*));
DECLARED(shape_work_free, act);
// The address of an array keeps its length, so this entry also fixes the size of the name buffer.
// A plain char* variable, or an array of another length, would not match.
DECLARED(shape_work_name, char (*)[SHAPE_NAME_MAX + 1]);
DECLARED(shape_work_pad_count, int*);
DECLARED(shape_work_pads, shape_pin**);
DECLARED(shape_work_pin_names, char**);
DECLARED(shp_alias_mark, void (*)(int));
DECLARED(shp_alias_text, shape_work_text*);
DECLARED(shp_arc_mark, void (*)(shape_arc*, int));
DECLARED(shp_delete_ask, cmd);
DECLARED(shp_edit_change, cmd);
DECLARED(shp_edit_delete, cmd);
DECLARED(shp_edit_draw, act);
DECLARED(shp_edit_move, cmd);
DECLARED(shp_edit_name, char (*)[SHAPE_NAME_MAX + 1]);
DECLARED(shp_edit_pick, void* (*)(int32_t, int32_t, int, int*));
DECLARED(shp_name_mark, void (*)(int));
DECLARED(shp_name_text, shape_work_text*);
DECLARED(shp_origin_set, cmd);
DECLARED(shp_pad_mark, void (*)(shape_pin*, int));
DECLARED(shp_pin_names, char**);
// A type check cannot tell an alias from a second variable of the same type. For the pins, that is
// settled by the address comparison in the test at the end.
DECLARED(shp_pins, shape_pin**);
DECLARED(shp_place_arc, cmd);
DECLARED(shp_place_line, cmd);
DECLARED(shp_vertex_mark, void (*)(shape_vertex*, int));
DECLARED(shp_vertex_neighbour, shape_vertex* (*)(shape_vertex*, int32_t, int32_t));
DECLARED(shp_vertices, shape_vertex**);
DECLARED(shp_vertex_count, int*);

// Board texts.
DECLARED(text_change, cmd);
DECLARED(text_delete, cmd);
DECLARED(text_mode_enter, cmd);
DECLARED(text_move, cmd);
DECLARED(text_new, cmd);

// Where the defining module's name differs, the alias has the defining
// function's type (apart from the arguments the alias drops or ignores).
DECLARED(cmp_move_to, decltype(&cmp_place_at));
// The expected type is taken from the defining name, which was checked above against a written-out
// type. If that type changes, both entries have to be considered, not just this one.
DECLARED(place_rotation, decltype(&cmp_place_angle));
DECLARED(shape_cursor_start, decltype(&cmp_place_drag_begin));
DECLARED(shape_cursor_end, decltype(&cmp_place_drag_end));
DECLARED(arc_length, decltype(&garc_length));
DECLARED(hl_net, decltype(&highlighted_net));
DECLARED(trc_net_stats, decltype(&net_trace_lengths));
DECLARED(trc_net_modify, decltype(&trc_net_change));
DECLARED(poly_islands_delete, decltype(&poly_delete_islands));
DECLARED(shape_edit_prompt, decltype(&shape_choose_open));
DECLARED(shape_edit_finish, decltype(&shape_edit_store));
DECLARED(shape_delete_cmd, decltype(&shp_delete_ask));
DECLARED(shape_move_cmd, decltype(&shp_edit_move));
DECLARED(shape_change_cmd, decltype(&shp_edit_change));
DECLARED(shape_delete_obj_cmd, decltype(&shp_edit_delete));
DECLARED(shape_obj_at, decltype(&shp_edit_pick));
DECLARED(shape_origin_set, decltype(&shp_origin_set));
DECLARED(shape_line_cmd, decltype(&shp_place_line));
DECLARED(shape_arc_cmd, decltype(&shp_place_arc));
DECLARED(shape_pads_place, decltype(&shape_pad_row_place));
DECLARED(shape_draw_objects, decltype(&shape_work_draw));
// Written out because it takes an int more than shape_work_draw, so the type cannot be borrowed
// with decltype.
DECLARED(shape_draw_all, void (*)(const char*, int));
// One int shorter than via_drag_to, which ends in an extra int after the two coordinates.
DECLARED(via_drag, int (*)(pad_handle*, int32_t, int32_t));
DECLARED(shape_work_load, decltype(&shape_edit_load));

#undef DECLARED

// The front end's names for the work area are the work area itself, so a
// dialog that fills shp_pins fills what the shape editor stores.
TEST(EditingNames, WorkAreaAliasesAreTheWorkArea) {
  // The addresses of the two pointer variables are compared, not the pointers they hold. Equal
  // contents would prove little: both could be null, or one could be a copy that goes stale as
  // soon as the other is reassigned. Unlike the static checks, these lines use the objects at run
  // time, so their definitions must be linked in.
  EXPECT_EQ(&shp_pins, &shape_work_pads);
  EXPECT_EQ(&shp_pin_names, &shape_work_pin_names);
  EXPECT_EQ(&shp_vertices, &shape_work_points);
  // The count has to be shared along with the vertices. With a separate count, one side could add
  // a vertex and the other would still go by the old number.
  EXPECT_EQ(&shp_vertex_count, &shape_work_point_count);
  EXPECT_EQ(&shp_name_text, &shape_work_name_text);
  EXPECT_EQ(&shp_alias_text, &shape_work_alias_text);
}

}  // namespace
