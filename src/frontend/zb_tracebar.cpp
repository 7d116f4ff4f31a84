// The trace bar and its via shift button.
#include "frontend/zb_tracebar.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/tech.h"
#include "engine/db/units.h"
#include "engine/ui/point_input.h"
#include "frontend/dlg_pictures.h"
#include "frontend/qt_text.h"
#include "host/evq.h"
#include "host/keypre.h"

namespace {

// The pictures of the states 0..4.
constexpr int kPictures[5] = {170, 171, 173, 174, 175};

// A coordinate in the board unit, as the lists show it.
std::string coord_text(int32_t v) {
  char buf[COORD_TEXT_SIZE];
  return coord_to_text(v, buf, 0);
}

// The display name of a layer; empty when it has none.
QString layer_display_name(int layer) {
  char buf[64];
  if (layer_pos_name(layer_num_to_pos(layer), buf, sizeof buf) < 0) return QString();
  return qt_from_latin1(buf);
}

}  // namespace

// ---- CDirectionButton ----------------------------------------------------------------------

CDirectionButton::CDirectionButton(QWidget* parent) : QAbstractButton(parent) {
  picture_ = dlg_picture_size(kPictures[0]);
  SetZones(0, 0, picture_.width(), picture_.height());
  setFocusPolicy(Qt::StrongFocus);
}

QSize CDirectionButton::sizeHint() const { return picture_ + QSize(4, 4); }

void CDirectionButton::SetState(int state) {
  if (state < 0 || state > 4) return;
  state_ = state;
  repaint();
}

void CDirectionButton::SetZones(int left, int top, int right, int bottom) {
  // x is measured with the width and y with the height, whatever the shape
  // of the picture.
  const int w = right - left, h = bottom - top;
  mid_x_ = left + w / 2;
  mid_y_ = bottom - h / 2;
  zones_[0] = QRect(QPoint(mid_x_, top), QPoint(right, mid_y_));     // 1 upper right
  zones_[1] = QRect(QPoint(mid_x_, mid_y_), QPoint(right, bottom));  // 2 lower right
  zones_[2] = QRect(QPoint(left, mid_y_), QPoint(mid_x_, bottom));   // 3 lower left
  zones_[3] = QRect(QPoint(left, top), QPoint(mid_x_, mid_y_));      // 4 upper left
  zones_[4] = QRect(QPoint(left + w / 4, top + h / 4), QPoint(right - w / 4, bottom - h / 4));
}

int CDirectionButton::StateAt(int x, int y) const {
  const QRect& c = zones_[4];
  // Strictly inside: the corners of the rectangle as QRect keeps them.
  if (x > c.left() && x < c.right() && y > c.top() && y < c.bottom()) return 0;
  if (x <= mid_x_) return y >= mid_y_ ? 3 : 4;
  return y >= mid_y_ ? 2 : 1;
}

void CDirectionButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QPoint p = event->position().toPoint();
    SetState(StateAt(p.x(), p.y()));
  }
  QAbstractButton::mousePressEvent(event);
}

void CDirectionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().button());
  const QPixmap pm = dlg_picture(kPictures[state_], devicePixelRatioF());
  painter.drawPixmap(2, 2, pm);
  if (hasFocus()) {
    painter.setPen(Qt::black);
    painter.drawRect(1, 1, picture_.width() + 1, picture_.height() + 1);
  }
}

// ---- CTraceBar ------------------------------------------------------------------------------

