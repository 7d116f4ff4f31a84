// The command table and the dispatcher.
//
// One row per command and editor: its id, the editors it belongs to (board
// editor, shape editor), where it sits in the menu bar, its shortcut, the
// toolbar it is a button of (a button relays to the menu command that does
// the work), how its menu item or button is enabled or checked, whether it
// leaves a pending block operation alone (the keep list) and whether it runs
// at once while an engine command waits for input. The main frame builds its
// menus, toolbars and shortcuts from this table alone.
//
// Every command reaches its handler through CommandDispatcher::dispatch. A
// command that arrives while the engine is busy (an input wait, a box or a
// dialog of the engine, an abort poll) is queued by the back end and runs
// once the engine is idle; the wait ends with Esc meanwhile. Only the
// commands flagged "runs during a wait" (function keys, unit keys, relative
// mode, context help) run at once. A menu or shortcut command outside the
// keep list ends a pending block operation before its handler runs; commands
// of the bars' own controls call their handlers directly and never do.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class qt_backend;

// Command ids.
namespace cmd {
enum : int {
  // File
  FILE_NEW = 57600,
  FILE_OPEN = 57601,
  FILE_CLOSE = 32926,
  FILE_SAVE = 57603,
  FILE_SAVE_AS = 57604,
  IMPORT_COMPONENTS = 32797,
  IMPORT_NETLIST = 32798,
  IMPORT_RULES = 32799,
  IMPORT_EXT = 32800,
  EXPORT_PLACEMENT = 32802,
  EXPORT_NETLIST = 32803,
  EXPORT_DOC = 32804,
  EXPORT_RULES = 32805,
  EXPORT_EXT = 32806,
  FILE_PRINT = 57607,
  FILE_PRINT_SETUP = 57606,
  FILE_DRILL = 32923,
  FILE_MRU1 = 57616,
  FILE_MRU4 = 57619,
  APP_EXIT = 57665,
  // View
  VIEW_STANDARD = 59392,
  VIEW_STATUS = 59393,
  VIEW_INTERFACE = 33010,
  VIEW_TRACE = 32890,
  VIEW_BIRDSEYE = 32907,
  ZOOM_IN = 32847,
  ZOOM_OUT = 32848,
  ZOOM_WINDOW = 32849,
  ZOOM_FULL = 32850,
  REDRAW = 32851,
  VIEW_INFO_OBJECT = 32898,
  LAYER_TOP = 33031,
  LAYER_BOTTOM = 33041,
  // Block
  BLOCK_MOVE = 32855,
  BLOCK_DELETE = 32856,
  BLOCK_COPY = 32857,
  BLOCK_CONTINUE = 32858,
  BLOCK_INCLUDE = 32859,
  BLOCK_UNDO = 32860,
  BLOCK_IMPORT = 32861,
  BLOCK_EXPORT = 32862,
  // Traces (some)
  TRACES_NEW = 32773,
  TRACES_MOVE = 32774,
  TRACES_LAYERS = 33003,
  COMPONENTS_NEW = 32821,
  COMPONENTS_MOVE = 32822,
  TEXTS_NEW = 32829,
  TEXTS_MOVE = 32830,
  // Tools
  RELATIVE_MODE = 32984,
  OPTIONS = 33068,
  TO_AUTOROUTER = 32949,
  FROM_AUTOROUTER = 32950,
  XROUTE_TO = 32947,
  XROUTE_FROM = 32948,
  MACRO_RECORD = 32993,
  MACRO_PLAY = 32994,
  SCHEMATIC_EXPORT = 33012,
  SCHEMATIC_IMPORT = 33013,
  // Keys without menu items
  KEY_F10 = 32927,
  KEY_F2 = 32928,  // F2..F9: 32928..32935
  UNIT_MILS = 32987,
  UNIT_MM = 32988,
  UNIT_DBU = 32989,
  RELATIVE_KEY = 32878,
  // Help
  HELP_INDEX = 57666,
  HELP_USING = 57668,
  HELP_TOPICS = 57667,
  HELP_CONTEXT = 57669,
  HELP = 57670,
  HELP_INDEX2 = 57671,
  APP_ABOUT = 57664,
  SHP_HELP = 32818,
  SHP_TUTORIAL = 32819,
  // Shape editor
  SHP_PREFS = 32908,
  SHP_EXIT = 32909,
  SHP_LINE = 32910,
  SHP_ARC = 32911,
  SHP_PADS = 32912,
  SHP_ATTRIBUTES = 32902,
  SHP_MOVE = 32919,
  SHP_DELETE = 32920,
  SHP_CHANGE = 32921,
  // Toolbar buttons
  TB_NEW = 32956,
  TB_OPEN = 32957,
  TB_SAVE = 32958,
  TB_PRINT = 32959,
  TB_HELP = 33029,
  TB_NEW_TRACE = 32955,
  TB_MOVE_TRACE = 32960,
  TB_NEW_COMP = 32961,
  TB_MOVE_COMP = 32962,
  TB_NEW_TEXT = 32963,
  TB_MOVE_TEXT = 32964,
  TB_LAYERS = 33002,
  TB_XROUTE_TO = 32965,
  TB_XROUTE_FROM = 32966,
  TB_SCHEMATIC_FROM = 33014,
  TB_SCHEMATIC_TO = 33015,
  TB_TO_AUTOROUTER = 33019,
  TB_FROM_AUTOROUTER = 33020,
};
}  // namespace cmd

