// The grid list: columns and rows, finding a row by a cell's text, the
// selection, colours and lines, and in-place editing with its notifications.
#include "frontend/dlg_gridlist.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include "frontend/qt_text.h"

namespace {

class GridList : public ::testing::Test {
 protected:
  void SetUp() override {
    list.resize(400, 200);
    EXPECT_EQ(list.AddColumn(0, "Net", GRID_ALIGN_LEFT, 120), 0);
    EXPECT_EQ(list.AddColumn(1, "Width", GRID_ALIGN_RIGHT, 80), 1);
    for (const char* n : {"GND", "VCC", "CLK", "gnd"}) {
      const int row = list.InsertItem(list.GetItemCount(), n);
      list.SetItemText(row, 1, std::to_string(10 * (row + 1)).c_str());
    }
  }
  // Opens the editor of a cell as F2 does.
  QLineEdit* open_editor(int row, int column) {
    list.setCurrentCell(row, column);
    list.editItem(list.item(row, column));
    return qobject_cast<QLineEdit*>(list.indexWidget(list.model()->index(row, column)));
  }
  CGridList list;
};

TEST_F(GridList, RowsAndColumnsHoldTheirTexts) {
  EXPECT_EQ(list.GetItemCount(), 4);
  EXPECT_EQ(list.GetColumnCount(), 2);
  EXPECT_EQ(qt_to_latin1(list.horizontalHeaderItem(1)->text()), "Width");
  EXPECT_EQ(list.columnWidth(0), 120);
  EXPECT_EQ(list.GetItemText(2, 0), "CLK");
  EXPECT_EQ(list.GetItemText(2, 1), "30");
  EXPECT_TRUE(list.item(0, 1)->textAlignment() & Qt::AlignRight);
  EXPECT_EQ(list.GetItemText(9, 0), "");
  EXPECT_EQ(list.GetItemText(0, 5), "");
  EXPECT_FALSE(list.SetItemText(4, 0, "x"));
  // Insert in the middle and at an index beyond the end.
  EXPECT_EQ(list.InsertItem(1, "A\xE9"), 1);  // Latin-1 stays Latin-1
  EXPECT_EQ(list.GetItemText(1, 0), "A\xE9");
  EXPECT_EQ(list.GetItemText(2, 0), "VCC");
  EXPECT_EQ(list.InsertItem(99, "LAST"), 5);
  EXPECT_TRUE(list.DeleteItem(1));
  EXPECT_FALSE(list.DeleteItem(17));
  EXPECT_EQ(list.GetItemText(1, 0), "VCC");
  // A column added later gets empty cells in every row.
  EXPECT_EQ(list.AddColumn(7, "Layer", GRID_ALIGN_CENTER, 60), 2);
  EXPECT_EQ(list.GetItemText(3, 2), "");
  EXPECT_TRUE(list.SetItemText(3, 2, "Top"));
  EXPECT_EQ(list.GetItemText(3, 2), "Top");
  list.DeleteAllItems();
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_EQ(list.GetColumnCount(), 3);
}

TEST_F(GridList, FindExactLooksAfterTheStartRow) {
  struct row {
    int column, start;
    const char* text;
    int flags, found;
  };
  const row rows[] = {
      {0, -1, "GND", 0, 0},
      {0, 0, "GND", 0, 3},  // after row 0; the case is ignored
      {0, 0, "GND", GRID_FIND_CASE, -1},
      {0, 3, "GND", 0, -1},
      {0, 3, "GND", GRID_FIND_WRAP, 0},
      {0, -1, "GN", 0, -1},  // the whole text must match
      {1, -1, "30", 0, 2},
      {2, -1, "GND", 0, -1},  // no such column
      {0, 99, "VCC", 0, 1},   // a start outside the list: from the first row
  };
  for (const row& r : rows)
    EXPECT_EQ(list.FindExact(r.column, r.start, r.text, r.flags), r.found)
        << r.text << " from " << r.start;
  CGridList empty;
  EXPECT_EQ(empty.FindExact(0, -1, "GND"), -1);
}

TEST_F(GridList, TheSelectionIsOneRow) {
  EXPECT_EQ(list.GetFirstSelectedItem(), -1);
  list.SelectItem(2);
  EXPECT_EQ(list.GetFirstSelectedItem(), 2);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                    list.visualItemRect(list.item(1, 1)).center());
  EXPECT_EQ(list.GetFirstSelectedItem(), 1);
  list.SelectItem(-1);
  EXPECT_EQ(list.GetFirstSelectedItem(), -1);
}

