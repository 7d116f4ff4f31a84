// Settings kept between runs: a small store interface (sections of named
// numbers and texts, plus byte arrays for the bar layout) with two
// implementations, one in memory for tests and one on the INI file of
// CRegistry, and the one table of every value the editor keeps, from which
// LoadSettings and SaveSettings are two loops.
//
// The settings file is outside input: every number read is range-checked by
// its row (clamped where the range is a plain bound, otherwise the current
// value is kept), a text that does not fit its field keeps the current value
// and is reported, and a value that is missing or does not read as a number
// keeps the current value. Nothing in the file can crash the load.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CRegistry;

// ---- The store ----------------------------------------------------------------------

// Section names use '\' between levels ("Settings\Auto save"); value names
// compare with their case.
class zb_settings_store {
 public:
  virtual ~zb_settings_store() = default;
  // Nonzero when the store had no values at all when it was opened.
  virtual int CreatedKey() const = 0;
  // The stored text of a value; nullopt when missing.
  virtual std::optional<std::string> Text(const std::string& section,
                                          const std::string& name) const = 0;
  virtual void SetText(const std::string& section, const std::string& name,
                       const std::string& text) = 0;
  virtual void SetNumber(const std::string& section, const std::string& name, int64_t n) = 0;
  virtual QByteArray Bytes(const std::string& section, const std::string& name) const = 0;
  virtual void SetBytes(const std::string& section, const std::string& name,
                        const QByteArray& bytes) = 0;
  // Writes pending changes out (the INI store); nothing in memory.
  virtual void Sync() {}

  // A stored number: a decimal integer (with an optional sign and blanks
  // around it) within the 64-bit range; nullopt when missing or not a
  // number.
  std::optional<int64_t> Number(const std::string& section, const std::string& name) const;
};

// In memory (tests). Starts empty (CreatedKey 1) unless created with values.
class zb_memory_settings : public zb_settings_store {
 public:
  int CreatedKey() const override { return created_; }
  std::optional<std::string> Text(const std::string& section,
                                  const std::string& name) const override;
  void SetText(const std::string& section, const std::string& name,
               const std::string& text) override;
  void SetNumber(const std::string& section, const std::string& name, int64_t n) override;
  QByteArray Bytes(const std::string& section, const std::string& name) const override;
  void SetBytes(const std::string& section, const std::string& name,
                const QByteArray& bytes) override;
  // Marks the store as opened over existing values.
  void SetCreated(int created) { created_ = created; }
  // Every "section\name" key, sorted.
  std::vector<std::string> Keys() const;
  void Clear() { values_.clear(); }

 private:
  std::map<std::string, std::string> values_;
  std::map<std::string, QByteArray> bytes_;
  int created_ = 1;
};

// On the INI file of a CRegistry (its group; '\' in sections becomes '/').
// QSettings writes the file through a temporary file renamed over the old
// one.
class zb_registry_settings : public zb_settings_store {
 public:
  explicit zb_registry_settings(CRegistry* registry) : reg_(registry) {}
  int CreatedKey() const override;
  std::optional<std::string> Text(const std::string& section,
                                  const std::string& name) const override;
  void SetText(const std::string& section, const std::string& name,
               const std::string& text) override;
  void SetNumber(const std::string& section, const std::string& name, int64_t n) override;
  QByteArray Bytes(const std::string& section, const std::string& name) const override;
  void SetBytes(const std::string& section, const std::string& name,
                const QByteArray& bytes) override;
  void Sync() override;

 private:
  QString Key(const std::string& section, const std::string& name) const;
  CRegistry* reg_;
};

// ---- Values kept by the shell ------------------------------------------------------------

// Settings whose home in the engine is not built yet are kept here, so that
// they survive a run and the option pages have one place to read them; each
// moves to its engine accessor when that exists. (The display items, draw
// modes and drawing styles live in the engine's display state.)
struct zb_shell_values {
  int pan_step = 4;               // 2..10 (the view's edge pan)
  int block_incl = 15;            // 1 components, 2 traces, 4 texts, 8 polygons
  std::string library_names[30];  // 19 characters each at most
  // Folders (the pcbs folder is also the engine's pcbs_folder).
  std::string library_dir, pcbs_dir, project_dir, help_dir, macro_dir, network_dir;
};
zb_shell_values& zb_shell();
void zb_shell_values_reset();

constexpr int kLibraryNames = 30;
constexpr size_t kLibraryNameMax = 19;  // a 20-byte field
constexpr size_t kTechFileMax = 79;     // an 80-byte field
constexpr size_t kFolderMax = 127;      // a 128-byte field
constexpr int kAutoSaveMinSeconds = 10;
constexpr int kAutoSaveMaxSeconds = 24 * 60 * 60;
constexpr int64_t kProgramVersion = 5320001;
constexpr int kToolbarVersion = 100;

// ---- The table ------------------------------------------------------------------------------

// What the frame lends the settings: autosave and the bar layout.
class zb_settings_host {
 public:
  virtual ~zb_settings_host() = default;
  virtual int GetAutoSave() const = 0;
  virtual void SetAutoSave(int on) = 0;
  virtual unsigned GetAutoSaveTime() const = 0;
  virtual void SetAutoSaveTime(unsigned seconds) = 0;
  // The toolbar and dialog-bar layout, and its restoring (false: unusable).
  virtual QByteArray SaveBarState() const = 0;
  virtual bool RestoreBarState(const QByteArray& state) = 0;
};

enum class zb_setting_kind {
  number,  // a number in [lo, hi]
  flag,    // a number: nonzero is 1 (saved as 0 or 1)
  text,    // a text of at most max_len characters
  pair,    // "%d, %d": a visible flag and a colour index 0..31
};

// What a number outside its row's range does.
enum class zb_out_of_range {
  clamp,  // the nearest bound
  keep,   // the current value stays
};

struct zb_setting_row {
  std::string section;
  std::string name;
  zb_setting_kind kind = zb_setting_kind::number;
  int64_t lo = 0, hi = 0;
  zb_out_of_range out = zb_out_of_range::keep;
  size_t max_len = 0;
  // A missing value: keep the current one, or (library names) take "".
  bool missing_is_empty = false;
  std::function<int64_t()> get;
  std::function<void(int64_t)> set;
  std::function<std::string()> get_text;
  std::function<void(const std::string&)> set_text;
  // pair: the second number (the colour index).
  std::function<int64_t()> get2;
  std::function<void(int64_t)> set2;
};

// Every value kept, in load order. Autosave rows go through host (may be
// null: those rows are left out).
std::vector<zb_setting_row> zb_settings_table(zb_settings_host* host);

// What a load found wrong (texts that did not fit, numbers out of range);
// one line each, for the log.
struct zb_settings_report {
  std::vector<std::string> warnings;
};

// Loads every value into the engine (and the shell values and the host),
// then the bar layout when "Toolbar version" is 100 and the store existed.
zb_settings_report LoadSettings(zb_settings_store& store, zb_settings_host* host);
// Writes every value, "Toolbar version" 100 and the bar layout, "Version".
// The window placement ("WindowPos") is the application's and comes last.
void SaveSettings(zb_settings_store& store, zb_settings_host* host);

// Reads "%d, %d" as far as it scans: the numbers found (a missing one is
// nullopt).
void zb_scan_pair(const std::string& text, std::optional<int64_t>* first,
                  std::optional<int64_t>* second);
