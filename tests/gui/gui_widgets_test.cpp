// Tests of the custom widgets that need no real drag: the wheel-ignoring combo box, the key
// signals, the file-drop list, the drop rules for drags from outside the application, the
// eliding label and the fading button.

#include <QApplication>
#include <QFontMetrics>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest/QSpontaneKeyEvent>
#include <QtTest/QtTest>

#include <functional>
#include <memory>
#include <vector>

#include "gui_test_registry.hpp"
#include "modules/gui/gui_widgets.hpp"

namespace {

// Turns the wheel one notch down over `widget`, as the window system would deliver it.
void turn_wheel_down(QWidget* widget) {
  const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
  QWheelEvent event(local, widget->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  // Delivered straight through notify: sendEvent would mark it as not spontaneous, and such
  // wheel events do not travel on to the parent widgets.
  QSpontaneKeyEvent::setSpontaneous(&event);
  qApp->notify(widget, &event);
}

// The outcome of one drag move and drop of `data` from outside the application onto `list`.
struct DropOutcome {
  bool move_accepted;
  bool drop_accepted;
};

DropOutcome drop_from_outside(QListWidget* list, QMimeData* data) {
  const QPoint position = list->viewport()->rect().center();
  QDragEnterEvent enter(position, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &enter);
  QDragMoveEvent move(position, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &move);
  QDropEvent drop(QPointF(position), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &drop);
  return {move.isAccepted(), drop.isAccepted()};
}

std::unique_ptr<QMimeData> urls_data(const QStringList& urls) {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> list;
  for (const QString& url : urls) list.append(QUrl(url));
  data->setUrls(list);
  return data;
}

QColor pixel_at(QWidget* widget, QPoint point) { return QColor(widget->grab().toImage().pixel(point)); }

}  // namespace

class GuiWidgetsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qRegisterMetaType<QDropEvent*>(); }
  void combo_box_leaves_the_wheel_to_the_page();
  void key_signals_follow_the_widget_handling();
  void file_list_keeps_local_dat_paths();
  void drops_from_outside_the_application();
  void elision_label_elides_at_the_left();
  void elision_label_reports_changes_of_state();
  void push_button_fades_and_shows_disabled_colours();
  void elision_label_shows_a_cut_text_in_its_tooltip();
  void push_button_is_dark_on_a_dark_desktop();
};

void GuiWidgetsTest::combo_box_leaves_the_wheel_to_the_page() {
  // A plain combo box in the same place takes the wheel; the custom one must leave it to the
  // scroll area around it.
  struct Case {
    const char* name;
    std::function<QComboBox*(QWidget*)> make;
    bool page_scrolls;
    int index_after;
  };
  const std::vector<Case> cases = {
      {"QComboBox", [](QWidget* parent) { return new QComboBox(parent); }, false, 1},
      {"CustomComboBox", [](QWidget* parent) { return new CustomComboBox(parent); }, true, 0},
  };
  for (const Case& c : cases) {
    QScrollArea area;
    area.resize(300, 200);
    auto* contents = new QWidget();
    contents->setMinimumHeight(2000);
    auto* layout = new QVBoxLayout(contents);
    auto* frame = new QFrame(contents);
    layout->addWidget(frame);
    layout->addStretch();
    QComboBox* combo = c.make(frame);
    combo->addItems({"one", "two", "three", "four"});
    combo->setGeometry(0, 0, 150, 24);
    area.setWidget(contents);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    turn_wheel_down(combo);
    QCOMPARE(combo->currentIndex(), c.index_after);
    QVERIFY2((area.verticalScrollBar()->value() > 0) == c.page_scrolls, c.name);
  }
  QCOMPARE(CustomComboBox().focusPolicy(), Qt::StrongFocus);
}

void GuiWidgetsTest::key_signals_follow_the_widget_handling() {
  // Each case presses a key and records, at the moment of the signal, what the widget shows:
  // the signal must come after the widget has handled the key, also for keys it ignores.
  struct Case {
    const char* name;
    Qt::Key key;
    QString expected_state;
  };
  {
    CustomLineEdit edit;
    QString state;
    QList<int> keys;
    connect(&edit, &CustomLineEdit::keyPressed, [&](int key) {
      keys.append(key);
      state = edit.text();
    });
    for (const Case& c : {Case{"letter", Qt::Key_A, "a"}, Case{"backspace", Qt::Key_Backspace, ""},
                          Case{"delete in an empty field", Qt::Key_Delete, ""}}) {
      QTest::keyClick(&edit, c.key);
      QVERIFY2(state == c.expected_state, c.name);
    }
    QCOMPARE(keys, (QList<int>{Qt::Key_A, Qt::Key_Backspace, Qt::Key_Delete}));
  }
  {
    CustomTextEdit edit;
    QString state;
    QList<int> keys;
    connect(&edit, &CustomTextEdit::keyPressed, [&](int key) {
      keys.append(key);
      state = edit.toPlainText();
    });
    QTest::keyClick(&edit, Qt::Key_B);
    QCOMPARE(state, QStringLiteral("b"));
    QTest::keyClick(&edit, Qt::Key_Left);
    QCOMPARE(keys, (QList<int>{Qt::Key_B, Qt::Key_Left}));
  }
  {
    // Every list class, also the two that do not run the CustomList constructor.
    std::vector<std::unique_ptr<CustomList>> lists;
    lists.push_back(std::make_unique<CustomList>());
    lists.push_back(std::make_unique<CustomListSelfDrag>());
    lists.push_back(std::make_unique<CustomListDropFiles>());
    for (const auto& list : lists) {
      list->addItems({"USA", "Europe", "Japan"});
      list->setCurrentRow(0);
      int row_at_signal = -1;
      QList<int> keys;
      connect(list.get(), &CustomList::keyPressed, [&](int key) {
        keys.append(key);
        row_at_signal = list->currentRow();
      });
      QTest::keyClick(list.get(), Qt::Key_Down);
      QCOMPARE(row_at_signal, 1);
      QTest::keyClick(list.get(), Qt::Key_Shift);
      QCOMPARE(keys, (QList<int>{Qt::Key_Down, Qt::Key_Shift}));
    }
  }
}

