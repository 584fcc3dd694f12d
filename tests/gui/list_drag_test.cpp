// Real drags between the custom lists: the mouse presses an item, moves far enough to start a
// drag, and while the drag loop runs moves over the target and releases. This needs a platform
// whose drags run a drag loop inside the application (minimal); the offscreen platform ends every
// drag at once, so there the class skips.

#include <QApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QtTest/QtTest>

#include <memory>

#include "gui_test_registry.hpp"
#include "modules/gui/gui_widgets.hpp"

namespace {

QStringList texts_of(const QListWidget* list) {
  QStringList texts;
  for (int row = 0; row < list->count(); ++row) texts.append(list->item(row)->text());
  return texts;
}

// Sets a list up as the settings pages do: drag and drop, moving by default.
template <typename List>
List* make_list(QWidget* parent, const QStringList& items) {
  auto* list = new List(parent);
  list->setDragDropMode(QAbstractItemView::DragDrop);
  list->setDefaultDropAction(Qt::MoveAction);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->addItems(items);
  return list;
}

// What a receiver of `dropped` saw when the signal came.
struct DropRecord {
  int emissions = 0;
  bool event_was_null = true;
  QStringList source_at_signal;
  QStringList target_at_signal;
};

void record_drops(CustomList* target, const QListWidget* source, DropRecord& record) {
  QObject::connect(target, &CustomList::dropped, target, [target, source, &record](QDropEvent* e) {
    ++record.emissions;
    record.event_was_null = record.event_was_null && e == nullptr;
    record.source_at_signal = texts_of(source);
    record.target_at_signal = texts_of(target);
  });
}

// Drags the item at `row` of `source` and drops it on `target` at `drop_point` (viewport
// coordinates; the centre of the viewport when not given).
void drag_item(QListWidget* source, int row, QListWidget* target, QPoint drop_point = QPoint()) {
  if (drop_point.isNull()) drop_point = target->viewport()->rect().center();
  const QPoint start = source->visualItemRect(source->item(row)).center();
  QTest::mousePress(source->viewport(), Qt::LeftButton, Qt::NoModifier, start);
  // Runs inside the drag loop that the moves below start.
  QTimer::singleShot(50, target, [target, drop_point] {
    QTest::mouseMove(target->viewport(), drop_point);
    QTest::mouseMove(target->viewport(), drop_point + QPoint(1, 1));
    QTest::mouseRelease(target->viewport(), Qt::LeftButton, Qt::NoModifier, drop_point + QPoint(1, 1));
  });
  QTest::mouseMove(source->viewport(), start + QPoint(5, 0));
  QTest::mouseMove(source->viewport(), start + QPoint(40, 0));
  QCoreApplication::processEvents();
}

}  // namespace

class ListDragTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void available_to_selected_is_reported_after_the_source_let_go();
  void selected_back_to_available();
  void plain_list_refuses_its_own_items();
  void self_drag_list_reorders_itself();

 private:
  std::unique_ptr<QWidget> window;
  CustomList* available = nullptr;
  CustomListSelfDrag* selected = nullptr;
};

void ListDragTest::init() {
  // Skipped test by test: a skip in initTestCase would also silence the classes run after it.
  if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
    QSKIP("the offscreen platform ends drags at once; run with QT_QPA_PLATFORM=minimal");
  }
  window = std::make_unique<QWidget>();
  auto* layout = new QHBoxLayout(window.get());
  available = make_list<CustomList>(window.get(), {"Europe", "Japan", "USA"});
  selected = make_list<CustomListSelfDrag>(window.get(), {"World", "Asia", "Korea"});
  layout->addWidget(available);
  layout->addWidget(selected);
  window->resize(420, 300);
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void ListDragTest::cleanup() { window.reset(); }

void ListDragTest::available_to_selected_is_reported_after_the_source_let_go() {
  DropRecord record;
  record_drops(selected, available, record);
  drag_item(available, 0, selected, selected->viewport()->rect().bottomLeft() + QPoint(5, -5));

  QCOMPARE(texts_of(available), (QStringList{"Japan", "USA"}));
  QVERIFY(texts_of(selected).contains(QStringLiteral("Europe")));
  QCOMPARE(selected->count(), 4);
  QCOMPARE(record.emissions, 1);
  QVERIFY(record.event_was_null);
  // The receiver already saw the item gone from the source list.
  QCOMPARE(record.source_at_signal, (QStringList{"Japan", "USA"}));
  QCOMPARE(record.target_at_signal, texts_of(selected));
}

void ListDragTest::selected_back_to_available() {
  DropRecord record;
  record_drops(available, selected, record);
  drag_item(selected, 1, available);

  QCOMPARE(texts_of(selected), (QStringList{"World", "Korea"}));
  QVERIFY(texts_of(available).contains(QStringLiteral("Asia")));
  QCOMPARE(record.emissions, 1);
  QCOMPARE(record.source_at_signal, (QStringList{"World", "Korea"}));
}

void ListDragTest::plain_list_refuses_its_own_items() {
  DropRecord record;
  record_drops(available, available, record);
  drag_item(available, 0, available, available->visualItemRect(available->item(2)).center());
  QCoreApplication::processEvents();

  QCOMPARE(texts_of(available), (QStringList{"Europe", "Japan", "USA"}));
  QCOMPARE(record.emissions, 0);
}

void ListDragTest::self_drag_list_reorders_itself() {
  DropRecord record;
  record_drops(selected, selected, record);
  // Below the last item: "World" moves to the end.
  drag_item(selected, 0, selected, selected->viewport()->rect().bottomLeft() + QPoint(5, -5));

  QCOMPARE(texts_of(selected), (QStringList{"Asia", "Korea", "World"}));
  QCOMPARE(record.emissions, 1);
  QVERIFY(record.event_was_null);
  QCOMPARE(record.target_at_signal, (QStringList{"Asia", "Korea", "World"}));
}

PELLIX_GUI_TEST(ListDragTest)
#include "list_drag_test.moc"