TEST_F(GridList, ColoursAndLinesShow) {
  list.SetColor(rgb_make(255, 0, 0), rgb_make(0, 0, 64));
  list.show();
  list.SetRasterMode(false, false);
  const QImage plain = list.viewport()->grab().toImage();
  EXPECT_EQ(plain.pixelColor(plain.width() - 2, plain.height() - 2), QColor(0, 0, 64));
  list.SetRasterMode(true, false);
  const QImage rows = list.viewport()->grab().toImage();
  list.SetRasterMode(true, true);
  const QImage both = list.viewport()->grab().toImage();
  EXPECT_NE(plain, rows);
  EXPECT_NE(rows, both);
  EXPECT_TRUE(list.RowLines());
  EXPECT_TRUE(list.ColumnLines());
  list.hide();
}

TEST_F(GridList, EditingIsOffUntilSwitchedOn) {
  list.setCurrentCell(0, 0);
  QTest::keyClick(list.viewport(), Qt::Key_F2);
  EXPECT_FALSE(list.Editing());
  EXPECT_EQ(list.findChild<QLineEdit*>(), nullptr);
}

TEST_F(GridList, AnEditTellsItsBeginAndEndAndTheOwnerMayRefuse) {
  list.SetEditMode(true);
  QSignalSpy begins(&list, &CGridList::beginLabelEdit);
  QSignalSpy ends(&list, &CGridList::endLabelEdit);
  list.SetEndEditHandler([](int, int column, std::string& text) {
    if (column == 1 && text.find_first_not_of("0123456789") != std::string::npos) return false;
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return true;
  });
  // Committed: the owner's text goes into the cell.
  QLineEdit* e = open_editor(1, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(list.Editing());
  EXPECT_EQ(list.EditRow(), 1);
  ASSERT_EQ(begins.count(), 1);
  EXPECT_EQ(begins.at(0).at(0).toInt(), 1);
  EXPECT_EQ(begins.at(0).at(1).toInt(), 0);
  e->setText("vdd");
  list.EndEdit(true);
  EXPECT_FALSE(list.Editing());
  EXPECT_EQ(list.GetItemText(1, 0), "VDD");
  ASSERT_EQ(ends.count(), 1);
  EXPECT_EQ(ends.at(0).at(2).toString(), "VDD");
  EXPECT_TRUE(ends.at(0).at(3).toBool());
  // Refused by the owner: the cell keeps its text.
  e = open_editor(2, 1);
  ASSERT_NE(e, nullptr);
  e->setText("wide");
  list.EndEdit(true);
  EXPECT_EQ(list.GetItemText(2, 1), "30");
  ASSERT_EQ(ends.count(), 2);
  EXPECT_FALSE(ends.at(1).at(3).toBool());
  // Ended without commit (Esc): nothing taken, the end is told all the same.
  e = open_editor(0, 1);
  ASSERT_NE(e, nullptr);
  e->setText("99");
  QTest::keyClick(e, Qt::Key_Escape);
  EXPECT_FALSE(list.Editing());
  EXPECT_EQ(list.GetItemText(0, 1), "10");
  ASSERT_EQ(ends.count(), 3);
  EXPECT_FALSE(ends.at(2).at(3).toBool());
  // Switching editing off commits an open edit.
  e = open_editor(3, 1);
  ASSERT_NE(e, nullptr);
  e->setText("45");
  list.SetEditMode(false);
  EXPECT_EQ(list.GetItemText(3, 1), "45");
  EXPECT_EQ(ends.count(), 4);
  EXPECT_EQ(begins.count(), 4);
}

}  // namespace
