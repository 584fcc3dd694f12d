#include "modules/gui/gui_widgets.hpp"

#include <QCheckBox>
#include <QColor>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QSplitter>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>

#include "modules/gui/gui_dark_mode.hpp"
#include "modules/gui/gui_utils.hpp"
#include "modules/gui/pellix_ui.hpp"

// Q_INIT_RESOURCE must stand outside any namespace.
static void register_resources() { Q_INIT_RESOURCE(resources); }

void init_gui_resources() {
  static const bool registered = (register_resources(), true);
  (void)registered;
}

namespace {

// The images are registered as soon as the library's widgets are linked into a program, so a
// form that loads an image before anything else has run still finds it.
const bool resources_registered_at_start = (init_gui_resources(), true);

// The widget that started the drag of this event, when the drag comes from this application.
QObject* drag_source(const QDropEvent* event) { return event->source(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// CustomComboBox

CustomComboBox::CustomComboBox(QWidget* parent) : QComboBox(parent) { setFocusPolicy(Qt::StrongFocus); }

void CustomComboBox::wheelEvent(QWheelEvent* event) {
  // An ignored wheel event travels on to the parent widgets, up to the page's scroll area.
  event->ignore();
}

// ---------------------------------------------------------------------------------------------
// CustomLineEdit and CustomTextEdit

CustomLineEdit::CustomLineEdit(QWidget* parent) : QLineEdit(parent) {
  setStyleSheet(QStringLiteral("QLineEdit {border: 1px solid #888; border-collapse: collapse;}"));
}

void CustomLineEdit::keyPressEvent(QKeyEvent* event) {
  QLineEdit::keyPressEvent(event);
  emit keyPressed(event->key());
}

CustomTextEdit::CustomTextEdit(QWidget* parent) : QTextEdit(parent) {}

void CustomTextEdit::keyPressEvent(QKeyEvent* event) {
  QTextEdit::keyPressEvent(event);
  emit keyPressed(event->key());
}

// ---------------------------------------------------------------------------------------------
// CustomList

CustomList::CustomList(QWidget* parent, bool is_drag_drop, bool self_drag) : QListWidget(parent) {
  (void)is_drag_drop;
  (void)self_drag;
  setTabKeyNavigation(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
}

CustomList::CustomList(QWidget* parent, PlainConstruction) : QListWidget(parent) {}

void CustomList::dragEnterEvent(QDragEnterEvent* event) {
  QListWidget::dragEnterEvent(event);
  event->accept();
}

void CustomList::dragMoveEvent(QDragMoveEvent* event) {
  QListWidget::dragMoveEvent(event);
  if (QObject* source = drag_source(event)) {
    auto* source_widget = qobject_cast<QWidget*>(source);
    if (source_widget != nullptr && source_widget->isAncestorOf(this)) {
      event->ignore();
    } else {
      event->accept();
    }
  }
}

void CustomList::dropEvent(QDropEvent* event) {
  QListWidget::dropEvent(event);
  if (QObject* source = drag_source(event)) {
    auto* source_widget = qobject_cast<QWidget*>(source);
    if (source_widget != nullptr && source_widget->isAncestorOf(this)) {
      event->ignore();
    } else {
      event->accept();
    }
  }
  if (event->isAccepted()) defer_dropped(event);
}

void CustomList::keyPressEvent(QKeyEvent* event) {
  QListWidget::keyPressEvent(event);
  emit keyPressed(event->key());
}

void CustomList::startDrag(Qt::DropActions supported_actions) {
  // The base runs the whole drag, drop included, and removes moved items only after the target
  // has handled the drop: the targets hear of their drops once it returns.
  drag_running = true;
  QListWidget::startDrag(supported_actions);
  drag_running = false;
  std::vector<QPointer<CustomList>> targets;
  targets.swap(drop_targets);
  for (const QPointer<CustomList>& target : targets) {
    if (target) emit target->dropped(nullptr);
  }
}

void CustomList::defer_dropped(QDropEvent* event) {
  auto* source_list = qobject_cast<CustomList*>(drag_source(event));
  if (source_list != nullptr && source_list->drag_running) {
    source_list->drop_targets.emplace_back(this);
    return;
  }
  // A drag that none of these lists started: report once control is back in the event loop.
  QPointer<CustomList> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) emit self->dropped(nullptr);
  });
}

// ---------------------------------------------------------------------------------------------
// CustomListSelfDrag

CustomListSelfDrag::CustomListSelfDrag(QWidget* parent) : CustomList(parent, PlainConstruction{}) {}

void CustomListSelfDrag::dragMoveEvent(QDragMoveEvent* event) {
  CustomList::dragMoveEvent(event);
  if (drag_source(event) != nullptr) {
    event->accept();
  } else {
    event->ignore();
  }
}

void CustomListSelfDrag::dropEvent(QDropEvent* event) {
  // The list widget inserts the items, or moves them when they come from this list.
  QListWidget::dropEvent(event);
  if (drag_source(event) != nullptr) {
    event->accept();
    defer_dropped(event);
  } else {
    event->ignore();
  }
}

// ---------------------------------------------------------------------------------------------
// CustomListDropFiles

CustomListDropFiles::CustomListDropFiles(QWidget* parent) : CustomList(parent, PlainConstruction{}) {}

void CustomListDropFiles::dragMoveEvent(QDragMoveEvent* event) {
  CustomList::dragMoveEvent(event);
  if (event->mimeData()->hasUrls()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void CustomListDropFiles::dropEvent(QDropEvent* event) {
  // The list widget inserts nothing for a drop of files.
  QListWidget::dropEvent(event);
  dropped_files.clear();
  if (!event->mimeData()->hasUrls()) {
    event->ignore();
    return;
  }
  event->accept();
  QStringList dat_files;
  for (const QUrl& url : event->mimeData()->urls()) {
    const QString path = url.toLocalFile();
    if (path.toLower().endsWith(QStringLiteral(".dat")) && !dat_files.contains(path)) {
      dat_files.append(path);
    }
  }
  if (!dat_files.isEmpty()) {
    dropped_files = dat_files;
    emit dropped(event);
  }
}

// ---------------------------------------------------------------------------------------------
// CustomPushButton

CustomPushButton::CustomPushButton(QWidget* parent)
    : QPushButton(parent), _colours(push_button_colours(dark_mode())), _animation(new QVariantAnimation(this)) {
  _animation->setStartValue(_colours.hover);
  _animation->setEndValue(_colours.face);
  _animation->setDuration(300);
  connect(_animation, &QVariantAnimation::valueChanged, this, &CustomPushButton::_on_value_changed);
  _update_stylesheet(_colours.face, _colours.text);
}

void CustomPushButton::_on_value_changed(const QVariant& color) {
  _update_stylesheet(color.value<QColor>(), _colours.text);
}

void CustomPushButton::_update_stylesheet(const QColor& background, const QColor& foreground) {
  setStyleSheet(QStringLiteral("QPushButton {background-color: %1; color: %2; text-align: center; "
                               "font-size: 13px; margin: 4px 2px; border: 1px solid %3;}\n"
                               "QPushButton:disabled {background-color: %4; color: %5; "
                               "border: 1px solid %6;}")
                    .arg(background.name(), foreground.name(), _colours.border.name(), _colours.disabled_face.name(),
                         _colours.disabled_text.name(), _colours.disabled_border.name()));
}

void CustomPushButton::enterEvent(QEnterEvent* event) {
  _animation->setDirection(QAbstractAnimation::Backward);
  _animation->start();
  QPushButton::enterEvent(event);
}

void CustomPushButton::focusInEvent(QFocusEvent* event) {
  _animation->setDirection(QAbstractAnimation::Backward);
  _animation->start();
  QPushButton::focusInEvent(event);
}

void CustomPushButton::leaveEvent(QEvent* event) {
  _animation->setDirection(QAbstractAnimation::Forward);
  _animation->start();
  QPushButton::leaveEvent(event);
}

void CustomPushButton::focusOutEvent(QFocusEvent* event) {
  _animation->setDirection(QAbstractAnimation::Forward);
  _animation->start();
  QPushButton::focusOutEvent(event);
}

// ---------------------------------------------------------------------------------------------
// ElisionLabel

ElisionLabel::ElisionLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent, Qt::WindowFlags flags)
    : QLabel(parent, flags) {
  (void)mode;
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setText(text);
}

void ElisionLabel::setText(const QString& text) {
  _contents = text;
  _elided_line = text;
  update();
}

QString ElisionLabel::text() const { return _contents; }

void ElisionLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);

