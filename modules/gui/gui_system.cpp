/*
 * Fills and empties the tab that holds the settings of one system. Picking a DAT file leads to
 * system_settings, which empties the tab, makes sure the system's file exists, reads it into
 * config_ and lets the show_ methods copy config_ into the widgets. config_.system_name is set
 * only after a successful read, so an empty name marks a tab with nothing to save. Tables of
 * member pointers describe the path rows, so that loading, clearing and enabling go through the
 * same rows. init_gui_system creates and wires the object, and system_tab finds it again by its
 * object name.
 */
#include "modules/gui/gui_system.hpp"
#include "modules/base/file_io.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/config/read_write_config.hpp"
#include "modules/config/system_settings.hpp"
#include "modules/constants.hpp"
#include "modules/gui/gui_config.hpp"
#include "modules/gui/gui_dat_list.hpp"
#include "modules/gui/gui_global.hpp"
#include "modules/gui/gui_global_wiring.hpp"
#include "modules/gui/gui_lists.hpp"
#include "modules/gui/gui_system_wiring.hpp"
#include "modules/gui/gui_utils.hpp"
#include "modules/gui/gui_widgets.hpp"
#include "modules/input.hpp"

namespace fs = std::filesystem;

namespace {

// SystemTab takes this as its object name and system_tab searches for it, so both have to use the
// same text.
const QString SYSTEM_TAB_NAME = QStringLiteral("pellixSystemTab");

std::vector<QWidget*> pane_widgets(const SystemPane& pane) {
  return {pane.all_left, pane.all_right, pane.down, pane.left, pane.right, pane.up, pane.available, pane.selected};
}

std::vector<std::string> language_names(const Config& config) {
  std::vector<std::string> names;
  names.reserve(config.languages.size());
  for (const auto& [name, code] : config.languages) names.push_back(name);
  return names;
}

// Every language name whose code pattern is among the section's code patterns, in the
// patterns' order (override markers name no language).
std::vector<std::string> names_of_codes(const Config& config, const SettingsEntries& section) {
  return language_names_of(config, entry_texts(section));
}

// A section's entries as the lines of a text edit: plain texts as they stand, any other map
// entry as "key: value"; override markers are not lines.
QString entry_lines(const SettingsEntries& entries) {
  QStringList lines;
  for (const SettingsEntry& entry : entries) {
    if (!entry.is_map) {
      lines.push_back(QString::fromStdString(entry.value));
    } else if (!is_override_entry(entry)) {
      lines.push_back(QString::fromStdString(entry.key + ": " + entry.value));
    }
  }
  return lines.join(QLatin1Char('\n'));
}

void set_list(QListWidget* list, const std::vector<std::string>& texts) {
  list->clear();
  list->addItems(to_qt(texts));
}

// Checks `box` for a loaded option word and leaves its incompatibility rule's result. The box
// itself stays usable: a file may hold words that the rules keep apart, and a box that shows
// checked but cannot be clicked could never be cleared.
void apply_exclusive_word(QCheckBox* box, const std::vector<QCheckBox*>& partners,
                          const std::vector<QCheckBox*>& guards) {
  // An earlier word's rule may have disabled this box, and setChecked alone would leave it so.
  box->setEnabled(true);
  box->setChecked(true);
  disable_incompatible_checkbox(box, partners, guards);
}

}  // namespace

