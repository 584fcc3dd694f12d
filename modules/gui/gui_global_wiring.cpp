/*
 * Connects the Global tab's controls, the menu actions, the DAT list and the Go and Stop buttons
 * to their handlers, one helper for each area, all called from wire_gui_global. The connections of
 * buttons, boxes and actions use the main window as context object, so Qt drops them when the
 * window goes. Handlers keep references to dat_details and config, which must therefore outlive
 * the window. Check boxes are connected through clicked, which setChecked does not emit, so a
 * handler can set other boxes without starting their handlers in turn. The one piece of state held
 * here is the replaceable opener for web addresses.
 */
#include "modules/gui/gui_global_wiring.hpp"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDropEvent>
#include <QIcon>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

#include "modules/constants.hpp"
#include "modules/gui/gui_config.hpp"
#include "modules/gui/gui_dat_list.hpp"
#include "modules/gui/gui_global.hpp"
#include "modules/gui/gui_lists.hpp"
#include "modules/gui/gui_utils.hpp"
#include "modules/gui/gui_widgets.hpp"
#include "modules/gui/gui_windows.hpp"

namespace {

// The static is created empty on first use and returned by reference, so set_url_opener can
// replace it in place and open_web_address sees the change.
UrlOpener& url_opener() {
  static UrlOpener opener;
  return opener;
}

// clicked carries a bool, but Qt lets a handler take fewer arguments than its signal, so the
// lambdas here can do without it.
template <typename Handler>
void on_click(QPushButton* button, MainWindow* main_window, Handler handler) {
  QObject::connect(button, &QPushButton::clicked, main_window, std::move(handler));
}

// The box already has its new state when clicked arrives, so a handler that reads isChecked sees
// the state after the click.
template <typename Handler>
void on_click(QCheckBox* box, MainWindow* main_window, Handler handler) {
  QObject::connect(box, &QCheckBox::clicked, main_window, std::move(handler));
}

template <typename Handler>
void on_trigger(QAction* action, MainWindow* main_window, Handler handler) {
  QObject::connect(action, &QAction::triggered, main_window, std::move(handler));
}

void wire_paths(MainWindow* window) {
  Ui_MainWindow& ui = window->ui;
  on_click(ui.buttonGlobalChooseOutput, window, [window] {
    set_path(window, window->output_folder, window->ui.labelGlobalOutputFolder, window->output_folder);
  });
  // ui refers to a member of the window, not to a local object, so this capture by reference stays
  // valid after wire_paths returns.
  on_click(ui.checkBoxGlobalReplaceInputDats, window, [&ui] {
    disable_incompatible_element(ui.checkBoxGlobalReplaceInputDats,
                                 {ui.buttonGlobalChooseOutput, ui.labelGlobalSelectOutput, ui.labelGlobalOutputFolder});
  });
}

void wire_panes(MainWindow* window, std::vector<std::string> default_regions) {
  Ui_MainWindow& ui = window->ui;
  // One Available and Selected pair with its six buttons. The entries of the table below are
  // matched by position, and as neighbouring fields share a type, two swapped buttons would still
  // compile and only act wrongly.
  struct Pane {
    QListWidget* available;
    QListWidget* selected;
    QPushButton* all_right;
    QPushButton* right;
    QPushButton* left;
    QPushButton* all_left;
    QPushButton* up;
    QPushButton* down;
  };
  const Pane panes[] = {
      {ui.listWidgetGlobalAvailableRegions, ui.listWidgetGlobalSelectedRegions, ui.buttonGlobalRegionAllRight,
       ui.buttonGlobalRegionRight, ui.buttonGlobalRegionLeft, ui.buttonGlobalRegionAllLeft, ui.buttonGlobalRegionUp,
       ui.buttonGlobalRegionDown},
      {ui.listWidgetGlobalAvailableLanguages, ui.listWidgetGlobalSelectedLanguages, ui.buttonGlobalLanguageAllRight,
       ui.buttonGlobalLanguageRight, ui.buttonGlobalLanguageLeft, ui.buttonGlobalLanguageAllLeft,
       ui.buttonGlobalLanguageUp, ui.buttonGlobalLanguageDown},
      {ui.listWidgetGlobalLocalizationAvailableLanguages, ui.listWidgetGlobalLocalizationSelectedLanguages,
       ui.buttonGlobalLocalizationAllRight, ui.buttonGlobalLocalizationRight, ui.buttonGlobalLocalizationLeft,
       ui.buttonGlobalLocalizationAllLeft, ui.buttonGlobalLocalizationUp, ui.buttonGlobalLocalizationDown},
  };
  for (const Pane& pane : panes) {
    // The handlers outlive the panes array, so they capture copies of these pointers; a captured
    // reference to pane would dangle once this function returns.
    QListWidget* available = pane.available;
    QListWidget* selected = pane.selected;
    // The first list is the one names leave, the second the one they go to, so the left buttons
    // make the same call with the lists swapped. The extra true marks the buttons that move
    // everything.
    on_click(pane.all_right, window, [=] { move_list_items(available, selected, true); });
    on_click(pane.right, window, [=] { move_list_items(available, selected); });
    on_click(pane.left, window, [=] { move_list_items(selected, available); });
    on_click(pane.all_left, window, [=] { move_list_items(selected, available, true); });
    on_click(pane.up, window, [=] { order_list_items(selected, ListDirection::UP); });
    on_click(pane.down, window, [=] { order_list_items(selected, ListDirection::DOWN); });
  }
  QListWidget* video = ui.listWidgetGlobalVideoStandards;
  on_click(ui.buttonGlobalVideoStandardUp, window, [=] { order_list_items(video, ListDirection::UP); });
  on_click(ui.buttonGlobalVideoStandardDown, window, [=] { order_list_items(video, ListDirection::DOWN); });
  // The handler owns the default names, so the button can put them back on each click without
  // going to the configuration again.
  on_click(ui.buttonGlobalDefaultRegionOrder, window,
           [window, regions = std::move(default_regions)] { default_english_order(window, regions, "global"); });
}

void wire_exclusions(MainWindow* window) {
  Ui_MainWindow& ui = window->ui;
  // Boxes are found by object name, so a new box in this tab whose name fits the pattern joins the
  // Select all and Deselect all buttons without a change here. The pattern also fits
  // checkBoxGlobalExcludeUnlicensedAll.
  const std::vector<QCheckBox*> exclusions =
      checkboxes_matching(ui.tabGlobalExclusions, QStringLiteral("checkBoxGlobalExclude.*"));
  // The closing $ keeps the three-state box out of its own group: checkBoxGlobalExcludeUnlicensed
  // fits, checkBoxGlobalExcludeUnlicensedAll does not. With it included, the box would be counted
  // as one of the boxes it sums up.
  const std::vector<QCheckBox*> unlicensed = checkboxes_matching(
      ui.tabGlobalExclusions, QStringLiteral("checkBoxGlobalExclude(Aftermarket|Pirate|Unlicensed)$"));
  QCheckBox* all_box = ui.checkBoxGlobalExcludeUnlicensedAll;
  on_click(ui.buttonGlobalSelectAllExclude, window, [exclusions] { select_checkboxes(exclusions, true); });
  on_click(ui.buttonGlobalDeselectAllExclude, window, [exclusions] { select_checkboxes(exclusions, false); });
  // The two directions are wired apart: a click on one of the group updates the three-state box,
  // and a click on that box sets the group.
  for (QCheckBox* box : unlicensed) on_click(box, window, [=] { unlicensed_all(all_box, unlicensed); });
  on_click(all_box, window, [=] { clicked_unlicensed_all(all_box, unlicensed); });
}

void wire_options(MainWindow* window) {
  Ui_MainWindow& ui = window->ui;
  QCheckBox* disable_1g1r = ui.checkBoxGlobalOptionsDisable1G1R;
  QCheckBox* legacy = ui.checkBoxGlobalOptionsLegacy;
  QCheckBox* split_regions = ui.checkBoxGlobalOptionsSplitRegions;
  // Disable 1G1R and Split regions may be checked together, but each excludes Legacy. Each call
  // names the other box in its last list, because Legacy has to stay disabled while either is
  // checked, the same rule as in apply_legacy_rule_states.
  on_click(disable_1g1r, window, [=] { disable_incompatible_checkbox(disable_1g1r, {legacy}, {split_regions}); });
  on_click(legacy, window, [=] { disable_incompatible_checkbox(legacy, {disable_1g1r, split_regions}); });
  on_click(split_regions, window, [=] { disable_incompatible_checkbox(split_regions, {legacy}, {disable_1g1r}); });
  ui.frameGlobalOptions1G1RPrefix->hide();
  ui.frameGlobalOptionsTrace->hide();

  on_click(ui.checkBoxGlobalOptions1G1RNames, window,
           [&ui] { show_hide(ui.checkBoxGlobalOptions1G1RNames, ui.frameGlobalOptions1G1RPrefix); });
  on_click(ui.checkBoxGlobalOptionsTrace, window,
           [&ui] { show_hide(ui.checkBoxGlobalOptionsTrace, ui.frameGlobalOptionsTrace); });
  on_click(ui.checkBoxGlobalOptionsPreferRetro, window, [&ui] {
    label_retroachievements(ui.checkBoxGlobalOptionsPreferRetro, ui.checkBoxGlobalOptionsRetroAchievements);
  });
}

void wire_menus(MainWindow* window, DatDetails& dat_details, Config& config) {
  Ui_MainWindow& ui = window->ui;
  // The window pointer is copied, while dat_details and config are captured by reference, so the
  // handlers work on the live data and not on a snapshot from start-up.
  on_trigger(ui.actionSettings, window,
             [=, &dat_details, &config] { open_settings_dialog(window, dat_details, config); });
  on_trigger(ui.actionCloneListNameTool, window, [window] { CloneListNameToolWindow(window); });
  // Differs from the Go button's call only in the last argument. The null pointer says that no
  // Settings dialog takes part; open_settings_dialog passes its own dialog there.
  on_trigger(ui.actionCloneListUpdates, window,
             [=, &dat_details, &config] { write_config(window, dat_details, config, nullptr, true, true); });
  // close sends the window a close event, so leaving through the menu takes the same path as
  // closing the window by its frame.
  on_trigger(ui.actionExit, window, [window] { window->close(); });
  on_trigger(ui.actionDocs, window, [] { open_web_address(documentation_address()); });
  on_trigger(ui.actionGitHub, window, [] { open_web_address(issue_tracker_address()); });
  on_trigger(ui.actionAbout, window, [window] { open_about_dialog(window); });
}

void wire_dat_list(MainWindow* window, DatDetails& dat_details, Config& config) {
  Ui_MainWindow& ui = window->ui;
  QListWidget* list = ui.listWidgetOpenFiles;
  on_click(ui.buttonAddDats, window,
           [=, &dat_details, &config] { add_list_items(list, dat_details, config, window, ListInput::FILES); });
  on_click(ui.buttonAddFolder, window,
           [=, &dat_details, &config] { add_list_items(list, dat_details, config, window, ListInput::FOLDER); });
  on_click(ui.buttonAddFolderRecursive, window,
           [=, &dat_details, &config] { add_list_items(list, dat_details, config, window, ListInput::FOLDER, true); });
  on_click(ui.buttonQuickImport, window,
           [=, &dat_details, &config] { quick_import_folder(dat_details, config, window); });
  on_click(ui.buttonDeleteDats, window,
           [=, &dat_details] { remove_list_items(list, dat_details, window->ui.labelSystemSettings, window, false); });
  on_click(ui.buttonClearDats, window,
           [=, &dat_details] { remove_list_items(list, dat_details, window->ui.labelSystemSettings, window, true); });
  // Connects through the ui member because the dropped signal belongs to CustomList, while `list`
  // is only a QListWidget pointer. The handler passes no files on: DROPPED tells add_list_items to
  // take them from the list.
  QObject::connect(ui.listWidgetOpenFiles, &CustomList::dropped, window, [=, &dat_details, &config] {
    add_list_items(list, dat_details, config, window, ListInput::DROPPED);
  });
}

void wire_go_stop(MainWindow* window, DatDetails& dat_details, Config& config) {
  on_click(window->ui.buttonGo, window,
           [=, &dat_details, &config] { write_config(window, dat_details, config, nullptr, true); });
  on_click(window->ui.buttonStop, window, [window] { window->stop_threads(); });
}

// The title tool window: top level, made once; it goes with the main window that owns it.
void make_title_tool(MainWindow* window, const Config& config) {
  // Made without a parent, so Qt does not delete it along with the main window; the connection
  // below does that.
  auto* tool = new TitleToolWindow(config);
  window->new_window = tool;
  // destroyed is emitted when the MainWindow part of the object is already gone, so the handler
  // may use only the tool pointer. With the tool as context, the connection ends if the tool is
  // deleted earlier, which prevents a second delete.
  QObject::connect(window, &QObject::destroyed, tool, [tool] { delete tool; });
}

}  // namespace

