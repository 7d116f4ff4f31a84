// Input events and the event queue.
//
// The engine reads the user's input as integer engine key codes, one at a
// time, from a single pending-key cell. The window side posts events into a
// first-in first-out queue of 41 fixed nodes; input_poll moves the next event
// out of the queue, and a key event becomes the pending key. The cursor
// graphics peek at the queue to stop a long XOR drawing as soon as anything
// waits. The module also keeps the cursor position that the view reports and
// the engine's redraw callback. One thread; nothing is locked.
#pragma once

#include <cstdint>

// ---- Engine key codes: class << 8 | value ----------------------------------
enum : int {
  KEY_CLASS_CHAR = 0,  // characters
  KEY_CLASS_NAV = 1,   // navigation keys
  KEY_CLASS_FUNC = 2,  // function keys and mouse buttons
  KEY_CLASS_PAD = 3,   // keypad
  KEY_CLASS_CTRL = 4,  // Ctrl + character
};

constexpr int key_code(int cls, int value) { return cls << 8 | value; }
constexpr int key_class(int code) { return (code >> 8) & 255; }
constexpr int key_value(int code) { return code & 255; }

enum : int {
  KEY_TAB = 9,
  KEY_ENTER = 13,
  KEY_ESC = 27,
  KEY_SPACE = 32,
  KEY_BACKSPACE = 127,
  KEY_END = 257,
  KEY_PGDN = 259,
  KEY_HOME = 263,
  KEY_PGUP = 265,
  KEY_CTRL_LEFT = 270,
  KEY_CTRL_RIGHT = 272,
  KEY_LBUTTON = 513,  // shares its code with F1
  KEY_MBUTTON = 514,  // shares its code with F2
  KEY_RBUTTON = 516,  // shares its code with F4
  KEY_CTRL_F3 = 535,
  KEY_CTRL_F5 = 537,
  KEY_PAD_STAR = 772,
  KEY_PAD_MINUS = 773,
  KEY_PAD_PLUS = 774,
};

// F1..F10 give 513..522; Shift+F1..Shift+F10 give 523..532.
constexpr int key_f(int n) { return 512 + n; }
constexpr int key_shift_f(int n) { return 522 + n; }
// Ctrl + character: 1024 + the character (Ctrl+Q is 1105).
constexpr int key_ctrl(int ch) { return 1024 + ch; }

// ---- Events and the queue ---------------------------------------------------
enum : uint16_t {
  EV_KEY = 0,      // value: the engine key code
  EV_MOVE = 1,     // value, y: the pointer position in design units (16 bits)
  EV_BUTTONS = 2,  // value: the button code
};

struct input_event {
  uint16_t kind;
  int16_t value;
  int16_t y;
  int16_t spare[2];
};

constexpr int EVQ_NODES = 41;

// Posts a copy of the event at the tail; dropped when the kind's bit (1 << kind)
// is clear in the post mask or all 41 nodes are in use.
void evq_post(const input_event* ev);
// Copies the head event whose kind passes the peek mask into *out, dropping
// masked events met at the head. Returns the number of queued events (0: empty,
// *out untouched).
int evq_peek(input_event* out);
// Removes the head event; nothing on an empty queue.
void evq_drop();
// evq_peek, then evq_drop (nothing on an empty queue).
void evq_get(input_event* out);
// Set a mask (its low 16 bits) and return the old one. Both masks start with
// every kind admitted. evq_set_masks sets both and returns the old post mask.
int evq_set_peek_mask(int mask);
int evq_set_post_mask(int mask);
int evq_set_masks(int mask);
// The number of queued events.
int evq_count();
// Empties the queue, restores both masks and the input state (pending key,
// cursor, mouse, filter, callback) to their start values (for tests).
void evq_reset();

// ---- Keys ------------------------------------------------------------------
// Posts an EV_KEY event with the code; returns the code.
int key_post(int code);
// Puts a code back: it joins the end of the queue.
void key_unget(int code);
// The pending key, 0 when none.
int key_pending();
// The pending key, clearing the cell; 0 when none.
int key_take();
// The pending key, -1 when none.
int key_peek();
// Takes pending keys until none is left (the queue stays); returns 0.
int key_flush();
// Whether the pending key is Esc.
bool key_esc_pending();
// Keyboard shift-state bits for the key pre-processor: always 0 here.
int key_shift_state();

using key_filter_fn = int (*)(int code);
// Installs a key filter and returns the previous one (null: none).
key_filter_fn key_filter_set(key_filter_fn filter);
// The filter's result, or the code when no filter is set.
int key_filter_apply(int code);

// ---- Pointer and polling -----------------------------------------------------
void cursor_pos_set(int x, int y);
void cursor_pos_get(int* x, int* y);
// The button-state bits of the message being translated (bit 0 left, bit 1
// right, bit 2 middle), set by the window side.
void mouse_button_bits_set(int bits);
int mouse_button_bits();
// The button code of a set of button bits: 0, 1, 4, 3, 2, 9, 8, 10 for 0..7.
int mouse_button_code(int bits);
// The cursor position and the button code; returns 1.
int mouse_state(int* x, int* y, int* buttons);
// Posts EV_MOVE when the position differs from the last one posted and
// EV_BUTTONS when the button code differs from the last one posted.
void mouse_poll();
// mouse_poll, then takes the next event: a key becomes the pending key when
// none is pending, otherwise it is discarded; other events go no further.
void input_poll();
// mouse_poll only (the cursor graphics call it before peeking the queue).
void input_idle();

// ---- Hooks ------------------------------------------------------------------
using redraw_fn = void (*)(int x0, int y0, int x1, int y1);
// Registers the engine's whole-window redraw entry; returns the previous one.
redraw_fn redraw_callback_set(redraw_fn callback);
// The registered redraw entry (null when none); the view's paint handler
// calls it with (0, 0, width, height) in pixels.
redraw_fn redraw_callback();
// Returns its argument (a hook the engine calls after some messages).
int identity(int n);