// One row per path, binding its buttons, labels, the window's field, the config field, the kind of
// input and the text for no path. Members are given as pointers to members, so the table is built
// once and serves whichever window is passed with it. A row added here is taken up by loading,
// clearing, the override group and start-up, all of which loop over the table.
const std::array<SystemPath, 5>& system_paths() {
  static const std::array<SystemPath, 5> paths = {{
      {&Ui_MainWindow::buttonSystemChooseOutput, &Ui_MainWindow::buttonSystemClearOutput,
       &Ui_MainWindow::labelSystemSelectOutput, &Ui_MainWindow::labelSystemOutputFolder,
       &MainWindow::system_output_folder, &Config::system_output, PathInput::FOLDER, &OUTPUT_NOT_FOUND},
      {&Ui_MainWindow::buttonSystemChooseCloneList, &Ui_MainWindow::buttonSystemClearCloneList,
       &Ui_MainWindow::labelSystemSelectCloneList, &Ui_MainWindow::labelSystemCloneList, &MainWindow::system_clone_list,
       &Config::system_clone_list, PathInput::CLONE, &CLONE_LIST_NOT_FOUND},
      {&Ui_MainWindow::buttonSystemChooseMetadataFile, &Ui_MainWindow::buttonSystemClearMetadataFile,
       &Ui_MainWindow::labelSystemSelectMetadataFile, &Ui_MainWindow::labelSystemMetadataFile,
       &MainWindow::system_metadata_file, &Config::system_metadata_file, PathInput::METADATA, &METADATA_FILE_NOT_FOUND},
      {&Ui_MainWindow::buttonSystemChooseMIAFile, &Ui_MainWindow::buttonSystemClearMIAFile,
       &Ui_MainWindow::labelSystemSelectMIAFile, &Ui_MainWindow::labelSystemMIAFile, &MainWindow::system_mia_file,
       &Config::system_mia_file, PathInput::MIA, &MIA_FILE_NOT_FOUND},
      {&Ui_MainWindow::buttonSystemChooseRAFile, &Ui_MainWindow::buttonSystemClearRAFile,
       &Ui_MainWindow::labelSystemSelectRAFile, &Ui_MainWindow::labelSystemRAFile, &MainWindow::system_ra_file,
       &Config::system_ra_file, PathInput::RA, &RA_FILE_NOT_FOUND},
  }};
  return paths;
}

// The index is part of the contract: 0 is languages, 1 regions and 2 localization, and
// override_group picks panes by these numbers. Within a pane the order is all left, all right,
// down, left, right, up, available, selected, and each row has to keep it.
std::array<SystemPane, 3> system_panes(Ui_MainWindow& ui) {
  return {{
      {ui.buttonSystemLanguageAllLeft, ui.buttonSystemLanguageAllRight, ui.buttonSystemLanguageDown,
       ui.buttonSystemLanguageLeft, ui.buttonSystemLanguageRight, ui.buttonSystemLanguageUp,
       ui.listWidgetSystemAvailableLanguages, ui.listWidgetSystemSelectedLanguages},
      {ui.buttonSystemRegionAllLeft, ui.buttonSystemRegionAllRight, ui.buttonSystemRegionDown,
       ui.buttonSystemRegionLeft, ui.buttonSystemRegionRight, ui.buttonSystemRegionUp,
       ui.listWidgetSystemAvailableRegions, ui.listWidgetSystemSelectedRegions},
      {ui.buttonSystemLocalizationAllLeft, ui.buttonSystemLocalizationAllRight, ui.buttonSystemLocalizationDown,
       ui.buttonSystemLocalizationLeft, ui.buttonSystemLocalizationRight, ui.buttonSystemLocalizationUp,
       ui.listWidgetSystemLocalizationAvailableLanguages, ui.listWidgetSystemLocalizationSelectedLanguages},
  }};
}

std::vector<QWidget*> system_output_widgets(Ui_MainWindow& ui) {
  return {ui.buttonSystemChooseOutput, ui.buttonSystemClearOutput, ui.labelSystemSelectOutput,
          ui.labelSystemOutputFolder};
}

// The window is the parent and so deletes the tab with itself. The check boxes are gathered once
// by object name, so a new box joins its group through its name alone, provided it sits inside the
// tab that is searched. The boxes in unlicensed_checkboxes_ also match the wider pattern of
// exclude_checkboxes_.
SystemTab::SystemTab(MainWindow* main_window, DatDetails& dat_details, Config& config)
    : QObject(main_window), window_(main_window), dat_details_(dat_details), config_(config) {
  setObjectName(SYSTEM_TAB_NAME);
  Ui_MainWindow& ui = window_->ui;
  default_region_order_ = without_united_kingdom(config_.region_order_default);
  exclude_checkboxes_ = checkboxes_matching(ui.tabSystemExclusions, QStringLiteral("checkBoxSystemExclude.*"));
  options_checkboxes_ = checkboxes_matching(ui.tabSystemOptions, QStringLiteral("checkBoxSystemOptions.*"));
  unlicensed_checkboxes_ = checkboxes_matching(ui.tabSystemExclusions,
                                               QStringLiteral("checkBoxSystemExclude(Aftermarket|Pirate|Unlicensed)"));
}