// Works from the count of checked boxes: of three, 3 gives checked, 0 unchecked, and 1 or 2
// partially checked. An empty group would give checked, since 0 equals its size.
void unlicensed_all(QCheckBox* all_box, const std::vector<QCheckBox*>& unlicensed_boxes) {
  std::size_t checked = 0;
  for (const QCheckBox* box : unlicensed_boxes)
    if (box->isChecked()) ++checked;
  if (checked == unlicensed_boxes.size()) {
    all_box->setCheckState(Qt::Checked);
  } else if (checked == 0) {
    all_box->setCheckState(Qt::Unchecked);
  } else {
    all_box->setCheckState(Qt::PartiallyChecked);
  }
}

void clicked_unlicensed_all(QCheckBox* all_box, const std::vector<QCheckBox*>& unlicensed_boxes) {
  // Qt moves a three-state box from unchecked to partial to checked and round again. A click on an
  // unchecked box thus arrives as partial and is raised to checked, one on a partial box arrives
  // as checked, and one on a checked box arrives as unchecked. A mixed group is therefore
  // completed first and cleared by the next click.
  if (all_box->checkState() == Qt::PartiallyChecked) all_box->setCheckState(Qt::Checked);
  const bool checked = all_box->checkState() == Qt::Checked;
  for (QCheckBox* box : unlicensed_boxes) box->setChecked(checked);
}

