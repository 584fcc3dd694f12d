#pragma once

// The list pane operations: moving entries between an available and a selected list, and moving
// the selected entries of an ordered list up or down.

class QListWidget;

// The way order_list_items moves a selection.
enum class ListDirection { UP, DOWN };

// Moves entries from `origin` to the end of `destination` (a sorting destination places them by
// its sort): with `all_items` every row from top to bottom, otherwise the selected items in the
// order in which they were selected. Texts already in the destination are not looked for.
void move_list_items(QListWidget* origin, QListWidget* destination, bool all_items = false);

// Moves the selected entries of `list` one step up or down as one block (a selection that is not
// one block becomes one), rebuilds the list from the new order, selects the moved texts again and
// scrolls to the entry just beyond the block. Nothing happens when nothing is selected.
void order_list_items(QListWidget* list, ListDirection direction);