// Names the widgets that one override box switches on and off, for system_enable to act on. A box
// that is not an override box gets an empty group, for which system_enable does nothing.
std::vector<QWidget*> SystemTab::override_group(const QCheckBox* override_box) const {
  Ui_MainWindow& ui = window_->ui;
  const std::array<SystemPane, 3> panes = system_panes(ui);
  if (override_box == ui.checkBoxSystemOverridePaths) {
    std::vector<QWidget*> group;
    for (const SystemPath& path : system_paths()) {
      group.insert(group.end(), {ui.*path.choose, ui.*path.caption, ui.*path.label, ui.*path.clear});
    }
    group.push_back(ui.checkBoxSystemReplaceInputDats);
    return group;
  }
  if (override_box == ui.checkBoxSystemOverrideLanguages) return pane_widgets(panes[0]);
  if (override_box == ui.checkBoxSystemOverrideRegions) {
    std::vector<QWidget*> group = pane_widgets(panes[1]);
    group.push_back(ui.buttonSystemDefaultRegionOrder);
    return group;
  }
  if (override_box == ui.checkBoxSystemOverrideLocalization) return pane_widgets(panes[2]);
  if (override_box == ui.checkBoxSystemOverrideVideo) {
    return {ui.buttonSystemVideoStandardDown, ui.buttonSystemVideoStandardUp, ui.listWidgetSystemVideoStandards};
  }
  if (override_box == ui.checkBoxSystemOverrideExclusions) {
    std::vector<QWidget*> group(exclude_checkboxes_.begin(), exclude_checkboxes_.end());
    group.insert(group.end(), {ui.buttonSystemDeselectAllExclude, ui.buttonSystemSelectAllExclude});
    return group;
  }
  // Disabling the scroll area disables all it contains, and Qt remembers which children were
  // disabled on their own. Boxes locked by an incompatibility rule therefore stay locked when the
  // area is enabled again.
  if (override_box == ui.checkBoxSystemOverrideOptions) return {ui.scrollAreaSystemOptions};
  if (override_box == ui.checkBoxSystemOverridePostFilter) return {ui.textEditSystemFilterInclude};
  return {};
}

QString settings_failure_place(const SettingsFileError& failure) {
  // Escaping comes before the search, so the quotes around the file name have become HTML entities
  // by then, and the file name is escaped alike to match. A message that quotes /x/a.yaml ends up
  // with that path in bold and without its quotes; a message that doesn't quote the file is
  // returned escaped but otherwise as it is.
  QString text = QString::fromStdString(failure.what()).toHtmlEscaped();
  if (failure.file.empty()) return text;
  // The file in bold, so that it stands out from the reason around it.
  const QString file = QString::fromStdString(failure.file.string()).toHtmlEscaped();
  return text.replace(QStringLiteral("&quot;") + file + QStringLiteral("&quot;"),
                      QStringLiteral("<b>") + file + QStringLiteral("</b>"));
}

QString unusable_settings_heading(const QString& shown_name, const QString& what_failed) {
  // Passing both values to one arg call fills them in a single pass, so a %1 or %2 inside a system
  // name isn't replaced in turn. Both go in as HTML, so the caller escapes what it takes from
  // names and paths.
  return QStringLiteral(
             "The system settings file of <b>%1</b> %2<br><br>Until it's corrected, or moved elsewhere so "
             "that Pellix creates a new one, these settings can't be shown or changed, and its DAT files "
             "can't be processed.")
      .arg(shown_name, what_failed);
}

