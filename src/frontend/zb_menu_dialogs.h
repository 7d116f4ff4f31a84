// The commands of the Traces and Tools menus that open the trace, polygon,
// net and information dialogs. zb_menu_dialogs_install (zb_menus.h) binds
// them to their menu ids; each is callable on its own (tests, toolbars).
#pragma once

class QWidget;

// Traces/Change: in trace mode, the Select trace? dialog; after its
// "Select>>" the user picks traces on the current layer and changes each
// through the Change trace dialog until the point input is cancelled.
void traces_change_command(QWidget* parent);
// The part after trace mode was entered (and before it is left).
void traces_change_in_mode(QWidget* parent);
// The pick loop after "Select>>".
void traces_change_pick_loop(QWidget* parent);

// Traces/Modify: in trace mode, the Modify traces dialog with its
// "From screen >>" net pick loop.
void traces_modify_command(QWidget* parent);
void traces_modify_in_mode(QWidget* parent);

// Traces/Polygon/New: the Create polygon dialog in a loop; each Place lets
// the user enter an outline and pours a polygon with the dialog's values.
void polygon_new_command(QWidget* parent);
// Traces/Polygon/Change: pick a polygon, then the Change polygon dialog and
// its action (change, delete islands, edit vertices).
void polygon_change_command(QWidget* parent);
// Traces/Polygon/Update Single: refill picked polygons until cancelled.
void polygon_update_single_command();

// Tools/Info/Net status: the user picks nets one after another (the layer
// keys switch layers meanwhile); each found net's information is shown; a
// pick on empty space says so and asks again; Esc ends.
void info_net_status_command();

// Netlist/Powerplanes: the Powerplanes dialog; its "Select >>" lets the user
// pick a net for the layer shown and shows the dialog again; a cancelled
// pick ends the command.
void netlist_powerplanes_command(QWidget* parent);
