/*
 * Checks the bookkeeping of flag bits on copper, pads, components, nets and texts, where a byte
 * can hold both bits a file keeps and marks a command borrows for its own run. The first two tests
 * work on the owner table and the borrow state alone, with no board. The fixture tests then plant
 * marks on a random board and ask no_borrowed_bit_left whether anything remains, looking at the
 * records as well as the outstanding borrows. The last test puts the same question to generated,
 * reloaded and connected designs. Borrow state is shared across the engine, so a test that leaves
 * borrows open resets it before it ends.
 */
#include "engine/db/flag_bits.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/checks/conn.h"
#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/engine_life.h"
#include "engine/files/boardgen.h"
#include "engine/files/ddf_load.h"
#include "engine/files/ddf_write.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/random_board.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

// Every named bit agrees with the owner the registry gives its bit, so a
// constant and the owner table cannot drift apart.
TEST(FlagBits, EveryNamedBitHasTheOwnerOfItsBit) {
  // One expectation: all bits of mask, within the byte of that kind, belong to owner. A mask may
  // span several bits, which must then share one owner.
  struct row {
    const char* name;
    int kind;
    uint8_t mask;
    int owner;
  };
  const row rows[] = {
      {"TRC_SPLIT", FLAG_COPPER, TRC_SPLIT, FLAG_STORE},
      {"TRC_CHAMFER_CHAIN", FLAG_COPPER, TRC_CHAMFER_CHAIN, FLAG_BORROWED},
      {"TRC_RELAY_MOVED", FLAG_COPPER, TRC_RELAY_MOVED, FLAG_BORROWED},
      {"TRC_CHAMFER_VISITED", FLAG_COPPER, TRC_CHAMFER_VISITED, FLAG_BORROWED},
      {"TRC_VISITED", FLAG_COPPER, TRC_VISITED, FLAG_BORROWED},
      {"TRC_AUTOROUTED", FLAG_COPPER, TRC_AUTOROUTED, FLAG_STORE},
      {"TRC_DRAG_DONE", FLAG_COPPER, TRC_DRAG_DONE, FLAG_BORROWED},
      {"TRC_VARIABLE", FLAG_COPPER, TRC_VARIABLE, FLAG_STORED},
      {"PAD_VISITED", FLAG_PAD, PAD_VISITED, FLAG_BORROWED},
      {"PAD_ASSIGNED", FLAG_PAD, PAD_ASSIGNED, FLAG_BORROWED},
      {"PAD_MARK", FLAG_PAD, PAD_MARK, FLAG_BORROWED},
      {"PAD_VIA_RELAY", FLAG_PAD, PAD_VIA_RELAY, FLAG_BORROWED},
      {"PAD_SHIFT_MASK", FLAG_PAD, PAD_SHIFT_MASK, FLAG_STORED},
      {"CMP_GLUED", FLAG_CMP, CMP_GLUED, FLAG_STORED},
      {"NET_CODE_MASK", FLAG_NET, NET_CODE_MASK, FLAG_STORED},
      {"NET_DONE", FLAG_NET, NET_DONE, FLAG_STORED},
      {"NET_SELECTED", FLAG_NET, NET_SELECTED, FLAG_STORED},
  };
  for (const row& r : rows)
    for (int b = 0; b < 8; ++b) {
      // The owner is asked for by bit number, not by mask, so a mask is taken apart here. For 0x06
      // the loop asks about bits 1 and 2 and skips the other six.
      if (r.mask & (1u << b)) {
        EXPECT_EQ(flag_owner_of(r.kind, b), r.owner) << r.name << " bit " << b;
      }
    }
  // The bits files keep are stored or store-kept, never borrowed.
  EXPECT_EQ(TRC_FILE_FLAGS & flag_transient(FLAG_COPPER), 0);
  // Nothing of a component's or a net's byte is checked after a command:
  // the file keeps all of it.
  EXPECT_EQ(flag_transient(FLAG_CMP), 0);
  EXPECT_EQ(flag_transient(FLAG_NET), 0);
  // A text is the opposite case: its whole byte counts as transient, so any bit left in it is a
  // leftover.
  EXPECT_EQ(flag_transient(FLAG_TEXT), 0xFF);
  // A kind or bit number just past the end gets the answer FLAG_FREE, so callers need no range
  // check of their own.
  EXPECT_EQ(flag_owner_of(FLAG_KINDS, 0), FLAG_FREE);
  EXPECT_EQ(flag_owner_of(FLAG_COPPER, 8), FLAG_FREE);
}