// Loads the system of the first selected DAT file. UNCHANGED leaves tab and config_ as they are,
// REFUSED leaves the tab empty, disabled and without a system name, and LOADED is returned only
// after every show_ method has run.
SystemLoad SystemTab::system_settings(QListWidget* open_files_list) {
  const QList<QListWidgetItem*> selection = open_files_list->selectedItems();
  if (selection.isEmpty() || selection.front()->text() == NO_DATS_ITEM) return SystemLoad::UNCHANGED;
  const auto detail = dat_details_.find(selection.front()->text().toStdString());
  if (detail == dat_details_.end()) return SystemLoad::UNCHANGED;

  Ui_MainWindow& ui = window_->ui;
  const std::string system_name = detail->second.system_name;
  // The name becomes a file name under system_settings_path in create_missing_file, so it has to
  // be one path component.
  const bool usable_name = is_single_path_component(system_name);
  const QString shown_name = QString::fromStdString(system_name).toHtmlEscaped();
  // A name that gets no settings says why, rather than heading settings that aren't there.
  if (system_name.empty()) {
    ui.labelSystemSettings->setText(
        QStringLiteral("This DAT file's header doesn't name its system, so it has no system settings."));
  } else if (!usable_name) {
    ui.labelSystemSettings->setText(
        QStringLiteral("The system name <b>%1</b> can't be used as a file name, so its system settings can't "
                       "be shown.")
            .arg(shown_name));
  } else {
    ui.labelSystemSettings->setText(QStringLiteral("These settings are only for <b>%1</b>.").arg(shown_name));
  }

  // Until the new system's file has been read, no system is named and the tab is off, so no
  // save writes the tab (which may still show the system before) into any file.
  config_.system_name.clear();
  ui.tabWidgetSystemSettings->setEnabled(false);
  // What the tab shows until the file has been read belongs to the system before: a system whose
  // file can't be had shows none of it.
  clear_widgets();
  if (system_name.empty()) return SystemLoad::REFUSED;
  if (!usable_name) {
    eprint("• The system name " + Font::b + system_name + Font::be +
               " can't be used as a file name, so its system settings can't be shown.",
           "warning");
    return SystemLoad::REFUSED;
  }
  if (!create_missing_file(system_name)) {
    ui.labelSystemSettings->setText(unusable_settings_heading(
        shown_name, QStringLiteral("can't be created in <b>%1</b>")
                        .arg(QString::fromStdString(config_.system_settings_path).toHtmlEscaped())));
    return SystemLoad::REFUSED;
  }
  try {
    import_system_settings(config_, system_name);
  } catch (const SettingsFileError& failure) {
    // The reader has reported it on the console; the heading says it where the user looks.
    ui.labelSystemSettings->setText(unusable_settings_heading(
        shown_name, QStringLiteral("can't be read: %1").arg(settings_failure_place(failure))));
    return SystemLoad::REFUSED;
  } catch (const ExitPellix&) {
    return SystemLoad::REFUSED;
  }

  // From here on the system is named, a point that no refused load reaches. The show_ methods read
  // config_, so they come after the import, and the tab is enabled last, when all of it shows this
  // system.
  config_.system_name = system_name;
  show_paths();
  show_regions();
  show_languages();
  show_video();
  show_exclusions_and_options();
  show_texts();
  ui.tabWidgetSystemSettings->setEnabled(true);
  return SystemLoad::LOADED;
}

// True means that the file exists, whether found or just written. A new file gets the default
// regions and video order, the languages marked as comments and every override off.
bool SystemTab::create_missing_file(const std::string& system_name) {
  const fs::path file = fs::path(config_.system_settings_path) / (system_name + ".yaml");
  std::error_code error;
  if (fs::exists(file, error)) return true;

  std::vector<std::string> commented_languages;
  // English, for example, goes in as "Comment|English". The prefix is the same for all, so sorting
  // the marked texts sorts the languages by name.
  for (const std::string& name : language_names(config_)) commented_languages.push_back("Comment|" + name);
  std::sort(commented_languages.begin(), commented_languages.end());
  ConfigFileContents contents;
  contents.config_path = file;
  contents.languages = commented_languages;
  contents.regions = default_region_order_;
  contents.localizations = commented_languages;
  contents.video_standards = config_.video_order_default;
  contents.system_config_path = config_.system_settings_path;
  for (const char* key :
       {"paths", "languages", "regions", "localizations", "video", "exclusions", "options", "post_filters"}) {
    contents.override_status[key] = "false";
  }
  contents.overwrite = true;
  contents.system_config = true;
  contents.first_run_gui = true;
  contents.gui_run = true;
  // ExitPellix has a handler of its own, which prints nothing. Both failures end as false, which
  // system_settings turns into a heading, so the window goes on.
  try {
    generate_config(contents);
  } catch (const std::exception& failure) {
    eprint("\n" + Font::error_bold + "• Error: " + Font::end + failure.what() + "\n");
    return false;
  } catch (const ExitPellix&) {
    return false;
  }
  return true;
}

