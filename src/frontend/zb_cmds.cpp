/*
 * Keeps one table of commands for the board and shape editors and carries out a command given by
 * its id. CommandDispatcher::dispatch looks up the row for the current editor, offers the command
 * to an intercept hook, and then posts a relay, refuses, or runs the registered handler, directly
 * or through the backend. On the normal path run applies the block rule before the handler.
 * IsEnabled and IsChecked answer from the same rows and handlers, so a command needs both a table
 * row and a SetHandler call before it can run. The block hooks are shared by all dispatchers.
 */
#include "frontend/zb_cmds.h"

#include <QTimer>

#include "engine/edit/block.h"
#include "engine/ui/modes.h"
#include "frontend/qt_backend.h"

namespace {

using R = zb_rule;
// One-letter codes keep the rows below readable. B, S and BS fill the editor column, which
// zb_command_find tests as a bit mask, so a BS row is found from either editor.
constexpr uint8_t B = ED_BOARD;
constexpr uint8_t S = ED_SHAPE;
constexpr uint8_t BS = ED_BOTH;
// With K a command started during block mode leaves the block alone. Zoom Full has it, so the view
// can be changed while a block is pending; Save lacks it, so block mode is ended first.
constexpr uint8_t K = CF_KEEP;
// With W the handler may run while the engine is still busy with another command, as F1 and the
// unit keys do. Such a handler is called from within dispatch and does not go through run.
constexpr uint8_t W = CF_DURING_WAIT;
constexpr uint8_t SP = CF_SEP;

// Top-level menus carry no mnemonic on I, M or S: Alt+I, Alt+M and Alt+S are
// the unit keys in both editors. Ctrl+Q is the origin reset of the view, so
// File/Exit has no shortcut; Ctrl+C, Ctrl+V and Ctrl+X are the block
// commands, taken by the view's key handler. Single keys (T, B, digits,
// arrows) are the view's too and show only after a tab in the layer items.
std::vector<zb_cmd> build_table() {
  // An id may appear twice if the rows belong to different editors: 57664 has one board row and
  // one shape row. Handlers are stored by id alone, so both rows share one handler. Text after a
  // tab in an item is not a shortcut: 32984 shows Ctrl+R, but the key belongs to row 32878.
  // Toolbar rows carry in their next-to-last column the id of the command they relay to, so 32956
  // stands for 57600.
  std::vector<zb_cmd> t = {
      // ---- Board editor: File ----
      {57600, B, "&File", "&New", 0, "Ctrl+N", R::always, 0, 0, "Start a new design"},
      {57601, B, "&File", "&Open...", 0, "Ctrl+O", R::always, 0, 0, "Open a design"},
      {32926, B, "&File", "&Close", 0, "", R::always, 0, 0, "Close the design"},
      {57603, B, "&File", "&Save", 0, "Ctrl+S", R::always, 0, 0, "Save the design"},
      {57604, B, "&File", "Save &As...", 0, "", R::always, 0, 0,
       "Save the design under a new name"},
      {32797, B, "&File/&Import", "&Components...", SP, "", R::always, 0, 0, "Import components"},
      {32798, B, "&File/&Import", "&Netlist...", 0, "", R::always, 0, 0, "Import a netlist"},
      {32799, B, "&File/&Import", "&Design rules...", K, "", R::always, 0, 0,
       "Import design rules"},
      {32800, B, "&File/&Import", "&Ext. data file...", 0, "", R::always, 0, 0,
       "Import an external data file"},
      {32802, B, "&File/&Export", "&Placement", 0, "", R::always, 0, 0, "Export the placement"},
      {32803, B, "&File/&Export", "&Netlist", 0, "", R::always, 0, 0, "Export the netlist"},
      {32804, B, "&File/&Export", "&Documentation", 0, "", R::always, 0, 0,
       "Export the documentation"},
      {32805, B, "&File/&Export", "Design &rules", K, "", R::always, 0, 0,
       "Export the design rules"},
      {32806, B, "&File/&Export", "&Ext. data file", 0, "", R::always, 0, 0,
       "Export an external data file"},
      {57607, B, "&File", "&Print...", SP, "Ctrl+P", R::always, 0, 0, "Print the design"},
      {57606, B, "&File", "P&rint Setup...", 0, "", R::always, 0, 0, "Choose the printer"},
      {32923, B, "&File", "&Drill", 0, "", R::always, 0, 0, "Drill output"},
      {57616, B, "&File", "", CF_RECENT, "", R::always, 0, 0, "Open this design"},
      {57617, B, "&File", "", CF_RECENT, "", R::always, 0, 0, "Open this design"},
      {57618, B, "&File", "", CF_RECENT, "", R::always, 0, 0, "Open this design"},
      {57619, B, "&File", "", CF_RECENT, "", R::always, 0, 0, "Open this design"},
      {57665, B, "&File", "E&xit", SP, "", R::always, 0, 0, "Quit the program"},
      // ---- View (both editors where they share it) ----
      {59392, BS, "&View", "&Standard", K, "", R::checked, 0, 0, "Show or hide the toolbar"},
      {33010, B, "&View", "&Interface", K, "", R::checked, 0, 0,
       "Show or hide the interface toolbar"},
      {32890, B, "&View", "&Trace", K, "", R::checked, 0, 0, "Show or hide the trace bar"},
      {32907, BS, "&View", "&Birdseye", K, "", R::checked, 0, 0,
       "Show or hide the bird's-eye view"},
      {59393, BS, "&View", "Status B&ar", K, "", R::checked, 0, 0, "Show or hide the status bar"},
      {32850, BS, "&View", "Zoom &Full", SP | K, "", R::always, 0, 0, "Show the whole board"},
      {32847, BS, "&View", "Zoom I&n", K, "", R::always, 0, 0, "Zoom in"},
      {32848, BS, "&View", "Zoom &Out", K, "", R::always, 0, 0, "Zoom out"},
      {32849, BS, "&View", "Zoom &Window", K, "", R::always, 0, 0, "Zoom to a window"},
      {32851, BS, "&View", "&Redraw screen", K, "", R::always, 0, 0, "Redraw the view"},
      {32898, S, "&View", "&Info object", SP, "", R::always, 0, 0, "Information on an object"},
      // ---- Components ----
      {32821, B, "&Components", "&New...", 0, "", R::always, 0, 0, "Place a new component"},
      {32822, B, "&Components", "&Move", 0, "", R::always, 0, 0, "Move a component"},
      {32823, B, "&Components", "&Delete", 0, "", R::always, 0, 0, "Delete a component"},
      {32824, B, "&Components", "&Change", 0, "", R::always, 0, 0, "Change a component"},
      {32969, B, "&Components", "&Attributes...", 0, "", R::always, 0, 0,
       "Attributes of a component"},
      {32991, B, "&Components", "&Text position", 0, "", R::always, 0, 0,
       "Move a component's texts"},
      {32825, B, "&Components", "D&rag", 0, "", R::always, 0, 0,
       "Drag a component with its traces"},
      {32826, B, "&Components", "&Glue/Unglue", 0, "", R::always, 0, 0, "Glue or unglue"},
      {32827, B, "&Components", "&Block move", SP, "", R::always, 0, 0,
       "Move components in a block"},
      {32828, B, "&Components", "Block g&lue", 0, "", R::always, 0, 0,
       "Glue components in a block"},
      {32900, B, "&Components", "Block &unglue", 0, "", R::always, 0, 0,
       "Unglue components in a block"},
      {32974, B, "&Components", "&Search...", SP, "", R::always, 0, 0, "Find a component"},
      {33000, B, "&Components", "L&ist...", 0, "", R::always, 0, 0, "List the components"},
      // ---- Traces ----
      {32773, B, "&Traces", "&New", 0, "", R::always, 0, 0, "Route a new trace"},
      {32774, B, "&Traces", "&Move", 0, "", R::always, 0, 0, "Move a trace"},
      {32775, B, "&Traces", "&Delete", 0, "", R::always, 0, 0, "Delete a trace"},
      {32820, B, "&Traces", "&Continue", 0, "", R::always, 0, 0, "Continue a trace"},
      {32836, B, "&Traces", "&Arc", 0, "", R::always, 0, 0, "Route an arc"},
      {32776, B, "&Traces", "Chan&ge...", 0, "", R::always, 0, 0, "Change a trace"},
      {33004, B, "&Traces", "M&odify...", 0, "", R::always, 0, 0, "Modify traces"},
      {32833, B, "&Traces/&Polygon", "&New...", SP, "", R::always, 0, 0, "Pour a new polygon"},
      {32834, B, "&Traces/&Polygon", "&Delete", 0, "", R::always, 0, 0, "Delete a polygon"},
      {32841, B, "&Traces/&Polygon", "&Change...", 0, "", R::always, 0, 0, "Change a polygon"},
      {32835, B, "&Traces/&Polygon", "Update &All", 0, "", R::always, 0, 0, "Refill all polygons"},
      {32892, B, "&Traces/&Polygon", "Update &Single", 0, "", R::always, 0, 0, "Refill a polygon"},
      {33003, B, "&Traces", "&Layers...", 0, "", R::always, 0, 0, "Layer settings"},
      {32807, B, "&Traces", "Layer p&ush", 0, "", R::always, 0, 0, "Push a trace to another layer"},
      {32971, B, "&Traces", "&Highlight net...", 0, "", R::always, 0, 0, "Highlight a net"},
      {32982, B, "&Traces", "Set act&ive layers...", 0, "", R::always, 0, 0,
       "Choose the routing layers"},
      {32837, B, "&Traces/D&elete special", "&Open trace ends", SP, "", R::always, 0, 0,
       "Delete open trace ends"},
      {32838, B, "&Traces/D&elete special", "&Single net", 0, "", R::always, 0, 0,
       "Delete the traces of a net"},
      {32839, B, "&Traces/D&elete special", "&All traces", 0, "", R::always, 0, 0,
       "Delete all traces"},
      {32840, B, "&Traces/D&elete special", "&Unused vias", 0, "", R::always, 0, 0,
       "Delete unused vias"},
      {32981, B, "&Traces/D&elete special", "Single &via", 0, "", R::always, 0, 0, "Delete a via"},
      // ---- Shapes ----
      {32780, B, "Sha&pes", "&Edit", 0, "", R::always, 0, 0, "Edit a shape"},
      {32782, B, "Sha&pes", "&Copy", 0, "", R::always, 0, 0, "Copy a shape"},
      {32784, B, "Sha&pes", "&Delete", 0, "", R::always, 0, 0, "Delete a shape"},
      {32786, B, "Sha&pes", "&List", 0, "", R::always, 0, 0, "List the shapes"},
      // ---- Texts ----
      {32829, B, "Te&xts", "&New...", 0, "", R::always, 0, 0, "Place a new text"},
      {32830, B, "Te&xts", "&Move", 0, "", R::always, 0, 0, "Move a text"},
      {32831, B, "Te&xts", "&Delete", 0, "", R::always, 0, 0, "Delete a text"},
      {32832, B, "Te&xts", "&Change", 0, "", R::always, 0, 0, "Change a text"},
      // ---- Block ----
      {32855, B, "&Block", "&Move\tCtrl+V", K, "", R::always, 0, 0, "Move a block"},
      {32856, B, "&Block", "&Delete\tCtrl+X", K, "", R::always, 0, 0, "Delete a block"},
      {32857, B, "&Block", "&Copy\tCtrl+C", K, "", R::always, 0, 0, "Copy a block"},
      {32858, B, "&Block", "Co&ntinue", K, "", R::predicate, 0, 0, "Continue the block operation"},
      {32860, B, "&Block", "&Undo", K, "", R::predicate, 0, 0, "Undo the block operation"},
      {32861, B, "&Block", "&Import", SP, "", R::always, 0, 0, "Import a block"},
      {32862, B, "&Block", "&Export", 0, "", R::always, 0, 0, "Export a block"},
      {32859, B, "&Block", "Inc&lude...", SP | K, "", R::always, 0, 0, "What a block takes"},
      // ---- Netlist ----
      {32809, B, "&Netlist", "&Load...", 0, "", R::always, 0, 0, "Load a netlist"},
      {32814, B, "&Netlist", "&Create...", 0, "", R::always, 0, 0, "Create a netlist"},
      {33001, B, "&Netlist", "&Edit...", 0, "", R::always, 0, 0, "Edit the netlist"},
      {32811, B, "&Netlist", "&Properties...", 0, "", R::always, 0, 0, "Net properties"},
      {32816, B, "&Netlist", "Po&werplanes...", 0, "", R::always, 0, 0, "Power planes"},
      {32813, B, "&Netlist", "L&ists...", 0, "", R::always, 0, 0, "Net lists"},
      {32817, B, "&Netlist", "Co&mpare netlist...", 0, "", R::always, 0, 0, "Compare a netlist"},
      // ---- Tools ----
      {32792, B, "T&ools", "&Connectivity check...", 0, "", R::always, 0, 0,
       "Check the connections"},
      {32793, B, "T&ools", "&Design rule check...", 0, "", R::always, 0, 0,
       "Check the design rules"},
      {33023, B, "T&ools", "Resi&ze component text...", SP, "", R::always, 0, 0,
       "Resize component texts"},
      {32794, B, "T&ools", "Re&number components...", 0, "", R::always, 0, 0,
       "Renumber the components"},
      {32795, B, "T&ools", "Pin && &Gate swap...", 0, "", R::always, 0, 0, "Swap pins and gates"},
      {32973, B, "T&ools", "&Pad stack...", 0, "", R::always, 0, 0, "Edit a pad stack"},
      {32808, B, "T&ools", "C&hamfer corners...", 0, "", R::always, 0, 0, "Chamfer trace corners"},
      {32990, B, "T&ools/&Board outline", "&Edit", SP | K, "", R::always, 0, 0,
       "Edit the board outline"},
      {32951, B, "T&ools/&Board outline", "Define by &rectangle", K, "", R::always, 0, 0,
       "Board outline by a rectangle"},
      {32952, B, "T&ools/&Board outline", "Define by &polygon", K, "", R::always, 0, 0,
       "Board outline by a polygon"},
      {32967, B, "T&ools/&Board outline", "&Import from file", K, "", R::always, 0, 0,
       "Board outline from a file"},
      {32970, B, "T&ools", "R&eference point...", K, "", R::always, 0, 0,
       "Set the reference point"},
      {32984, B, "T&ools", "Re&lative mode\tCtrl+R", K, "", R::checked, 0, 0,
       "Relative coordinates"},
      {32985, B, "T&ools", "Design &factor...", 0, "", R::always, 0, 0, "Rescale the design"},
      {32972, B, "T&ools", "&View nets...", 0, "", R::always, 0, 0, "Show selected nets"},
      {32997, B, "T&ools/Inf&o", "&Object status", 0, "", R::always, 0, 0, "Object information"},
      {32996, B, "T&ools/Inf&o", "&Board status", 0, "", R::always, 0, 0, "Board information"},
      {32999, B, "T&ools/Inf&o", "&Net status", 0, "", R::always, 0, 0, "Net information"},
      {32904, B, "T&ools/&Autoroute", "&Options...", SP, "", R::always, 0, 0, "Router options"},
      {32864, B, "T&ools/&Autoroute/&Internal", "Route &All", 0, "", R::always, 0, 0,
       "Route every connection"},
      {32894, B, "T&ools/&Autoroute/&Internal", "Route &Net...", 0, "", R::always, 0, 0,
       "Route a net"},
      {32867, B, "T&ools/&Autoroute/&Internal", "Route &Window", 0, "", R::always, 0, 0,
       "Route a window"},
      {32868, B, "T&ools/&Autoroute/&Internal", "Route &Component", 0, "", R::always, 0, 0,
       "Route a component"},
      {32869, B, "T&ools/&Autoroute/&Internal", "Route &Bus", 0, "", R::always, 0, 0,
       "Route a bus"},
      {32949, B, "T&ools/&Autoroute/&External", "&To autorouter...", 0, "", R::always, 0, 0,
       "Hand the design to the autorouter"},
      {32950, B, "T&ools/&Autoroute/&External", "&From autorouter...", 0, "", R::always, 0, 0,
       "Take the routes back from the autorouter"},
      {32947, B, "T&ools/&Autoroute/&External", "To &Xroute", SP, "", R::always, 0, 0,
       "Not available"},
      {32948, B, "T&ools/&Autoroute/&External", "From X&route", 0, "", R::always, 0, 0,
       "Not available"},
      {32993, B, "T&ools/&Macros", "&Record a macro", 0, "", R::always, 0, 0, "Not available"},
      {32994, B, "T&ools/&Macros", "&Play a macro", 0, "", R::always, 0, 0, "Not available"},
      {33012, B, "", "Schematic export", 0, "", R::always, 0, 0, "Back-annotation to schematic"},
      {33013, B, "", "Schematic import", 0, "", R::always, 0, 0, "Back-annotation from schematic"},
      {33068, B, "T&ools", "Op&tions...", SP | K, "", R::always, 0, 0, "Program options"},
      // ---- Help (board) ----
      {57667, B, "&Help", "&Help Topics", K, "", R::always, 0, 0, "Help topics"},
      {57666, B, "&Help", "&Index", K, "", R::always, 0, 0, "Help index"},
      {57668, B, "&Help", "&Using Help", K, "", R::always, 0, 0, "How to use help"},
      {57671, B, "", "Help index", K, "", R::always, 0, 0, "Help index"},
      {57669, BS, "", "What's This", W, "Shift+F1", R::always, 0, 0, "Help on what you click"},
      {57670, B, "", "Help", W, "F1", R::always, 0, 0, "Help"},
      {57664, B, "&Help", "&About Fernholt Zuroza...", SP | K, "", R::always, 0, 0,
       "Program information"},
      // ---- Shape editor ----
      {32908, S, "&File", "&Preferences...", 0, "", R::always, 0, 0, "Shape editor preferences"},
      {32909, S, "&File", "E&xit", SP, "", R::always, 0, 0, "Leave the shape editor"},
      {32919, S, "&Edit", "&Move", 0, "", R::always, 0, 0, "Move an object"},
      {32920, S, "&Edit", "&Delete", 0, "", R::always, 0, 0, "Delete an object"},
      {32921, S, "&Edit", "&Change", 0, "", R::always, 0, 0, "Change an object"},
      {32910, S, "&Place", "&Line", 0, "", R::always, 0, 0, "Place a line"},
      {32911, S, "&Place", "&Arc", 0, "", R::always, 0, 0, "Place an arc"},
      {32912, S, "&Place", "&Pads...", 0, "", R::always, 0, 0, "Place pads"},
      {32902, S, "&Place", "A&ttributes...", SP, "", R::always, 0, 0, "Shape attributes"},
      {32818, S, "&Help", "&Interactive help", K, "", R::always, 0, 0, "Interactive help"},
      {32819, S, "&Help", "&Tutorial", K, "", R::always, 0, 0, "Tutorial"},
      {57664, S, "&Help", "&About Fernholt Zuroza...", SP | K, "", R::always, 0, 0,
       "Program information"},
      // ---- Keys without menu items ----
      {32987, BS, "", "Unit mils", W, "Alt+I", R::always, 0, 0, "Board unit: mils"},
      {32988, BS, "", "Unit millimetres", W, "Alt+M", R::always, 0, 0, "Board unit: millimetres"},
      {32989, BS, "", "Unit design units", W, "Alt+S", R::always, 0, 0, "Board unit: design units"},
      {32878, BS, "", "Relative mode", K | W, "Ctrl+R", R::always, 0, 0, "Relative coordinates"},
      {32928, B, "", "F2", K | W, "F2", R::always, 0, 0, ""},
      {32929, B, "", "F3", K | W, "F3", R::always, 0, 0, ""},
      {32930, B, "", "F4", K | W, "F4", R::always, 0, 0, ""},
      {32931, B, "", "F5", K | W, "F5", R::always, 0, 0, ""},
      {32932, B, "", "F6", K | W, "F6", R::always, 0, 0, ""},
      {32933, BS, "", "F7", K | W, "F7", R::always, 0, 0, ""},
      {32934, BS, "", "F8", K | W, "F8", R::always, 0, 0, ""},
      {32935, BS, "", "F9", K | W, "F9", R::always, 0, 0, ""},
      {32927, BS, "", "F10", K | W, "F10", R::always, 0, 0, ""},
      // Keypad '*' reaches the engine through the input pump; no shortcut.
      {32871, BS, "", "Typed coordinates", K, "", R::greyed, 0, 0, ""},
      // ---- Toolbar buttons (relays) ----
      {32956, B, "", "New design", 0, "", R::commands, MENU_BOARD, 57600, "New design"},
      {32957, B, "", "Open design", 0, "", R::commands, MENU_BOARD, 57601, "Open design"},
      {32958, B, "", "Save design", 0, "", R::commands, MENU_BOARD, 57603, "Save design"},
      {32959, B, "", "Print design", SP, "", R::commands, MENU_BOARD, 57607, "Print design"},
      {33029, B, "", "Help", 0, "", R::commands, MENU_BOARD, 57669, "Help"},
      {32955, B, "", "New trace", SP, "", R::commands, MENU_BOARD, 32773, "New trace"},
      {32960, B, "", "Move trace", 0, "", R::commands, MENU_BOARD, 32774, "Move trace"},
      {32961, B, "", "New component", 0, "", R::commands, MENU_BOARD, 32821, "New component"},
      {32962, B, "", "Move component", 0, "", R::commands, MENU_BOARD, 32822, "Move component"},
      {32963, B, "", "New text", 0, "", R::commands, MENU_BOARD, 32829, "New text"},
      {32964, B, "", "Move text", 0, "", R::commands, MENU_BOARD, 32830, "Move text"},
      {33002, B, "", "Layer settings", SP, "", R::commands, MENU_BOARD, 33003, "Layer settings"},
      {32975, S, "", "Place line", 0, "", R::commands, MENU_SHAPE, 32910, "Place line"},
      {32976, S, "", "Place arc", 0, "", R::commands, MENU_SHAPE, 32911, "Place arc"},
      {32977, S, "", "Place pad", 0, "", R::commands, MENU_SHAPE, 32912, "Place pad"},
      {32978, S, "", "Move object", SP, "", R::commands, MENU_SHAPE, 32919, "Move object"},
      {32979, S, "", "Delete object", 0, "", R::commands, MENU_SHAPE, 32920, "Delete object"},
      {32980, S, "", "Change object", 0, "", R::commands, MENU_SHAPE, 32921, "Change object"},
      {33019, B, "", "To autorouter", 0, "", R::commands, TOOLBAR_INTERFACE, 32949,
       "Export to autorouter"},
      {33020, B, "", "From autorouter", 0, "", R::commands, TOOLBAR_INTERFACE, 32950,
       "Import from autorouter"},
      // Relays with no button in any toolbar list (kept greyed or unused).
      {32965, B, "", "To Xroute", 0, "", R::greyed, 0, 32947, ""},
      {32966, B, "", "From Xroute", 0, "", R::greyed, 0, 32948, ""},
      {33015, B, "", "To schematic", 0, "", R::commands, 0, 33012, ""},
      {33014, B, "", "From schematic", 0, "", R::commands, 0, 33013, ""},
  };
  // The layer items of the View menu: texts and places come from
  // BuildLayerMenu.
  for (int code : {-1, -2}) {
    // The ids come from zb_layer_command_id, so the table and the code-to-id mapping cannot drift
    // apart. The text is left empty here.
    t.push_back({zb_layer_command_id(code), B, "&View", "", CF_LAYER, "", R::checked, 0, 0,
                 "Show or hide the layer"});
  }
  // These 30 rows and the two above cover every code that zb_layer_command_id knows. Raising the
  // limit without extending that function would add rows with id 0.
  for (int code = 1; code <= 30; ++code) {
    t.push_back({zb_layer_command_id(code), B, "&View", "", CF_LAYER, "", R::checked, 0, 0,
                 "Show or hide the layer"});
  }
  return t;
}

// One set for the whole program. A member left empty makes ApplyBlockRule use the matching default
// below, so a caller may replace just one of the two.
zb_block_hooks block_hooks;

void default_block_mode_exit() {
  // The finish callback of block mode puts a taken-out block back and
  // leaves the mode.
  if (engine_mode == MODE_BLOCK) cmd_finish_call();
}
// A pending block (a deleted one kept for Undo) is freed.
void default_block_free() { block_free(); }

}  // namespace

