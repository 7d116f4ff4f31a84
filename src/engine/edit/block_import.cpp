// The block file reader: two passes over the file, the objects read into the
// emptied stores inside an edit record, copied out as a floating block and
// the record rolled back (see block_import.h).
#include "engine/edit/block_import.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/objlist.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/edit/block.h"
#include "engine/edit/block_file.h"
#include "engine/edit/block_internal.h"
#include "engine/edit/edit_record.h"
#include "engine/files/ddf_load.h"
#include "engine/files/ddf_records.h"
#include "engine/files/field.h"
#include "engine/files/shape_io.h"
#include "host/backlog.h"
#include "host/errors.h"
#include "libs/graph/geom.h"
#include "libs/pelib/scan.h"
#include "libs/rtl/names.h"
#include "libs/rtl/paths.h"

namespace {

constexpr int kAllKinds =
    BLOCK_INCL_CMP | BLOCK_INCL_COPPER | BLOCK_INCL_TEXT | BLOCK_INCL_POLY | BLOCK_INCL_GLUED;
const char kCopyPrefix[] = "$COPY$";

struct file_net {
  std::string name;
  uint8_t flags = 0;
};

struct file_header {
  int major = 0, minor = 0;
  int32_t layers = 0;
  std::string stack;
};

std::string file_part(const std::string& path) { return path_file_part(path.c_str()); }

void report_bad(const std::string& path, int line, int letter) {
  show_error_text(ddf_bad_record_text(path, line, letter).c_str(), error_report::box);
}

// The records of a file, one letter at a time: what follows the letter is
// read by the caller; the rest of a record up to the next '*' is skipped.
class record_walk {
 public:
  explicit record_walk(const std::string& path) : scan_(scan_open_text(path.c_str())) {}
  ~record_walk() {
    if (scan_) scan_close(scan_);
  }
  record_walk(const record_walk&) = delete;
  record_walk& operator=(const record_walk&) = delete;

  scan_rec* scan() const { return scan_; }
  // The next record's letter (upper case) and line; false at the end.
  bool next(int* letter, int* line) {
    char token[80];
    if (scan_token(scan_, token, "*", sizeof token) != 0) return false;
    if (scan_terminator(scan_) != '*') return false;
    *line = scan_->line;
    const int c = scan_getc(scan_);
    if (c < 0) return false;
    *letter = std::toupper(c);
    return true;
  }
  bool stopped() const { return scan_stopped(scan_) != SCAN_STOPPED_NO; }

