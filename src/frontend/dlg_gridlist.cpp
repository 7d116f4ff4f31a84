/*
 * Shows a table of text rows whose cells can be edited in place, with every edit reported at its
 * start and end. The delegate tells the list when an editor opens and whether its text was
 * committed or dropped; the list then asks its optional handler and emits the matching signal. The
 * cell is written only after the handler has agreed. The list remembers the one open cell, so that
 * turning editing off or deleting its row can close the editor first.
 */
#include "frontend/dlg_gridlist.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

#include "frontend/qt_text.h"

namespace {

// Each case adds vertical centring, as Qt's alignment flags combine both directions; an unknown
// value aligns left.
Qt::Alignment qt_alignment(int a) {
  switch (a) {
    case GRID_ALIGN_RIGHT:
      return Qt::AlignRight | Qt::AlignVCenter;
    case GRID_ALIGN_CENTER:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

}  // namespace

// Draws the row and column lines and reports the begin and end of edits.
class grid_list_delegate : public QStyledItemDelegate {
 public:
  explicit grid_list_delegate(CGridList* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The base paints first, so that the lines lie on top of the cell's background and selection
    // colour.
    QStyledItemDelegate::paint(p, option, index);
    if (!list_->RowLines() && !list_->ColumnLines()) return;
    p->save();
    p->setPen(option.palette.color(QPalette::Mid));
    const QRect r = option.rect;
    if (list_->RowLines()) p->drawLine(r.bottomLeft(), r.bottomRight());
    if (list_->ColumnLines()) p->drawLine(r.topRight(), r.bottomRight());
    p->restore();
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    list_->EditBegins(index.row(), index.column());
    return editor;
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) return;
    std::string text = qt_to_latin1(line->text());
    // Marks the edit as reported even if the handler refuses the text; otherwise destroyEditor
    // could report it a second time as abandoned.
    committed_ = true;
    // The handler may rewrite text, so the changed form is stored. After a refusal the model is
    // not touched and the cell shows its old text again.
    if (list_->EditEnds(index.row(), index.column(), text, true))
      model->setData(index, qt_from_latin1(text), Qt::EditRole);
  }

  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    // An editor closed without its text being committed (Esc, EndEdit(false)).
    if (!committed_ && list_->Editing()) {
      // The typed text is given up, so the report carries what the cell still holds.
      std::string text = qt_to_latin1(index.data().toString());
      list_->EditEnds(index.row(), index.column(), text, false);
    }
    // The delegate serves every cell, so the flag must be cleared for the next edit.
    committed_ = false;
    QStyledItemDelegate::destroyEditor(editor, index);
  }

 private:
  CGridList* list_;
  mutable bool committed_ = false;
};

CGridList::CGridList(QWidget* parent) : QTableWidget(parent) {
  setItemDelegate(new grid_list_delegate(this));
  // Qt's own grid is off because the delegate draws row and column lines separately.
  setShowGrid(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  horizontalHeader()->setHighlightSections(false);
  setWordWrap(false);
}

CGridList::~CGridList() = default;

void CGridList::SetColor(rgb_t text, rgb_t background) {
  QPalette p = palette();
  const QColor t(rgb_red(text), rgb_green(text), rgb_blue(text));
  const QColor b(rgb_red(background), rgb_green(background), rgb_blue(background));
  p.setColor(QPalette::Text, t);
  p.setColor(QPalette::Base, b);
  // Both base colours are set, so alternating rows would not bring back a palette colour.
  p.setColor(QPalette::AlternateBase, b);
  setPalette(p);
  viewport()->update();
}

void CGridList::SetRasterMode(bool row_lines, bool column_lines) {
  row_lines_ = row_lines;
  column_lines_ = column_lines;
  viewport()->update();
}

void CGridList::SetEditMode(bool on) {
  // An open editor is committed first, so switching the mode off does not lose what was typed.
  if (!on) EndEdit(true);
  edit_mode_ = on;
  setEditTriggers(on ? (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed)
                     : QAbstractItemView::NoEditTriggers);
}

int CGridList::AddColumn(int index, const char* heading, int alignment, int width) {
  if (index < 0 || index > columnCount()) index = columnCount();
  insertColumn(index);
  auto* head = new QTableWidgetItem(qt_from_latin1(heading));
  head->setTextAlignment(qt_alignment(alignment));
  setHorizontalHeaderItem(index, head);
  setColumnWidth(index, width);
  // Kept parallel to the columns: InsertItem and SetItemText look up a cell's alignment by column
  // index.
  alignments_.insert(alignments_.begin() + index, alignment);
  // Rows that already exist get an empty cell in the new column.
  for (int r = 0; r < rowCount(); ++r)
    if (!item(r, index)) setItem(r, index, new QTableWidgetItem());
  return index;
}

int CGridList::InsertItem(int index, const char* text) {
  if (index < 0 || index > rowCount()) index = rowCount();
  insertRow(index);
  // Text goes into column 0 and the rest stay empty, so at least one column must exist or the text
  // is lost.
  for (int c = 0; c < columnCount(); ++c) {
    auto* it = new QTableWidgetItem(c == 0 ? qt_from_latin1(text) : QString());
    it->setTextAlignment(qt_alignment(alignments_[static_cast<size_t>(c)]));
    setItem(index, c, it);
  }
  return index;
}

bool CGridList::SetItemText(int row, int column, const char* text) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return false;
  QTableWidgetItem* it = item(row, column);
  if (!it) {
    it = new QTableWidgetItem();
    it->setTextAlignment(qt_alignment(alignments_[static_cast<size_t>(column)]));
    setItem(row, column, it);
  }
  it->setText(qt_from_latin1(text));
  return true;
}