// Returns the lists, boxes and options to their defaults, without the override boxes, paths and
// text edits, which clear_widgets adds. The show_ methods build on this: several only check the
// boxes or set the texts that the file names and don't clear the others.
void SystemTab::reset_widgets() {
  Ui_MainWindow& ui = window_->ui;
  for (QListWidget* list : {static_cast<QListWidget*>(ui.listWidgetSystemAvailableLanguages),
                            static_cast<QListWidget*>(ui.listWidgetSystemSelectedLanguages),
                            static_cast<QListWidget*>(ui.listWidgetSystemAvailableRegions),
                            static_cast<QListWidget*>(ui.listWidgetSystemSelectedRegions),
                            static_cast<QListWidget*>(ui.listWidgetSystemLocalizationAvailableLanguages),
                            static_cast<QListWidget*>(ui.listWidgetSystemLocalizationSelectedLanguages),
                            static_cast<QListWidget*>(ui.listWidgetSystemVideoStandards)}) {
    list->clear();
  }
  ui.checkBoxSystemReplaceInputDats->setChecked(false);
  select_checkboxes(exclude_checkboxes_, false);
  select_checkboxes(options_checkboxes_, false);
  // A rule may have disabled these for the system before, and setting a box unchecked doesn't
  // enable it again.
  for (QCheckBox* box : {ui.checkBoxSystemOptionsDisable1G1R, ui.checkBoxSystemOptionsLegacy,
                         ui.checkBoxSystemOptionsSplitRegions, ui.checkBoxSystemOptionsRetroAchievements}) {
    box->setEnabled(true);
  }
  // Index 0 goes with the default explanation; show_exclusions_and_options starts its search at 1
  // and leaves this pair standing when no mode matches.
  ui.comboBoxSystemChooseCompilationsMode->setCurrentIndex(0);
  ui.labelSystemCompilationsExplanation->setText(QString::fromStdString(COMPILATIONS_DEFAULT));
  ui.lineEditSystemOptions1G1RPrefix->clear();
  ui.lineEditSystemOptions1G1RSuffix->clear();
  ui.lineEditSystemOptionsTrace->clear();
  ui.frameSystemOptions1G1RPrefix->hide();
  ui.frameSystemOptionsTrace->hide();
}

void SystemTab::clear_widgets() {
  Ui_MainWindow& ui = window_->ui;
  reset_widgets();
  for (QCheckBox* box :
       {ui.checkBoxSystemOverridePaths, ui.checkBoxSystemOverrideRegions, ui.checkBoxSystemOverrideLanguages,
        ui.checkBoxSystemOverrideLocalization, ui.checkBoxSystemOverrideVideo, ui.checkBoxSystemOverrideExclusions,
        ui.checkBoxSystemOverrideOptions, ui.checkBoxSystemOverridePostFilter}) {
    box->setChecked(false);
  }
  for (const SystemPath& path : system_paths()) {
    (ui.*path.label)->setText(*path.not_selected);
    window_->*path.field = std::string();
  }
  ui.textEditSystemExclude->clear();
  ui.textEditSystemInclude->clear();
  ui.textEditSystemFilterInclude->clear();
}