 private:
  scan_rec* scan_;
};

int rd_i32(scan_rec* s, int32_t* v, const char* delimiters) {
  return scan_field(s, v, delimiters, FIELD_I32, 0);
}

// Not a version the block reader takes.
constexpr int kOtherVersion = 1;

// The header's version, layer count and layer stack; the other values are
// the design's and stay as they are. 0, kOtherVersion or a field error.
int read_header(scan_rec* s, file_header* h) {
  char name[21];
  if (int r = scan_field(s, name, " \n", FIELD_TEXT, sizeof name)) return r;
  if (int r = ddf_read_version(s, &h->major, &h->minor)) return r;
  // Block files come from this program's writer: version 4 and later.
  if (h->major < 4) return kOtherVersion;
  const int v = h->major * 100 + h->minor;
  int32_t value;
  for (int i = 0; i < (v >= 480 ? 7 : 6); ++i)
    if (int r = rd_i32(s, &value, ",")) return r;
  if (int r = rd_i32(s, &h->layers, " ;")) return r;
  char stack[LAYER_STACK_TEXT_SIZE];
  if (int r = scan_field(s, stack, " \n", FIELD_TEXT, sizeof stack)) return r;
  h->stack = stack;
  return layer_count_valid(h->layers) ? 0 : -2;
}

int read_net(scan_rec* s, file_net* n) {
  char name[SCAN_TOKEN_SIZE];
  int32_t flags;
  if (int r = scan_field(s, name, " ", FIELD_TEXT, sizeof name)) return r;
  if (int r = rd_i32(s, &flags, " ")) return r;
  if (flags < 0 || flags > 255) return -2;
  const char* text = name[0] == '"' ? name + 1 : name;
  n->name.assign(text, std::min(std::strlen(text), static_cast<size_t>(NET_NAME_MAX)));
  n->flags = static_cast<uint8_t>(flags);
  return 0;
}

// The first pass: the header (which must come first and fit the design) and
// the net records. Other records are passed over here.
int first_pass(const std::string& path, file_header* h, std::vector<file_net>* nets) {
  record_walk walk(path);
  if (!walk.scan()) {
    show_open_error(path.c_str());
    return BLOCK_READ_UNREADABLE;
  }
  int letter = 0, line = 0;
  if (!walk.next(&letter, &line) || letter != 'P') {
    show_error(ERR_BLOCK_FILE_FOREIGN, file_part(path));
    return BLOCK_READ_FOREIGN;
  }
  const int header = read_header(walk.scan(), h);
  if (header == kOtherVersion) {
    show_error(ERR_DESIGN_VERSION);
    return BLOCK_READ_FOREIGN;
  }
  if (header != 0) {
    report_bad(path, line, 'P');
    return BLOCK_READ_BAD;
  }
  if (h->layers != num_layers) {
    show_error(ERR_BLOCK_FILE_LAYERS, file_part(path), static_cast<int>(h->layers),
               static_cast<int>(num_layers));
    return BLOCK_READ_LAYERS;
  }
  if (h->stack != layer_stack_text) {
    show_error(ERR_BLOCK_FILE_STACK, file_part(path));
    return BLOCK_READ_LAYERS;
  }
  while (walk.next(&letter, &line)) {
    if (letter != 'N') continue;
    file_net n;
    if (read_net(walk.scan(), &n) != 0) {
      report_bad(path, line, letter);
      return BLOCK_READ_BAD;
    }
    nets->push_back(std::move(n));
  }
  if (walk.stopped()) {
    report_bad(path, line, letter);
    return BLOCK_READ_BAD;
  }
  return BLOCK_FILE_OK;
}

// ---- What the second pass maps ---------------------------------------------------------

struct made_net {
  std::string name;
  uint8_t flags;
  uint32_t number;  // in the record of the second pass
};

struct import_maps {
  const std::vector<file_net>* file_nets = nullptr;
  std::vector<uint32_t> net_of;  // file net -> design net made for it (NO_NET: none yet)
  std::vector<made_net> made;
  std::unordered_set<std::string> net_names;  // the design's, and those made
  long long copy_counter = 0;
  bool refused = false;

  std::map<std::string, shape_rec*> file_shapes;  // packed, owned until the end
  std::map<std::string, shape_rec*> shape_of;     // a component's shape name -> its shape
  std::vector<shape_rec*>* shapes_added = nullptr;

