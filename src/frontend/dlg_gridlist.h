// The grid list: a report-style list of rows and columns with optional row
// and column lines, own colours and in-place editing of a cell. Texts are
// Latin-1 bytes as the engine keeps them.
//
// With editing on, a double click or F2 on a cell opens an editor in it. The
// list tells its owner when an edit begins (beginLabelEdit) and when it ends
// (endLabelEdit); the end handler may change the text or refuse it, in which
// case the cell keeps its old text.
#pragma once

#include <QTableWidget>
#include <functional>
#include <string>
#include <vector>

#include "host/colors.h"

// Alignments of a column.
enum : int {
  GRID_ALIGN_LEFT = 0,
  GRID_ALIGN_RIGHT = 1,
  GRID_ALIGN_CENTER = 2,
};

// Flags of CGridList::FindExact.
enum : int {
  GRID_FIND_CASE = 1,  // the case must match too (else it is ignored)
  GRID_FIND_WRAP = 2,  // go on from the first row after the last
};

class CGridList : public QTableWidget {
  Q_OBJECT

 public:
  explicit CGridList(QWidget* parent = nullptr);
  ~CGridList() override;

  // Text and background colours (0x00BBGGRR).
  void SetColor(rgb_t text, rgb_t background);
  // Lines between the rows and between the columns.
  void SetRasterMode(bool row_lines, bool column_lines);
  bool RowLines() const { return row_lines_; }
  bool ColumnLines() const { return column_lines_; }
  // In-place editing of cells on or off (off ends an open edit with commit).
  void SetEditMode(bool on);
  bool EditMode() const { return edit_mode_; }

  // Adds a column at an index (its heading, GRID_ALIGN_*, width in pixels);
  // returns its index.
  int AddColumn(int index, const char* heading, int alignment, int width);
  // Inserts a row at an index (at the end when the index is outside the
  // list) with the text of its first cell; returns the row.
  int InsertItem(int index, const char* text);
  // Sets a cell's text; false outside the list.
  bool SetItemText(int row, int column, const char* text);
  // A cell's text; empty outside the list.
  std::string GetItemText(int row, int column) const;
  bool DeleteItem(int row);
  void DeleteAllItems();
  int GetItemCount() const { return rowCount(); }
  int GetColumnCount() const { return columnCount(); }
  // The first selected row, -1 for none.
  int GetFirstSelectedItem() const;
  // Selects one row (-1 clears the selection).
  void SelectItem(int row);
  // The first row after `start` (-1: from the first row) whose cell in the
  // column equals the text (GRID_FIND_* flags); -1 when none does.
  int FindExact(int column, int start, const char* text, int flags = 0) const;
  // Ends an open cell edit, keeping the typed text when commit is true.
  void EndEdit(bool commit);
  // Whether a cell editor is open, and the cell.
  bool Editing() const { return edit_row_ >= 0; }
  int EditRow() const { return edit_row_; }
  int EditColumn() const { return edit_column_; }

  // Decides the end of an edit: gets the cell and the typed text (which it
  // may change) and answers whether the text is taken. Without a handler
  // every text is taken.
  void SetEndEditHandler(std::function<bool(int row, int column, std::string& text)> handler) {
    end_edit_handler_ = std::move(handler);
  }

 signals:
  void beginLabelEdit(int row, int column);
  // accepted: the cell took the text (false when cancelled or refused).
  void endLabelEdit(int row, int column, const QString& text, bool accepted);

 private:
  friend class grid_list_delegate;
  void EditBegins(int row, int column);
  // The end of an edit; returns whether the text is taken (it may change).
  bool EditEnds(int row, int column, std::string& text, bool commit);

  bool row_lines_ = false;
  bool column_lines_ = false;
  bool edit_mode_ = false;
  int edit_row_ = -1;
  int edit_column_ = -1;
  std::vector<int> alignments_;
  std::function<bool(int, int, std::string&)> end_edit_handler_;
};