void GuiWidgetsTest::file_list_keeps_local_dat_paths() {
  struct Case {
    const char* name;
    QStringList urls;
    QStringList expected_files;
    int expected_signals;
  };
  const std::vector<Case> cases = {
      {"two DAT files and a text file",
       {"file:///data/Sega - Mega Drive.dat", "file:///data/readme.txt", "file:///data/Atari.dat"},
       {"/data/Sega - Mega Drive.dat", "/data/Atari.dat"},
       1},
      {"any letter case",
       {"file:///data/UPPER.DAT", "file:///data/Mixed.Dat"},
       {"/data/UPPER.DAT", "/data/Mixed.Dat"},
       1},
      {"only XML files", {"file:///data/a.xml", "file:///data/b.xml"}, {}, 0},
      {"a web address is no local file",
       {"http://127.0.0.1/remote.dat", "file:///data/local.dat"},
       {"/data/local.dat"},
       1},
      {"the same file twice", {"file:///data/a.dat", "file:///data/a.dat"}, {"/data/a.dat"}, 1},
  };
  for (const Case& c : cases) {
    CustomListDropFiles list;
    list.setDragDropMode(QAbstractItemView::DropOnly);
    list.resize(200, 200);
    // A previous drop must not survive a drop that finds no DAT file.
    list.dropped_files = QStringList{"/old/left-over.dat"};
    QSignalSpy spy(&list, &CustomList::dropped);
    const auto data = urls_data(c.urls);
    const DropOutcome outcome = drop_from_outside(&list, data.get());
    QVERIFY2(outcome.move_accepted, c.name);
    QVERIFY2(outcome.drop_accepted, c.name);
    QVERIFY2(list.dropped_files == c.expected_files,
             qPrintable(QStringLiteral("%1: %2").arg(c.name, list.dropped_files.join('|'))));
    QVERIFY2(spy.count() == c.expected_signals, c.name);
    if (spy.count() == 1) QVERIFY(spy.front().front().value<QDropEvent*>() != nullptr);
    QCOMPARE(list.count(), 0);
  }

  CustomListDropFiles list;
  list.setDragDropMode(QAbstractItemView::DropOnly);
  list.resize(200, 200);
  QSignalSpy spy(&list, &CustomList::dropped);
  QMimeData text;
  text.setText(QStringLiteral("/data/a.dat"));
  const DropOutcome outcome = drop_from_outside(&list, &text);
  QVERIFY(!outcome.move_accepted);
  QVERIFY(!outcome.drop_accepted);
  QCOMPARE(spy.count(), 0);
}

void GuiWidgetsTest::drops_from_outside_the_application() {
  // Files from the desktop are refused by the region and language lists, of either class.
  std::vector<std::unique_ptr<CustomList>> lists;
  lists.push_back(std::make_unique<CustomList>());
  lists.push_back(std::make_unique<CustomListSelfDrag>());
  for (const auto& list : lists) {
    list->setDragDropMode(QAbstractItemView::DragDrop);
    list->resize(200, 200);
    QSignalSpy spy(list.get(), &CustomList::dropped);
    const auto data = urls_data({"file:///data/a.dat"});
    const DropOutcome outcome = drop_from_outside(list.get(), data.get());
    QVERIFY2(!outcome.move_accepted, list->metaObject()->className());
    QVERIFY2(!outcome.drop_accepted, list->metaObject()->className());
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(list->count(), 0);
  }
}