  // A painter on a widget starts with the widget's font and palette colours.
  QPainter painter(this);
  const QFontMetrics metrics = painter.fontMetrics();
  const int text_width = metrics.horizontalAdvance(_contents);

  QTextLayout layout(_contents, painter.font());
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setLineWidth(width());
  layout.endLayout();

  const bool elided = text_width >= width();
  if (elided) {
    _elided_line = metrics.elidedText(_contents, _mode, width());
    painter.drawText(QPoint(0, metrics.ascent()), _elided_line);
  } else if (line.isValid()) {
    line.draw(&painter, QPointF(0, 0));
  }

  // A text cut short shows whole in its tooltip; a text shown whole needs none.
  const QString tooltip = elided ? _contents : QString();
  if (toolTip() != tooltip) setToolTip(tooltip);

  if (elided != is_elided) {
    is_elided = elided;
    emit elision_changed(elided);
  }
}

// ---------------------------------------------------------------------------------------------
// custom_widgets

namespace {

QString check_box_style_sheet() {
  const QString prefix = QStringLiteral(":/checkboxes/images/");
  const std::pair<const char*, const char*> states[] = {
      {"unchecked", "checkbox.svg"},
      {"unchecked:disabled", "checkbox-disabled.svg"},
      {"unchecked:hover", "checkbox-hover.svg"},
      {"unchecked:pressed", "checkbox-pressed.svg"},
      {"checked", "checkbox-checked.svg"},
      {"checked:disabled", "checkbox-checked-disabled.svg"},
      {"checked:hover", "checkbox-checked-hover.svg"},
      {"checked:pressed", "checkbox-checked-pressed.svg"},
      {"indeterminate", "checkbox-partial.svg"},
      {"indeterminate:disabled", "checkbox-partial-disabled.svg"},
      {"indeterminate:hover", "checkbox-partial-hover.svg"},
      {"indeterminate:pressed", "checkbox-partial-pressed.svg"},
  };
  QString sheet = QStringLiteral("QCheckBox::indicator {width: 16px; height: 16px;}\n");
  for (const auto& [state, file] : states) {
    sheet += QStringLiteral("QCheckBox::indicator:%1 {image: url(%2%3);}\n")
                 .arg(QLatin1String(state), prefix, QLatin1String(file));
  }
  return sheet;
}

// The arrow is drawn light on a dark desktop, where the dark one all but vanishes.
QString combo_box_style_sheet(bool dark) {
  return QStringLiteral(
             "QComboBox::drop-down {subcontrol-origin: padding; subcontrol-position: top right; "
             "width: 16px; border-top-right-radius: 3px; border-bottom-right-radius: 3px;}\n"
             "QComboBox::down-arrow {image: url(%1);}\n"
             "QComboBox::down-arrow:on {image: url(%2);}\n")
      .arg(dropdown_arrow_down_image(dark), dropdown_arrow_up_image(dark));
}

const char* const SCROLL_AREA_STYLE_SHEET =
    "QScrollArea {background: transparent;}\n"
    "QScrollArea > QWidget > QWidget {background: transparent;}\n"
    "QScrollArea > QWidget > QScrollBar {background: none;}\n";

// Draws the scroll bars as the style does, but with a handle that stands out from its track in
// the colours the bar has when it is drawn: darker than the window colour on a light desktop,
// lighter on a dark one.
class ScrollBarStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || bar == nullptr || !(bar->subControls & SC_ScrollBarSlider)) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    QStyleOptionSlider without_handle(*bar);
    without_handle.subControls &= ~SC_ScrollBarSlider;
    QProxyStyle::drawComplexControl(control, &without_handle, painter, widget);

    const QRect handle = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    if (handle.isEmpty()) return;
    const QColor window = bar->palette.color(QPalette::Window);
    const bool dark = is_dark_palette(bar->palette);
    const bool active =
        (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_MouseOver | State_Sunken));
    int factor = active ? 260 : 210;
    if (!(bar->state & State_Enabled)) factor = 135;
    const QColor colour = dark ? window.lighter(factor + 90) : window.darker(factor);
    const QRect inset =
        bar->orientation == Qt::Horizontal ? handle.adjusted(1, 3, -1, -3) : handle.adjusted(3, 1, -3, -1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawRoundedRect(QRectF(inset), 3, 3);
    painter->restore();
  }
};