void SystemTab::show_paths() {
  Ui_MainWindow& ui = window_->ui;
  ui.checkBoxSystemOverridePaths->setChecked(has_override_marker(config_.system_user_path_settings));
  // system_enable reads the box, so it has to follow the setChecked above it; the other show_
  // methods keep the same order.
  system_enable(ui.checkBoxSystemOverridePaths, override_group(ui.checkBoxSystemOverridePaths));
  // The reader names the working folder for a path the file leaves out, and reads a path that
  // names the working folder as no path; both show as no path, so a save writes no path either.
  const std::string working_folder = absolute_path(".");
  for (const SystemPath& path : system_paths()) {
    std::string value = config_.*path.config_field;
    if (value == working_folder) value.clear();
    (ui.*path.label)->setText(value.empty() ? *path.not_selected : QString::fromStdString(value));
    window_->*path.field = value;
  }
  // This comes after the override has set the whole path group, because system_enable would
  // otherwise switch the output widgets back on. With the override on and "replace" present, the
  // four output widgets end disabled and the other path widgets enabled.
  if (has_option_word(config_.system_exclusions_options, "replace")) {
    ui.checkBoxSystemReplaceInputDats->setChecked(true);
    disable_incompatible_element(ui.checkBoxSystemReplaceInputDats, system_output_widgets(ui));
  }
}

void SystemTab::show_regions() {
  Ui_MainWindow& ui = window_->ui;
  ui.checkBoxSystemOverrideRegions->setChecked(has_override_marker(config_.system_region_order_user));
  system_enable(ui.checkBoxSystemOverrideRegions, override_group(ui.checkBoxSystemOverrideRegions));
  // Without an order of its own the system starts from the Global selection. A section that holds
  // nothing but its override marker is not empty, so it doesn't fall back.
  const std::vector<std::string> selected = config_.system_region_order_user.empty()
                                                ? without_united_kingdom(config_.region_order_user)
                                                : without_united_kingdom(entry_texts(config_.system_region_order_user));
  set_list(ui.listWidgetSystemSelectedRegions, selected);
  set_list(ui.listWidgetSystemAvailableRegions, names_not_in(default_region_order_, selected));
}

void SystemTab::show_languages() {
  Ui_MainWindow& ui = window_->ui;
  const std::vector<std::string> all = language_names(config_);
  // The file holds codes and the lists show names, hence the conversion. When the reader found no
  // languages for the system the selected list is empty; unlike the regions, nothing is taken here
  // from the Global settings.
  const std::vector<std::string> languages = config_.system_languages_user_found
                                                 ? names_of_codes(config_, config_.system_language_order_user)
                                                 : std::vector<std::string>{};
  set_list(ui.listWidgetSystemSelectedLanguages, languages);
  set_list(ui.listWidgetSystemAvailableLanguages, names_not_in(all, languages));
  ui.checkBoxSystemOverrideLanguages->setChecked(has_override_marker(config_.system_language_order_user));
  system_enable(ui.checkBoxSystemOverrideLanguages, override_group(ui.checkBoxSystemOverrideLanguages));

  const std::vector<std::string> local = names_of_codes(config_, config_.system_localization_order_user);
  set_list(ui.listWidgetSystemLocalizationSelectedLanguages, local);
  set_list(ui.listWidgetSystemLocalizationAvailableLanguages, names_not_in(all, local));
  ui.checkBoxSystemOverrideLocalization->setChecked(has_override_marker(config_.system_localization_order_user));
  system_enable(ui.checkBoxSystemOverrideLocalization, override_group(ui.checkBoxSystemOverrideLocalization));
}

void SystemTab::show_video() {
  Ui_MainWindow& ui = window_->ui;
  ui.checkBoxSystemOverrideVideo->setChecked(has_override_marker(config_.system_video_order_user));
  system_enable(ui.checkBoxSystemOverrideVideo, override_group(ui.checkBoxSystemOverrideVideo));
  // There is one list here and no available partner, since the standards are only put in order.
  // Without entries of the system's own, video_order_default is shown, where show_regions would
  // take the user's Global order.
  set_list(ui.listWidgetSystemVideoStandards, config_.system_video_order_user.empty()
                                                  ? config_.video_order_default
                                                  : entry_texts(config_.system_video_order_user));
}

