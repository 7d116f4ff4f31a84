// The key pre-processor: a table of key handlers that engine commands bind
// while they run (zoom keys, layer stepping, rotate and mirror during drags,
// the right button as Esc). Installed as the key filter of the event queue,
// so every key code the engine reads passes through it: the handler bound to
// the code gets the code and its result replaces it; 0 swallows the key.
//
// Slots by key class (code = class << 8 | value):
//   0 characters             values 0..31          slot value
//   2 function keys, buttons values 0..40          slot 32 + value
//   1 navigation             values 0..20          slot 73 + value
//   4 Ctrl + character       index 0..37           slot 94 + keypre_alt_index(value)
// A Ctrl + lower-case letter uses the slot of its upper-case letter.
//   3 keypad                 values 0..6           slot 132 + value
#pragma once

using keypre_handler = int (*)(int code);

constexpr int KEYPRE_SLOTS = 139;

// Allocates the table on first use, clears it, keeps `value`, installs
// keypre_dispatch as the key filter and returns the filter it replaced (also
// kept, to be restored by keypre_remove).
keypre_handler keypre_install(int value);
// Restores the previous key filter and frees the table.
void keypre_remove();
// Empties every handler slot; the previous filter and the install value stay.
void keypre_clear();
// Binds a handler to a code (null unbinds) and returns the one it replaced;
// null when no table is installed, the class is above 4 or the value has no
// slot.
keypre_handler keypre_bind(int code, keypre_handler handler);
// The key filter: the bound handler's result; unbound codes of class 2 and 4
// give 0 (swallowed), others come back unchanged. Navigation codes 258, 260,
// 262 and 264 never reach a handler (no shift state is reported).
int keypre_dispatch(int code);
// Character index of a Ctrl + character value: '0'..'9' 0..9, 'A'..'Z'
// 10..35, '-' 36, '=' 37, anything else 0.
int keypre_alt_index(int ch);

// Back to the state at program start (tests call it between cases).
// Frees the table without touching the key filter (the event queue's reset clears that).
void keypre_reset();
