#include "engine/checks/drc_batch.h"

#include <vector>

namespace {

struct drc_pos {
  int32_t x, y;
};

int running = 0;
std::vector<drc_pos> errors;

}  // namespace

int drc_batch_running() { return running; }
void drc_batch_running_set(int on) { running = on ? 1 : 0; }

void drc_error_add(int32_t x, int32_t y) { errors.push_back({x, y}); }
int drc_error_count() { return static_cast<int>(errors.size()); }

bool drc_error_get(int index, int32_t* x, int32_t* y) {
  if (index < 0 || index >= static_cast<int>(errors.size())) return false;
  if (x) *x = errors[index].x;
  if (y) *y = errors[index].y;
  return true;
}

void drc_errors_clear() {
  errors.clear();
  errors.shrink_to_fit();
}

void drc_batch_reset() {
  running = 0;
  drc_errors_clear();
}