void label_retroachievements(QCheckBox* prefer_retro, QCheckBox* label_retro) {
  if (prefer_retro->isChecked()) {
    // The earlier state is not remembered: a label box that was unchecked before stays checked
    // after prefer_retro is cleared, until the user changes it.
    label_retro->setChecked(true);
    label_retro->setEnabled(false);
  } else {
    label_retro->setEnabled(true);
  }
}

// With Disable 1G1R and Split regions checked, Legacy is disabled and both stay enabled, so either
// can be undone. If Legacy and one of the others were checked together, both would be disabled, so
// callers must settle the check states first.
void apply_legacy_rule_states(QCheckBox* disable_1g1r, QCheckBox* legacy, QCheckBox* split_regions) {
  legacy->setEnabled(!disable_1g1r->isChecked() && !split_regions->isChecked());
  disable_1g1r->setEnabled(!legacy->isChecked());
  split_regions->setEnabled(!legacy->isChecked());
}

// Despite its type-like name this is a function. It does nothing while new_window is null, as it
// is until make_title_tool has run.
void CloneListNameToolWindow(MainWindow* main_window) {
  if (main_window->new_window) main_window->new_window->show();
}

void quick_import_folder(DatDetails& dat_details, Config& config, MainWindow* main_window) {
  // "." is what a cancelled chooser leaves: no folder, so the button asks for one.
  if (names_a_path(main_window->quick_import_folder)) {
    add_list_items(main_window->ui.listWidgetOpenFiles, dat_details, config, main_window, ListInput::QUICK, true);
    return;
  }
  // The context "MainWindow" is part of the key under which Qt looks up a translation, and each
  // line is looked up separately, so changing either the context or a line's wording loses its
  // translation.
  auto text = [](const char* line) { return QCoreApplication::translate("MainWindow", line); };
  QMessageBox question(main_window);
  question.setWindowTitle(text("Set a quick import folder"));
  question.setWindowIcon(QIcon(QStringLiteral(":/pellixIcon/images/pellix.ico")));
  question.setText(text("You haven't set a quick import folder yet. After you do, you can click the") +
                   QLatin1Char('\n') + text("the quick import button to recursively import DAT files from your quick") +
                   QLatin1Char('\n') + text("import folder without having to browse for it.") + QLatin1Char('\n') +
                   QLatin1Char('\n') + text("Do you want to set a quick import folder now?") + QLatin1Char('\n'));
  question.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  question.setModal(true);
  // A Yes only opens the dialog. Nothing is imported afterwards, so the user clicks the button
  // again once a folder is set.
  if (question.exec() == QMessageBox::Yes) open_settings_dialog(main_window, dat_details, config);
}

