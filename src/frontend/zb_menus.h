// The handlers of the editing menus, each group installed by its own
// function when the main frame installs its handlers.
#pragma once

class CMainFrame;

// Traces: the routing, move and delete commands, layer push and the
// deletions.
void zb_menu_traces_install(CMainFrame& frame);
// Block, Components and Texts.
void zb_menu_place_install(CMainFrame& frame);
// The commands that open the trace, polygon, net and information dialogs
// (Traces and Tools).
void zb_menu_dialogs_install(CMainFrame& frame);
// The shape editor: Shapes/Edit and Delete, Tools/Board outline/Edit, and
// the shape editor's File/Exit, Edit and Place commands.
void zb_menu_shapes_install(CMainFrame& frame);
// The commands that open the Options sheet: Tools/Options at the page used
// last, Traces/Layers at the "Colors" page.
void zb_menu_options_install(CMainFrame& frame);
