/*
 * Implements picture and colour controls for dialogs, and a dialog that edits the engine's
 * colours. The picture list keeps each pixmap in its item data, and a delegate sends measuring and
 * drawing back to the list, so the open list and the closed field draw from the same pixmaps. A
 * swatch holds its own colour and selection, and a click clears the other swatches of its group,
 * found by control id in the same window. The colour dialog loads its swatches from the colour
 * table when it opens, lets edits gather in them, and writes them to the engine on OK.
 */
#include "frontend/dlg_color.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <utility>

#include "frontend/dlg_pictures.h"
#include "frontend/qt_drawcontext.h"

namespace {

QColor qcolor(rgb_t c) { return QColor(rgb_red(c), rgb_green(c), rgb_blue(c)); }

// A one-pixel frame of the rectangle (x0, y0)-(x1, y1), right and bottom
// exclusive, in two colours: top and left, bottom and right.
void frame_3d(QPainter& p, int x0, int y0, int x1, int y1, const QColor& top_left,
              const QColor& bottom_right) {
  // The top and left strips stop one pixel short, so the bottom-right colour owns both shared
  // corners. For (0, 0)-(4, 4) the top strip covers x 0 to 2, and the right strip takes x 3 over
  // the full height.
  if (x1 - x0 < 1 || y1 - y0 < 1) return;
  p.fillRect(x0, y0, x1 - x0 - 1, 1, top_left);
  p.fillRect(x0, y0, 1, y1 - y0 - 1, top_left);
  p.fillRect(x1 - 1, y0, 1, y1 - y0, bottom_right);
  p.fillRect(x0, y1 - 1, x1 - x0, 1, bottom_right);
}

// A role of its own keeps the pixmap apart from the roles that Qt's own item drawing reads.
constexpr int kPictureRole = Qt::UserRole + 1;

// Items of the picture list, measured and drawn by the list itself.
class bitmap_item_delegate : public QStyledItemDelegate {
 public:
  // The combo box is also the delegate's parent, so it owns the delegate and the plain pointer
  // stays valid for the delegate's life.
  explicit bitmap_item_delegate(CBitmapComboBox* combo)
      : QStyledItemDelegate(combo), combo_(combo) {}
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const QSize s = combo_->ItemBitmap(index.row()).deviceIndependentSize().toSize();
    // DrawItem starts the picture 4 pixels from the left; 8 extra pixels leave the same margin on
    // the right.
    return QSize(s.width() + 8, combo_->MeasureItem(index.row()));
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    combo_->DrawItem(p, option.rect, index.row(), (option.state & QStyle::State_Selected) != 0);
  }

 private:
  CBitmapComboBox* combo_;
};

}  // namespace

// ---- Framed picture -------------------------------------------------------------------

CBitmapStatic::CBitmapStatic(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

CBitmapStatic::~CBitmapStatic() = default;

bool CBitmapStatic::SetBitmap(int id) {
  // The old picture goes first, so an id without a picture leaves id 0 and no pixmap. Painting and
  // sizeHint therefore test bitmap_ and not the stored width and height.
  bitmap_.reset();
  id_ = 0;
  const QSize s = dlg_picture_size(id);
  if (s.isEmpty()) {
    update();
    return false;
  }
  id_ = id;
  width_ = s.width();
  height_ = s.height();
  bitmap_ = std::make_unique<QPixmap>(dlg_picture(id, devicePixelRatioF()));
  // Two pixels on each side: one clear pixel outside and one for the frame line. A 32 by 16
  // picture gives a control of 36 by 20.
  setFixedSize(width_ + 4, height_ + 4);
  repaint();
  return true;
}

QSize CBitmapStatic::sizeHint() const {
  return bitmap_ ? QSize(width_ + 4, height_ + 4) : QSize(4, 4);
}

void CBitmapStatic::paintEvent(QPaintEvent*) {
  if (!bitmap_) return;
  QPainter p(this);
  // Drawn again when the screen's scale changed, so it stays sharp.
  const qreal dpr = p.device()->devicePixelRatioF();
  // The new pixmap is assigned into the same object, so a pointer obtained from Bitmap() stays
  // valid until the next SetBitmap.
  if (bitmap_->devicePixelRatio() != dpr) *bitmap_ = dlg_picture(id_, dpr);
  const QColor light = palette().color(QPalette::Light);
  const QColor frame = palette().color(QPalette::WindowText);
  // The order of the three drawings makes the sunken look. The second frame covers the light lines
  // above and left, and an opaque picture covers the second frame's right and bottom lines. What
  // remains is a dark edge above and left and a light one below and right.
  frame_3d(p, 1, 1, width_ + 3, height_ + 3, light, light);
  frame_3d(p, 1, 1, width_ + 2, height_ + 2, frame, frame);
  p.drawPixmap(QPoint(2, 2), *bitmap_);
}

// ---- Picture list -----------------------------------------------------------------------

CBitmapComboBox::CBitmapComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  setItemDelegate(new bitmap_item_delegate(this));
}

