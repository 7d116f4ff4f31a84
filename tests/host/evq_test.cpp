/*
 * Checks the input event queue and the key, mouse and callback functions built around it. Events
 * enter through evq_post, key_post, key_unget or the mouse polling, pass the post mask, and leave
 * through evq_get, or through evq_peek followed by evq_drop. The input_poll tests follow a key one
 * step further, from the queue into a single pending cell read by key_peek, key_pending and
 * key_take. The queue and its masks are global, so the fixture resets them around each test. The
 * last test covers key code arithmetic and needs no queue.
 */
#include "host/evq.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The casts are required: brace initialisation rejects a narrowing conversion from a non-constant
// int to int16_t.
input_event ev_key(int code) { return input_event{EV_KEY, static_cast<int16_t>(code), 0, {0, 0}}; }
input_event ev_move(int x, int y) {
  return input_event{EV_MOVE, static_cast<int16_t>(x), static_cast<int16_t>(y), {0, 0}};
}
input_event ev_buttons(int code) {
  return input_event{EV_BUTTONS, static_cast<int16_t>(code), 0, {0, 0}};
}

// Takes every queued event (peek mask permitting) in order.
std::vector<input_event> drain() {
  std::vector<input_event> out;
  input_event e{};
  // evq_peek leaves the event it returns at the head, so without the evq_drop below the loop would
  // see the same event forever. It also discards masked events ahead of that one, so they never
  // appear in the result.
  while (evq_peek(&e) > 0) {
    out.push_back(e);
    evq_drop();
  }
  return out;
}

class EvqTest : public ::testing::Test {
 protected:
  void SetUp() override { evq_reset(); }
  void TearDown() override { evq_reset(); }
};

TEST_F(EvqTest, FullQueueDropsPostsUntilANodeIsFreed) {
  for (int i = 1; i <= EVQ_NODES; ++i) {
    input_event e = ev_key(i);
    evq_post(&e);
  }
  EXPECT_EQ(evq_count(), EVQ_NODES);
  input_event extra = ev_key(500);
  evq_post(&extra);
  EXPECT_EQ(evq_count(), EVQ_NODES);

  evq_drop();  // frees the node of event 1
  evq_post(&extra);
  std::vector<input_event> got = drain();
  ASSERT_EQ(got.size(), static_cast<size_t>(EVQ_NODES));
  // Event 1 was dropped, so index 0 holds event 2, and the last original event sits just before
  // the late post.
  for (int i = 0; i < EVQ_NODES - 1; ++i) EXPECT_EQ(got[i].value, i + 2);
  EXPECT_EQ(got.back().value, 500);  // the dropped post never arrived; the later one did
  EXPECT_EQ(evq_count(), 0);
}

TEST_F(EvqTest, NodesAreRecycledInFifoOrder) {
  // Many more posts than nodes, with the queue never full: order holds.
  int next_in = 1, next_out = 1;
  for (int round = 0; round < 200; ++round) {
    for (int k = 0; k < 3; ++k) {
      input_event e = ev_key(next_in++);
      evq_post(&e);
    }
    // Each round adds three events and normally takes two, a net gain of one. After six rounds six
    // are left; the seventh raises that to nine and may take ten, so the evq_count() test stops it
    // at an empty queue.
    for (int k = 0; k < 2 + (round % 7 == 6 ? 8 : 0) && evq_count() > 0; ++k) {
      input_event e{};
      evq_get(&e);
      EXPECT_EQ(e.value, next_out++);
    }
    ASSERT_LT(evq_count(), EVQ_NODES);
  }
  // The 200 rounds end four past a multiple of seven, so four of the 600 events, 597 to 600, are
  // still queued here.
  for (const input_event& e : drain()) EXPECT_EQ(e.value, next_out++);
  EXPECT_EQ(next_out, next_in);
}

// One row of the peek test: the queued events, the mask as a set of 1 << kind bits, and the
// expected outcome. want_value is ignored when want_kind is -1.
struct peek_case {
  const char* name;
  std::vector<input_event> queued;
  int peek_mask;
  int want_count;  // evq_peek's result
  int want_kind;   // kind of the event returned (-1: none)
  int want_value;
  int left_after_drop;  // queued events after evq_drop
};

