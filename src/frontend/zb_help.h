// The program's help: the user guide as an HTML page in the data folder's
// "help" folder (made at build time from docs/USING.md), shown in a help
// window of the program. Help Topics, the Index, F1 and the shape editor's
// Interactive help and Tutorial open it; the context help (Shift+F1, then a
// menu item or a button) opens the section of the guide about that command
// where the guide has one, else its contents.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>

class QTextBrowser;

// The guide's page in the help folder.
constexpr const char* HELP_INDEX_PAGE = "index.html";
// The anchor of the guide's list of sections.
constexpr const char* HELP_CONTENTS = "contents";

// The anchor of a heading of the guide, as the help generator makes it:
// lower case, letters and digits kept, blanks and '-' as '-', the rest
// dropped ("The bird's-eye view" -> "the-birds-eye-view").
std::string zb_help_anchor(const std::string& heading);

// The guide's section about a command (its anchor), or HELP_CONTENTS when
// the guide has none. `editor` is the editor the command was chosen in
// (ED_BOARD or ED_SHAPE of zb_cmds.h).
std::string zb_help_section(int command_id, uint8_t editor);

// The guide's section about what an engine mode does (engine_mode of
// engine/ui/modes.h), or HELP_CONTENTS.
std::string zb_help_mode_section(int mode);

// The help window: the guide in a text browser, kept for the run and shown
// again by every help request.
class CHelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit CHelpWindow(QWidget* parent = nullptr);
  // Shows the page at the anchor (none: its top); false when the page cannot
  // be read.
  bool Open(const QString& page, const QString& anchor);
  QTextBrowser* Browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
};
