#include "host/keypre.h"

#include "host/evq.h"
#include "libs/rtl/mem.h"

namespace {

struct keypre_table {
  keypre_handler slots[KEYPRE_SLOTS];
  key_filter_fn previous;  // the key filter that the pre-processor replaced
  int value;               // the value given to keypre_install (kept only)
};

keypre_table* table = nullptr;

constexpr int SLOT_CHAR = 0;   // 32 slots
constexpr int SLOT_FUNC = 32;  // 41 slots
constexpr int SLOT_NAV = 73;   // 21 slots
constexpr int SLOT_CTRL = 94;  // 38 slots
constexpr int SLOT_PAD = 132;  // 7 slots

// The slot of a code, -1 when it has none.
int slot_of(int code) {
  int cls = key_class(code);
  int value = key_value(code);
  switch (cls) {
    case KEY_CLASS_CHAR:
      return value < 32 ? SLOT_CHAR + value : -1;
    case KEY_CLASS_FUNC:
      return value <= 40 ? SLOT_FUNC + value : -1;
    case KEY_CLASS_NAV:
      return value <= 20 ? SLOT_NAV + value : -1;
    case KEY_CLASS_CTRL:
      // Ctrl + a lower-case letter is the same key as Ctrl + its upper case.
      if (value >= 'a' && value <= 'z') value -= 'a' - 'A';
      return SLOT_CTRL + keypre_alt_index(value);
    case KEY_CLASS_PAD:
      return value <= 6 ? SLOT_PAD + value : -1;
    default:
      return -1;
  }
}

// The bound handler's result, or `unbound` when the slot is empty or missing.
int run(int code, int unbound) {
  int slot = slot_of(code);
  if (slot < 0 || table->slots[slot] == nullptr) return unbound;
  return table->slots[slot](code);
}

}  // namespace

int keypre_alt_index(int ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 10;
  if (ch == '-') return 36;
  if (ch == '=') return 37;
  return 0;
}

keypre_handler keypre_install(int value) {
  if (table == nullptr) {
    table = static_cast<keypre_table*>(MEM_ALLOC(sizeof(keypre_table)));
    table->previous = nullptr;
  }
  keypre_clear();
  table->value = value;
  key_filter_fn replaced = key_filter_set(keypre_dispatch);
  // Installing twice must not make the pre-processor its own predecessor:
  // removal would then leave it in place.
  if (replaced != keypre_dispatch) table->previous = replaced;
  return replaced;
}

void keypre_remove() {
  if (table == nullptr) return;
  key_filter_set(table->previous);
  mem_free(table);
  table = nullptr;
}

void keypre_clear() {
  if (table == nullptr) return;
  for (keypre_handler& h : table->slots) h = nullptr;
}

keypre_handler keypre_bind(int code, keypre_handler handler) {
  if (table == nullptr) return nullptr;
  int slot = slot_of(code);
  if (slot < 0) return nullptr;
  keypre_handler old = table->slots[slot];
  table->slots[slot] = handler;
  return old;
}

int keypre_dispatch(int code) {
  if (table == nullptr) return code;
  int cls = key_class(code);
  int value = key_value(code);
  switch (cls) {
    case KEY_CLASS_FUNC:
      return run(code, 0);
    case KEY_CLASS_PAD:
      return run(code, code);
    case KEY_CLASS_NAV:
      if (value == 2 || value == 4 || value == 6 || value == 8) {
        // Reserved for a shift state that this front end never reports.
        if ((key_shift_state() & 16) == 0) return code;
      }
      return run(code, code);
    case KEY_CLASS_CTRL:
      return run(code, 0);
    case KEY_CLASS_CHAR:
      return value < 32 ? run(code, code) : code;
    default:
      return code;
  }
}

void keypre_reset() {
  if (table != nullptr) mem_free(table);
  table = nullptr;
}
