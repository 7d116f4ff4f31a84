// The Tools commands: the connectivity and design-rule checks (with their
// pick loops over nets), Pad stack, the board outline from a rectangle, a
// polygon or a file, the reference point, relative mode, the design factor
// and View nets. Installed by zb_menu_tools_install (zb_menus.h).
#pragma once

#include <functional>

class CCheckDlgBase;
class QWidget;

// After "Select >>": the user picks nets in the view (the layer keys switch
// layers meanwhile) until cancelling; each net found is checked at once
// through the dialog's CheckNet. A pick that finds nothing is skipped (the
// pick has said so).
void tools_check_picked_nets(CCheckDlgBase& dlg);

// Tools/Connectivity check and Tools/Design rule check: the dialog, then the
// pick loop when it was closed with "Select >>". redraw: the main frame's view
// redraw after a connectivity run (null: the host's).
void tools_connectivity_check_command(QWidget* parent, std::function<void()> redraw = {});
void tools_design_rule_check_command(QWidget* parent);

// Tools/Pad stack: "Edit padstack" first, whose switches change the layers
// of every pad and via at once; its "From screen >>" goes on to single
// pads: pads and vias are picked one after another until the user cancels;
// each gets the layers chosen in "Select layers" (its own layers shown
// first). A via's type follows its new layers; a choice no via
// type spans, or no layer at all, is refused with a message and the object
// keeps its layers.
void tools_pad_stack_command(QWidget* parent);

// Tools/Relative mode from the menu: switching it on first asks for the
// reference point (cancel: nothing changes); switching it off asks nothing.
// (Ctrl+R switches without asking.) 1 when the mode changed.
int tools_relative_mode_command();
