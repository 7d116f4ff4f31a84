/*
 * Rebuilds the connection lists of one net or all nets and turns what is left in them into report
 * lines and board marks. concheck_run picks the net and opens the report, then concheck_nets
 * erases old marks, rebuilds, reports and closes the file. The lists hang on the net records and
 * are shared by the report, the marks and conn_for_each, so marks can be erased only while the
 * list they were drawn from still exists.
 */
#include "engine/checks/concheck.h"

#include <cstdio>
#include <string>

#include "engine/checks/check_disp.h"
#include "engine/checks/conn.h"
#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/route_scope.h"
#include "engine/db/units.h"
#include "engine/files/report.h"
#include "host/errors.h"

int conncheck_single = 0;
uint32_t conncheck_net = CONN_ALL_NETS;

namespace {

std::string coord_x(int32_t v) {
  char b[COORD_TEXT_SIZE];
  // Coordinates are printed relative to board_ref; the subtraction is done in 64 bits because two
  // 32-bit values far apart could overflow.
  return coord_to_text(static_cast<int32_t>(int64_t{v} - board_ref.x), b, 1);
}

std::string coord_y(int32_t v) {
  char b[COORD_TEXT_SIZE];
  return coord_to_text(static_cast<int32_t>(int64_t{v} - board_ref.y), b, 1);
}

// One end of an open connection: a component pad, a via, or (for an end the
// router moved onto copper) the bare point.
void write_end(FILE* f, int32_t x, int32_t y, int which) {
  // Two calls make one line: end 1 opens it with a tab, end 2 adds the dashes and, further down,
  // the newline.
  const char* lead = which == 1 ? "\t " : "\t--- ";
  pad_handle* h = pad_at(x, y);
  const std::string cx = coord_x(x), cy = coord_y(y);
  if (h && h->pad->cmp) {
    const char* pin = pad_pin_name(h);
    std::fprintf(f, "%s%s pin %s (%s, %s)", lead, h->pad->cmp->name, pin ? pin : "", cx.c_str(),
                 cy.c_str());
  } else if (h) {
    std::fprintf(f, "%svia (%s, %s)", lead, cx.c_str(), cy.c_str());
  } else {
    std::fprintf(f, "%s(%s, %s)", lead, cx.c_str(), cy.c_str());
  }
  if (which == 2) std::fputc('\n', f);
  pad_handle_free(h);
}

void draw_mark(const conn_rec* c, int rop) {
  // With both ends on one point a connection line would have no length, so a cross marks the
  // place.
  if (c->x1 == c->x2 && c->y1 == c->y2)
    check_draw_cross(c->x1, c->y1, 15, CHECK_MARK_COLOUR, rop);
  else
    check_draw_bracket(c->x1, c->y1, c->x2, c->y2, CHECK_MARK_COLOUR, rop);
}

void report_net(FILE* f, net_rec* r) {
  // Leaving before the name is printed keeps fully connected nets out of the report.
  if (!r || !r->conn) return;
  std::fprintf(f, "  %s\n", r->name);
  for (const conn_rec* c = r->conn; c; c = c->next) {
    write_end(f, c->x1, c->y1, 1);
    write_end(f, c->x2, c->y2, 2);
    if (check_item_on(DISP_CONN_ERROR)) draw_mark(c, 0);
  }
}

void report_each(net_rec* r, uint32_t, void* report) { report_net(static_cast<FILE*>(report), r); }

void marks(uint32_t net, int rop) {
  if (!check_item_on(DISP_CONN_ERROR)) return;
  auto one = [rop](const net_rec* r) {
    for (const conn_rec* c = r ? r->conn : nullptr; c; c = c->next) draw_mark(c, rop);
  };
  if (net != CONN_ALL_NETS) {
    one(net_by_number(net));
    return;
  }
  for (uint32_t n = 0; n < net_count; ++n) one(net_by_number(n));
}

}  // namespace

int concheck_run() {
  uint32_t net = CONN_ALL_NETS;
  FILE* report = nullptr;
  if (conncheck_single) {
    report = report_open(".con", "net connectivity");
    if (report) check_cursor_hide();
    net = conncheck_net;
  } else {
    report = report_open(".con", "connectivity error");
  }
  if (!report) {
    if (!show_write_refusal()) show_error(ERR_REPORT_FILE_CREATE);
    return 0;
  }
  // concheck_nets closes the report on every path, so it must not be closed again here.
  return concheck_nets(net, report) ? 1 : 0;
}

int concheck_nets(uint32_t net, FILE* f) {
  elapsed_start(-1);
  // Must come before conn_build: erasing walks the current lists, and after the rebuild the
  // positions of the old marks may be gone.
  concheck_marks_erase(net);
  conn_dirty = 1;
  const int built = conn_build(net);
  int result = 0;
  // An interrupted build returns 0 like a check with errors; only the report text tells them
  // apart.
  if (!built) {
    if (f) std::fputs("\n+++  Connectivity check interrupted  +++\n", f);
  } else if (conn_open == 0) {
    if (f) std::fputs("\n+++  No connectivity errors  +++\n", f);
    result = 1;
  } else {
    // Switched on before the nets are reported, because report_net draws a mark only while this
    // item is on.
    check_item_set(DISP_CONN_ERROR, 1);
    check_flags_drawn();
    if (f) {
      if (net == CONN_ALL_NETS) {
        net_for_each(report_each, f);
      } else {
        report_net(f, net_by_number(net));
      }
      std::fputs("\n+++  Connectivity errors  +++\n", f);
    }
  }
  elapsed_stop();
  if (f) report_close(f);
  return result;
}

void unrouted_report() {
  FILE* f = report_open(".unc", "'Not routed pins'");
  if (!f) {
    show_write_refusal();
    return;
  }
  std::fputs(" NET\tconnection(s) position-position\n\n", f);
  for (uint32_t n = 0; n < net_count; ++n) {
    const net_rec* r = net_by_number(n);
    if (!r || !r->conn) continue;
    std::fprintf(f, "  %s\n", r->name);
    for (const conn_rec* c = r->conn; c; c = c->next)
      std::fprintf(f, "\t %s, %s\t--- %s, %s\n", coord_x(c->x1).c_str(), coord_y(c->y1).c_str(),
                   coord_x(c->x2).c_str(), coord_y(c->y2).c_str());
  }
  report_close(f);
}

void conn_for_each(uint32_t net, conn_fn fn, void* context) {
  if (!fn) return;
  auto one = [fn, context](uint32_t n) {
    net_rec* r = net_by_number(n);
    if (!r) return;
    // The selection filter applies to a single requested net too, so fn may not be called at all.
    if (route_selected_nets() && !(r->flags & NET_SELECTED)) return;
    conn_rec* c = r->conn;
    while (c) {
      // The successor is read first because fn may free c.
      conn_rec* next = c->next;
      fn(c, n, context);
      c = next;
    }
  };
  if (net != CONN_ALL_NETS) {
    one(net);
    return;
  }
  for (uint32_t n = 0; n < net_count; ++n) one(n);
}

void concheck_report_net(FILE* f, uint32_t net) {
  if (f) report_net(f, net_by_number(net));
}

void concheck_marks_draw(uint32_t net) { marks(net, 0); }
void concheck_marks_erase(uint32_t net) { marks(net, 2); }

void concheck_reset() {
  conncheck_single = 0;
  conncheck_net = CONN_ALL_NETS;
}
