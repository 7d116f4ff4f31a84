/*
 * Keeps the editor's settings between runs by way of a table whose rows name a stored value, its
 * limits, and the functions that get and set it in the engine, the shell values or the host.
 * Loading builds the table and hands each row to load_row, which reads the store, checks the value
 * and calls the setter; saving builds it again and hands each row to save_row, which calls the
 * getter and writes. Both stores supply text that one parser turns into numbers. Rows refer to
 * live state rather than copies, so the shell values and the host must outlive them.
 */
#include "frontend/zb_settings.h"

#include <QSettings>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/db/design.h"
#include "engine/db/router_opts.h"
#include "engine/db/tech.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "engine/edit/block.h"
#include "engine/edit/component_edit.h"
#include "engine/ui/engine_dialogs.h"
#include "engine/ui/point_input.h"
#include "frontend/zb_util.h"
#include "host/colors.h"

// ---- The store ---------------------------------------------------------------------------

namespace {

// Key of the memory store: "Settings\Auto save" and "Auto save time" give "Settings\Auto save\Auto
// save time".
std::string join(const std::string& section, const std::string& name) {
  return section + "\\" + name;
}

// A decimal integer with an optional sign and blanks around it.
std::optional<int64_t> parse_number(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool neg = false;
  // The right side tests the sign and steps past it, so a plus is consumed too and leaves neg
  // false.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  // Remembers where the digits begin, so that blanks or a lone "-" can be told from a number
  // afterwards.
  const size_t digits = i;
  int64_t v = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    // Checked before the multiplication: v * 10 + 9 must still fit, because signed overflow is
    // undefined. A longer number is refused whole, not cut to the digits that fitted.
    if (v > (INT64_MAX - 9) / 10) return std::nullopt;
    v = v * 10 + (s[i++] - '0');
  }
  if (i == digits) return std::nullopt;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  // Anything left after the trailing blanks refuses the whole text: "12 " is 12, but "12a" and "1
  // 2" count as no number.
  if (i != s.size()) return std::nullopt;
  return neg ? -v : v;
}

}  // namespace

// Not virtual: it parses whatever the store's Text returns, so a missing value and an unreadable
// one look the same to the caller, and both stores accept the same spellings.
std::optional<int64_t> zb_settings_store::Number(const std::string& section,
                                                 const std::string& name) const {
  const std::optional<std::string> t = Text(section, name);
  if (!t) return std::nullopt;
  return parse_number(*t);
}