  ~import_maps() {
    for (auto& [name, s] : file_shapes) shape_rec_free(s);
  }
};

long long copy_number(const std::string& name) {
  const size_t len = sizeof kCopyPrefix - 1;
  if (name.compare(0, len, kCopyPrefix) != 0 || name.size() == len) return 0;
  for (size_t i = len; i < name.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
  return std::atoll(name.c_str() + len);
}

void net_names_note(net_rec* r, uint32_t, void* context) {
  auto* m = static_cast<import_maps*>(context);
  if (!r->name[0]) return;
  m->net_names.insert(r->name);
  m->copy_counter = std::max(m->copy_counter, copy_number(r->name));
}

std::string net_name_for(import_maps& m, const std::string& wanted) {
  if (!wanted.empty() && !m.net_names.count(wanted)) return wanted;
  return kCopyPrefix + std::to_string(++m.copy_counter);
}

uint32_t net_in(uint32_t net, void* context) {
  auto& m = *static_cast<import_maps*>(context);
  // A number beyond the file's nets: the count check after the reading
  // reports the record.
  if (net >= m.file_nets->size()) return NO_NET;
  if (m.net_of[net] != NO_NET) return m.net_of[net];
  const file_net& f = (*m.file_nets)[net];
  const std::string name = net_name_for(m, f.name);
  const uint32_t n = net_new(name.c_str(), f.flags);
  if (n == NO_NET) {
    m.refused = true;
    return NO_NET;
  }
  m.net_names.insert(name);
  m.made.push_back({name, f.flags, n});
  m.net_of[net] = n;
  return n;
}

bool same_shape(const shape_rec* a, const shape_rec* b) {
  std::string ta, tb;
  return shape_text_form(a, &ta) == 0 && shape_text_form(b, &tb) == 0 && ta == tb;
}

// A shape name that no shape in memory has: the name with "_n", cut so
// that it fits.
std::string free_shape_name(const std::string& base) {
  for (int n = 1;; ++n) {
    const std::string suffix = "_" + std::to_string(n);
    std::string name = base.substr(0, SHAPE_NAME_MAX - suffix.size()) + suffix;
    if (!find_shape(name.c_str())) return name;
  }
}

shape_rec* store_file_shape(import_maps& m, const shape_rec* packed, const std::string& name) {
  shape_work_load(packed);
  shape_rec* s = shape_store(name.c_str());
  m.shapes_added->push_back(s);
  return s;
}

shape_rec* shape_in(const char* wanted, void* context) {
  auto& m = *static_cast<import_maps*>(context);
  std::vector<char> buf(wanted, wanted + std::strlen(wanted) + 1);
  name_normalize(buf.data());
  const std::string name = buf.data();
  if (auto it = m.shape_of.find(name); it != m.shape_of.end()) return it->second;
  shape_rec* s = nullptr;
  shape_rec* there = find_shape(name.c_str());
  if (auto f = m.file_shapes.find(name); f != m.file_shapes.end()) {
    if (there && same_shape(there, f->second))
      s = there;
    else if (!there && name != "BOARD")
      s = store_file_shape(m, f->second, name);
    else
      s = store_file_shape(m, f->second, free_shape_name(name));
  } else if (there) {
    s = there;
  } else {
    // From the libraries: whatever the load adds is the import's.
    std::set<shape_rec*> before;
    for (shape_rec* r = shape_list; r; r = r->next) before.insert(r);
    s = shp_find_or_load(name);
    for (shape_rec* r = shape_list; r; r = r->next)
      if (!before.count(r)) m.shapes_added->push_back(r);
  }
  if (s) m.shape_of[name] = s;
  return s;
}

class maps_scope {
 public:
  explicit maps_scope(import_maps* m) {
    ddf_read_maps maps;
    maps.net_in = net_in;
    maps.shape_in = shape_in;
    maps.context = m;
    ddf_read_maps_set(maps);
  }
  ~maps_scope() { ddf_read_maps_clear(); }
  maps_scope(const maps_scope&) = delete;
  maps_scope& operator=(const maps_scope&) = delete;
};

// One record of the second pass: 0, or a reader's error.
int read_object(scan_rec* s, int letter, const file_header& h, import_maps& m) {
  switch (letter) {
    case 'P':
    case 'T':
    case 'N':
      return 0;  // read in the first pass, or the design's own
    case 'S': {
      char name[SHAPE_NAME_MAX + 1];
      if (int r = scan_field(s, name, " \n", FIELD_TEXT, sizeof name)) return r;
      name_normalize(name);
      if (int r = shape_read(s, name, h.major, h.minor, 0, 0)) return r;
      shape_rec*& slot = m.file_shapes[name];
      if (slot) shape_rec_free(slot);
      slot = shape_pack(name);
      return 0;
    }
    case 'C':
      return ddf_read_component(s, h.major, h.minor, 0, 0);
    case 'L':
      return ddf_read_traces(s, h.major, h.minor, 0, 0);
    case 'V':
      return ddf_read_vias(s, h.major, h.minor, 0, 0);
    case 'X':
      return ddf_read_text(s, h.major, h.minor, 0, 0);
    default:
      return -2;
  }
}

// The second pass, with the stores emptied: the objects read into them.
int read_objects(const std::string& path, const file_header& h, import_maps& m) {
  record_walk walk(path);
  if (!walk.scan()) {
    show_open_error(path.c_str());
    return BLOCK_READ_UNREADABLE;
  }
  const maps_scope maps(&m);
  ddf_counts = ddf_read_counts{};
  int letter = 0, line = 0, result = 0;
  while (walk.next(&letter, &line)) {
    ddf_record_letter = letter;
    ddf_record_line = line;
    result = read_object(walk.scan(), letter, h, m);
    if (result != 0 || m.refused) break;
  }
  ddf_record_letter = 0;
  ddf_record_line = 0;
  if (m.refused) return BLOCK_READ_REFUSED;
  if (result != 0 || walk.stopped()) {
    report_bad(path, line, letter);
    return BLOCK_READ_BAD;
  }
  // Every net a record named must have its net record.
  if (ddf_counts.max_net >= static_cast<int64_t>(m.file_nets->size())) {
    report_bad(path, ddf_counts.max_net_line, ddf_counts.max_net_letter);
    return BLOCK_READ_BAD;
  }
  return BLOCK_FILE_OK;
}

// ---- The floating block ---------------------------------------------------------------

void extent_add(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t box[4], bool* any) {
  if (!*any) {
    box[0] = x0, box[1] = y0, box[2] = x1, box[3] = y1;
    *any = true;
    return;
  }
  box[0] = std::min(box[0], x0);
  box[1] = std::min(box[1], y0);
  box[2] = std::max(box[2], x1);
  box[3] = std::max(box[3], y1);
}

void copper_extent(const obj_node* n, int32_t box[4], bool* any) {
  switch (n->cls) {
    case OBJ_CLASS_PAD: {
      const auto* h = static_cast<const pad_handle*>(n->object);
      extent_add(h->x, h->y, h->x, h->y, box, any);
      break;
    }
    case OBJ_CLASS_TXT: {
      const auto* t = static_cast<const txt_rec*>(n->object);
      extent_add(t->x, t->y, t->x, t->y, box, any);
      break;
    }
    case OBJ_CLASS_TRC: {
      auto* h = static_cast<trc_handle*>(n->object);
      const int kind = h->kind & ~TRC_UNSTORED;
      int32_t x0, y0, x1, y1;
      if (kind == TRC_VEC) {
        const auto* v = static_cast<const trc_vec*>(h->rec);
        x0 = std::min(v->x1, v->x2), x1 = std::max(v->x1, v->x2);
        y0 = std::min(v->y1, v->y2), y1 = std::max(v->y1, v->y2);
      } else if (kind == TRC_ARC) {
        const garc* a = static_cast<const trc_arc*>(h->rec)->arc;
        x0 = a->cx - a->r, x1 = a->cx + a->r, y0 = a->cy - a->r, y1 = a->cy + a->r;
      } else if (kind == TRC_POLY) {
        pnt_list_bbox(static_cast<const trc_poly*>(h->rec)->outline->pnts, &x0, &y0, &x1, &y1);
      } else if (trc_seg_ends(h, &x0, &y0, &x1, &y1)) {
        if (x0 > x1) std::swap(x0, x1);
        if (y0 > y1) std::swap(y0, y1);
      } else {
        break;
      }
      extent_add(x0, y0, x1, y1, box, any);
      break;
    }
    default:
      break;
  }
}

int32_t grid_floor(int32_t v, int32_t g) {
  const int64_t q = v >= 0 ? v / g : -((-static_cast<int64_t>(v) + g - 1) / g);
  return static_cast<int32_t>(q * g);
}

// The outline: the rectangle over everything, from its lower-left corner on
// the grid (the first point, which becomes the reference point).
gpnt* outline_over(obj_list copper, obj_list cmps) {
  int32_t box[4] = {0, 0, 0, 0};
  bool any = false;
  for (const obj_node* n = cmps; n; n = n->next) {
    int32_t x0, y0, x1, y1;
    cmp_extent(static_cast<const cmp_obj*>(n->object)->cmp, &x0, &y0, &x1, &y1);
    extent_add(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), box, &any);
  }
  for (const obj_node* n = copper; n; n = n->next) copper_extent(n, box, &any);
  const int32_t g = grid_size > 0 ? grid_size : 1;
  const int32_t x0 = grid_floor(box[0], g), y0 = grid_floor(box[1], g);
  const int32_t x1 = std::max(box[2], x0 + g), y1 = std::max(box[3], y0 + g);
  gpnt* points = nullptr;
  pnt_append(&points, x0, y0);
  pnt_append(&points, x0, y1);
  pnt_append(&points, x1, y1);
  pnt_append(&points, x1, y0);
  return points;
}

// The floating copies get the nets made for them after the rollback.
void nets_remap(obj_list copper, obj_list cmps, const std::unordered_map<uint32_t, uint32_t>& to) {
  auto mapped = [&to](uint32_t net) {
    if (net == NO_NET) return net;
    const auto it = to.find(net);
    return it == to.end() ? uint32_t{NO_NET} : it->second;
  };
  for (obj_node* n = copper; n; n = n->next) {
    if (n->cls == OBJ_CLASS_TRC) {
      trc_rec* r = static_cast<trc_handle*>(n->object)->rec;
      r->net = mapped(r->net);
    } else if (n->cls == OBJ_CLASS_PAD) {
      pad_rec* p = static_cast<pad_handle*>(n->object)->pad;
      p->net = mapped(p->net);
    }
  }
  for (obj_node* n = cmps; n; n = n->next) {
    auto* o = static_cast<cmp_obj*>(n->object);
    const int pins = o->cmp->shape ? o->cmp->shape->pin_count : 0;
    for (int i = 0; i < pins; ++i)
      if (o->pins[i]) o->pins[i]->pad->net = mapped(o->pins[i]->pad->net);
  }
}

// The trailing digits of a component name and the text before them.
void name_split(const std::string& name, std::string* prefix, long long* number) {
  size_t end = name.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1]))) --end;
  *prefix = name.substr(0, end);
  *number = end < name.size() ? std::atoll(name.c_str() + end) : 0;
}