// Borrows and returns in sequence: each step's answer and what stays
// borrowed afterwards.
TEST(FlagBits, BorrowsAreExclusiveAndOnlyOfBorrowableBits) {
  struct step {
    const char* what;
    bool borrow;  // else return
    int kind;
    uint8_t mask;
    // 1 when the call is granted, 0 when it is refused. A refused call must leave the borrowed set
    // as it was.
    int answer;
    uint8_t after;  // flag_borrowed(kind) afterwards
  };
  // The steps build on each other, so their order matters. With the drag and re-lay marks out the
  // copper set is 0x24; the chamfer mask 0x06 meets it in 0x04 and is refused whole, without
  // taking the free 0x02. Once both marks are back, the same 0x06 is granted. Returns are all or
  // nothing too: a mask only partly borrowed gives nothing back.
  const step steps[] = {
      {"drag mark", true, FLAG_COPPER, TRC_DRAG_DONE, 1, TRC_DRAG_DONE},
      {"drag mark again", true, FLAG_COPPER, TRC_DRAG_DONE, 0, TRC_DRAG_DONE},
      {"re-lay mark beside it", true, FLAG_COPPER, TRC_RELAY_MOVED, 1, 0x24},
      {"chamfer on the re-lay bit", true, FLAG_COPPER, TRC_CHAMFER_VISITED | TRC_CHAMFER_CHAIN, 0,
       0x24},
      {"stored Variable bit", true, FLAG_COPPER, TRC_VARIABLE, 0, 0x24},
      {"store's split bit", true, FLAG_COPPER, TRC_SPLIT, 0, 0x24},
      {"free bit 6", true, FLAG_COPPER, 0x40, 0, 0x24},
      {"empty mask", true, FLAG_COPPER, 0, 0, 0x24},
      {"return of a bit not borrowed", false, FLAG_COPPER, TRC_VISITED, 0, 0x24},
      {"return of part borrowed, part not", false, FLAG_COPPER, TRC_DRAG_DONE | TRC_VISITED, 0,
       0x24},
      {"return the drag mark", false, FLAG_COPPER, TRC_DRAG_DONE, 1, TRC_RELAY_MOVED},
      {"return the re-lay mark", false, FLAG_COPPER, TRC_RELAY_MOVED, 1, 0},
      {"chamfer now", true, FLAG_COPPER, TRC_CHAMFER_VISITED | TRC_CHAMFER_CHAIN, 1, 0x06},
      {"via re-lay mark", true, FLAG_PAD, PAD_VIA_RELAY, 1, PAD_VIA_RELAY},
      {"import's named mark meanwhile", true, FLAG_PAD, PAD_NAMED, 0, PAD_VIA_RELAY},
      {"via shift code", true, FLAG_PAD, PAD_SHIFT_MASK, 0, PAD_VIA_RELAY},
      {"a text bit", true, FLAG_TEXT, 0x10, 0, 0},
      {"the glued bit", true, FLAG_CMP, CMP_GLUED, 0, 0},
      {"a bad kind", true, FLAG_KINDS, 0x01, 0, 0},
  };
  for (const step& s : steps) {
    const int got = s.borrow ? flag_borrow(s.kind, s.mask) : flag_return(s.kind, s.mask);
    EXPECT_EQ(got, s.answer) << s.what;
    EXPECT_EQ(flag_borrowed(s.kind), s.after) << s.what;
  }
  // The table ends with the chamfer bits and the via re-lay mark still borrowed. The reset drops
  // them for every kind, so they cannot reach a later test.
  flag_bits_reset();
  for (int k = 0; k < FLAG_KINDS; ++k) EXPECT_EQ(flag_borrowed(k), 0);
}

// A random board with stored and store-kept bits set where files set them:
// Variable and autorouted copper, shifted vias, a glued component, nets
// with their code, done and selected bits.
class FlagBoard : public ::testing::Test {
 protected:
  scripted_backend host;
  board_builder b = check_tech(2);
  void SetUp() override {
    // The text pool is set up before random_board is asked for three texts.
    txt_pool_init();
    random_board_options o;
    o.copper = 40;
    o.texts = 3;
    o.pads = 20;
    o.pad_mix = random_pads::every_kind;
    o.cmp = fake_cmp();
    random_board(7, o);
    // Random content alone need not carry stored bits, so some are placed on purpose: flagged
    // copper here, and below a via with shift code 3.
    b.on(1).net(2).flags(TRC_VARIABLE | TRC_AUTOROUTED).vec(-900, -900, -700, -850);
    b.seg(-900, 900, -700, 900);
    b.via(900, 900, 240, 0, 3);
    const char* names[] = {"GND", "VCC", "N3"};
    // The index goes into the low bits beside the two state bits, so the three nets get codes 0, 1
    // and 2, each done and selected.
    for (int n = 0; n < 3; ++n)
      net_new(names[n], static_cast<uint8_t>(n | NET_DONE | NET_SELECTED));
  }