void SystemTab::show_exclusions_and_options() {
  Ui_MainWindow& ui = window_->ui;
  const SettingsEntries& entries = config_.system_exclusions_options;
  ui.checkBoxSystemOverrideExclusions->setChecked(has_override_marker(entries, OVERRIDE_EXCLUSIONS_KEY));
  system_enable(ui.checkBoxSystemOverrideExclusions, override_group(ui.checkBoxSystemOverrideExclusions));
  ui.checkBoxSystemOverrideOptions->setChecked(has_override_marker(entries, OVERRIDE_OPTIONS_KEY));
  system_enable(ui.checkBoxSystemOverrideOptions, override_group(ui.checkBoxSystemOverrideOptions));

  // The three words whose boxes exclude each other come last, so their rules decide.
  for (const RunOption& option : RUN_OPTIONS) {
    if (restored_apart(option) || !has_option_word(entries, option.word)) continue;
    if (QCheckBox* checkbox = scope_checkbox(window_, true, option.item)) checkbox->setChecked(true);
  }
  QCheckBox* disable_1g1r = ui.checkBoxSystemOptionsDisable1G1R;
  QCheckBox* legacy = ui.checkBoxSystemOptionsLegacy;
  QCheckBox* split_regions = ui.checkBoxSystemOptionsSplitRegions;
  // With "d" and "legacy" both in the file, the first step checks the "d" box and disables the
  // legacy box; the second enables and checks legacy, then unchecks and disables "d", so the later
  // word wins. "d" and "regionsplit" have only legacy as partner, so those two together both stay
  // checked.
  if (has_option_word(entries, "d")) apply_exclusive_word(disable_1g1r, {legacy}, {split_regions});
  if (has_option_word(entries, "legacy")) apply_exclusive_word(legacy, {disable_1g1r, split_regions}, {});
  if (has_option_word(entries, "regionsplit")) apply_exclusive_word(split_regions, {legacy}, {disable_1g1r});

  if (const std::string* mode = first_entry_value(entries, "compilations", false)) {
    for (std::size_t index = 1; index < COMPILATIONS_LETTERS.size(); ++index) {
      if (*mode != COMPILATIONS_LETTERS[index]) continue;
      ui.comboBoxSystemChooseCompilationsMode->setCurrentIndex(static_cast<int>(index));
      ui.labelSystemCompilationsExplanation->setText(
          QString::fromStdString(compilations_explanation(static_cast<int>(index))));
    }
  }

  // The value is a run of letters, each standing for a kind of title: a kind's box is checked when
  // its letter occurs anywhere in it, so order and repeats make no difference.
  if (const std::string* letters = first_entry_value(entries, "exclude", true)) {
    for (const TitleKind& kind : title_kinds_by_letter()) {
      if (letters->find(kind.letter) == std::string::npos) continue;
      if (QCheckBox* checkbox = exclusion_checkbox(window_, true, kind.item)) checkbox->setChecked(true);
    }
  }
  // Called after the loop, so that it works on the unlicensed boxes as the file left them.
  unlicensed_all();

  if (!config_.system_user_prefix.empty()) {
    ui.lineEditSystemOptions1G1RPrefix->setText(QString::fromStdString(config_.system_user_prefix));
  }
  if (!config_.system_user_suffix.empty()) {
    ui.lineEditSystemOptions1G1RSuffix->setText(QString::fromStdString(config_.system_user_suffix));
  }
  if (const std::string* trace = first_entry_value(entries, "trace", false)) {
    ui.checkBoxSystemOptionsTrace->setChecked(true);
    ui.lineEditSystemOptionsTrace->setText(QString::fromStdString(*trace));
  }
  // These read the boxes, so they come after all option words have been restored; reset_widgets
  // had hidden both frames.
  show_hide(ui.checkBoxSystemOptions1G1RNames, ui.frameSystemOptions1G1RPrefix);
  show_hide(ui.checkBoxSystemOptionsTrace, ui.frameSystemOptionsTrace);
}

