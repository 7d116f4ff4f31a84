#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "libs/pelib/scan.h"
#include "libs/rtl/fileopen.h"
#include "support/fifo_guard.h"
#include "support/temp_dir.h"

namespace {

int polls = 0;
int stop_at = 0;
int poll_counting() { return ++polls >= stop_at ? 1 : 0; }

// Reads every character; the count.
int64_t drain(scan_rec* s) {
  int64_t n = 0;
  while (scan_getc(s) != -1) ++n;
  return n;
}

// The user's break stops a long read: the rest reads as the end of the file
// and the scanner says why it ended.
TEST(ScanStop, ThePollStopsALongReadAndTheScannerSaysSo) {
  zt::TempDir dir;
  const std::string path = dir.write("long.txt", std::string(10 * SCAN_POLL_BYTES, 'a'));
  struct row {
    int stop_at;
    int64_t at_least, at_most;
    int stopped;
  };
  for (const row& r : {row{2, SCAN_POLL_BYTES, 2 * SCAN_POLL_BYTES, SCAN_STOPPED_ABORT},
                       row{1000, 10 * SCAN_POLL_BYTES, 10 * SCAN_POLL_BYTES, SCAN_STOPPED_NO}}) {
    polls = 0;
    stop_at = r.stop_at;
    scan_rec* s = scan_open_text(path.c_str());
    ASSERT_NE(s, nullptr);
    scan_poll_set(s, poll_counting);
    const int64_t n = drain(s);
    EXPECT_GE(n, r.at_least);
    EXPECT_LE(n, r.at_most);
    EXPECT_EQ(scan_stopped(s), r.stopped);
    EXPECT_EQ(scan_getc(s), -1);
    scan_close(s);
  }
  // No poll function: the whole file, never stopped.
  scan_rec* s = scan_open_text(path.c_str());
  EXPECT_EQ(drain(s), 10 * SCAN_POLL_BYTES);
  EXPECT_EQ(scan_stopped(s), SCAN_STOPPED_NO);
  scan_close(s);
}

// A file that grows past the read limit while it is read ends at the limit.
TEST(ScanStop, AFileGrowingPastTheLimitEndsThere) {
  zt::TempDir dir;
  const std::string path = dir.write("grows.txt", std::string(1000, 'a'));
  file_read_limit_set(4096);
  scan_rec* s = scan_open_text(path.c_str());
  ASSERT_NE(s, nullptr);
  std::ofstream(path, std::ios::app) << std::string(100000, 'b');
  const int64_t n = drain(s);
  EXPECT_LE(n, 4096);
  EXPECT_EQ(scan_stopped(s), SCAN_STOPPED_TOO_LARGE);
  scan_close(s);
  // Opened when it is already too large: refused.
  EXPECT_EQ(scan_open_text(path.c_str()), nullptr);
  EXPECT_EQ(file_last_refusal(), file_refusal::too_large);
}

TEST(ScanStop, NoScannerOpensOnAFifoADeviceOrAFolder) {
  zt::TempDir dir;
  zt::FifoGuard fifo(dir.file("fifo"));
  for (const std::string& p : {fifo.path(), std::string("/dev/zero"), dir.path().string()}) {
    EXPECT_EQ(scan_open_text(p.c_str()), nullptr) << p;
    EXPECT_EQ(scan_open_mode(p.c_str(), 1), nullptr) << p;
  }
  EXPECT_FALSE(fifo.released_a_reader());
}

}  // namespace