TEST_F(EvqTest, PeekMaskDropsMaskedEventsAtTheHead) {
  const std::vector<peek_case> cases = {
      {"keys only skips moves",
       {ev_move(1, 2), ev_move(3, 4), ev_key(13)},
       1 << EV_KEY,
       1,
       EV_KEY,
       13,
       0},
      {"moves admitted",
       {ev_move(1, 2), ev_move(3, 4), ev_key(13)},
       1 << EV_MOVE,
       3,
       EV_MOVE,
       1,
       2},
      {"nothing admitted empties", {ev_move(1, 2), ev_key(27)}, 0, 0, -1, 0, 0},
      {"buttons only",
       {ev_key(9), ev_buttons(4), ev_key(13)},
       1 << EV_BUTTONS,
       2,
       EV_BUTTONS,
       4,
       1},
      {"only the head is filtered",
       {ev_key(9), ev_move(5, 5), ev_key(13)},
       1 << EV_KEY,
       3,
       EV_KEY,
       9,
       2},
      {"all kinds", {ev_buttons(1)}, 0xFFFF, 1, EV_BUTTONS, 1, 0},
  };
  for (const peek_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Some rows leave events behind, which would add to the next row's counts.
    evq_reset();
    for (const input_event& e : c.queued) evq_post(&e);
    evq_set_peek_mask(c.peek_mask);
    // 777 occurs in no row, so a matching value can only have been written by evq_peek.
    input_event out = ev_key(777);
    EXPECT_EQ(evq_peek(&out), c.want_count);
    if (c.want_kind >= 0) {
      EXPECT_EQ(out.kind, c.want_kind);
      EXPECT_EQ(out.value, c.want_value);
    }
    evq_drop();
    EXPECT_EQ(evq_count(), c.left_after_drop);
  }
}

TEST_F(EvqTest, PostMaskRejectsKindsAndMaskSettersReturnOldValues) {
  EXPECT_EQ(evq_set_post_mask(1 << EV_KEY), 0xFFFF);
  input_event m = ev_move(1, 1), b = ev_buttons(1), k = ev_key(32);
  evq_post(&m);
  evq_post(&b);
  evq_post(&k);
  EXPECT_EQ(evq_count(), 1);

  EXPECT_EQ(evq_set_peek_mask(1 << EV_MOVE), 0xFFFF);
  // -1 is cut to 16 bits and stored in both masks, which is why the next two calls return 0xFFFF.
  EXPECT_EQ(evq_set_masks(-1), 1 << EV_KEY);  // the old post mask
  EXPECT_EQ(evq_set_peek_mask(0), 0xFFFF);    // set by evq_set_masks too
  EXPECT_EQ(evq_set_post_mask(0x10003), 0xFFFF);
  // 0x10003 lost bit 16 and came back as 3. Both masks are now 0, so later tests rely on evq_reset
  // to admit events again.
  EXPECT_EQ(evq_set_post_mask(0), 3);  // only 16 bits are kept
}

TEST_F(EvqTest, EmptyQueueGetAndDropChangeNothing) {
  input_event out = ev_key(42);
  evq_drop();
  evq_get(&out);
  EXPECT_EQ(out.value, 42);
  EXPECT_EQ(evq_peek(&out), 0);
  EXPECT_EQ(evq_count(), 0);
  // The queue still works afterwards.
  key_post(9);
  EXPECT_EQ(evq_count(), 1);
}

// Each input_poll takes one event from the queue, even when the pending cell is occupied. The last
// poll shows that 66 is gone and not merely delayed.
TEST_F(EvqTest, InputPollKeepsThePendingKeyAndDiscardsTheNext) {
  key_post(65);
  key_post(66);
  input_poll();
  EXPECT_EQ(key_pending(), 65);
  EXPECT_EQ(evq_count(), 1);
  input_poll();  // 66 is taken while 65 is pending: lost
  EXPECT_EQ(evq_count(), 0);
  EXPECT_EQ(key_take(), 65);
  input_poll();
  EXPECT_EQ(key_pending(), 0);
}

TEST_F(EvqTest, InputPollTakesMovesAndButtonsWithoutAKey) {
  input_event m = ev_move(100, 200), b = ev_buttons(1);
  evq_post(&m);
  evq_post(&b);
  input_poll();
  input_poll();
  EXPECT_EQ(evq_count(), 0);
  EXPECT_EQ(key_peek(), -1);
}

// An empty cell reads as -1 through key_peek but as 0 through key_take and key_pending. key_flush
// clears the cell alone, so the 13 posted after Esc stays queued.
TEST_F(EvqTest, PendingKeyCell) {
  EXPECT_EQ(key_peek(), -1);
  EXPECT_EQ(key_take(), 0);
  EXPECT_EQ(key_pending(), 0);
  EXPECT_FALSE(key_esc_pending());

  key_post(KEY_ESC);
  input_poll();
  EXPECT_TRUE(key_esc_pending());
  EXPECT_EQ(key_peek(), KEY_ESC);
  EXPECT_EQ(key_pending(), KEY_ESC);  // peeking leaves it
  key_post(13);
  EXPECT_EQ(key_flush(), 0);
  EXPECT_EQ(key_pending(), 0);
  EXPECT_EQ(evq_count(), 1);  // the queue is not emptied
  EXPECT_EQ(key_shift_state(), 0);
}

