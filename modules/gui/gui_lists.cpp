/*
 * Moves entries between list widgets and reorders them by text, not by item: both functions read
 * the texts, remove the old items and add new ones, so pointers to the old items are dead
 * afterwards and item data other than the text is lost.
 */
#include "modules/gui/gui_lists.hpp"

#include <QList>
#include <QListWidget>
#include <QListWidgetItem>
#include <QString>
#include <QStringList>
#include <algorithm>

void move_list_items(QListWidget* origin, QListWidget* destination, bool all_items) {
  // The items are collected before the first removal, because taking one out shifts the rows below
  // it; each row is looked up again when its turn comes.
  QList<QListWidgetItem*> items;
  if (all_items) {
    for (int row = 0; row < origin->count(); ++row) items.append(origin->item(row));
  } else {
    items = origin->selectedItems();
  }
  for (QListWidgetItem* item : items) {
    destination->addItem(item->text());
    delete origin->takeItem(origin->row(item));
  }
}

void order_list_items(QListWidget* list, ListDirection direction) {
  QList<QListWidgetItem*> selected = list->selectedItems();
  if (selected.isEmpty()) return;
  std::sort(selected.begin(), selected.end(),
            [list](QListWidgetItem* a, QListWidgetItem* b) { return list->row(a) < list->row(b); });

  const int rows = list->count();
  QStringList block;
  QStringList rest;
  for (QListWidgetItem* item : selected) block.append(item->text());
  for (int row = 0; row < rows; ++row) {
    QListWidgetItem* item = list->item(row);
    if (!item->isSelected()) rest.append(item->text());
  }

  const int top = list->row(selected.front());
  const int bottom = list->row(selected.back());
  // The block goes in front of the rest's item at `split`: one row above its first item when
  // moving up, one row below its last item when moving down, clamped to the ends.
  qsizetype split = 0;
  int scroll_row = -1;
  if (direction == ListDirection::UP) {
    split = top <= 1 ? 0 : top - 1;
    scroll_row = top - 2;
  } else {
    // With rows A B C D E and B selected, rest is A C D E, bottom is 1 and split is 4 - (5 - 1 -
    // 2) = 2, giving A C B D E.
    split = bottom >= rows - 2 ? rest.size() : rest.size() - (rows - bottom - 2);
    scroll_row = bottom + 2;
  }
  const QStringList order = rest.mid(0, split) + block + rest.mid(split);

  list->clear();
  list->addItems(order);
  for (const QString& text : block) {
    const QList<QListWidgetItem*> matches = list->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!matches.isEmpty()) matches.front()->setSelected(true);
  }
  if (scroll_row >= 0 && scroll_row < list->count()) list->scrollToItem(list->item(scroll_row));
}