std::optional<std::string> zb_memory_settings::Text(const std::string& section,
                                                    const std::string& name) const {
  auto it = values_.find(join(section, name));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void zb_memory_settings::SetText(const std::string& section, const std::string& name,
                                 const std::string& text) {
  values_[join(section, name)] = text;
}

// Stored as text in the same map as SetText, so a number written here can be read back through
// Text or Number.
void zb_memory_settings::SetNumber(const std::string& section, const std::string& name, int64_t n) {
  values_[join(section, name)] = std::to_string(n);
}

// A missing entry gives an empty array, which a caller can't tell from an empty one that was
// stored. Byte arrays have a map of their own, so a text under the same key is not touched.
QByteArray zb_memory_settings::Bytes(const std::string& section, const std::string& name) const {
  auto it = bytes_.find(join(section, name));
  return it == bytes_.end() ? QByteArray() : it->second;
}

void zb_memory_settings::SetBytes(const std::string& section, const std::string& name,
                                  const QByteArray& bytes) {
  bytes_[join(section, name)] = bytes;
}

std::vector<std::string> zb_memory_settings::Keys() const {
  std::vector<std::string> keys;
  for (const auto& [k, v] : values_) keys.push_back(k);
  for (const auto& [k, v] : bytes_) keys.push_back(k);
  // Each map is sorted already, but the two runs stand one after the other, so the joined list
  // needs its own sort. A key present in both maps is listed twice.
  std::sort(keys.begin(), keys.end());
  return keys;
}

int zb_registry_settings::CreatedKey() const { return reg_->CreatedKey(); }

// QSettings separates groups with '/', so the levels of a section are turned into nested groups:
// "Settings\Auto save" with "Auto save time" becomes "Settings/Auto save/Auto save time". The
// callers put the registry's group in front.
QString zb_registry_settings::Key(const std::string& section, const std::string& name) const {
  QString s = QString::fromStdString(section);
  s.replace('\\', '/');
  return s + "/" + QString::fromStdString(name);
}

std::optional<std::string> zb_registry_settings::Text(const std::string& section,
                                                      const std::string& name) const {
  const QVariant v = reg_->Settings().value(reg_->Group() + "/" + Key(section, name));
  // An invalid variant is how QSettings reports a key that doesn't exist; an empty text that was
  // stored is still valid and is returned as a text.
  if (!v.isValid()) return std::nullopt;
  // An unquoted "0, 5" written by hand reads back as a list: the text it was.
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(", ").toStdString();
  // Any other value that is not a text reads as missing.
  if (!v.canConvert<QString>()) return std::nullopt;
  return v.toString().toStdString();
}

void zb_registry_settings::SetText(const std::string& section, const std::string& name,
                                   const std::string& text) {
  reg_->Settings().setValue(reg_->Group() + "/" + Key(section, name), QString::fromStdString(text));
}

void zb_registry_settings::SetNumber(const std::string& section, const std::string& name,
                                     int64_t n) {
  // The cast picks a type QVariant has a constructor for. The number comes back through Text as
  // decimal digits, which Number then parses.
  reg_->Settings().setValue(reg_->Group() + "/" + Key(section, name), qlonglong(n));
}

QByteArray zb_registry_settings::Bytes(const std::string& section, const std::string& name) const {
  const QVariant v = reg_->Settings().value(reg_->Group() + "/" + Key(section, name));
  return v.isValid() ? v.toByteArray() : QByteArray();
}

void zb_registry_settings::SetBytes(const std::string& section, const std::string& name,
                                    const QByteArray& bytes) {
  reg_->Settings().setValue(reg_->Group() + "/" + Key(section, name), bytes);
}

void zb_registry_settings::Sync() { reg_->Sync(); }

// ---- Shell values -----------------------------------------------------------------------------

namespace {
// The one instance. Table rows keep pointers to its fields, so it has to stay at this address for
// as long as a table is in use.
zb_shell_values shell_values;
}

zb_shell_values& zb_shell() { return shell_values; }
// Assigns over the existing object instead of replacing it, so references from zb_shell and
// pointers held in rows stay valid and see the defaults.
void zb_shell_values_reset() { shell_values = zb_shell_values(); }

// ---- The table ---------------------------------------------------------------------------------

void zb_scan_pair(const std::string& text, std::optional<int64_t>* first,
                  std::optional<int64_t>* second) {
  *first = std::nullopt;
  *second = std::nullopt;
  // At most 31 characters are read, as the field they came from held.
  const std::string s = text.substr(0, 31);
  // The cursor shared by both reads: the lambda captures it by reference and moves it past a
  // number only when that number was read.
  const char* p = s.c_str();
  auto read = [&p]() -> std::optional<int64_t> {
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    // strtoll sets errno on overflow but doesn't clear it on success, so an older error would
    // otherwise make a good number look bad.
    errno = 0;
    const long long v = std::strtoll(p, &end, 10);
    // end == p means no digits were found. Either failure leaves p in place and gives nullopt.
    if (end == p || errno != 0) return std::nullopt;
    p = end;
    return static_cast<int64_t>(v);
  };
  *first = read();
  // Without a first number the second is not looked for: ", 5" gives neither, "1" gives just the
  // first, and "1, 12" gives 1 and 12.
  if (!*first) return;
  while (*p == ' ') ++p;
  if (*p != ',') return;
  ++p;
  *second = read();
}

namespace {

using S = const char*;
// Section names as they appear in the stored keys; changing one orphans the values already saved
// under it. Comparisons with a row's section go by content, since that side is a std::string.
const S kSettings = "Settings";
const S kLibraries = "Libraries";
const S kTech = "Technology files";
const S kDirs = "Directories";
const S kAuto = "Settings\\Auto save";
const S kSysColors = "Settings\\System colors";
const S kLayers = "Settings\\Color layers";
const S kItems = "Settings\\Color items";
const S kDisplay = "Settings\\Display items";
const S kDraw = "Settings\\Draw modes";
const S kTraces = "Settings\\Traces and vias";

// Base builder for the rows that hold one integer. The limits are only recorded here; load_row
// applies them before it calls set, so a setter may narrow the value with a plain cast as long as
// lo and hi fit its type.
zb_setting_row number(S section, S name, int64_t lo, int64_t hi, zb_out_of_range out,
                      std::function<int64_t()> get, std::function<void(int64_t)> set) {
  zb_setting_row r;
  r.section = section;
  r.name = name;
  r.kind = zb_setting_kind::number;
  r.lo = lo;
  r.hi = hi;
  r.out = out;
  r.get = std::move(get);
  r.set = std::move(set);
  return r;
}

// A number row with its kind changed. load_row doesn't use the range or the out-of-range rule for
// flags: any nonzero number is passed to set as 1.
zb_setting_row flag(S section, S name, std::function<int64_t()> get,
                    std::function<void(int64_t)> set) {
  zb_setting_row r =
      number(section, name, 0, 1, zb_out_of_range::keep, std::move(get), std::move(set));
  r.kind = zb_setting_kind::flag;
  return r;
}

zb_setting_row text(const std::string& section, const std::string& name, size_t max_len,
                    std::function<std::string()> get, std::function<void(const std::string&)> set) {
  zb_setting_row r;
  r.section = section;
  r.name = name;
  r.kind = zb_setting_kind::text;
  r.max_len = max_len;
  r.get_text = std::move(get);
  r.set_text = std::move(set);
  return r;
}

// A layer row with two accessor pairs. lo and hi bound the colour index alone; the visible part is
// reduced to 0 or 1 instead of being range-checked.
zb_setting_row pair(S name, std::function<int64_t()> vis_get, std::function<void(int64_t)> vis_set,
                    std::function<int64_t()> col_get, std::function<void(int64_t)> col_set) {
  zb_setting_row r;
  r.section = kLayers;
  r.name = name;
  r.kind = zb_setting_kind::pair;
  r.lo = 0;
  r.hi = 31;
  r.get = std::move(vis_get);
  r.set = std::move(vis_set);
  r.get2 = std::move(col_get);
  r.set2 = std::move(col_set);
  return r;
}

// For colours given as a palette index 0..31. An index outside that keeps the current colour, as
// the nearest index would be an unrelated colour.
zb_setting_row color(S section, S name, int (*get)(), void (*set)(int)) {
  return number(
      section, name, 0, 31, zb_out_of_range::keep, [get] { return int64_t{get()}; },
      [set](int64_t v) { set(static_cast<int>(v)); });
}

// One bit of a display flag byte as a flag row. Byte and bit are captured by value, so the row
// works after this call has returned.
zb_setting_row disp_bit(S name, int byte, int bit) {
  return flag(
      kDisplay, name, [byte, bit] { return int64_t{(disp_flags[byte] >> bit) & 1}; },
      [byte, bit](int64_t v) {
        uint8_t& b = disp_flags[byte];
        // Changes the one bit and leaves its neighbours: with bit 3 the mask is 0x08, so 0x41
        // becomes 0x49 when set, and 0x49 goes back to 0x41 when cleared.
        b = static_cast<uint8_t>(v ? (b | (1u << bit)) : (b & ~(1u << bit)));
      });
}

// Same idea as disp_bit, but on the single 32-bit word draw_modes, so a bit number alone is
// enough.
zb_setting_row draw_bit(S name, int bit) {
  return flag(
      kDraw, name, [bit] { return int64_t{(draw_modes >> bit) & 1}; },
      [bit](int64_t v) {
        uint32_t& m = draw_modes;
        m = v ? (m | (1u << bit)) : (m & ~(1u << bit));
      });
}

// The row reads and writes through ref, so the variable must outlive it, and lo and hi must fit an
// int. Suits values that need no accessor call when they change.
zb_setting_row int_ref(S section, S name, int64_t lo, int64_t hi, zb_out_of_range out, int* ref) {
  return number(
      section, name, lo, hi, out, [ref] { return int64_t{*ref}; },
      [ref](int64_t v) { *ref = static_cast<int>(v); });
}

zb_setting_row string_ref(S section, S name, size_t max_len, std::string* ref) {
  return text(
      section, name, max_len, [ref] { return *ref; }, [ref](const std::string& v) { *ref = v; });
}

}  // namespace

// Builds fresh rows on each call; they hold no values, only ways to reach them. The order is both
// the load order and the save order, and SaveSettings relies on the library, technology, directory
// and autosave rows coming first.
std::vector<zb_setting_row> zb_settings_table(zb_settings_host* host) {
  std::vector<zb_setting_row> t;
  zb_shell_values& sh = zb_shell();
  using O = zb_out_of_range;

  // Libraries: a missing name is an empty entry.
  for (int i = 0; i < kLibraryNames; ++i) {
    zb_setting_row r = string_ref(kLibraries, "", kLibraryNameMax, &sh.library_names[i]);
    // Names count from 1 while the array counts from 0: library_names[0] is stored as "Lib1" and
    // library_names[29] as "Lib30".
    r.name = "Lib" + std::to_string(i + 1);
    // Clears a slot that has no stored name, so a name held before the load doesn't stay behind
    // among the loaded ones.
    r.missing_is_empty = true;
    t.push_back(std::move(r));
  }
  // Technology files.
  t.push_back(number(
      kTech, "Use class data", 0, 1, O::keep, [] { return int64_t{tech_files.use_class_data}; },
      [](int64_t v) { tech_files.use_class_data = static_cast<int>(v); }));
  t.push_back(string_ref(kTech, "Pad inner", kTechFileMax, &tech_files.pad_inner));
  t.push_back(string_ref(kTech, "Pad top", kTechFileMax, &tech_files.pad_top));
  t.push_back(string_ref(kTech, "Pad bottom", kTechFileMax, &tech_files.pad_bottom));
  t.push_back(string_ref(kTech, "Drill", kTechFileMax, &tech_files.drill));
  t.push_back(string_ref(kTech, "Trace", kTechFileMax, &tech_files.trace));
  t.push_back(string_ref(kTech, "Class", kTechFileMax, &tech_files.class_file));
  // Directories. The design folder is one value under one spelling; the
  // other spelling is read when the first is missing.
  t.push_back(string_ref(kDirs, "Library path", kFolderMax, &sh.library_dir));
  // Two copies exist, the shell's and the engine's pcbs_folder. The setter writes both so that
  // they agree after a load; the getter saves the shell's.
  t.push_back(text(
      kDirs, "PCBs path", kFolderMax, [] { return zb_shell().pcbs_dir; },
      [](const std::string& v) {
        zb_shell().pcbs_dir = v;
        pcbs_folder = v;
      }));
  t.push_back(string_ref(kDirs, "Project path", kFolderMax, &sh.project_dir));
  t.push_back(string_ref(kDirs, "Help path", kFolderMax, &sh.help_dir));
  t.push_back(string_ref(kDirs, "Macro path", kFolderMax, &sh.macro_dir));
  t.push_back(string_ref(kDirs, "Network path", kFolderMax, &sh.network_dir));
  // Autosave.
  if (host) {
    // The host pointer is captured, so these rows may not be used after the host is gone.
    t.push_back(flag(
        kAuto, "Auto save enabled", [host] { return int64_t{host->GetAutoSave()}; },
        [host](int64_t v) { host->SetAutoSave(static_cast<int>(v)); }));
    // Clamped to 10..86400 seconds: a stored 5 loads as 10 and 100000 as 86400, each with a
    // warning. The lower bound also keeps a negative number away from the unsigned cast.
    t.push_back(number(
        kAuto, "Auto save time", kAutoSaveMinSeconds, kAutoSaveMaxSeconds, O::clamp,
        [host] { return int64_t{host->GetAutoSaveTime()}; },
        [host](int64_t v) { host->SetAutoSaveTime(static_cast<unsigned>(v)); }));
  }
  // Needs no host, so it is in the table even when the two rows above are left out. Its range
  // starts at 0, not at the autosave minimum.
  t.push_back(number(
      kAuto, "Auto router backup time", 0, kAutoSaveMaxSeconds, O::clamp,
      [] { return int64_t{router_backup_time_get()}; },
      [](int64_t v) { router_backup_time_set(static_cast<uint32_t>(v)); }));
  // Settings.
  // The engine's block include bits 1..8; its higher bits are its own.
  t.push_back(number(
      kSettings, "Block include", 0, 15, O::keep, [] { return int64_t{block_incl_get() & 15}; },
      [](int64_t v) { block_incl_set((block_incl_get() & ~15) | static_cast<int>(v)); }));
  t.push_back(number(
      kSettings, "Design rule check", 0, 2, O::keep, [] { return int64_t{rule_level_get()}; },
      [](int64_t v) { rule_level_set(static_cast<int>(v)); }));
  // System colours (colour references 0x00BBGGRR).
  for (int i = 0; i < 32; ++i) {
    // i is captured by value because the row is used after the loop has ended. The index is
    // 0-based but the name 1-based: "Color1" is index 0.
    zb_setting_row r = number(
        kSysColors, "", 0, 0xFFFFFF, O::keep, [i] { return int64_t{color_rgb_get(i)}; },
        [i](int64_t v) { color_rgb_set(i, static_cast<rgb_t>(v)); });
    r.name = "Color" + std::to_string(i + 1);
    t.push_back(std::move(r));
  }
  // Layer colours: "visible, colour".
  for (int n = 1; n <= 32; ++n) {
    // Unlike the system colours, n runs from 1 here for both the accessors and the name, so
    // "Layer1" is layer 1.
    zb_setting_row r = pair(
        "", [n] { return int64_t{layer_visible_get(n)}; },
        [n](int64_t v) { layer_visible_set(n, v != 0 ? 1 : 0); },
        [n] { return int64_t{layer_color_get(n)}; },
        [n](int64_t v) { layer_color_set(n, static_cast<int>(v)); });
    r.name = "Layer" + std::to_string(n);
    t.push_back(std::move(r));
  }
  t.push_back(pair(
      "Silk top color", [] { return int64_t{silk_top_visible_get()}; },
      [](int64_t v) { silk_top_visible_set(v != 0 ? 1 : 0); },
      [] { return int64_t{silk_top_color_get()}; },
      [](int64_t v) { silk_top_color_set(static_cast<int>(v)); }));
  t.push_back(pair(
      "Silk bottom color", [] { return int64_t{silk_bottom_visible_get()}; },
      [](int64_t v) { silk_bottom_visible_set(v != 0 ? 1 : 0); },
      [] { return int64_t{silk_bottom_color_get()}; },
      [](int64_t v) { silk_bottom_color_set(static_cast<int>(v)); }));
  // Colour items.
  t.push_back(
      color(kItems, "Pad connected color", pad_connected_color_get, pad_connected_color_set));
  t.push_back(
      color(kItems, "Pad unconnected color", pad_unconnected_color_get, pad_unconnected_color_set));
  t.push_back(color(kItems, "Pad unconnected top color", pad_unconnected_top_color_get,
                    pad_unconnected_top_color_set));
  t.push_back(color(kItems, "Pad unconnected bottom color", pad_unconnected_bottom_color_get,
                    pad_unconnected_bottom_color_set));
  t.push_back(color(kItems, "Via color", via_color_get, via_color_set));
  t.push_back(color(kItems, "Drill color", drill_color_get, drill_color_set));
  t.push_back(color(kItems, "Rats nest color", rats_nest_color_get, rats_nest_color_set));
  t.push_back(color(kItems, "Force vector color", force_vector_color_get, force_vector_color_set));
  t.push_back(color(kItems, "Mark color", mark_color_get, mark_color_set));
  t.push_back(color(kItems, "Ghost color", ghost_color_get, ghost_color_set));
  // A full colour value up to 0xFFFFFF, not a palette index, so the color helper with its limit of
  // 31 doesn't fit.
  t.push_back(number(
      kItems, "Background color", 0, 0xFFFFFF, O::keep,
      [] { return int64_t{background_rgb_get()}; },
      [](int64_t v) { background_rgb_set(static_cast<rgb_t>(v)); }));
  // Display items: bits, then accessor values.
  t.push_back(disp_bit("Component outline", 0, 2));
  // The byte and bit numbers must match the layout of disp_flags that the display code reads; the
  // order of these rows has no bearing on them.
  t.push_back(disp_bit("Component refdes", 0, 3));
  t.push_back(disp_bit("Component value", 0, 4));
  t.push_back(disp_bit("Component pin", 0, 1));
  t.push_back(disp_bit("Pin 1 mark", 1, 3));
  t.push_back(disp_bit("Board outline", 0, 0));
  t.push_back(disp_bit("Text", 0, 5));
  t.push_back(disp_bit("Via", 0, 6));
  t.push_back(disp_bit("Always show SMD", 2, 2));
  t.push_back(disp_bit("Unrouted pins", 0, 7));
  t.push_back(disp_bit("Force vectors", 1, 1));
  t.push_back(disp_bit("Histograms", 1, 2));
  t.push_back(disp_bit("Visual clearance", 2, 1));
  t.push_back(disp_bit("Grid", 1, 0));
  t.push_back(disp_bit("Connectivity error", 1, 6));
  t.push_back(disp_bit("DRC error", 1, 7));
  t.push_back(disp_bit("WYSIWYG text", 2, 0));
  t.push_back(flag(
      kDisplay, "Rats nest", [] { return int64_t{move_rats_get()}; },
      [](int64_t v) { move_rats_set(static_cast<int>(v)); }));
  t.push_back(flag(
      kDisplay, "Numeric cursor", [] { return int64_t{numeric_cursor_get()}; },
      [](int64_t v) { numeric_cursor_set(static_cast<int>(v)); }));
  // Starts at 1, so a stored 0 or negative distance is reported and the current one stays.
  t.push_back(number(
      kDisplay, "Visual grid distance", 1, 2 * 27000, O::keep,
      [] { return int64_t{visual_grid_get()}; },
      [](int64_t v) { visual_grid_set(static_cast<int>(v)); }));
  t.push_back(flag(
      kDisplay, "Filled traces", [] { return int64_t{filled_traces_get()}; },
      [](int64_t v) { filled_traces_set(static_cast<int>(v)); }));
  t.push_back(flag(
      kDisplay, "Pin highlight", [] { return int64_t{highlight_pins_get()}; },
      [](int64_t v) { highlight_pins_set(static_cast<int>(v)); }));
  t.push_back(number(
      kDisplay, "Board unit", 0, 2, O::keep, [] { return int64_t{board_unit_get()}; },
      [](int64_t v) { board_unit_set(static_cast<int>(v)); }));
  // Draw modes.
  t.push_back(draw_bit("Component outline", 0));
  t.push_back(draw_bit("Component text", 1));
  t.push_back(draw_bit("Component pins", 2));
  t.push_back(draw_bit("Trace", 3));
  t.push_back(draw_bit("Text", 4));
  t.push_back(draw_bit("Pad highlight", 5));
  // The name also occurs among the display items. The section is part of the key, so the two
  // values are stored apart.
  t.push_back(draw_bit("Rats nest", 6));
  t.push_back(draw_bit("Service lines", 7));
  t.push_back(draw_bit("Text markers", 8));
  t.push_back(draw_bit("Force vectors", 9));
  t.push_back(draw_bit("Histogram", 10));
  // Bit 12 comes before bit 11: the rows follow the order of the file, and the bit number alone
  // ties a name to its mode.
  t.push_back(draw_bit("Clearance", 12));
  t.push_back(draw_bit("Polygons", 11));
  t.push_back(int_ref(kDraw, "Drill marks", 0, 2, O::keep, &drill_mark_setting));
  t.push_back(int_ref(kDraw, "Polygon fill style", 0, 3, O::keep, &poly_fill_style));
  t.push_back(int_ref(kDraw, "Pin marks", 0, 1, O::keep, &pin_mark_style));
  // The pan step divides the page in every edge pan: never below 2.
  t.push_back(int_ref(kDraw, "Pan step", 2, 10, O::clamp, &sh.pan_step));
  // Traces and vias.
  t.push_back(number(
      kTraces, "Routing angle", 0, 2, O::keep, [] { return int64_t{routing_angle_get()}; },
      [](int64_t v) { routing_angle_set(static_cast<int>(v)); }));
  t.push_back(flag(
      kTraces, "Allow all angle", [] { return int64_t{route_all_angles_get()}; },
      [](int64_t v) { route_all_angles_set(static_cast<int>(v)); }));
  t.push_back(number(
      kTraces, "Trace type", 0, 1, O::keep, [] { return int64_t{route_trc_type_get()}; },
      [](int64_t v) { route_trc_type_set(static_cast<int>(v)); }));
  // The upper limit is the last valid slot, since codes count from 0.
  t.push_back(number(
      kTraces, "Default via code", 0, VIA_CODE_SLOTS - 1, O::keep,
      [] { return int64_t{via_code_get()}; },
      [](int64_t v) { via_code_set(static_cast<int>(v)); }));
  t.push_back(number(
      kTraces, "Via shift", 0, 4, O::keep, [] { return int64_t{via_shift_get()}; },
      [](int64_t v) { via_shift_set(static_cast<int>(v)); }));
  t.push_back(number(
      kTraces, "Via rotation", 0, 270, O::keep, [] { return int64_t{via_rotation_get()}; },
      [](int64_t v) {
        // The range check alone would let 45 through. Only 0, 90, 180 and 270 reach the engine;
        // another angle within the range is dropped without a warning.
        if (v % 90 == 0) via_rotation_set(static_cast<int>(v));
      }));
  // All 32 bits may be set, and 0xFFFFFFFF doesn't fit a signed int. It passes as int64_t and is
  // narrowed to uint32_t only after the range check.
  t.push_back(number(
      kTraces, "Default pad stack", 0, 0xFFFFFFFFll, O::keep,
      [] { return int64_t{padstack_layers_get()}; },
      [](int64_t v) { padstack_layers_set(static_cast<uint32_t>(v)); }));
  return t;
}

namespace {

void warn(zb_settings_report& report, const zb_setting_row& r, const std::string& what) {
  report.warnings.push_back("Settings: \"" + r.section + "\\" + r.name + "\" " + what);
}

// Carries one stored value into its setter. A missing or unreadable value returns early and leaves
// the current one, except for text rows marked missing_is_empty.
void load_row(zb_settings_store& store, const zb_setting_row& r, zb_settings_report& report) {
  switch (r.kind) {
    case zb_setting_kind::text: {
      std::optional<std::string> v = store.Text(r.section, r.name);
      // Value names are case-sensitive, so the other spelling needs a lookup of its own. Saving
      // writes "PCBs path", which from then on is found first.
      if (!v && r.name == "PCBs path") v = store.Text(r.section, "PCBS path");
      if (!v) {
        if (r.missing_is_empty) r.set_text(std::string());
        return;
      }
      // Cutting a folder or file name would name another one: refused.
      if (v->size() > r.max_len) {
        warn(report, r, "is longer than " + std::to_string(r.max_len) + " characters: not used");
        // A refused library name is emptied just like a missing one, so the slot doesn't keep its
        // earlier name.
        if (r.missing_is_empty) r.set_text(std::string());
        return;
      }
      r.set_text(*v);
      return;
    }
    case zb_setting_kind::pair: {
      const std::optional<std::string> v = store.Text(r.section, r.name);
      if (!v) return;
      std::optional<int64_t> vis, col;
      // The two halves are applied separately: "0, 40" hides the layer but keeps its colour and
      // warns, while "1" sets only the visible flag.
      zb_scan_pair(*v, &vis, &col);
      if (vis) r.set(*vis != 0 ? 1 : 0);
      if (col) {
        if (*col >= r.lo && *col <= r.hi)
          r.set2(*col);
        else
          warn(report, r, "has a colour index out of range: not used");
      }
      return;
    }
    case zb_setting_kind::flag: {
      const std::optional<int64_t> v = store.Number(r.section, r.name);
      // Any nonzero number, such as 7 or -1, counts as on, and no warning is given.
      if (v) r.set(*v != 0 ? 1 : 0);
      return;
    }
    case zb_setting_kind::number: {
      std::optional<int64_t> v = store.Number(r.section, r.name);
      if (!v) return;
      if (*v < r.lo || *v > r.hi) {
        // Reported for both rules; they differ in what follows. With limits 2..10, a stored 1
        // becomes 2 under clamp, while keep returns without calling the setter.
        warn(report, r, "is out of range");
        if (r.out == zb_out_of_range::keep) return;
        v = std::clamp(*v, r.lo, r.hi);
      }
      r.set(*v);
      return;
    }
  }
}

// The reverse of load_row. Values are written as the getters give them, without a range check, so
// one outside its limits is caught at the next load.
void save_row(zb_settings_store& store, const zb_setting_row& r) {
  switch (r.kind) {
    case zb_setting_kind::text:
      store.SetText(r.section, r.name, r.get_text());
      return;
    case zb_setting_kind::pair:
      // Written in the form zb_scan_pair reads back, for example "1, 12".
      store.SetText(r.section, r.name, std::to_string(r.get()) + ", " + std::to_string(r.get2()));
      return;
    case zb_setting_kind::flag:
      store.SetNumber(r.section, r.name, r.get() != 0 ? 1 : 0);
      return;
    case zb_setting_kind::number:
      store.SetNumber(r.section, r.name, r.get());
      return;
  }
}

}  // namespace

// Restores the bar layout first and then applies the rows. Problems are collected in the report
// and don't stop the load, so the remaining rows are still read.
zb_settings_report LoadSettings(zb_settings_store& store, zb_settings_host* host) {
  zb_settings_report report;
  const std::optional<int64_t> bars = store.Number(kSettings, "Toolbar version");
  // A missing version counts as the current one, so a layout saved without it is still tried; a
  // different version skips it. A store that was empty when opened has no layout to restore.
  if (host && !store.CreatedKey() && bars.value_or(kToolbarVersion) == kToolbarVersion) {
    const QByteArray state = store.Bytes(kSettings, "ToolBar");
    // An empty array means nothing was stored and is passed over quietly; a warning is given only
    // when the host turns a layout down.
    if (!state.isEmpty() && !host->RestoreBarState(state))
      report.warnings.push_back("Settings: the bar layout is not usable: built-in layout kept");
  }
  (void)store.Number(kSettings, "Version");
  // The null test for the host is made in the table, so no row here can reach a missing host.
  for (const zb_setting_row& r : zb_settings_table(host)) load_row(store, r, report);
  return report;
}

// Writes the values as they stand now, including those never changed from their defaults, so the
// next load finds an entry for each row.
void SaveSettings(zb_settings_store& store, zb_settings_host* host) {
  store.SetNumber(kSettings, "Toolbar version", kToolbarVersion);
  if (host) store.SetBytes(kSettings, "ToolBar", host->SaveBarState());
  bool version_written = false;
  for (const zb_setting_row& r : zb_settings_table(host)) {
    // "Version" follows the autosave values.
    if (!version_written && r.section != kLibraries && r.section != kTech && r.section != kDirs &&
        r.section != kAuto) {
      store.SetNumber(kSettings, "Version", kProgramVersion);
      // Ensures a single write, placed just before the first row outside the four leading
      // sections, which is "Block include". This holds without a host too, as that row doesn't
      // depend on one.
      version_written = true;
    }
    save_row(store, r);
  }
  // Comes after the last write, so that the INI store flushes the complete set together.
  store.Sync();
}