TEST_F(EvqTest, UngetJoinsTheEndOfTheQueue) {
  key_post(1);
  key_unget(2);
  EXPECT_EQ(key_post(3), 3);
  std::vector<input_event> got = drain();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].value, 1);
  EXPECT_EQ(got[1].value, 2);
  EXPECT_EQ(got[2].value, 3);
}

int plus_one(int code) { return code + 1; }
int swallow(int) { return 0; }

// key_filter_set returns the filter it replaces, and nullptr restores codes passing through
// unchanged.
TEST_F(EvqTest, KeyFilter) {
  EXPECT_EQ(key_filter_apply(513), 513);
  EXPECT_EQ(key_filter_set(plus_one), nullptr);
  EXPECT_EQ(key_filter_apply(27), 28);
  EXPECT_EQ(key_filter_set(swallow), plus_one);
  EXPECT_EQ(key_filter_apply(27), 0);
  EXPECT_EQ(key_filter_set(nullptr), swallow);
  EXPECT_EQ(key_filter_apply(27), 27);
}

TEST_F(EvqTest, ButtonCodeForEveryBitPattern) {
  // Indexed by the bit pattern. Codes of combined buttons are not sums: bits 1 and 2 alone give 1
  // and 4, but together (index 3) they give 3.
  const int want[8] = {0, 1, 4, 3, 2, 9, 8, 10};
  for (int bits = 0; bits < 8; ++bits) {
    mouse_button_bits_set(bits);
    int x = -1, y = -1, b = -1;
    EXPECT_EQ(mouse_state(&x, &y, &b), 1);
    EXPECT_EQ(b, want[bits]) << "bits " << bits;
  }
}

TEST_F(EvqTest, MousePollPostsOnlyChanges) {
  cursor_pos_set(120, -45);
  mouse_poll();
  std::vector<input_event> got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, EV_MOVE);
  EXPECT_EQ(got[0].value, 120);
  EXPECT_EQ(got[0].y, -45);

  mouse_poll();  // nothing changed
  EXPECT_EQ(evq_count(), 0);

  mouse_button_bits_set(2);  // right button: code 4
  mouse_poll();
  got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, EV_BUTTONS);
  EXPECT_EQ(got[0].value, 4);

  // Both changes happen before one input_idle call, which must report them as two events, the move
  // ahead of the buttons.
  cursor_pos_set(121, -45);
  mouse_button_bits_set(0);
  input_idle();
  got = drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].kind, EV_MOVE);
  EXPECT_EQ(got[1].kind, EV_BUTTONS);
  EXPECT_EQ(got[1].value, 0);
}

TEST_F(EvqTest, CursorPositionAndHooks) {
  cursor_pos_set(-27000, 27000);
  int x = 0, y = 0;
  cursor_pos_get(&x, &y);
  EXPECT_EQ(x, -27000);
  EXPECT_EQ(y, 27000);

  // Being static, the counter needs no capture, so the lambda below can still convert to a plain
  // function pointer.
  static int calls = 0;
  redraw_fn fn = [](int, int, int x1, int y1) { calls += x1 + y1; };
  EXPECT_EQ(redraw_callback_set(fn), nullptr);
  redraw_callback()(0, 0, 3, 4);
  EXPECT_EQ(calls, 7);
  EXPECT_EQ(redraw_callback_set(nullptr), fn);
  EXPECT_EQ(identity(300), 300);
}

TEST(EvqKeyCodes, ClassesAndNamedCodes) {
  EXPECT_EQ(key_f(1), KEY_LBUTTON);
  EXPECT_EQ(key_f(2), KEY_MBUTTON);
  EXPECT_EQ(key_f(4), KEY_RBUTTON);
  // 525 is 512 + 13, and 1105 in the next check is 1024 + 81, where 81 is the ASCII code of 'Q'.
  EXPECT_EQ(key_shift_f(3), 525);
  EXPECT_EQ(key_ctrl('Q'), 1105);
  EXPECT_EQ(key_class(KEY_PAD_STAR), KEY_CLASS_PAD);
  EXPECT_EQ(key_value(KEY_PAD_STAR), 4);
  EXPECT_EQ(key_class(KEY_CTRL_LEFT), KEY_CLASS_NAV);
  EXPECT_EQ(key_code(KEY_CLASS_FUNC, 23), KEY_CTRL_F3);
}

}  // namespace
