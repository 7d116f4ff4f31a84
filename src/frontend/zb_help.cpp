/*
 * Maps a command or an editor mode to the anchor of its help section, and shows the help page in a
 * window of its own. A command is matched by its id first, then by the menu path in its command
 * table row; what neither step places gets HELP_CONTENTS. The lookups only return anchor names,
 * which Open takes separately along with the page's file path.
 */
#include "frontend/zb_help.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <cstring>

#include "engine/ui/modes.h"
#include "frontend/zb_cmds.h"
#include "libs/rtl/anchor.h"

std::string zb_help_anchor(const std::string& heading) { return heading_anchor(heading); }

namespace {

bool menu_is(const zb_cmd* row, const char* path) {
  return row != nullptr && row->menu != nullptr && std::strcmp(row->menu, path) == 0;
}

// A plain prefix test, so "&File" matches both "&File" itself and "&File/&Export"; menu_is takes
// the exact path only.
bool menu_under(const zb_cmd* row, const char* path) {
  return row != nullptr && row->menu != nullptr &&
         std::strncmp(row->menu, path, std::strlen(path)) == 0;
}

}  // namespace

std::string zb_help_section(int id, uint8_t editor) {
  // Commands with a section of their own first.
  switch (id) {
    case cmd::VIEW_BIRDSEYE:
      return "the-birds-eye-view";
    case 32795:  // Tools/Pin & Gate swap
      return "swapping-pins-and-gates";
    case 32973:  // Tools/Pad stack
      return "pad-stacks";
    case 32792:  // Tools/Connectivity check
    case 32793:  // Tools/Design rule check
      return "checking";
    case 33068:  // Tools/Options
      return "options";
    case cmd::FILE_PRINT:
    case cmd::FILE_PRINT_SETUP:
    case cmd::FILE_DRILL:
      return "printing";
    case cmd::FILE_SAVE:
    case cmd::FILE_SAVE_AS:
    case cmd::APP_EXIT:
      return "saving-and-leaving";
    case cmd::HELP_TOPICS:
    case cmd::HELP_INDEX:
    case cmd::HELP_INDEX2:
      return HELP_CONTENTS;
    case cmd::HELP_USING:
    case cmd::HELP:
    case cmd::HELP_CONTEXT:
      return "help";
    default:
      break;
  }
  // The row of the given editor wins; the lookup without an editor is the fallback for an id that
  // this editor lacks.
  const zb_cmd* row = zb_command_find(id, editor);
  if (!row) row = zb_command_find(id);
  if (!row) return HELP_CONTENTS;
  // In the shape editor the menu no longer matters, but the ids in the switch above keep their own
  // sections there too.
  if (editor == ED_SHAPE || menu_is(row, "Sha&pes") || menu_is(row, "T&ools/&Board outline"))
    return "the-shape-editor";
  // Must come before the "&File" prefix test, which would also match this path and return
  // "opening-a-design". The "&Traces/&Polygon" test precedes "&Traces" for the same reason.
  if (menu_is(row, "&File/&Export")) return "printing";
  if (menu_under(row, "&File")) return "opening-a-design";
  if (menu_is(row, "&View")) return "commands-and-modes";
  if (menu_is(row, "&Components") || menu_is(row, "Te&xts")) return "placing-components";
  if (menu_is(row, "&Traces/&Polygon")) return "pouring-copper";
  if (menu_under(row, "&Traces")) return "routing";
  if (menu_is(row, "&Block")) return "block-commands";
  if (menu_is(row, "&Help")) return "help";
  return HELP_CONTENTS;
}

std::string zb_help_mode_section(int mode) {
  switch (mode) {
    case MODE_TRACE:
      return "routing";
    case MODE_COMP:
    case MODE_TEXT:
      return "placing-components";
    case MODE_BLOCK:
      return "block-commands";
    case MODE_SHAPE:
      return "the-shape-editor";
    default:
      return HELP_CONTENTS;
  }
}

// Qt::Window makes this a separate top-level window even with a parent; without the flag it would
// be drawn inside the parent.
CHelpWindow::CHelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("HelpWindow");
  setWindowTitle("Help");
  browser_ = new QTextBrowser(this);
  browser_->setObjectName("HelpBrowser");
  browser_->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  resize(760, 640);
}

// Returns false for an unreadable page before anything is touched, so a window already open keeps
// its content and title.
bool CHelpWindow::Open(const QString& page, const QString& anchor) {
  if (!QFileInfo(page).isReadable()) return false;
  QUrl url = QUrl::fromLocalFile(page);
  if (!anchor.isEmpty()) url.setFragment(anchor);
  // The same page again at another anchor only scrolls.
  if (browser_->source().adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment) &&
      !anchor.isEmpty())
    browser_->scrollToAnchor(anchor);
  browser_->setSource(url);
  if (!anchor.isEmpty()) browser_->scrollToAnchor(anchor);
  // Read after setSource, since the title belongs to the page now loaded; a page without one gets
  // "Help".
  setWindowTitle(browser_->documentTitle().isEmpty() ? QString("Help") : browser_->documentTitle());
  show();
  raise();
  activateWindow();
  return true;
}