// Components whose name the design (or an earlier one of the block) has get
// a new name: the prefix and the highest number in use plus one. 0 when a
// name would not fit (error shown, nothing renamed).
int cmps_rename_clashing(obj_list cmps) {
  std::unordered_set<std::string> taken;
  std::unordered_map<std::string, long long> highest;
  auto note = [&highest](const std::string& name) {
    std::string prefix;
    long long number;
    name_split(name, &prefix, &number);
    long long& k = highest[prefix];
    k = std::max(k, number);
  };
  for (const cmp_rec* c = cmp_list; c; c = c->next) {
    taken.insert(c->name);
    note(c->name);
  }
  for (const obj_node* n = cmps; n; n = n->next)
    note(static_cast<const cmp_obj*>(n->object)->cmp->name);
  std::vector<std::pair<cmp_rec*, std::string>> renamed;
  for (obj_node* n = cmps; n; n = n->next) {
    cmp_rec* c = static_cast<cmp_obj*>(n->object)->cmp;
    if (taken.insert(c->name).second) continue;
    std::string prefix;
    long long number;
    name_split(c->name, &prefix, &number);
    const std::string name = prefix + std::to_string(++highest[prefix]);
    if (name.size() > static_cast<size_t>(CMP_NAME_MAX)) {
      show_error(ERR_TEXT_TOO_LONG, CMP_NAME_MAX);
      return 0;
    }
    taken.insert(name);
    renamed.emplace_back(c, name);
  }
  for (const auto& [c, name] : renamed) std::snprintf(c->name, sizeof c->name, "%s", name.c_str());
  return 1;
}