// The table is built on the first call and not changed afterwards, so the row pointers handed out
// by zb_command_find stay valid while the program runs.
const std::vector<zb_cmd>& zb_command_table() {
  static const std::vector<zb_cmd> table = build_table();
  return table;
}

// A linear search that returns the first row whose id matches and whose editor mask shares a bit
// with the one asked for. For 57664 the board editor gets the board row and the shape editor its
// own. For an id that exists only in the other editor the result is null, which dispatch and
// IsEnabled treat as an unknown command.
const zb_cmd* zb_command_find(int id, uint8_t editor) {
  for (const zb_cmd& c : zb_command_table())
    if (c.id == id && (c.editors & editor) != 0) return &c;
  return nullptr;
}

// Finds a row whichever editor it belongs to. For an id with two rows, such as 57664, the one
// listed first wins, which is the board row.
const zb_cmd* zb_command_find(int id) { return zb_command_find(id, ED_BOTH); }

// The ids are not one even run, because 33041 belongs to code -2 and 33043 is left out. Code 9
// gives 33040, code 10 gives 33042 and code 11 gives 33044. Codes outside the known set, 0 among
// them, give 0. zb_layer_command_code is the exact inverse, so both must be changed together.
int zb_layer_command_id(int code) {
  if (code == -1) return 33031;
  if (code == -2) return 33041;
  if (code >= 1 && code <= 9) return 33031 + code;
  if (code == 10) return 33042;
  if (code >= 11 && code <= 30) return 33033 + code;
  return 0;
}

