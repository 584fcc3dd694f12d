// Tests of the list pane operations: moving entries between an available and a selected list, and
// moving a selection up or down as one block, with the reselection and scrolling that follow.

#include "modules/gui/gui_lists.hpp"

#include <QListWidget>
#include <QScrollBar>
#include <QStringList>
#include <QtTest/QtTest>
#include <memory>
#include <vector>

#include "gui_test_registry.hpp"
#include "modules/gui/gui_widgets.hpp"

namespace {

QStringList texts(const QListWidget& list) {
  QStringList result;
  for (int row = 0; row < list.count(); ++row) result.append(list.item(row)->text());
  return result;
}

QStringList selected_texts(const QListWidget& list) {
  QStringList result;
  for (int row = 0; row < list.count(); ++row) {
    if (list.item(row)->isSelected()) result.append(list.item(row)->text());
  }
  return result;
}

// Selects the rows in the given order, one at a time with the control key held, as a user does.
void control_click_rows(QListWidget& list, const std::vector<int>& rows) {
  for (int row : rows) {
    const QPoint centre = list.visualItemRect(list.item(row)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, centre);
  }
}

// Whether the whole of the row lies inside the list's visible area.
bool row_visible(const QListWidget& list, int row) {
  return list.viewport()->rect().contains(list.visualItemRect(list.item(row)));
}

// A shown ordered list of the given texts, as the Selected lists of the window are.
std::unique_ptr<CustomListSelfDrag> ordered_list(const QStringList& items) {
  auto list = std::make_unique<CustomListSelfDrag>();
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->addItems(items);
  list->resize(200, 300);
  list->show();
  if (!QTest::qWaitForWindowExposed(list.get())) qWarning("the list was not exposed");
  return list;
}

// Makes the list two rows high and scrolls it to the top, so that a later scroll can be seen.
void show_two_rows(QListWidget& list) {
  list.resize(list.width(), 2 * list.sizeHintForRow(0) + 2 * list.frameWidth());
  QCoreApplication::processEvents();
  list.scrollToTop();
  QCoreApplication::processEvents();
}

}  // namespace

class GuiListsTest : public QObject {
  Q_OBJECT

 private slots:
  // The table of block moves on the rows A to F: new order, reselection, and the row scrolled
  // into view (-1 when nothing scrolls and the list stays at its top).
  void order_worked_example() {
    struct Case {
      const char* name;
      std::vector<int> selection;
      ListDirection direction;
      QStringList order;
      QStringList reselected;
      int scrolled_row;
    };
    const std::vector<Case> cases = {
        {"C, E up", {2, 4}, ListDirection::UP, {"A", "C", "E", "B", "D", "F"}, {"C", "E"}, 0},
        {"C, E down", {2, 4}, ListDirection::DOWN, {"A", "B", "D", "F", "C", "E"}, {"C", "E"}, -1},
        {"B up", {1}, ListDirection::UP, {"B", "A", "C", "D", "E", "F"}, {"B"}, -1},
        {"B down", {1}, ListDirection::DOWN, {"A", "C", "B", "D", "E", "F"}, {"B"}, 3},
        {"A up", {0}, ListDirection::UP, {"A", "B", "C", "D", "E", "F"}, {"A"}, -1},
        {"E down", {4}, ListDirection::DOWN, {"A", "B", "C", "D", "F", "E"}, {"E"}, -1},
        {"F, B down", {5, 1}, ListDirection::DOWN, {"A", "C", "D", "E", "B", "F"}, {"B", "F"}, -1},
        {"D, F up", {3, 5}, ListDirection::UP, {"A", "B", "D", "F", "C", "E"}, {"D", "F"}, 1},
        {"A, B, C down", {0, 1, 2}, ListDirection::DOWN, {"D", "A", "B", "C", "E", "F"}, {"A", "B", "C"}, 4},
    };
    for (const Case& c : cases) {
      auto list = ordered_list({"A", "B", "C", "D", "E", "F"});
      control_click_rows(*list, c.selection);
      show_two_rows(*list);
      // Marks the items, so that a rebuilt list (new items without the mark) can be told apart.
      for (int row = 0; row < list->count(); ++row) list->item(row)->setData(Qt::UserRole, 1);

      order_list_items(list.get(), c.direction);

      QVERIFY2(texts(*list) == c.order, c.name);
      QVERIFY2(selected_texts(*list) == c.reselected, c.name);
      // The list is rebuilt even when the order stays the same.
      QVERIFY2(!list->item(0)->data(Qt::UserRole).isValid(), c.name);
      if (c.scrolled_row < 0) {
        QVERIFY2(list->verticalScrollBar()->value() == 0, c.name);
      } else {
        QVERIFY2(row_visible(*list, c.scrolled_row), c.name);
      }
    }
  }