void GuiWidgetsTest::elision_label_elides_at_the_left() {
  const QString path = QStringLiteral("/home/someone/roms/dat files/Nintendo - Game Boy Advance (20240101).dat");
  ElisionLabel label(path);
  label.resize(140, 20);
  label.grab();
  QVERIFY(label.is_elided);
  QVERIFY2(label.elided_line().startsWith(QChar(0x2026)), qPrintable(label.elided_line()));
  QVERIFY(label.elided_line().endsWith(QStringLiteral(").dat")));
  QVERIFY(label.elided_line().size() < path.size());
  QCOMPARE(label.text(), path);
  // The base label holds no text, so a layout may make the label narrower than its text.
  QCOMPARE(static_cast<const QLabel&>(label).text(), QString());
  QVERIFY(label.sizeHint().width() < QFontMetrics(label.font()).horizontalAdvance(path));
  QCOMPARE(label.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

  // A text exactly as wide as the label counts as elided, yet shows whole.
  const QString exact = QStringLiteral("No output folder selected");
  label.setText(exact);
  label.resize(QFontMetrics(label.font()).horizontalAdvance(exact), 20);
  label.grab();
  QVERIFY(label.is_elided);
  QCOMPARE(label.elided_line(), exact);

  label.resize(label.width() + 40, 20);
  label.grab();
  QVERIFY(!label.is_elided);
  QCOMPARE(label.elided_line(), exact);
}

void GuiWidgetsTest::elision_label_reports_changes_of_state() {
  ElisionLabel label(QStringLiteral("short"), Qt::ElideRight);
  label.resize(200, 20);
  QSignalSpy spy(&label, &ElisionLabel::elision_changed);
  label.grab();
  QCOMPARE(spy.count(), 0);
  label.setText(QStringLiteral("a much longer text that cannot fit into two hundred pixels"));
  label.grab();
  label.grab();
  label.setText(QStringLiteral("short"));
  label.grab();
  QCOMPARE(spy.count(), 2);
  QCOMPARE(spy.at(0).front().toBool(), true);
  QCOMPARE(spy.at(1).front().toBool(), false);
}

void GuiWidgetsTest::push_button_fades_and_shows_disabled_colours() {
  QWidget window;
  auto* button = new CustomPushButton(&window);
  button->setGeometry(10, 10, 130, 41);
  window.resize(200, 100);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  const QPoint inside(20, 20);
  QCOMPARE(pixel_at(button, inside), QColor(QStringLiteral("#d3d3d3")));

  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(15, 15));
  QApplication::sendEvent(button, &enter);
  QTRY_VERIFY_WITH_TIMEOUT(button->styleSheet().contains(QStringLiteral("background-color: #c3f1d6")), 3000);
  QTRY_COMPARE_WITH_TIMEOUT(pixel_at(button, inside), QColor(QStringLiteral("#c3f1d6")), 3000);

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(button, &leave);
  QTRY_VERIFY_WITH_TIMEOUT(button->styleSheet().contains(QStringLiteral("background-color: #d3d3d3")), 3000);
  QVERIFY(button->styleSheet().contains(QStringLiteral("color: #000000")));

  // Disabled colours win whatever the fade does.
  button->setEnabled(false);
  QApplication::sendEvent(button, &enter);
  QTest::qWait(400);
  QCOMPARE(pixel_at(button, inside), QColor(QStringLiteral("#cccccc")));
  QCOMPARE(pixel_at(button, QPoint(2, 20)), QColor(QStringLiteral("#bfbfbf")));
}

// A text cut at the left shows whole in the tooltip; once it fits, the tooltip goes.
void GuiWidgetsTest::elision_label_shows_a_cut_text_in_its_tooltip() {
  const QString path = QStringLiteral("/home/someone/roms/dat files/output for the handheld sets");
  ElisionLabel label(path);
  label.resize(120, 20);
  label.grab();
  QVERIFY(label.is_elided);
  QCOMPARE(label.toolTip(), path);
  label.resize(QFontMetrics(label.font()).horizontalAdvance(path) + 40, 20);
  label.grab();
  QVERIFY(!label.is_elided);
  QCOMPARE(label.toolTip(), QString());
  label.setText(path + path);
  label.grab();
  QCOMPARE(label.toolTip(), path + path);
}

// On a dark desktop the window's own push buttons get a dark face with light text, readable at
// rest, at the start of the hover fade and while disabled; the light scheme stays as it was.
void GuiWidgetsTest::push_button_is_dark_on_a_dark_desktop() {
  const QPalette saved = QApplication::palette();
  QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x35, 0x35, 0x35));
  dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
  QApplication::setPalette(dark);
  QWidget window;
  auto* button = new CustomPushButton(&window);
  button->setText(QStringLiteral("Process DAT files"));
  button->setGeometry(10, 10, 130, 41);
  window.resize(200, 100);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  const QColor face = pixel_at(button, QPoint(8, 20));
  QVERIFY2(face.lightness() < 0x80, qPrintable(face.name()));
  const PushButtonColours colours = push_button_colours(true);
  QCOMPARE(face, colours.face);
  for (const QColor& surface : {colours.face, colours.hover})
    QVERIFY2(contrast_ratio(colours.text, surface) >= 4.5, qPrintable(surface.name()));
  QVERIFY(contrast_ratio(colours.disabled_text, colours.disabled_face) >= 3.0);
  QApplication::setPalette(saved);
  const PushButtonColours light = push_button_colours(false);
  QCOMPARE(light.face, QColor(QStringLiteral("#d3d3d3")));
  QCOMPARE(light.text, QColor(Qt::black));
}

PELLIX_GUI_TEST(GuiWidgetsTest)
#include "gui_widgets_test.moc"
