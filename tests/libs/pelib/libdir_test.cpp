/*
 * Checks that a library's directory can be opened, searched by name and used to seek to an item's
 * text, and that damaged files are refused or read within their bounds. Images built with
 * zt::lib_build are written to a temporary directory and opened through OpenLib's scanner or on a
 * bare stream. A search by name stops at the first free slot while access by index goes past it,
 * so one file serves to check both. After a seek, the next token shows whether the scanner really
 * stands at the wanted item.
 */
#include "libs/pelib/libdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "libs/pelib/scan.h"
#include "libs/rtl/mem.h"
#include "support/lib_writer.h"
#include "support/temp_dir.h"

namespace {

// Six entries, entry 3 a free slot; entry 2's name is stored with trailing blanks.
std::vector<zt::LibItem> fixture_items() {
  // Each text begins with its item's name, so the first token after a seek tells which item was
  // reached. The last number is the used flag: entries 4 and 5 are in use but lie behind the free
  // entry 3.
  return {
      {"DIP14", "DIP14_BODY 1 2\n", 1},     {"SO8", "SO8_BODY 3 4\n", 1},
      {"R0805 \t ", "R0805_BODY 5 6\n", 1}, {"", "", 0},
      {"C1206", "C1206_BODY 7 8\n", 1},     {"TO220", "TO220_BODY 9 10\n", 1},
  };
}

// A library opened through a binary scanner, closed with the fixture.
struct OpenLib {
  scan_rec* scan = nullptr;
  lib_dir* dir = nullptr;
  OpenLib(const std::string& path) {
    scan = scan_open_mode(path.c_str(), 1);
    if (scan) dir = lib_open_scan(scan);
  }
  ~OpenLib() {
    // The directory works on the scanner's stream, so it is closed while the scanner still exists.
    // For a refused file this runs with a null dir.
    lib_close(dir);
    scan_close(scan);
  }
  std::string next_token() {
    char buf[64];
    if (scan_token(scan, buf, " \n", sizeof buf) != 0) return "<eof>";
    return buf;
  }
};

TEST(LibDir, FindStopsAtTheFirstFreeSlot) {
  for (bool blank : {false, true}) {
    SCOPED_TRACE(blank ? "blank form" : "hyphen form");
    zt::TempDir tmp;
    zt::LibLayout layout;
    layout.blank_form = blank;
    std::string path = tmp.write("a.lib", zt::lib_build(fixture_items(), layout));
    OpenLib lib(path);
    ASSERT_NE(lib.dir, nullptr);
    lib_dir* d = lib.dir;
    EXPECT_EQ(d->tag, LIB_TAG);
    EXPECT_EQ(d->count, 6);
    EXPECT_EQ(d->name_length, 20);
    EXPECT_EQ(d->variant, blank ? 1 : 0);
    // The blank form carries its directory offset in the header, here 100; in the hyphen form the
    // directory starts at 20.
    EXPECT_EQ(d->dir_offset, blank ? 100 : 20);
    EXPECT_EQ(d->current, -1);
    EXPECT_EQ(d->free_entry, -1);

    EXPECT_EQ(lib_find(d, "DIP14"), 0);
    EXPECT_EQ(d->free_entry, -1);
    EXPECT_EQ(lib_find(d, "SO8"), 1);
    EXPECT_EQ(lib_find(d, "R0805"), 2);  // stored with trailing blanks
    EXPECT_EQ(d->current, 2);
    // Names after the free slot are not found, and the slot is remembered.
    EXPECT_EQ(lib_find(d, "C1206"), -1);
    // The search passed entries 0 to 2 and ended at the unused entry 3, whose index it leaves
    // here.
    EXPECT_EQ(d->free_entry, 3);
    EXPECT_EQ(lib_find(d, "TO220"), -1);
    // Exact, case-sensitive comparison.
    EXPECT_EQ(lib_find(d, "dip14"), -1);
    EXPECT_EQ(lib_find(d, "DIP1"), -1);
    // Trailing blanks are dropped from the stored name, not from the name asked for.
    EXPECT_EQ(lib_find(d, "R0805 "), -1);
    EXPECT_EQ(lib_find(d, ""), -1);
    EXPECT_EQ(lib_find(d, std::string(40, 'X').c_str()), -1);
  }
}

TEST(LibDir, EntryNames) {
  zt::TempDir tmp;
  std::string path = tmp.write("a.lib", zt::lib_build(fixture_items()));
  OpenLib lib(path);
  ASSERT_NE(lib.dir, nullptr);
  lib_dir* d = lib.dir;
  EXPECT_STREQ(lib_entry_name(d, 0), "DIP14");
  EXPECT_STREQ(lib_entry_name(d, 2), "R0805 \t ");  // as stored
  EXPECT_EQ(lib_entry_name(d, 3), nullptr);         // free slot without a name
  EXPECT_STREQ(lib_entry_name(d, 4), "C1206");      // reading ignores the used flag
  EXPECT_EQ(d->current, 4);
  EXPECT_EQ(lib_entry_name(d, 6), nullptr);  // i = count
  EXPECT_EQ(lib_entry_name(d, -1), nullptr);
  EXPECT_EQ(lib_entry_read(d, 5), 0);
  EXPECT_EQ(lib_entry_read(d, 3), -1);
  EXPECT_EQ(lib_entry_read(d, 6), -1);
}

TEST(LibDir, SeekPositionsTheScannerAtTheItem) {
  for (bool blank : {false, true}) {
    SCOPED_TRACE(blank ? "blank form" : "hyphen form");
    zt::TempDir tmp;
    zt::LibLayout layout;
    layout.blank_form = blank;
    std::string path = tmp.write("a.lib", zt::lib_build(fixture_items(), layout));
    OpenLib lib(path);
    ASSERT_NE(lib.dir, nullptr);
    EXPECT_EQ(lib_find_seek(lib.dir, "SO8"), scan_file(lib.scan));
    EXPECT_EQ(lib.next_token(), "SO8_BODY");
    EXPECT_EQ(lib.next_token(), "3");
    // Back to an earlier item after reading ahead.
    EXPECT_NE(lib_find_seek(lib.dir, "DIP14"), nullptr);
    // The scanner may hold bytes read ahead from the SO8 text; the seek has to discard them, or
    // this token would come from the old place.
    EXPECT_EQ(lib.next_token(), "DIP14_BODY");
    // By index, also behind the free slot.
    EXPECT_NE(lib_seek(lib.dir, 5), nullptr);
    EXPECT_EQ(lib.next_token(), "TO220_BODY");
    EXPECT_EQ(lib_find_seek(lib.dir, "NOPE"), nullptr);
    EXPECT_EQ(lib_seek(lib.dir, 6), nullptr);
  }
}

TEST(LibDir, OwnStream) {
  int64_t before = mem_used();
  zt::TempDir tmp;
  std::string path = tmp.write("a.lib", zt::lib_build(fixture_items()));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Without a scanner the handle takes over the stream, so f is not closed here after lib_close.
  lib_dir* d = lib_open(f, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->scanner, nullptr);
  FILE* at = lib_find_seek(d, "SO8");
  EXPECT_EQ(at, f);
  char buf[9] = {};
  if (at) {
    EXPECT_EQ(std::fread(buf, 1, 8, at), 8u);
  }
  EXPECT_STREQ(buf, "SO8_BODY");
  lib_close(d);  // closes the stream
  EXPECT_EQ(mem_used(), before);

  // A failed open closes a stream it was given without a scanner.
  std::string bad = tmp.write("bad.lib", "not a library at all, just text\n");
  f = std::fopen(bad.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(lib_open(f, nullptr), nullptr);
  EXPECT_EQ(lib_open(nullptr, nullptr), nullptr);
  EXPECT_EQ(lib_open_scan(nullptr), nullptr);
  EXPECT_EQ(mem_used(), before);
}

TEST(LibDir, DuplicateNamesAndALargeDirectory) {
  std::vector<zt::LibItem> items;
  for (int i = 0; i < 3000; ++i)
    items.push_back({"P" + std::to_string(i), "T" + std::to_string(i) + "\n", 1});
  items[2000].name = "P17";  // a second P17: the first one is found
  items[2500].used = 0;
  zt::TempDir tmp;
  std::string path = tmp.write("big.lib", zt::lib_build(items));
  OpenLib lib(path);
  ASSERT_NE(lib.dir, nullptr);
  // Stops before the free entry 2500 and leaves out 2000, whose name is now P17; every other name
  // sits at its own number.
  for (int i = 0; i < 2500; ++i) {
    if (i == 2000) continue;
    ASSERT_EQ(lib_find(lib.dir, ("P" + std::to_string(i)).c_str()), i);
  }
  EXPECT_EQ(lib_find(lib.dir, "P17"), 17);
  // No entry is called P2000 any more, so this search runs on to the free slot and sets free_entry
  // to 2500.
  EXPECT_EQ(lib_find(lib.dir, "P2000"), -1);
  EXPECT_EQ(lib.dir->free_entry, 2500);
  EXPECT_EQ(lib_find(lib.dir, "P2600"), -1);
  EXPECT_STREQ(lib_entry_name(lib.dir, 2999), "P2999");
  EXPECT_NE(lib_find_seek(lib.dir, "P1234"), nullptr);
  EXPECT_EQ(lib.next_token(), "T1234");
}

// One damaged image and whether lib_open_scan still accepts it. make is a plain function pointer,
// so the lambdas capture nothing and each builds its bytes afresh.
struct Damage {
  const char* what;
  std::string (*make)();
  bool opens;
};

std::string good() { return zt::lib_build(fixture_items()); }

TEST(LibDir, DamagedFilesNeverReadOutOfBounds) {
  // The file cut inside the directory keeps 20 + 2 * 30 + 15 = 95 bytes: the header, entries 0 and
  // 1, and half of entry 2.
  const std::vector<Damage> cases = {
      {"bad magic",
       [] {
         std::string b = good();
         // Byte 8 holds the hyphen or blank that tells the two forms apart; X is neither.
         b[8] = 'X';
         return b;
       },
       false},
      {"magic without its terminator",
       [] {
         std::string b = good();
         // The magic's terminator belongs at byte 12, where this copy puts an A.
         std::memcpy(b.data(), "Zenotech-LIBABCD", 16);
         return b;
       },
       false},
      {"magic followed by other bytes after the terminator",
       [] {
         std::string b = good();
         b[13] = 'Q';
         return b;
       },
       true},
      {"empty file", [] { return std::string(); }, false},
      {"header cut short", [] { return good().substr(0, 18); }, false},
      {"blank form without its directory offset",
       [] {
         std::string b = good().substr(0, 21);
         // The blank turns the image into the form that needs a directory offset, and 21 bytes are
         // too few to hold it.
         b[8] = ' ';
         return b;
       },
       false},
      {"name length 60000",
       [] {
         std::string b = good();
         zt::put_u16(b, zt::LIB_NAME_LENGTH_AT, 60000);
         return b;
       },
       false},
      {"name length 256",
       [] {
         std::string b = good();
         zt::put_u16(b, zt::LIB_NAME_LENGTH_AT, 256);
         return b;
       },
       false},
      {"directory offset beyond the end",
       [] {
         zt::LibLayout l;
         l.blank_form = true;
         std::string b = zt::lib_build(fixture_items(), l);
         zt::put_u16(b, zt::LIB_DIR_OFFSET_AT, 65000);
         return b;
       },
       false},
      {"count larger than the file",
       [] {
         std::string b = good();
         zt::put_u16(b, zt::LIB_COUNT_AT, 65535);
         return b;
       },
       true},
      {"file cut inside the directory", [] { return good().substr(0, 20 + 2 * 30 + 15); }, true},
      {"item offsets beyond the end",
       [] {
         std::string b = good();
         // Offsets from 0xFFFFFFF0 down; taken as signed 32-bit numbers they would be negative,
         // from -16 down, and pass a plain comparison with the file size.
         for (size_t i = 0; i < 6; ++i)
           zt::put_u32(b, zt::lib_entry_offset_at({}, i), 0xFFFFFFF0u - i);
         return b;
       },
       true},
      {"names filling their whole field without a terminator",
       [] {
         std::string b = good();
         // The name field begins 7 bytes after the start of the offset field and takes 21 bytes:
         // 20 for the name and one for the terminator.
         for (size_t i = 0; i < 6; ++i)
           for (size_t k = 0; k < 21; ++k) b[zt::lib_entry_offset_at({}, i) + 7 + k] = 'N';
         return b;
       },
       true},
      {"name length 0",
       [] {
         std::string b = good();
         zt::put_u16(b, zt::LIB_NAME_LENGTH_AT, 0);
         return b;
       },
       true},
  };
  int64_t before = mem_used();
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    zt::TempDir tmp;
    std::string path = tmp.write("d.lib", c.make());
    OpenLib lib(path);
    ASSERT_NE(lib.scan, nullptr);
    EXPECT_EQ(lib.dir != nullptr, c.opens);
    if (!lib.dir) continue;
    // Every operation stays inside the file and the handle's memory.
    for (int i = -1; i <= lib.dir->count && i < 100; ++i) {
      // i runs from -1 to count, one step outside at both ends, but no further than 99, as a
      // damaged count may claim 65535 entries.
      const char* name = lib_entry_name(lib.dir, i);
      if (name) {
        EXPECT_LE(std::strlen(name), lib.dir->name_length);
      }
      FILE* f = lib_seek(lib.dir, i);
      if (f) {
        EXPECT_LT(lib.dir->entries[i].offset, lib.dir->file_size);
      }
    }
    EXPECT_EQ(lib_find(lib.dir, "NOT THERE"), -1);
    lib_find_seek(lib.dir, "SO8");
  }
  EXPECT_EQ(mem_used(), before);
}

TEST(LibDir, DamagedFileDetails) {
  zt::TempDir tmp;
  // A count beyond the file: only the entries inside it exist.
  std::string b = good();
  zt::put_u16(b, zt::LIB_COUNT_AT, 9000);
  {
    OpenLib lib(tmp.write("c.lib", b));
    ASSERT_NE(lib.dir, nullptr);
    // count repeats the header's claim, while present is limited to the entries that fit into the
    // file.
    EXPECT_EQ(lib.dir->count, 9000);
    EXPECT_STREQ(lib_entry_name(lib.dir, 5), "TO220");
    // The item texts behind the directory read as further (garbage) entries
    // or not at all, never past the end of the file.
    EXPECT_LE(static_cast<size_t>(lib.dir->present) * 30, b.size());
    EXPECT_EQ(lib_entry_name(lib.dir, 8999), nullptr);
  }
  // Item offsets outside the file: the seek is refused.
  b = good();
  // The file size is the first offset past the last byte, so this is the smallest offset that must
  // be refused.
  zt::put_u32(b, zt::lib_entry_offset_at({}, 1), static_cast<uint32_t>(b.size()));
  {
    OpenLib lib(tmp.write("o.lib", b));
    ASSERT_NE(lib.dir, nullptr);
    EXPECT_EQ(lib_find(lib.dir, "SO8"), 1);
    EXPECT_EQ(lib_find_seek(lib.dir, "SO8"), nullptr);
    EXPECT_NE(lib_find_seek(lib.dir, "DIP14"), nullptr);
  }
  // A name that fills its field is cut at the name length.
  b = good();
  for (size_t k = 0; k < 21; ++k) b[zt::lib_entry_offset_at({}, 0) + 7 + k] = 'N';
  {
    OpenLib lib(tmp.write("n.lib", b));
    ASSERT_NE(lib.dir, nullptr);
    EXPECT_EQ(std::string(lib_entry_name(lib.dir, 0)), std::string(20, 'N'));
    EXPECT_EQ(lib_find(lib.dir, std::string(20, 'N').c_str()), 0);
  }
}

}  // namespace