void SystemTab::show_texts() {
  Ui_MainWindow& ui = window_->ui;
  // Plain text always: an override line in angle brackets is a title name, not markup.
  ui.textEditSystemExclude->setPlainText(entry_lines(config_.system_exclude));
  ui.textEditSystemInclude->setPlainText(entry_lines(config_.system_include));
  ui.textEditSystemFilterInclude->setPlainText(entry_lines(config_.system_filter));
  ui.checkBoxSystemOverridePostFilter->setChecked(has_override_marker(config_.system_filter));
  system_enable(ui.checkBoxSystemOverridePostFilter, override_group(ui.checkBoxSystemOverridePostFilter));
}

// In the DAT list the delete key removes files; in a selected list it moves the selected entries
// back to the available partner. The table is searched by its selected side alone, so the key does
// nothing in an available list or in the video standards. It serves the Global panes as well.
void SystemTab::on_key(int key, QListWidget* list_widget) {
  if (key != delete_key() || !list_widget) return;
  Ui_MainWindow& ui = window_->ui;
  if (list_widget == ui.listWidgetOpenFiles) {
    remove_list_items(list_widget, dat_details_, ui.labelSystemSettings, window_, false);
    return;
  }
  const std::pair<QListWidget*, QListWidget*> panes[] = {
      {ui.listWidgetGlobalSelectedRegions, ui.listWidgetGlobalAvailableRegions},
      {ui.listWidgetGlobalSelectedLanguages, ui.listWidgetGlobalAvailableLanguages},
      {ui.listWidgetGlobalLocalizationSelectedLanguages, ui.listWidgetGlobalLocalizationAvailableLanguages},
      {ui.listWidgetSystemSelectedRegions, ui.listWidgetSystemAvailableRegions},
      {ui.listWidgetSystemSelectedLanguages, ui.listWidgetSystemAvailableLanguages},
      {ui.listWidgetSystemLocalizationSelectedLanguages, ui.listWidgetSystemLocalizationAvailableLanguages},
  };
  for (const auto& [selected, available] : panes) {
    if (list_widget == selected) {
      move_list_items(selected, available);
      return;
    }
  }
}

// The button identifies the row. Label, window field and config field are cleared together;
// leaving one out would let a later reader see the old path. A button that is in no row changes
// nothing.
void SystemTab::clear_system_paths(QPushButton* clear_button) {
  Ui_MainWindow& ui = window_->ui;
  for (const SystemPath& path : system_paths()) {
    if (ui.*path.clear != clear_button) continue;
    (ui.*path.label)->setText(*path.not_selected);
    window_->*path.field = std::string();
    config_.*path.config_field = std::string();
    return;
  }
}

// The leading :: calls the free function of the same name; without it the name would mean this
// method, which takes no arguments, and the call would not compile.
void SystemTab::unlicensed_all() {
  ::unlicensed_all(window_->ui.checkBoxSystemExcludeUnlicensedAll, unlicensed_checkboxes_);
}

void SystemTab::clicked_unlicensed_all() {
  ::clicked_unlicensed_all(window_->ui.checkBoxSystemExcludeUnlicensedAll, unlicensed_checkboxes_);
}

void SystemTab::label_retroachievements() {
  ::label_retroachievements(window_->ui.checkBoxSystemOptionsPreferRetro,
                            window_->ui.checkBoxSystemOptionsRetroAchievements);
}

// Null when init_gui_system has not run for this window. A search of direct children is enough
// because the constructor makes the window the parent.
SystemTab* system_tab(MainWindow* main_window) {
  return dynamic_cast<SystemTab*>(main_window->findChild<QObject*>(SYSTEM_TAB_NAME, Qt::FindDirectChildrenOnly));
}

int delete_key() {
#ifdef __APPLE__
  // On a Mac keyboard the key labelled delete sends Backspace.
  return Qt::Key_Backspace;
#else
  return Qt::Key_Delete;
#endif
}

void init_gui_system(MainWindow* main_window, DatDetails& dat_details, Config& config) {
  auto* tab = new SystemTab(main_window, dat_details, config);
  // No system is chosen at the start, so the name is emptied and the path rows are set to no path
  // before the wiring.
  config.system_name.clear();
  for (const SystemPath& path : system_paths()) {
    main_window->*path.field = std::string();
    (main_window->ui.*path.label)->setText(*path.not_selected);
  }
  wire_system_tab(main_window, tab);
}