// The editor a row belongs to (bits); the menu and accelerator resource ids
// of the two menu bars.
constexpr uint8_t ED_BOARD = 1;
constexpr uint8_t ED_SHAPE = 2;
constexpr uint8_t ED_BOTH = ED_BOARD | ED_SHAPE;
constexpr int MENU_BOARD = 128;
constexpr int MENU_SHAPE = 191;
constexpr int TOOLBAR_INTERFACE = 302;

// Row flags.
enum : uint8_t {
  CF_SEP = 1,          // a separator before the item (menu or toolbar)
  CF_KEEP = 2,         // leaves a pending block operation alone
  CF_DURING_WAIT = 4,  // runs at once while an engine command waits
  CF_LAYER = 8,        // a layer item: BuildLayerMenu adds it to the View menu
  CF_RECENT = 16,      // a recent-file item: SetRecentFiles adds it to File
};

// How a menu item or button is enabled and checked.
enum class zb_rule : uint8_t {
  always,     // enabled (once its handler exists)
  commands,   // enabled while the frame's commands are enabled (toolbar buttons)
  predicate,  // enabled by the handler's predicate
  checked,    // enabled; checked by the handler's predicate
  greyed,     // always greyed
};

struct zb_cmd {
  int id;
  uint8_t editors;
  // "&File" or "&File/&Import" (the item's popup); "" for no menu item.
  const char* menu;
  const char* text;
  uint8_t flags;
  // The shortcut (QKeySequence portable text); "" for none.
  const char* key;
  zb_rule rule;
  // A toolbar button: the toolbar (128, 191, 302) and the command it relays.
  int toolbar;
  int relay;
  // The status-bar tip (and the button's tool tip).
  const char* tip;
};

// The table, in menu and toolbar order.
const std::vector<zb_cmd>& zb_command_table();
// The row of an id for an editor (ED_BOARD or ED_SHAPE); null when none.
const zb_cmd* zb_command_find(int id, uint8_t editor);
// The row of an id for either editor; null when none.
const zb_cmd* zb_command_find(int id);
// The layer item id of a layer code (-1 top, -2 bottom, 1..30 inner), and
// back; 0 for none.
int zb_layer_command_id(int code);
int zb_layer_command_code(int id);

// Where a command comes from.
enum class zb_source {
  menu,         // a menu item
  accelerator,  // a shortcut
  toolbar,      // a toolbar button (relayed to its menu command)
  control,      // a bar's own control: no block rule
  program,      // the program itself (autosave, drops, a second start)
};

// What the dispatcher calls to end a pending block operation; the defaults
// run the block mode's finish callback when block mode is on. Tests spy.
struct zb_block_hooks {
  void (*block_mode_exit)() = nullptr;
  void (*block_free)() = nullptr;
};
void zb_block_hooks_set(const zb_block_hooks& hooks);

class CommandDispatcher {
 public:
  using Handler = std::function<void()>;
  using Predicate = std::function<bool()>;

  explicit CommandDispatcher(qt_backend* backend = nullptr) : backend_(backend) {}

  void SetBackend(qt_backend* backend) { backend_ = backend; }
  // The editor whose rows are live (ED_BOARD or ED_SHAPE).
  void SetEditor(uint8_t editor) { editor_ = editor; }
  uint8_t Editor() const { return editor_; }
  // The frame's commands-enabled flag (rule `commands`).
  void SetCommandsEnabled(bool on) { commands_enabled_ = on; }
  bool CommandsEnabled() const { return commands_enabled_; }

  // Handlers of a command id (in every editor that has the id). A command
  // without a handler is greyed. `enabled` serves the rule `predicate` (and
  // `checked` when given), `checked` the rule `checked`.
  void SetHandler(int id, Handler handler, Predicate enabled = {}, Predicate checked = {});
  void RemoveHandler(int id);
  bool HasHandler(int id) const { return handlers_.count(id) != 0; }

  // Runs a command (see the file comment). False when the id has no row in
  // the current editor or no handler.
  bool dispatch(int id, zb_source source);
  // Whether a menu item or button of the id is enabled, and checked.
  bool IsEnabled(int id) const;
  bool IsChecked(int id) const;
  // Ends a pending block operation unless the command is on the keep list.
  static void ApplyBlockRule(const zb_cmd& row);
  // Looks at every command chosen by the user (a button as the command it
  // relays to) before it runs; when it answers true the command is taken
  // and does not run (the context help). Null: none.
  void SetInterceptor(std::function<bool(int id)> take) { intercept_ = std::move(take); }

 private:
  void run(int id, zb_source source);

  struct entry {
    Handler handler;
    Predicate enabled;
    Predicate checked;
  };
  qt_backend* backend_;
  // Relayed commands run later; they find out whether this still exists.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  uint8_t editor_ = ED_BOARD;
  bool commands_enabled_ = true;
  std::map<int, entry> handlers_;
  std::function<bool(int)> intercept_;
};