CTraceBar::CTraceBar(QWidget* parent)
    : QWidget(parent),
      angle_group_(new QButtonGroup(this)),
      method_group_(new QButtonGroup(this)),
      type_group_(new QButtonGroup(this)),
      layer_(new QComboBox(this)),
      width_(new QComboBox(this)),
      via_code_(new QComboBox(this)),
      shift_(new CDirectionButton(this)) {
  setObjectName("TraceBarContent");
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(4, 4, 4, 4);
  auto radio_box = [&](const char* title, QButtonGroup* group,
                       std::initializer_list<const char*> labels) {
    auto* box = new QGroupBox(tr(title), this);
    auto* l = new QVBoxLayout(box);
    int id = 0;
    for (const char* text : labels) {
      auto* r = new QRadioButton(tr(text), box);
      group->addButton(r, id++);
      l->addWidget(r);
    }
    top->addWidget(box);
  };
  radio_box("Draw angle", angle_group_, {"90", "45 + 90", "all angles"});
  radio_box("Method", method_group_, {"trace", "arc"});
  radio_box("Type", type_group_, {"fixed", "variable"});
  auto* grid = new QGridLayout();
  grid->addWidget(new QLabel(tr("Layer:"), this), 0, 0);
  grid->addWidget(layer_, 0, 1);
  grid->addWidget(new QLabel(tr("Width:"), this), 1, 0);
  grid->addWidget(width_, 1, 1);
  grid->addWidget(new QLabel(tr("Via code:"), this), 2, 0);
  grid->addWidget(via_code_, 2, 1);
  grid->addWidget(new QLabel(tr("Via Shift:"), this), 3, 0);
  grid->addWidget(shift_, 3, 1, Qt::AlignLeft);
  top->addLayout(grid);
  top->addStretch(1);
  // Filling the lists leaves the bar's size (and so the view's) as it is.
  for (QComboBox* c : {layer_, width_, via_code_}) {
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(18);
  }
  layer_->setObjectName("TraceBarLayer");
  width_->setObjectName("TraceBarWidth");
  via_code_->setObjectName("TraceBarViaCode");
  shift_->setObjectName("TraceBarViaShift");

  connect(angle_group_, &QButtonGroup::idClicked, this, [this](int) { OnDrawAngle(); });
  connect(method_group_, &QButtonGroup::idClicked, this, [this](int) { OnTraceMethod(); });
  connect(type_group_, &QButtonGroup::idClicked, this, [this](int) { OnTraceType(); });
  // activated: a selection the user made (a refresh selecting does not
  // count).
  connect(layer_, &QComboBox::activated, this, [this](int) { OnLayerChange(); });
  connect(width_, &QComboBox::activated, this, [this](int) { OnWidthChange(); });
  connect(via_code_, &QComboBox::activated, this, [this](int) { OnViaCodeChange(); });
  connect(shift_, &QAbstractButton::clicked, this, [this] { OnViaShift(); });
}

QRadioButton* CTraceBar::AngleRadio(int index) const {
  return qobject_cast<QRadioButton*>(angle_group_->button(index));
}
QRadioButton* CTraceBar::MethodRadio(int index) const {
  return qobject_cast<QRadioButton*>(method_group_->button(index));
}
QRadioButton* CTraceBar::TypeRadio(int index) const {
  return qobject_cast<QRadioButton*>(type_group_->button(index));
}

void CTraceBar::OnInitDialogBar() {
  UpdateTraceCodes(true);
  UpdateViaCodes(true);
  UpdateViaShift();
  UpdateDrawModes();
  UpdateLayers();
}

void CTraceBar::FillRadios() {
  auto fill = [](QButtonGroup* group, int index) {
    QAbstractButton* b = group->button(index);
    if (b) {
      if (!b->isChecked()) b->setChecked(true);
    } else if (QAbstractButton* on = group->checkedButton()) {
      // No valid index: no radio of the group is checked.
      group->setExclusive(false);
      on->setChecked(false);
      group->setExclusive(true);
    }
  };
  fill(angle_group_, angle_index_);
  fill(method_group_, method_index_);
  fill(type_group_, type_index_);
}

void CTraceBar::UpdateDrawModes() {
  AngleRadio(2)->setEnabled(route_all_angles_get() != 0);
  angle_index_ = routing_angle_get();
  method_index_ = route_arc_get();
  type_index_ = route_trc_type_get();
  FillRadios();
}

void CTraceBar::UpdateLayers() {
  layer_->clear();
  for (int layer : {route_layer1_get(), route_layer2_get()}) {
    const QString name = layer_display_name(layer);
    if (!name.isEmpty()) layer_->addItem(name, layer);
  }
  layer_->setCurrentIndex(layer_->findData(static_cast<int>(cur_layer)));
}

void CTraceBar::SelectCurrentLayer() {
  const int index = layer_->findData(static_cast<int>(cur_layer));
  if (index != layer_->currentIndex()) layer_->setCurrentIndex(index);
}