std::string CGridList::GetItemText(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return std::string();
  const QTableWidgetItem* it = item(row, column);
  return it ? qt_to_latin1(it->text()) : std::string();
}

bool CGridList::DeleteItem(int row) {
  if (row < 0 || row >= rowCount()) return false;
  // The edit is dropped while the row still exists, so the report names a valid cell.
  if (row == edit_row_) EndEdit(false);
  removeRow(row);
  return true;
}

void CGridList::DeleteAllItems() {
  EndEdit(false);
  setRowCount(0);
}

int CGridList::GetFirstSelectedItem() const {
  const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
  // Takes the smallest top row, so the result does not depend on the order of the ranges.
  int first = -1;
  for (const QTableWidgetSelectionRange& r : ranges)
    if (first < 0 || r.topRow() < first) first = r.topRow();
  return first;
}

void CGridList::SelectItem(int row) {
  // Cleared before the range check, so a row such as -1 leaves nothing selected.
  clearSelection();
  if (row < 0 || row >= rowCount()) return;
  selectRow(row);
}

int CGridList::FindExact(int column, int start, const char* text, int flags) const {
  const int n = rowCount();
  if (column < 0 || column >= columnCount() || n == 0) return -1;
  const QString wanted = qt_from_latin1(text);
  const Qt::CaseSensitivity cs =
      (flags & GRID_FIND_CASE) != 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
  // The search begins after start. With 5 rows and start 3 it looks at row 4 only; with
  // GRID_FIND_WRAP it goes 4, 0, 1, 2, 3, reaching start last. A start outside the list begins at
  // row 0.
  const int from = start < 0 || start >= n ? 0 : start + 1;
  const int count = (flags & GRID_FIND_WRAP) != 0 ? n : n - from;
  for (int k = 0; k < count; ++k) {
    const int r = (from + k) % n;
    const QTableWidgetItem* it = item(r, column);
    // A missing cell compares as empty text, so searching for "" finds it.
    if (QString::compare(it ? it->text() : QString(), wanted, cs) == 0) return r;
  }
  return -1;
}

void CGridList::EndEdit(bool commit) {
  if (edit_row_ < 0) return;
  QWidget* editor = indexWidget(model()->index(edit_row_, edit_column_));
  // With no editor left there is nothing to commit, so only the remembered cell is reset and no
  // signal goes out.
  if (!editor) {
    edit_row_ = edit_column_ = -1;
    return;
  }
  // Runs the delegate's setModelData, and closing then leads to its destroyEditor; without the
  // commit, the latter reports the edit as abandoned.
  if (commit) commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void CGridList::EditBegins(int row, int column) {
  edit_row_ = row;
  edit_column_ = column;
  emit beginLabelEdit(row, column);
}

bool CGridList::EditEnds(int row, int column, std::string& text, bool commit) {
  // Reset before the handler runs, so an EndEdit called from there returns at once.
  edit_row_ = edit_column_ = -1;
  bool taken = commit;
  // The handler is asked only about committed text. The signal follows either way, before the
  // delegate writes the cell, so a directly connected slot still reads the old text there.
  if (taken && end_edit_handler_) taken = end_edit_handler_(row, column, text);
  emit endLabelEdit(row, column, qt_from_latin1(text), taken);
  return taken;
}
