/*
 * Carries input from the window side to the engine through linked lists over a fixed node pool, so
 * posting an event allocates nothing. Once the pool is built, a node sits either in the waiting
 * list or in the free list, and post and drop move it between the two. mouse_poll turns changes of
 * the stored cursor and button state into events; input_poll then takes one event off the queue
 * and may move its key into pending_key, which the key functions read. The state is file-level and
 * evq_reset puts it back to its start values.
 */
#include "host/evq.h"

namespace {

struct evq_node {
  evq_node* next;
  input_event ev;
};

struct event_queue {
  evq_node nodes[EVQ_NODES];
  evq_node* head;
  evq_node* tail;
  evq_node* free_list;
  int count;
  uint16_t post_mask;
  uint16_t peek_mask;
  bool built;
};

event_queue queue = {{}, nullptr, nullptr, nullptr, 0, 0xFFFF, 0xFFFF, false};

// Input state.
int pending_key = 0;
int cursor_x = 0, cursor_y = 0;
int last_x = 0, last_y = 0, last_buttons = 0;
int button_bits = 0;
key_filter_fn key_filter = nullptr;
redraw_fn redraw_entry = nullptr;

// All nodes chained into the free list in pool order.
void evq_build() {
  for (int i = 0; i < EVQ_NODES; ++i)
    queue.nodes[i].next = i + 1 < EVQ_NODES ? &queue.nodes[i + 1] : nullptr;
  queue.free_list = &queue.nodes[0];
  queue.head = queue.tail = nullptr;
  queue.count = 0;
  queue.built = true;
}

// The bit numbered kind decides: with mask 0xFFFD kind 1 is refused and kind 0 passes. Kinds of 16
// and above have no bit, so they never pass.
bool kind_in(uint16_t mask, uint16_t kind) { return kind < 16 && (mask >> kind & 1) != 0; }

}  // namespace

void evq_post(const input_event* ev) {
  // The node links are made on the first post, so the queue works without a setup call.
  if (!queue.built) evq_build();
  if (ev == nullptr || queue.free_list == nullptr || !kind_in(queue.post_mask, ev->kind)) return;
  evq_node* n = queue.free_list;
  queue.free_list = n->next;
  n->ev = *ev;
  n->next = nullptr;
  if (queue.tail)
    queue.tail->next = n;
  else
    queue.head = n;
  queue.tail = n;
  ++queue.count;
}

void evq_drop() {
  evq_node* n = queue.head;
  if (n == nullptr) return;
  queue.head = n->next;
  n->next = queue.free_list;
  queue.free_list = n;
  // The tail must be cleared together with the last node, or the next post would link its event
  // behind a node that is already in the free list.
  if (queue.head == nullptr) {
    queue.tail = nullptr;
    queue.count = 0;
  } else {
    --queue.count;
  }
}

int evq_peek(input_event* out) {
  while (queue.head != nullptr) {
    if (out) *out = queue.head->ev;
    if (kind_in(queue.peek_mask, queue.head->ev.kind)) return queue.count;
    // A masked event is removed for good, so widening the peek mask later does not bring it back.
    evq_drop();
  }
  return 0;
}

void evq_get(input_event* out) {
  if (evq_peek(out) > 0) evq_drop();
}

int evq_set_peek_mask(int mask) {
  int old = queue.peek_mask;
  queue.peek_mask = static_cast<uint16_t>(mask);
  return old;
}

int evq_set_post_mask(int mask) {
  int old = queue.post_mask;
  queue.post_mask = static_cast<uint16_t>(mask);
  return old;
}

int evq_set_masks(int mask) {
  // The old peek mask is not returned; a caller that wants to restore it must read it through
  // evq_set_peek_mask.
  evq_set_peek_mask(mask);
  return evq_set_post_mask(mask);
}

int evq_count() { return queue.count; }

void evq_reset() {
  evq_build();
  queue.post_mask = queue.peek_mask = 0xFFFF;
  pending_key = 0;
  cursor_x = cursor_y = 0;
  last_x = last_y = last_buttons = 0;
  button_bits = 0;
  key_filter = nullptr;
  redraw_entry = nullptr;
}

int key_post(int code) {
  input_event ev{EV_KEY, static_cast<int16_t>(code), 0, {0, 0}};
  evq_post(&ev);
  return code;
}

void key_unget(int code) { key_post(code); }

int key_pending() { return pending_key; }

int key_take() {
  int k = pending_key;
  pending_key = 0;
  return k;
}

int key_peek() { return pending_key != 0 ? pending_key : -1; }

int key_flush() {
  while (key_take() != 0) {
  }
  return 0;
}

bool key_esc_pending() { return pending_key == KEY_ESC; }

int key_shift_state() { return 0; }

key_filter_fn key_filter_set(key_filter_fn filter) {
  key_filter_fn old = key_filter;
  key_filter = filter;
  return old;
}

int key_filter_apply(int code) { return key_filter ? key_filter(code) : code; }

void cursor_pos_set(int x, int y) {
  cursor_x = x;
  cursor_y = y;
}

void cursor_pos_get(int* x, int* y) {
  if (x) *x = cursor_x;
  if (y) *y = cursor_y;
}

void mouse_button_bits_set(int bits) { button_bits = bits & 7; }
int mouse_button_bits() { return button_bits; }

int mouse_button_code(int bits) {
  // Indexed by the button bits: right and middle together are 2 + 4 = 6, which gives code 8.
  static const int codes[8] = {0, 1, 4, 3, 2, 9, 8, 10};
  return codes[bits & 7];
}

int mouse_state(int* x, int* y, int* buttons) {
  cursor_pos_get(x, y);
  if (buttons) *buttons = mouse_button_code(button_bits);
  return 1;
}

void mouse_poll() {
  int x = 0, y = 0, b = 0;
  mouse_state(&x, &y, &b);
  // The full position is compared but only 16 bits travel: x = 40000 arrives as -25536. The last
  // position is updated even when evq_post refuses the event, so that move is not posted again.
  if (x != last_x || y != last_y) {
    // Positions travel as 16-bit words.
    input_event ev{EV_MOVE, static_cast<int16_t>(x), static_cast<int16_t>(y), {0, 0}};
    evq_post(&ev);
    last_x = x;
    last_y = y;
  }
  if (b != last_buttons) {
    input_event ev{EV_BUTTONS, static_cast<int16_t>(b), 0, {0, 0}};
    evq_post(&ev);
    last_buttons = b;
  }
}

void input_poll() {
  mouse_poll();
  input_event ev{};
  if (evq_peek(&ev) == 0) return;
  evq_get(&ev);
  // The event has already left the queue here, so the engine must take its key before the next
  // poll or a following key is lost.
  if (ev.kind == EV_KEY && pending_key == 0) pending_key = ev.value;
}

void input_idle() { mouse_poll(); }

redraw_fn redraw_callback_set(redraw_fn callback) {
  redraw_fn old = redraw_entry;
  redraw_entry = callback;
  return old;
}

redraw_fn redraw_callback() { return redraw_entry; }

int identity(int n) { return n; }