const char* const SPLITTER_STYLE_SHEET = "QSplitter::handle {image: url(:/arrows/images/vertical-grip.png);}";

}  // namespace

void fit_to_layout(QMainWindow* main_window, Ui_MainWindow& ui) {
  // The captions over the prefix, suffix and trace fields sit at fixed places; each takes the
  // width of its text, and its frame reaches as far as its children do.
  for (QLabel* caption :
       {ui.labelGlobalOptions1G1RPrefix, ui.labelGlobalOptions1G1RSuffix, ui.labelGlobalOptionsTrace,
        ui.labelSystemOptions1G1RPrefix, ui.labelSystemOptions1G1RSuffix, ui.labelSystemOptionsTrace}) {
    caption->resize(std::max(caption->width(), caption->sizeHint().width()), caption->height());
  }
  for (QFrame* frame : {ui.frameGlobalOptions1G1RPrefix, ui.frameGlobalOptionsTrace, ui.frameSystemOptions1G1RPrefix,
                        ui.frameSystemOptionsTrace}) {
    int right = frame->minimumWidth();
    for (const QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      right = std::max(right, child->geometry().right() + 1);
    }
    frame->setMinimumWidth(right);
  }

  // The pages never scroll sideways, so each scroll area is at least as wide as its content.
  for (QScrollArea* scroll_area : main_window->findChildren<QScrollArea*>()) {
    if (scroll_area->widget() == nullptr) continue;
    const int needed = scroll_area->widget()->minimumSizeHint().width() +
                       scroll_area->verticalScrollBar()->sizeHint().width() + 2 * scroll_area->frameWidth();
    scroll_area->setMinimumWidth(std::max(scroll_area->minimumWidth(), needed));
  }

  // Every tab shows whole, without scroll buttons.
  for (QTabWidget* tabs : {ui.tabWidgetSettings, ui.tabWidgetGlobalSettings, ui.tabWidgetSystemSettings}) {
    tabs->setMinimumWidth(std::max(tabs->minimumWidth(), tabs->tabBar()->sizeHint().width()));
  }

  // A minimum width that the form sets takes the place of what the widget's layout needs, so
  // each grows to that need, children before their parents; a widget of fixed width stays fixed
  // at its new width. The window has not been shown, so its layouts do not take in the new
  // minimums by themselves: their cached sizes are dropped first.
  QList<QWidget*> widgets = main_window->findChildren<QWidget*>();
  for (QWidget* widget : widgets) widget->updateGeometry();
  for (QLayout* layout : main_window->findChildren<QLayout*>()) layout->invalidate();
  std::reverse(widgets.begin(), widgets.end());
  for (QWidget* widget : widgets) {
    const int set = widget->minimumWidth();
    const int needs = widget->minimumSizeHint().width();
    if (widget->isWindow() || set <= 0 || needs <= set) continue;
    if (widget->maximumWidth() == set) widget->setMaximumWidth(needs);
    widget->setMinimumWidth(needs);
    widget->updateGeometry();
  }

  // The form's size is where the window starts; it grows to what the layout needs.
  main_window->layout()->invalidate();
  const QSize needed = main_window->minimumSizeHint().expandedTo(main_window->minimumSize());
  main_window->setMinimumSize(needed);
  main_window->resize(main_window->size().expandedTo(needed));
}