// Undoes zb_layer_command_id range by range: 33040 gives 9, 33042 gives 10 and 33063 gives 30. The
// result 0 means that the id is no layer command, as for the gap at 33043; no layer has code 0, so
// the answer is unambiguous.
int zb_layer_command_code(int id) {
  if (id == 33031) return -1;
  if (id == 33041) return -2;
  if (id >= 33032 && id <= 33040) return id - 33031;
  if (id == 33042) return 10;
  if (id >= 33044 && id <= 33063) return id - 33033;
  return 0;
}

// Replaces both hooks at once. A caller that wants to keep one of the earlier hooks has to pass it
// again.
void zb_block_hooks_set(const zb_block_hooks& hooks) { block_hooks = hooks; }

// A second call for the same id replaces the handler and both predicates together, so a predicate
// not passed again is lost. The id is not checked against the table: a handler without a row for
// the current editor is stored, but dispatch does not reach it.
void CommandDispatcher::SetHandler(int id, Handler handler, Predicate enabled, Predicate checked) {
  handlers_[id] = entry{std::move(handler), std::move(enabled), std::move(checked)};
}

// The command then counts as disabled, and so does each toolbar button that relays to it, since
// IsEnabled looks for the target's handler. Removing an id that has no handler does nothing.
void CommandDispatcher::RemoveHandler(int id) { handlers_.erase(id); }