namespace {

// One entry of a list: its text and its item data.
struct list_entry {
  QString text;
  int data;
};

// Whether the combo holds exactly these entries.
bool list_holds(const QComboBox* combo, const std::vector<list_entry>& entries) {
  if (combo->count() != static_cast<int>(entries.size())) return false;
  for (int i = 0; i < combo->count(); ++i) {
    const list_entry& e = entries[static_cast<size_t>(i)];
    if (combo->itemText(i) != e.text || combo->itemData(i).toInt() != e.data) return false;
  }
  return true;
}

void list_fill(QComboBox* combo, const std::vector<list_entry>& entries) {
  combo->clear();
  for (const list_entry& e : entries) combo->addItem(e.text, e.data);
}

// The defined trace codes: "c: <code>, w: <width>". A code the technology
// leaves undefined has no width (0, or -1 without tables). The code that
// routing uses (`current`) is listed whatever its width, so that the box
// always shows it, a width of 0 included.
std::vector<list_entry> trace_code_entries(int current) {
  std::vector<list_entry> out;
  for (int code = 0; code < TRC_CODES; ++code) {
    const int32_t w = trc_code_width(code);
    if (w < 0 || (w == 0 && code != current)) continue;
    char text[64];
    std::snprintf(text, sizeof text, "c: %2d, w: %8.8s", code, coord_text(w).c_str());
    out.push_back({qt_from_latin1(text), code});
  }
  return out;
}

// "Calculated", then the drilled via codes of the engine's via-code table
// (filled by via_code_get) with their slots: "c: <code - 240>, s: <size>".
std::vector<list_entry> via_code_entries() {
  std::vector<list_entry> out;
  out.push_back({QStringLiteral("Calculated"), 0});
  for (int s = 1; s < VIA_CODE_SLOTS; ++s) {
    const int code = via_code_at(s);
    if (code < PAD_CODE_VIA) continue;
    const int32_t size = std::max({drill_diameter(code) / 2, tech_get(code, 1, TECH_X1),
                                   tech_get(code, 1, TECH_X2), tech_get(code, 1, TECH_Y) / 2});
    char text[64];
    std::snprintf(text, sizeof text, "c: %2d, s: %8.8s", code - PAD_CODE_VIA,
                  coord_text(size).c_str());
    out.push_back({qt_from_latin1(text), s});
  }
  return out;
}

}  // namespace

void CTraceBar::UpdateTraceCodes(bool refill) {
  // A list that no longer matches the technology (a design loaded, a code
  // edited) is built again as well.
  const int code = route_trc_code_get();
  const std::vector<list_entry> entries = trace_code_entries(code);
  if (refill || !list_holds(width_, entries)) {
    list_fill(width_, entries);
    refill = true;
  }
  if (!refill && code == last_code_) return;
  width_->setCurrentIndex(width_->findData(code));
  last_code_ = code;
}

void CTraceBar::UpdateViaCodes(bool refill) {
  const int slot = via_code_get();
  const std::vector<list_entry> entries = via_code_entries();
  if (refill || !list_holds(via_code_, entries)) {
    list_fill(via_code_, entries);
    refill = true;
  }
  if (!refill && slot == last_via_slot_) return;
  via_code_->setCurrentIndex(via_code_->findData(slot));
  last_via_slot_ = slot;
}

void CTraceBar::UpdateViaShift() {
  shown_shift_ = via_shift_get();
  if (shown_shift_ == last_shift_) return;
  shift_->SetState(shown_shift_);
  last_shift_ = shown_shift_;
}

void CTraceBar::OnViaShift() {
  const int wanted = shift_->State();
  if (wanted != 0 && !via_shift_allowed()) {
    via_shift_refuse();
    shift_->SetState(shown_shift_);
    via_shift_set(shown_shift_);
    return;
  }
  shown_shift_ = wanted;
  last_shift_ = wanted;
  shift_->SetState(wanted);
  via_shift_set(wanted);
}

void CTraceBar::OnDrawAngle() {
  angle_index_ = angle_group_->checkedId();
  routing_angle_set(angle_index_);
}

void CTraceBar::OnTraceMethod() {
  method_index_ = method_group_->checkedId();
  route_arc_set(method_index_ == 1 ? 1 : 0);
}

void CTraceBar::OnTraceType() {
  type_index_ = type_group_->checkedId();
  route_trc_type_set(type_index_ == 1 ? 1 : 0);
}

void CTraceBar::OnLayerChange() {
  const int index = layer_->currentIndex();
  if (index < 0) return;
  if (layer_display_name(cur_layer).isEmpty()) return;
  if (layer_->itemData(index).toInt() == cur_layer) return;
  // A command that picks on a layer binds the middle button to its layer
  // switch: it switches the layer itself.
  const keypre_handler bound = keypre_bind(KEY_MBUTTON, nullptr);
  if (bound) {
    keypre_bind(KEY_MBUTTON, bound);
    key_post(KEY_MBUTTON);
    return;
  }
  const int first = route_layer1_get();
  cur_layer = cur_layer == first ? route_layer2_get() : first;
  UpdateLayers();
}

void CTraceBar::OnWidthChange() {
  const int index = width_->currentIndex();
  if (index < 0) return;
  const int code = width_->itemData(index).toInt();
  route_trc_code_set(code);
  last_code_ = route_trc_code_get();
}

void CTraceBar::OnViaCodeChange() {
  const int index = via_code_->currentIndex();
  if (index < 0) return;
  via_code_get();  // the table as the list was built from it
  via_code_set(via_code_->itemData(index).toInt());
  last_via_slot_ = via_code_get();
}