QMainWindow* custom_widgets(QMainWindow* main_window, Ui_MainWindow& ui) {
  return custom_widgets(main_window, ui, current_platform());
}

QMainWindow* custom_widgets(QMainWindow* main_window, Ui_MainWindow& ui, GuiPlatform platform) {
  init_gui_resources();

  ui.listWidgetOpenFiles->setDefaultDropAction(Qt::IgnoreAction);

  if (platform != GuiPlatform::MACOS) {
    const QString sheet = check_box_style_sheet();
    const QList<QCheckBox*> check_boxes =
        ui.centralwidget->findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("(checkBox.*)")));
    for (QCheckBox* check_box : check_boxes) check_box->setStyleSheet(sheet);
  }

  const QList<QComboBox*> combo_boxes =
      ui.centralwidget->findChildren<QComboBox*>(QRegularExpression(QStringLiteral("(comboBox)")));
  const QString combo_box_sheet = combo_box_style_sheet(dark_mode());
  for (QComboBox* combo_box : combo_boxes) combo_box->setStyleSheet(combo_box_sheet);

  for (QScrollArea* scroll_area : main_window->findChildren<QScrollArea*>()) {
    scroll_area->setStyleSheet(QLatin1String(SCROLL_AREA_STYLE_SHEET));
  }

  ui.splitter->setStyleSheet(QLatin1String(SPLITTER_STYLE_SHEET));
  auto* scroll_bar_style = new ScrollBarStyle();
  scroll_bar_style->setParent(main_window);
  for (QScrollBar* scroll_bar : main_window->findChildren<QScrollBar*>()) scroll_bar->setStyle(scroll_bar_style);

  if (platform == GuiPlatform::MACOS) {
    QSpacerItem* const buffers[] = {
        ui.verticalSpacerGlobalLanguageLeftRightBottomBuffer, ui.verticalSpacerGlobalLanguageUpDownBottomBuffer,
        ui.verticalSpacerGlobalVideoUpDownBottomBuffer,       ui.verticalSpacerSystemLanguageLeftRightBottomBuffer,
        ui.verticalSpacerSystemLanguageUpDownBottomBuffer,    ui.verticalSpacerSystemVideoUpDownBottomBuffer,
    };
    for (QSpacerItem* buffer : buffers) {
      if (buffer != nullptr) buffer->changeSize(20, 59);
    }
    ui.tabWidgetGlobalSettings->setElideMode(Qt::ElideRight);
    ui.tabWidgetSystemSettings->setElideMode(Qt::ElideRight);
  }

  auto* stop = new CustomPushButton(ui.centralwidget);
  stop->setText(QCoreApplication::translate("MainWindow", "Stop"));
  stop->setObjectName(QStringLiteral("buttonStop"));
  stop->setGeometry(801, 530, 140, 45);
  QSizePolicy stop_policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  stop_policy.setHorizontalStretch(0);
  stop_policy.setVerticalStretch(0);
  stop_policy.setHeightForWidth(stop->sizePolicy().hasHeightForWidth());
  stop->setSizePolicy(stop_policy);
  stop->setMinimumSize(130, 41);
  ui.horizontalLayoutOutputGo->addWidget(stop);
  stop->hide();
  ui.buttonStop = stop;

  set_fonts(main_window, platform);
  return main_window;
}
