// The handlers of the editing menus, each group installed by its own
// function when the main frame installs its handlers.
#pragma once

class CMainFrame;
class QWidget;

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
// File/Import (components, netlist, design rules) and File/Export
// (placement, netlist, documentation).
void zb_menu_file_io_install(CMainFrame& frame);
// File/Import/Ext. data file and File/Export/Ext. data file (the IDF board
// file), File/Export/Design rules (the technology file writer).
void zb_menu_extdata_install(CMainFrame& frame);
// Tools: the checks, Pad stack, the board outline from a rectangle, a
// polygon or a file, the reference point, relative mode (the menu item; Ctrl+R
// stays with the frame), the design factor and View nets.
void zb_menu_tools_install(CMainFrame& frame);

// Netlist: Load (the netlist import), Lists and Properties (the net dialogs).
void zb_menu_netlist_install(CMainFrame& frame);
// Tools/View nets: the "View selective net" dialog in its pick loop; the
// result of its last showing.
int zb_view_selective_net_dialog();
// Components: New, Change, Attributes, Search, List, Block glue and
// unglue, and Tools' Renumber components and Resize component text.
void zb_menu_components_install(CMainFrame& frame);
// The commands that open the Options sheet: Tools/Options at the page used
// last, Traces/Layers at the "Colors" page.
void zb_menu_options_install(CMainFrame& frame);
// Block/Export: a block drawn in block mode written to a block file.
void zb_menu_blockio_install(CMainFrame& frame);
// Tools/Pin & Gate swap: the swap command with its dialog.
void zb_menu_swap_install(CMainFrame& frame);
// The command itself (1 when a method ran after OK).
int zb_pin_gate_swap_command(QWidget* parent);
// Tools/Autoroute: the router's options, the route commands, the external
// autorouter; and the schematic exchange commands (zb_menu_autoroute.h).
void zb_menu_autoroute_install(CMainFrame& frame);
