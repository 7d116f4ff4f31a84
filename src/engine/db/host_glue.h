// The small calls through which the engine reaches the front end without a
// dialog: the wait cursor, the zoom and bird's-eye hooks, starting external
// programs, and the settings accessors of the option pages. Each goes to the
// host back end (host/backend.h); they sit at the bottom of the engine so
// that every part of it may use them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- Wait cursor and view hooks ------------------------------------------------------
void wait_cursor_begin();
void wait_cursor_end();
void birdseye_redraw();
// Zoom: 0 whole board, 1 window from two corners, 2 in, 3 out, 4 pan to the
// cursor, 5 keep, 6 refit. Returns the view's result.
int view_zoom(int mode);
// Sets the view's zoom-window state (and clears its follow-up state) with the
// graphics cursor hidden around the change; returns the old state.
int view_zoom_state_set(int state);

// ---- External programs -----------------------------------------------------------------
// Starts a program without waiting for it: the path is the name joined to the
// folder when one is given, else the name (looked up along PATH when it holds
// no '/'); the arguments are handed over one by one, never through a shell;
// the working folder may be empty (the current one). Returns 1 when started;
// otherwise shows "Failed to execute : %s \n\nParameters : %s\nError code %d"
// (path, the arguments joined by blanks, the system error code) in an error
// box and returns 0.
int program_run(const char* name, const char* folder, const char* work_folder,
                const std::vector<std::string>& args);
// Opens a text file in the user's viewer: $VISUAL, else $EDITOR (each split
// into a program and its arguments as a shell splits words, with quotes and
// backslashes but without running a shell; one with an unclosed quote is
// passed over), else xdg-open. Results as program_run.
int text_view(const char* path);

// ---- Settings accessors -----------------------------------------------------------------
// The board display unit: 0 design units, 1 mils, 2 millimetres. The engine
// binds its own variable (coordinate texts read it); other values are ignored.
void board_unit_set(int unit);
int board_unit_get();
void board_unit_bind(int* unit);

void autosave_period_set(int seconds);
int autosave_period_get();
void autosave_enabled_set(int flag);
int autosave_enabled_get();

// The grid the view snaps its cursor to and moves it by with the arrow keys
// (60 until set; values below 1 are ignored).
extern int32_t cursor_grid;
void cursor_grid_set(int32_t grid, int ignored1 = 0, int ignored2 = 0);

// Back to the state at program start (tests): the cursor grid 60, the board
// unit held here again.
void host_glue_reset();