CBitmapComboBox::~CBitmapComboBox() = default;

void CBitmapComboBox::AddBitmap(const QPixmap& bitmap) {
  addItem(QString());
  setItemData(count() - 1, QVariant::fromValue(bitmap), kPictureRole);
  const QSize s = bitmap.deviceIndependentSize().toSize();
  // The icon size grows in each dimension separately: a 40 by 16 picture added after a 32 by 32
  // one gives 40 by 32.
  if (s.width() > iconSize().width() || s.height() > iconSize().height())
    setIconSize(s.expandedTo(iconSize()));
  updateGeometry();
}

int CBitmapComboBox::MeasureItem(int index) const {
  // An index outside the list yields a null pixmap, which measures 0, so the result is then 4.
  return ItemBitmap(index).deviceIndependentSize().toSize().height() + 4;
}

void CBitmapComboBox::DrawItem(QPainter* p, const QRect& rect, int index, bool selected) const {
  if (index < 0) return;
  p->fillRect(rect, palette().color(selected ? QPalette::Highlight : QPalette::Base));
  p->drawPixmap(rect.topLeft() + QPoint(4, 2), ItemBitmap(index));
  if (selected) {
    QStyleOptionFocusRect f;
    f.initFrom(this);
    f.rect = rect.adjusted(1, 1, -1, -1);
    // Some styles leave the focus frame out unless this state is set.
    f.state |= QStyle::State_KeyboardFocusChange;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &f, p, this);
  }
}

QPixmap CBitmapComboBox::ItemBitmap(int index) const {
  if (index < 0 || index >= count()) return QPixmap();
  return itemData(index, kPictureRole).value<QPixmap>();
}

// The style draws the frame and arrow only; its label step is not called, so the current item's
// picture is painted here by hand.
void CBitmapComboBox::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  opt.currentText.clear();
  opt.currentIcon = QIcon();
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  const QPixmap pm = ItemBitmap(currentIndex());
  if (!pm.isNull()) {
    p.save();
    // A picture larger than the field is cropped here instead of running over the arrow. The
    // offset below centres it: 16 pixels in a field of 20 start 2 below its top, and a higher
    // picture loses equal parts above and below.
    p.setClipRect(field);
    const int h = pm.deviceIndependentSize().toSize().height();
    p.drawPixmap(QPoint(field.left() + 4, field.top() + (field.height() - h) / 2), pm);
    p.restore();
  }
}

// ---- Colour swatch --------------------------------------------------------------------------

CColorButton::CColorButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::clicked, this, [this] { OnClicked(); });
}

CColorButton::~CColorButton() = default;

void CColorButton::SetGroup(const int* ids, int count) {
  group_.clear();
  for (int i = 0; ids && i < count; ++i) group_.push_back(ids[i]);
}

void CColorButton::SetSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void CColorButton::SetColor(rgb_t color) {
  // Keeps the three colour bytes and drops the top one: 0xFF0000FF becomes 0x0000FF, pure red.
  color_ = color & 0xFFFFFF;
  update();
}

void CColorButton::OnClicked() {
  // A second click does not deselect, so a group keeps its selection once it has one.
  if (selected_) return;
  // The group's swatches are found by id in the same dialog.
  QWidget* dialog = window();
  for (int id : group_) {
    auto* other = dialog->findChild<CColorButton*>(dlg_id_name(id));
    // The group may list this swatch's own id, as the Color dialog's groups do, so it is skipped
    // here.
    if (other && other != this && other->IsSelected()) other->SetSelected(false);
  }
  SetSelected(true);
}

bool CColorButton::ChooseColor() {
  bool taken = false;
  if (mode_ == MODE_PALETTE) {
    // The swatches of the nested dialog use MODE_SYSTEM, so a double click there opens the system
    // chooser and not a further Color dialog.
    CColorPaletteDlg dlg(window());
    dlg.SetColor(color_);
    if (dlg.DoModal() == ID_OK) {
      color_ = dlg.GetColor();
      taken = true;
    }
  } else if (mode_ == MODE_SYSTEM) {
    // The chooser works on a copy, so a cancelled choice leaves color_ as it was.
    uint32_t c = color_;
    if (host_ui().color_dialog(c) == ID_OK) {
      // The nearest colour the display can show: on a true-colour screen
      // every colour is its own nearest one.
      color_ = c & 0xFFFFFF;
      taken = true;
    }
  }
  if (!taken) return false;
  // The new colour is stored and painted before the signal and the owner's UpdateData, so both
  // already find it in GetColor.
  repaint();
  emit colorChosen(color_);
  if (owner_) owner_->UpdateData(true);
  return true;
}

QSize CColorButton::sizeHint() const {
  const int h = fontMetrics().height() + 6;
  return QSize(h * 2, h);
}

void CColorButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  const QRect client = rect();
  const QRect r = client.adjusted(2, 2, -2, -2);
  if (r.width() > 0 && r.height() > 0) {
    p.fillRect(r, qcolor(color_));
    // Sunken: shadow above and left, highlight below and right; then the
    // dark shadow and the light colour one pixel further in.
    const int x0 = r.left(), y0 = r.top(), x1 = r.right() + 1, y1 = r.bottom() + 1;
    frame_3d(p, x0, y0, x1, y1, pal.color(QPalette::Mid), pal.color(QPalette::Light));
    frame_3d(p, x0 + 1, y0 + 1, x1 - 1, y1 - 1, pal.color(QPalette::Shadow),
             pal.color(QPalette::Midlight));
  }
  // The selection mark, a dotted frame round the control, is drawn from
  // the state (never toggled).
  if (selected_) {
    p.setPen(QPen(pal.color(QPalette::WindowText), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen reaches one pixel past the given width and height; without the
    // reduction the right and bottom lines would fall outside the control.
    p.drawRect(client.adjusted(0, 0, -1, -1));
  }
}

void CColorButton::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractButton::mouseDoubleClickEvent(event);
    return;
  }
  // The first click of the pair has already selected the swatch. The base handler is left out, so
  // the second press does not press the button and its release sends no further click.
  event->accept();
  ChooseColor();
}

// ---- The Color dialog ----------------------------------------------------------------------

CColorPaletteDlg::CColorPaletteDlg(QWidget* parent) : CDialogBase(IDD, "Color", parent) {
  color_ = color_rgb_get(0);
  auto* box = new QGroupBox("Color settings", this);
  auto* grid = new QGridLayout(box);
  grid->setHorizontalSpacing(12);
  std::vector<int> ids;
  for (int i = 0; i < COLOR_COUNT; ++i) ids.push_back(IDC_FIRST_SWATCH + i);
  constexpr int kColumns = 4;
  constexpr int kRows = COLOR_COUNT / kColumns;
  for (int i = 0; i < COLOR_COUNT; ++i) {
    auto* swatch = Named(new CColorButton(box), IDC_FIRST_SWATCH + i);
    swatch->SetGroup(ids);
    swatch->SetMode(CColorButton::MODE_SYSTEM);
    swatch->setMinimumSize(swatch->sizeHint());
    auto* label = new QLabel(QString("Color %1").arg(i + 1), box);
    label->setBuddy(swatch);
    // Down the columns: colours 1..8 in the first, 9..16 in the second, ...
    const int col = i / kRows, row = i % kRows;
    // Each colour column takes two grid columns, label and swatch. With 8 rows, index 9 ("Color
    // 10") lands in row 1, grid columns 2 and 3.
    grid->addWidget(label, row, col * 2);
    grid->addWidget(swatch, row, col * 2 + 1);
    swatches_.push_back(swatch);
  }
  auto* edit = MakeButton(IDC_EDIT_COLOR, "&Edit color");
  OnButton(IDC_EDIT_COLOR, [this] { OnEditColor(); });
  auto* ok = MakeButton(ID_OK, "&OK", true);
  auto* cancel = MakeButton(ID_CANCEL, "&Cancel");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(edit);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(box);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

CColorPaletteDlg::~CColorPaletteDlg() = default;

CColorButton* CColorPaletteDlg::Swatch(int index) const {
  if (index < 0 || index >= static_cast<int>(swatches_.size())) return nullptr;
  return swatches_[static_cast<size_t>(index)];
}

int CColorPaletteDlg::SelectedIndex() const {
  for (size_t i = 0; i < swatches_.size(); ++i)
    if (swatches_[i]->IsSelected()) return static_cast<int>(i);
  return -1;
}

void CColorPaletteDlg::OnInitDialog() {
  const CColorTable table;
  for (int i = 0; i < COLOR_COUNT; ++i) {
    CColorButton* s = swatches_[static_cast<size_t>(i)];
    s->SetMode(CColorButton::MODE_SYSTEM);
    s->SetColor(table.GetColor(i));
    // SetSelected does not touch the rest of the group, so every mark is cleared before the
    // nearest swatch gets it.
    s->SetSelected(false);
  }
  CColorButton* nearest = swatches_[static_cast<size_t>(table.FindNearest(color_))];
  nearest->SetSelected(true);
  nearest->setFocus(Qt::OtherFocusReason);
  CDialogBase::OnInitDialog();
}

void CColorPaletteDlg::OnEditColor() {
  const int i = SelectedIndex();
  if (i >= 0) swatches_[static_cast<size_t>(i)]->ChooseColor();
}

void CColorPaletteDlg::OnOK() {
  if (!UpdateData(true)) return;
  // Until this loop the edits exist only in the swatches, which is why Cancel leaves the engine's
  // colours alone. The result is then read from the selected swatch, so a preset that equals no
  // engine colour comes back as a swatch's colour.
  for (int i = 0; i < COLOR_COUNT; ++i)
    color_rgb_set(i, swatches_[static_cast<size_t>(i)]->GetColor());
  const int sel = SelectedIndex();
  if (sel >= 0) color_ = swatches_[static_cast<size_t>(sel)]->GetColor();
  EndDialog(ID_OK);
}
