/*
 * Connects the DAT list, the six selected-entries lists and the controls of the System tab to
 * their handlers. wire_system_tab runs one wiring function per area, and afterwards control enters
 * only through Qt signals. Handlers call the tab's methods for work that needs its state, and free
 * list and check-box helpers for the rest. Check boxes are connected through clicked, which Qt
 * doesn't emit for setChecked, so filling the tab from a settings file triggers none of these
 * handlers.
 */
#include "modules/gui/gui_system_wiring.hpp"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

#include <utility>

#include "modules/gui/gui_global.hpp"
#include "modules/gui/gui_lists.hpp"
#include "modules/gui/gui_utils.hpp"
#include "modules/gui/gui_widgets.hpp"

namespace {

// Connects `signal` of `sender` to `handler`, with the System tab as context.
template <class Sender, class Signal, class Handler>
void on(Sender* sender, Signal signal, SystemTab* tab, Handler handler) {
  // The context object ties the connection's life to the tab: Qt drops it when the tab or the
  // sender is destroyed, so no handler runs with a dead tab pointer.
  QObject::connect(sender, signal, tab, std::move(handler));
}

void wire_dat_list(MainWindow* window, SystemTab* tab) {
  Ui_MainWindow& ui = window->ui;
  CustomListDropFiles* dats = ui.listWidgetOpenFiles;
  on(dats, &QAbstractItemView::clicked, tab, [=] { tab->system_settings(dats); });
  // Every key reloads, arrows included: the list has moved its selection before it signals.
  on(dats, &CustomList::keyPressed, tab, [=] { tab->system_settings(dats); });
  // Must stay connected after the reload: Qt runs handlers in connection order, so Delete first
  // reloads the tab for the selection as it stands, then on_key removes the selected DATs.
  on(dats, &CustomList::keyPressed, tab, [=](int key) { tab->on_key(key, dats); });
  // The casts give the braced list a single element type, which the loop needs. The three global
  // lists share the System tab's key handler.
  for (CustomList* list : {static_cast<CustomList*>(ui.listWidgetGlobalSelectedRegions),
                           static_cast<CustomList*>(ui.listWidgetGlobalSelectedLanguages),
                           static_cast<CustomList*>(ui.listWidgetGlobalLocalizationSelectedLanguages),
                           static_cast<CustomList*>(ui.listWidgetSystemSelectedRegions),
                           static_cast<CustomList*>(ui.listWidgetSystemSelectedLanguages),
                           static_cast<CustomList*>(ui.listWidgetSystemLocalizationSelectedLanguages)}) {
    on(list, &CustomList::keyPressed, tab, [=](int key) { tab->on_key(key, list); });
  }
}

void wire_paths(MainWindow* window, SystemTab* tab) {
  Ui_MainWindow& ui = window->ui;
  QCheckBox* override_box = ui.checkBoxSystemOverridePaths;
  QCheckBox* replace = ui.checkBoxSystemReplaceInputDats;
  // system_enable has to run first, because it acts on the whole group. With both boxes checked it
  // enables the group, then the output widgets go off again; in the other order they would end up
  // enabled.
  on(override_box, &QCheckBox::clicked, tab, [=, &ui] {
    system_enable(override_box, tab->override_group(override_box));
    // A checked Replace box keeps the output widgets off, as a load leaves them.
    if (override_box->isChecked() && replace->isChecked())
      disable_incompatible_element(replace, system_output_widgets(ui));
  });
  for (const SystemPath& path : system_paths()) {
    // The lambda copies the SystemPath entry, while `ui` refers to the window's own member and so
    // stays valid after this function returns. The field is looked up at click time, so the
    // chooser gets the path of the system loaded by then.
    on(ui.*path.choose, &QPushButton::clicked, tab, [=, &ui] {
      std::string& field = window->*path.field;
      set_path(window, field, ui.*path.label, field, path.kind);
    });
  }
  for (const SystemPath& path : system_paths()) {
    QPushButton* clear = ui.*path.clear;
    on(clear, &QPushButton::clicked, tab, [=] { tab->clear_system_paths(clear); });
  }
  on(replace, &QCheckBox::clicked, tab, [=, &ui] { disable_incompatible_element(replace, system_output_widgets(ui)); });
}

void wire_panes(MainWindow* window, SystemTab* tab) {
  Ui_MainWindow& ui = window->ui;
  for (QCheckBox* box :
       {ui.checkBoxSystemOverrideLanguages, ui.checkBoxSystemOverrideRegions, ui.checkBoxSystemOverrideLocalization}) {
    on(box, &QCheckBox::clicked, tab, [=] { system_enable(box, tab->override_group(box)); });
  }
  // The array is a temporary that ends with the loop, so the handlers capture copies of the list
  // pointers.
  for (const SystemPane& pane : system_panes(ui)) {
    QListWidget* available = pane.available;
    QListWidget* selected = pane.selected;
    // move_list_items takes the source list first, then the destination; the two "all" buttons
    // pass true, while left and right leave the argument out.
    on(pane.all_left, &QPushButton::clicked, tab, [=] { move_list_items(selected, available, true); });
    on(pane.all_right, &QPushButton::clicked, tab, [=] { move_list_items(available, selected, true); });
    on(pane.down, &QPushButton::clicked, tab, [=] { order_list_items(selected, ListDirection::DOWN); });
    on(pane.left, &QPushButton::clicked, tab, [=] { move_list_items(selected, available); });
    on(pane.right, &QPushButton::clicked, tab, [=] { move_list_items(available, selected); });
    on(pane.up, &QPushButton::clicked, tab, [=] { order_list_items(selected, ListDirection::UP); });
  }
  on(ui.buttonSystemDefaultRegionOrder, &QPushButton::clicked, tab,
     [=] { default_english_order(window, tab->default_region_order(), "system"); });

  QCheckBox* video = ui.checkBoxSystemOverrideVideo;
  on(video, &QCheckBox::clicked, tab, [=] { system_enable(video, tab->override_group(video)); });
  QListWidget* standards = ui.listWidgetSystemVideoStandards;
  // Video standards have one list and no available counterpart, so these buttons change only the
  // order.
  on(ui.buttonSystemVideoStandardDown, &QPushButton::clicked, tab,
     [=] { order_list_items(standards, ListDirection::DOWN); });
  on(ui.buttonSystemVideoStandardUp, &QPushButton::clicked, tab,
     [=] { order_list_items(standards, ListDirection::UP); });
}

void wire_exclusions(MainWindow* window, SystemTab* tab) {
  Ui_MainWindow& ui = window->ui;
  QCheckBox* override_box = ui.checkBoxSystemOverrideExclusions;
  on(override_box, &QCheckBox::clicked, tab, [=] { system_enable(override_box, tab->override_group(override_box)); });
  for (QCheckBox* box : tab->system_unlicensed_checkboxes()) {
    on(box, &QCheckBox::clicked, tab, [=] { tab->unlicensed_all(); });
  }
  // The reverse of the three connections above. A click on an unchecked tristate box makes it
  // partial, which the handler turns into checked, and the three boxes then become checked too.
  on(ui.checkBoxSystemExcludeUnlicensedAll, &QCheckBox::clicked, tab, [=] { tab->clicked_unlicensed_all(); });
  on(ui.buttonSystemDeselectAllExclude, &QPushButton::clicked, tab,
     [=] { select_checkboxes(tab->system_exclude_checkboxes(), false); });
  on(ui.buttonSystemSelectAllExclude, &QPushButton::clicked, tab,
     [=] { select_checkboxes(tab->system_exclude_checkboxes(), true); });
}

void wire_options(MainWindow* window, SystemTab* tab) {
  Ui_MainWindow& ui = window->ui;
  QCheckBox* override_box = ui.checkBoxSystemOverrideOptions;
  on(override_box, &QCheckBox::clicked, tab, [=] { system_enable(override_box, tab->override_group(override_box)); });
  QCheckBox* disable_1g1r = ui.checkBoxSystemOptionsDisable1G1R;
  QCheckBox* legacy = ui.checkBoxSystemOptionsLegacy;
  QCheckBox* split_regions = ui.checkBoxSystemOptionsSplitRegions;
  // Legacy conflicts with both other boxes, while those two conflict only with Legacy. Each of
  // them therefore passes Legacy in the second argument and its compatible partner in the third.
  on(disable_1g1r, &QCheckBox::clicked, tab,
     [=] { disable_incompatible_checkbox(disable_1g1r, {legacy}, {split_regions}); });
  on(legacy, &QCheckBox::clicked, tab, [=] { disable_incompatible_checkbox(legacy, {disable_1g1r, split_regions}); });
  on(split_regions, &QCheckBox::clicked, tab,
     [=] { disable_incompatible_checkbox(split_regions, {legacy}, {disable_1g1r}); });
  QCheckBox* names = ui.checkBoxSystemOptions1G1RNames;
  QWidget* prefix_frame = ui.frameSystemOptions1G1RPrefix;
  on(names, &QCheckBox::clicked, tab, [=] { show_hide(names, prefix_frame); });
  on(ui.checkBoxSystemOptionsPreferRetro, &QCheckBox::clicked, tab, [=] { tab->label_retroachievements(); });
  QCheckBox* trace = ui.checkBoxSystemOptionsTrace;
  QWidget* trace_frame = ui.frameSystemOptionsTrace;
  on(trace, &QCheckBox::clicked, tab, [=] { show_hide(trace, trace_frame); });

  QCheckBox* post_filter = ui.checkBoxSystemOverridePostFilter;
  on(post_filter, &QCheckBox::clicked, tab, [=] { system_enable(post_filter, tab->override_group(post_filter)); });
}

}  // namespace

// Call once per window, after its widgets exist and the tab has collected its check boxes, since
// both are read here. A second call would connect every handler again, so one click on a down
// button would run the move twice.
void wire_system_tab(MainWindow* main_window, SystemTab* tab) {
  wire_dat_list(main_window, tab);
  wire_paths(main_window, tab);
  wire_panes(main_window, tab);
  wire_exclusions(main_window, tab);
  wire_options(main_window, tab);
}