// Ends a pending block operation before a command that does not keep it. The order matters:
// leaving the mode lets the finish callback put a taken-out block back, and only then is what
// remains freed. Freed first, there would be nothing to put back. Outside block mode neither step
// runs.
void CommandDispatcher::ApplyBlockRule(const zb_cmd& row) {
  if ((row.flags & CF_KEEP) != 0 || engine_mode != MODE_BLOCK) return;
  (block_hooks.block_mode_exit ? block_hooks.block_mode_exit : default_block_mode_exit)();
  (block_hooks.block_free ? block_hooks.block_free : default_block_free)();
}

// Returns true when the command was taken, which covers an intercepted, a posted and a handed-over
// command as well as a finished one. False means that the current editor has no such row, the row
// is greyed, a relay is disabled or no handler is registered.
bool CommandDispatcher::dispatch(int id, zb_source source) {
  const zb_cmd* row = zb_command_find(id, editor_);
  if (row == nullptr) return false;
  // The hook sees the command a button stands for, so a click on 32956 and the menu item 57600
  // both reach it as 57600. Calls made by the program or by a control skip it, and so do disabled
  // commands. When the hook returns true the command itself does not run.
  if (intercept_ && source != zb_source::program && source != zb_source::control && IsEnabled(id) &&
      intercept_(row->relay != 0 ? row->relay : id))
    return true;
  if (row->relay != 0) {
    // A relay is checked now, while the button's state is what the user saw. The target is looked
    // up again when the posted call arrives, so a change of editor or a removed handler in between
    // still counts.
    if (!IsEnabled(id)) return false;
    // A button posts its menu command: it runs after the button's own
    // handling, and counts as a menu command.
    const int target = row->relay;
    // The timer is not tied to the dispatcher's life, and the posted call may arrive after the
    // dispatcher is gone. The weak pointer expires with alive_, so the test in the lambda comes
    // before this is used.
    std::weak_ptr<int> alive = alive_;
    QTimer::singleShot(0, [this, alive, target] {
      if (!alive.expired()) dispatch(target, zb_source::menu);
    });
    // True says that the command was posted; the outcome of the later dispatch is not reported
    // back.
    return true;
  }
  // The greyed rule outranks a registered handler: 32871 is refused here even if a handler was set
  // for it.
  if (row->rule == zb_rule::greyed) return false;
  if (handlers_.count(id) == 0) return false;
  // Without a backend the engine counts as idle, so commands marked W take the normal path too.
  const bool busy = backend_ != nullptr && backend_->engine_busy();
  // The flag matters only while the engine is busy. When it is idle, F1 goes through run like
  // other commands, and as its row lacks K, pressing it then ends a pending block.
  if ((row->flags & CF_DURING_WAIT) != 0 && busy) {
    // Runs beside the waiting command (function keys, units, help); the
    // block rule waits for an idle engine.
    handlers_[id].handler();
    return true;
  }
  // The closure carries the id and not the handler or the row. Without a backend the same run is
  // called directly, so the block rule holds either way.
  if (backend_ != nullptr)
    backend_->run_command([this, id, source] { run(id, source); });
  else
    run(id, source);
  return true;
}