  // Finds the copper record at position nth, counted from zero in walk order, or null when the
  // board has fewer. The walk takes a plain function pointer, so the counter and the result travel
  // through the void pointer.
  static trc_rec* some_copper(int nth) {
    struct ctx {
      int left;
      trc_rec* found;
    } c{nth, nullptr};
    trc_for_each(
        0, TRC_ALL,
        [](trc_handle* h, void* p) {
          auto* c = static_cast<ctx*>(p);
          // The callback goes on returning 1 after the hit, so the test on found is what keeps the
          // first match and stops the countdown. With nth 5 the sixth record visited sees left at
          // 0 and is taken.
          if (!c->found && c->left-- == 0) c->found = h->rec;
          return 1;
        },
        &c);
    return c.found;
  }
  // Returns the first via or the first component pad in walk order, or null if there is none. A
  // pad record without a component counts as a via.
  static pad_rec* some_pad(bool via) {
    pad_rec* found = nullptr;
    struct ctx {
      bool via;
      pad_rec** found;
    } c{via, &found};
    pad_for_each(
        [](pad_handle* h, void* p) {
          auto* c = static_cast<ctx*>(p);
          if (!*c->found && (h->pad->cmp == nullptr) == c->via) *c->found = h->pad;
          return 1;
        },
        &c);
    return found;
  }
};

TEST_F(FlagBoard, ACleanBoardPassesWithItsStoredBits) {
  // These counts must be above zero first; otherwise the clean verdict would say nothing about
  // stored bits being tolerated.
  ASSERT_GT(flag_bits_count(FLAG_COPPER, TRC_VARIABLE), 0);
  ASSERT_GT(flag_bits_count(FLAG_PAD, PAD_SHIFT_MASK), 0);
  ASSERT_GT(flag_bits_count(FLAG_NET, NET_SELECTED), 0);
  EXPECT_TRUE(no_borrowed_bit_left());
}

// The connection floods borrow the visited bits of copper and pads and
// clear them before they return: a real borrower leaves the oracle clean.
TEST_F(FlagBoard, TheConnectionFloodsLeaveNothing) {
  conn_dirty = 1;
  ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
  EXPECT_TRUE(no_borrowed_bit_left());
}

// Each planted leftover is caught and named; taking it away again passes.
TEST_F(FlagBoard, PlantedLeftoversAreCaught) {
  struct plant {
    const char* what;
    // Called with true to plant the leftover and then with false to remove it. Entries that toggle
    // with XOR ignore the argument and rely on exactly this pairing.
    void (*set)(bool on);
    const char* reported;
  };
  // Static because the lambdas below become plain function pointers and cannot capture locals.
  // They are assigned anew on each run, since the records belong to this fixture's board.
  static trc_rec* copper = nullptr;
  static pad_rec* via = nullptr;
  static pad_rec* pad = nullptr;
  copper = some_copper(5);
  via = some_pad(true);
  pad = some_pad(false);
  ASSERT_TRUE(copper && via && pad && txt_list);
  const plant plants[] = {
      {"drag mark on copper", [](bool) { copper->flags ^= TRC_DRAG_DONE; }, "copper"},
      {"flood mark on copper", [](bool) { copper->flags ^= TRC_VISITED; }, "flags 0x08"},
      {"free copper bit 6", [](bool) { copper->flags ^= 0x40; }, "flags 0x40"},
      {"re-lay mark on a via", [](bool) { via->flags ^= PAD_VIA_RELAY; }, "via at"},
      {"import mark on a pad", [](bool) { pad->flags ^= PAD_ASSIGNED; }, "pad at"},
      {"a text's work mark", [](bool) { txt_list->flag ^= 0x10; }, "text"},
      {"take-over net on a via",
       [](bool on) {
         // The mark replaces the whole net number instead of one bit, so the old number is kept
         // between the two calls and put back by the second.
         static uint32_t kept;
         if (on) {
           kept = via->net;
           via->net = NET_TAKEOVER_MARK;
         } else {
           via->net = kept;
         }
       },
       "take-over net"},
      {"take-over net on copper",
       [](bool on) {
         static uint32_t kept;
         if (on) {
           kept = copper->net;
           copper->net = NET_TAKEOVER_MARK;
         } else {
           copper->net = kept;
         }
       },
       "take-over net"},
      {"a borrow not returned",
       [](bool on) {
         // No record is touched here: the open borrow alone must be reported, even though no pad
         // carries the bit.
         if (on)
           flag_borrow(FLAG_PAD, PAD_VISITED);
         else
           flag_return(FLAG_PAD, PAD_VISITED);
       },
       "pad bits 0x40 borrowed"},
  };
  for (const plant& p : plants) {
    p.set(true);
    // The result is held in a variable so that both its verdict and its message can be checked;
    // the message has to name the planted item, not just fail.
    const ::testing::AssertionResult r = no_borrowed_bit_left();
    EXPECT_FALSE(r) << p.what;
    EXPECT_NE(std::string(r.message()).find(p.reported), std::string::npos)
        << p.what << ": " << r.message();
    p.set(false);
    // Also proves that the next plant starts from a clean board, so one leftover cannot account
    // for the following report.
    EXPECT_TRUE(no_borrowed_bit_left()) << p.what;
  }
}

