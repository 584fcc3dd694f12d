#pragma once

// The window application's own widget classes, and the adjustments made to the built main form.
// Everything here runs on the GUI thread.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTextEdit>
#include <QVariantAnimation>

#include <vector>

#include "modules/gui/gui_dark_mode.hpp"
#include "modules/gui/gui_utils.hpp"

class QMainWindow;
struct Ui_MainWindow;

// Makes the compiled images (":/pellixIcon/...", ":/arrows/..." and the rest) available; safe to
// call any number of times. Every form calls it before it loads an image.
void init_gui_resources();

// A combo box that leaves the mouse wheel to its parents, so turning the wheel over it scrolls
// the page around it and never changes the chosen item.
class CustomComboBox : public QComboBox {
  Q_OBJECT

 public:
  // Takes strong focus (click or tab), not wheel focus.
  explicit CustomComboBox(QWidget* parent = nullptr);

 protected:
  void wheelEvent(QWheelEvent* event) override;
};

// A line edit that reports every key press after handling it.
class CustomLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  // Draws a thin grey border.
  explicit CustomLineEdit(QWidget* parent = nullptr);

 signals:
  // Emitted after the edit has handled a key press, with the key code, used or not.
  void keyPressed(int key);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A text edit that reports every key press after handling it.
class CustomTextEdit : public QTextEdit {
  Q_OBJECT

 public:
  explicit CustomTextEdit(QWidget* parent = nullptr);

 signals:
  // Emitted after the edit has handled a key press, with the key code, used or not.
  void keyPressed(int key);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A list that takes items dragged from the other lists of the window and refuses its own.
// `dropped` for a drop of list items is deferred until the drag has completed, when the moved
// items have left the source list; such an emission carries a null event. The subclasses emit
// the same `dropped` signal, so receivers connect to it on any of the three classes.
class CustomList : public QListWidget {
  Q_OBJECT

 public:
  // Tab-key navigation on, extended selection. The two flags are accepted and not used.
  explicit CustomList(QWidget* parent = nullptr, bool is_drag_drop = true, bool self_drag = false);

 signals:
  // Emitted once per accepted drop, after the drop has completed. The event is null when the
  // emission was deferred past the end of the drag: receivers must not use it then.
  void dropped(QDropEvent* event);
  // Emitted after the list has handled a key press, with the key code, used or not.
  void keyPressed(int key);

 protected:
  // A plain list widget construction, without the settings of the public constructor.
  struct PlainConstruction {};
  CustomList(QWidget* parent, PlainConstruction);

  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Runs the drag and then reports the drops that it made to their target lists.
  void startDrag(Qt::DropActions supported_actions) override;

  // Arranges the deferred `dropped` of this list for a drop that it has accepted.
  void defer_dropped(QDropEvent* event);

 private:
  // Whether this list is running a drag that it started.
  bool drag_running = false;
  // The lists that accepted a drop from the running drag, in drop order.
  std::vector<QPointer<CustomList>> drop_targets;
};

// An ordered list that also takes its own items, so that its order can be changed by dragging.
// It refuses drags from outside the application.
class CustomListSelfDrag : public CustomList {
  Q_OBJECT

 public:
  // A plain list widget construction: the form sets navigation and selection itself.
  explicit CustomListSelfDrag(QWidget* parent = nullptr);

 protected:
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// The DAT file list: takes files dropped from the desktop and keeps the local ".dat" paths of the
// last drop in `dropped_files`.
class CustomListDropFiles : public CustomList {
  Q_OBJECT

 public:
  // A plain list widget construction: the form sets navigation and selection itself.
  explicit CustomListDropFiles(QWidget* parent = nullptr);

  // The local paths of the ".dat" files (any letter case) of the last drop, in drop order and
  // without repeats; emptied at the start of every drop.
  QStringList dropped_files;

 protected:
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// A push button whose background fades between light grey and light green on hover and focus.
class CustomPushButton : public QPushButton {
  Q_OBJECT

 public:
  // Starts with the face of push_button_colours for the desktop's colour scheme (light grey with
  // black text on a light one).
  explicit CustomPushButton(QWidget* parent = nullptr);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // Shows one step of the fade.
  void _on_value_changed(const QVariant& color);
  // Sets the style sheet with the given background and text colours.
  void _update_stylesheet(const QColor& background, const QColor& foreground);

  // From "#c3f1d6" (start) to light grey (end) in 300 ms; run backward towards the green.
  PushButtonColours _colours;
  QVariantAnimation* _animation;
};

// A label that shows its text on one line from its top left corner, elided at the left when the
// text is as wide as the label or wider. The base label's own text stays empty, so the label's
// size hint does not grow with the text and a layout can make it narrower than its text.
class ElisionLabel : public QLabel {
  Q_OBJECT

 public:
  // The mode is accepted and not used: the label always elides at the left. The parent and flags
  // go to the base label; the text does not.
  explicit ElisionLabel(const QString& text = QString(), Qt::TextElideMode mode = Qt::ElideMiddle,
                        QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

  // Stores the text and repaints. Replaces the base label's setText: call it on an ElisionLabel.
  void setText(const QString& text);
  // The text last given to setText, whether or not it shows elided.
  QString text() const;
  // The text that the last painting drew (the whole text until a painting elides it).
  const QString& elided_line() const { return _elided_line; }

  // Whether the last painting elided the text. While it is, the tooltip holds the whole text;
  // otherwise the label has none.
  bool is_elided = false;

 signals:
  // Emitted when a painting elides the text and the previous one did not, or the reverse.
  void elision_changed(bool elided);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::TextElideMode _mode = Qt::ElideLeft;
  QString _contents;
  QString _elided_line;
};

// Adjusts the main form built on `main_window` by `ui.setupUi`: the DAT list's drop action, the
// check-box (partial state included), combo-box, scroll-area and splitter styles, scroll bar
// handles that stand out from their tracks, the macOS spacer and tab sizes, the hidden Stop
// button (`ui.buttonStop`) beside the Go button, and the platform fonts. Call it once, right
// after setupUi. Returns `main_window`.
QMainWindow* custom_widgets(QMainWindow* main_window, Ui_MainWindow& ui);

// The same with the adjustments of a given platform (check-box indicators, macOS sizes, fonts).
QMainWindow* custom_widgets(QMainWindow* main_window, Ui_MainWindow& ui, GuiPlatform platform);

// Makes the adjusted main form fit its texts in the fonts it now has: the captions placed by
// geometry take the width of their text, each page scroll area is as wide as its content, each
// settings tab widget as wide as all its tabs, and the window's minimum and present size grow
// from the form's 1080 x 715 to what the layout needs. Call it after custom_widgets.
void fit_to_layout(QMainWindow* main_window, Ui_MainWindow& ui);