// The second half of dispatch. Row and handler are looked up afresh, because the editor or the
// handlers may no longer be those that dispatch saw; if either is gone, nothing happens, and the
// block is left alone as well.
void CommandDispatcher::run(int id, zb_source source) {
  const zb_cmd* row = zb_command_find(id, editor_);
  auto it = handlers_.find(id);
  if (row == nullptr || it == handlers_.end()) return;
  // Only commands picked from a menu or by shortcut end a pending block. A toolbar button is
  // included, since its relay arrives with the menu source; calls made by the program or a control
  // leave the block as it is.
  if (source == zb_source::menu || source == zb_source::accelerator) ApplyBlockRule(*row);
  // The handler may replace itself: run a copy.
  Handler h = it->second.handler;
  // An id registered with an empty handler gets this far and still has the block rule applied, but
  // calls nothing.
  if (h) h();
}

// The tests run from general to specific: a row in the current editor, the greyed rule, the relay
// case, a registered handler, and last the rule's own condition. dispatch uses the answer for the
// intercept hook and for relays.
bool CommandDispatcher::IsEnabled(int id) const {
  const zb_cmd* row = zb_command_find(id, editor_);
  if (row == nullptr) return false;
  if (row->rule == zb_rule::greyed) return false;
  // Returning here means that a button needs no handler of its own: 32955 is enabled when the
  // frame's flag is set and 32773 has a handler. The target's own predicate is not asked.
  if (row->relay != 0) {
    // A button: the frame's flag, and a command to relay to.
    return commands_enabled_ && handlers_.count(row->relay) != 0;
  }
  auto it = handlers_.find(id);
  if (it == handlers_.end()) return false;
  if (row->rule == zb_rule::commands && !commands_enabled_) return false;
  // An enabled predicate has an effect only under these two rules; registered for a row with the
  // always rule it is ignored. Without one the command is enabled, so Block/Undo (32860) depends
  // on the predicate passed to SetHandler.
  if ((row->rule == zb_rule::predicate || row->rule == zb_rule::checked) && it->second.enabled)
    return it->second.enabled();
  return true;
}

// True needs all of a row in the current editor with the checked rule, a handler entry, a checked
// predicate and a true answer from it. A checked predicate given to an "always" row such as 32878
// therefore shows nothing, while the menu row 32984 for the same mode can show its mark.
bool CommandDispatcher::IsChecked(int id) const {
  const zb_cmd* row = zb_command_find(id, editor_);
  if (row == nullptr || row->rule != zb_rule::checked) return false;
  auto it = handlers_.find(id);
  return it != handlers_.end() && it->second.checked && it->second.checked();
}