void open_settings_dialog(MainWindow* main_window, DatDetails& dat_details, Config& config) {
  // The values are matched by position, so their order must follow the declaration of
  // SettingsFields.
  SettingsFields fields{main_window->clone_lists_folder,  main_window->metadata_folder,
                        main_window->mia_folder,          main_window->ra_folder,
                        main_window->quick_import_folder, main_window->clone_list_metadata_url};
  SettingsSave save = [main_window, &dat_details, &config](SettingsWindow& settings_window) {
    write_config(main_window, dat_details, config, &settings_window);
  };
  // The dialog and the fields live on the stack. That works because exec runs its own event loop
  // and returns only when the dialog is closed, so the save callback is not called after they are
  // gone.
  SettingsWindow dialog(config, fields, std::move(save), main_window);
  dialog.exec();
}

void open_about_dialog(MainWindow* main_window) {
  AboutWindow dialog(main_window);
  dialog.exec();
}

// Handing back the previous opener lets a caller put it in place again when done.
UrlOpener set_url_opener(UrlOpener opener) { return std::exchange(url_opener(), std::move(opener)); }

void open_web_address(const QUrl& address) {
  // An empty std::function throws when called, so it is tested first; empty means that the
  // desktop's browser is used.
  if (url_opener()) {
    url_opener()(address);
    return;
  }
  QDesktopServices::openUrl(address);
}

QUrl documentation_address() { return QUrl(QString::fromStdString(DOCUMENTATION_URL)); }

QUrl issue_tracker_address() { return QUrl(QString::fromStdString(ISSUE_TRACKER_URL)); }

// A second call would connect every handler again, and one click on an Up button would then move
// the entry twice. default_regions is passed on by move, so only wire_panes can use it.
void wire_gui_global(MainWindow* main_window, DatDetails& dat_details, Config& config,
                     std::vector<std::string> default_regions) {
  wire_paths(main_window);
  wire_panes(main_window, std::move(default_regions));
  wire_exclusions(main_window);
  wire_options(main_window);
  make_title_tool(main_window, config);
  wire_menus(main_window, dat_details, config);
  wire_dat_list(main_window, dat_details, config);
  wire_go_stop(main_window, dat_details, config);
}
