#include "engine/db/ddf_records.h"

// Component records need the component store; until it is part of the
// build a component record is refused as a bad record.
int ddf_read_component(scan_rec* scan, int major, int minor, int32_t dx, int32_t dy) {
  (void)scan;
  (void)major;
  (void)minor;
  (void)dx;
  (void)dy;
  return -2;
}