// The schematic's log learns of the new components and their pins' nets, as
// it does of the copies Block Copy leaves.
void backanno_log_new(obj_list cmps) {
  for (const obj_node* n = cmps; n; n = n->next) {
    const auto* o = static_cast<const cmp_obj*>(n->object);
    const cmp_rec* c = o->cmp;
    backanno_log_entry(2, c->name, c->alias, c->shape ? c->shape->name : "");
    const int pins = c->shape ? c->shape->pin_count : 0;
    for (int i = 0; i < pins; ++i) {
      const pad_handle* h = o->pins[i];
      if (!h || h->pad->net == NO_NET) continue;
      const net_rec* r = net_by_number(h->pad->net);
      const char* pin = pad_pin_name(h);
      backanno_log_entry(8, r ? r->name : "", c->name, pin ? pin : "");
    }
  }
}

}  // namespace

void block_import_shapes_drop(std::vector<shape_rec*>* shapes) {
  if (!shapes) return;
  for (auto it = shapes->rbegin(); it != shapes->rend(); ++it) shp_free(*it);
  shapes->clear();
}

int block_file_read(const char* path_text, std::vector<shape_rec*>* shapes_added) {
  const std::string path = path_text ? path_text : "";
  std::vector<shape_rec*> added;
  file_header header;
  std::vector<file_net> nets;
  if (int r = first_pass(path, &header, &nets); r != BLOCK_FILE_OK) return r;

  import_maps maps;
  maps.file_nets = &nets;
  maps.net_of.assign(nets.size(), NO_NET);
  maps.shapes_added = &added;
  net_for_each(net_names_note, &maps);

  obj_list copper = nullptr, cmps = nullptr;
  int result = BLOCK_FILE_OK;
  {
    // The design's objects are taken out, the file's read in and copied,
    // and the record rolled back: the stores are as they were.
    obj_list rest_copper = nullptr, rest_cmps = nullptr;
    edit_scope aside;
    gpoly* all = block_file_everywhere();
    if (!block_collect(all, &rest_copper, &rest_cmps, kAllKinds, BLOCK_MOVE) &&
        block_take_ran_out_of_memory())
      result = BLOCK_READ_REFUSED;
    if (result == BLOCK_FILE_OK) result = read_objects(path, header, maps);
    if (result == BLOCK_FILE_OK && !block_collect_copies(all, &copper, &cmps, kAllKinds)) {
      if (block_take_ran_out_of_memory()) {
        result = BLOCK_READ_REFUSED;
      } else {
        show_error(ERR_BLOCK_FILE_EMPTY, file_part(path));
        result = BLOCK_READ_EMPTY;
      }
    }
    poly_free(all);
    aside.rollback();
    block_take_release(&rest_copper);
    block_take_release(&rest_cmps);
    block_places_forget();
  }

  // The nets again, now for good, in the same order and with the same names.
  if (result == BLOCK_FILE_OK) {
    edit_scope nets_made;
    std::unordered_map<uint32_t, uint32_t> to;
    for (const made_net& n : maps.made) {
      const uint32_t number = net_new(n.name.c_str(), n.flags);
      if (number == NO_NET) {
        result = BLOCK_READ_REFUSED;
        break;
      }
      to[n.number] = number;
    }
    if (result == BLOCK_FILE_OK && cmps_rename_clashing(cmps)) {
      nets_remap(copper, cmps, to);
      nets_made.commit();
    } else {
      result = BLOCK_READ_REFUSED;
      nets_made.rollback();
    }
  }

  if (result != BLOCK_FILE_OK) {
    block_list_free(&copper);
    block_list_free(&cmps);
    block_import_shapes_drop(&added);
    return result;
  }
  block_reset();
  gpnt* points = outline_over(copper, cmps);
  block_outline_set(points);
  pnt_free_list(&points);
  block_rec* b = block_current();
  b->copper = copper;
  b->cmps = cmps;
  block_state_set(BLOCK_COPY);
  block_copy_nets_keep();
  backanno_log_new(cmps);
  if (shapes_added)
    shapes_added->insert(shapes_added->end(), added.begin(), added.end());
  else
    added.clear();
  return BLOCK_FILE_OK;
}