  // The worked example's scroll targets lie outside the view before the move, so the checks
  // above see a real scroll: a scroll to row 3 or 4 of a two-row view moves the bar.
  void order_scrolls_beyond_the_block() {
    auto list = ordered_list({"A", "B", "C", "D", "E", "F"});
    control_click_rows(*list, {1});
    show_two_rows(*list);
    QVERIFY(!row_visible(*list, 3));
    order_list_items(list.get(), ListDirection::DOWN);
    QVERIFY(row_visible(*list, 3));
    QVERIFY(list->verticalScrollBar()->value() > 0);
  }

  void order_without_selection_keeps_the_list() {
    for (ListDirection direction : {ListDirection::UP, ListDirection::DOWN}) {
      auto list = ordered_list({"A", "B", "C"});
      list->setCurrentRow(1, QItemSelectionModel::NoUpdate);
      const std::vector<QListWidgetItem*> before = {list->item(0), list->item(1), list->item(2)};
      order_list_items(list.get(), direction);
      QCOMPARE(texts(*list), QStringList({"A", "B", "C"}));
      for (int row = 0; row < 3; ++row) QCOMPARE(list->item(row), before[row]);
      QCOMPARE(list->currentRow(), 1);
    }
  }

  // A texts that occurs twice: the first item with the text is selected again.
  void order_reselects_the_first_equal_text() {
    auto list = ordered_list({"A", "B", "A", "C"});
    control_click_rows(*list, {3});
    order_list_items(list.get(), ListDirection::UP);
    QCOMPARE(texts(*list), QStringList({"A", "B", "C", "A"}));
    QCOMPARE(selected_texts(*list), QStringList({"C"}));
  }

  // Entries picked one by one go to the end of a selected list in the order they were picked.
  void move_selection_in_picking_order() {
    auto available = ordered_list({"A", "B", "C", "D", "E", "F"});
    auto selected = ordered_list({"X"});
    control_click_rows(*available, {5, 1});
    move_list_items(available.get(), selected.get());
    QCOMPARE(texts(*selected), QStringList({"X", "F", "B"}));
    QCOMPARE(texts(*available), QStringList({"A", "C", "D", "E"}));
  }

  // Everything from a selected list goes back into the sorting available list.
  void move_all_into_a_sorting_list() {
    auto selected = ordered_list({"USA", "Europe", "Japan"});
    CustomList available;
    available.setSortingEnabled(true);
    available.sortItems(Qt::AscendingOrder);
    available.addItems({"Brazil", "World"});
    control_click_rows(*selected, {1});  // the selection plays no part
    move_list_items(selected.get(), &available, true);
    QCOMPARE(selected->count(), 0);
    QCOMPARE(texts(available), QStringList({"Brazil", "Europe", "Japan", "USA", "World"}));
  }

  void move_without_selection_does_nothing() {
    auto available = ordered_list({"A", "B"});
    auto selected = ordered_list({"C"});
    move_list_items(available.get(), selected.get());
    QCOMPARE(texts(*available), QStringList({"A", "B"}));
    QCOMPARE(texts(*selected), QStringList({"C"}));
  }

  // Texts already in the destination are not looked for: the move adds a second one.
  void move_does_not_merge_equal_texts() {
    auto available = ordered_list({"A", "B"});
    auto selected = ordered_list({"A"});
    move_list_items(available.get(), selected.get(), true);
    QCOMPARE(texts(*selected), QStringList({"A", "A", "B"}));
    QCOMPARE(available->count(), 0);
  }
};

PELLIX_GUI_TEST(GuiListsTest)
#include "gui_lists_test.moc"