TEST_F(FlagBoard, ClearingASweptBitKeepsTheStoredOnes) {
  // Stored counts are taken before the sweep as the reference for the comparison after clearing.
  const long variable = flag_bits_count(FLAG_COPPER, TRC_VARIABLE);
  const long shifted = flag_bits_count(FLAG_PAD, PAD_SHIFT_MASK);
  trc_for_each(
      0, TRC_ALL,
      [](trc_handle* h, void*) {
        // The marks are written straight into the records with no borrow taken, so the oracle has
        // to find them from the flags themselves.
        h->rec->flags |= TRC_DRAG_DONE;
        return 1;
      },
      nullptr);
  pad_for_each(
      [](pad_handle* h, void*) {
        h->pad->flags |= PAD_MARK;
        return 1;
      },
      nullptr);
  EXPECT_GT(flag_bits_count(FLAG_COPPER, TRC_DRAG_DONE), variable);
  EXPECT_FALSE(no_borrowed_bit_left());
  flag_bits_clear(FLAG_COPPER, TRC_DRAG_DONE);
  flag_bits_clear(FLAG_PAD, PAD_MARK);
  EXPECT_EQ(flag_bits_count(FLAG_COPPER, TRC_DRAG_DONE), 0);
  EXPECT_EQ(flag_bits_count(FLAG_COPPER, TRC_VARIABLE), variable);
  EXPECT_EQ(flag_bits_count(FLAG_PAD, PAD_SHIFT_MASK), shifted);
  EXPECT_TRUE(no_borrowed_bit_left());
}

// A command that throws midway leaves neither its bits nor its borrow.
TEST_F(FlagBoard, AScopedBorrowClearsAndReturnsOnAThrow) {
  // Declared outside the try block so that its flags can still be read after the scopes have
  // ended.
  trc_rec* copper = some_copper(3);
  ASSERT_NE(copper, nullptr);
  try {
    // Unwinding destroys again first and drag second, both before the handler runs. The checks
    // after the handler therefore see the finished cleanup: the bit gone from the record and the
    // copper borrow returned.
    flag_borrow_scope drag(FLAG_COPPER, TRC_DRAG_DONE, true);
    ASSERT_TRUE(drag.ok());
    flag_borrow_scope again(FLAG_COPPER, TRC_DRAG_DONE, true);
    EXPECT_FALSE(again.ok());  // refused, and its end must not return the first
    copper->flags |= TRC_DRAG_DONE;
    throw std::runtime_error("midway");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(copper->flags & TRC_DRAG_DONE, 0);
  EXPECT_EQ(flag_borrowed(FLAG_COPPER), 0);
  EXPECT_TRUE(no_borrowed_bit_left());
}

// Generated boards, the same boards saved and loaded again, and their
// connection lists: stored and store-kept bits only, nothing a command
// borrows, so the oracle has no false alarm on real designs.
TEST(FlagBitsOnDesigns, GeneratedAndReloadedBoardsHaveNoLeftovers) {
  scripted_backend host;
  TempDir dir;
  engine_start();
  for (bool realistic : {false, true}) {
    SCOPED_TRACE(realistic ? "realistic" : "plain");
    boardgen_options o;
    o.components = 40;
    o.layers = 4;
    o.seed = 44;
    o.realistic = realistic;
    ASSERT_EQ(boardgen_build(o), 0);
    EXPECT_TRUE(no_borrowed_bit_left());
    const std::string path = dir.file("board.ddf");
    ASSERT_EQ(ddf_save(path.c_str()), DDF_WRITE_OK);
    // ddf_load takes no path argument; the file to read is named through design_path, which must
    // be set before the call.
    design_path = path;
    ASSERT_EQ(ddf_load(), 0);
    EXPECT_TRUE(no_borrowed_bit_left());
    // Building the connections after the reload runs the floods over loaded records, so the last
    // check covers their marks on this board too.
    conn_dirty = 1;
    ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
    EXPECT_TRUE(no_borrowed_bit_left());
  }
  engine_exit(0);
}

}  // namespace
}  // namespace zt
