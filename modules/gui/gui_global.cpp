/*
 * Copies the saved settings into the main window's controls and, as its last step, hands over to
 * wire_gui_global. init_gui_global runs one helper for each group of controls: the lists and texts
 * come from fields of Config, the folders from both Config and config.user_gui_settings, and the
 * geometry, check boxes, compilations mode, exclusions and trace from user_gui_settings alone.
 * Restoring comes before wiring, so no handler connected there reacts to a value set here. States
 * that a handler would otherwise keep in step, such as the disabled output controls, are therefore
 * set by the helpers themselves.
 */
#include "modules/gui/gui_global.hpp"
#include "modules/base/file_io.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTextEdit>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "modules/config/system_settings.hpp"
#include "modules/gui/gui_config.hpp"
#include "modules/gui/gui_dark_mode.hpp"
#include "modules/gui/gui_global_wiring.hpp"
#include "modules/gui/gui_utils.hpp"
#include "modules/input.hpp"

namespace {

// A decimal whole number, or 0 for any other text.
int whole_number(const std::string& text) {
  // from_chars stops at the first character that does not fit, and the end check then rejects the
  // text: "800" gives 800, while "800px", " 800" and the empty text give 0. A number too large for
  // int reports an error and gives 0 too. A minus sign is accepted, so callers still have to test
  // for a positive value.
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The names of `all` that are not in `taken`, in ascending order of their bytes (UTF-8 bytes
// order as code points do).
std::vector<std::string> remaining(const std::vector<std::string>& all, const std::vector<std::string>& taken) {
  // Sorting makes an Available list independent of the order in the configuration: from USA,
  // Europe and Japan with Japan taken, the result is Europe, USA.
  std::vector<std::string> out = names_not_in(all, taken);
  std::sort(out.begin(), out.end());
  return out;
}

// Puts a line break between entries but none after the last, so the text edit shows no extra empty
// line at its end.
QString joined_lines(const std::vector<std::string>& lines) {
  QStringList out = to_qt(lines);
  return out.join(QLatin1Char('\n'));
}

// Each pair of numbers is applied only when both are positive. A missing or unreadable entry
// counts as 0, so the window or splitter keeps the sizes it has instead of taking half of a pair.
void restore_geometry(MainWindow* window, const SettingsEntries& settings) {
  const int width = whole_number(get_config_value(settings, "gui width", "0", false));
  const int height = whole_number(get_config_value(settings, "gui height", "0", false));
  if (width > 0 && height > 0) window->resize(width, height);
  const int left = whole_number(get_config_value(settings, "gui split left", "0", false));
  const int right = whole_number(get_config_value(settings, "gui split right", "0", false));
  if (left > 0 && right > 0) window->ui.splitter->setSizes({left, right});
}

// Each text is read back from its label, converted and set again, so the labels must already have
// their text when this runs. Outside dark mode they are left alone.
void restore_dark_mode_links(Ui_MainWindow& ui) {
  if (!dark_mode()) return;
  for (QLabel* label : {ui.labelGlobalOverride, ui.labelGlobalFilters, ui.labelGlobalLocalizeNames,
                        ui.labelSystemOverride, ui.labelSystemFilters, ui.labelSystemLocalizeNames}) {
    label->setText(dark_mode_links(label->text()));
  }
}

// Splits each set of names over two lists: the user's choice in the user's order under Selected,
// the rest sorted under Available. Names are appended without clearing, so the lists must be empty
// beforehand or names would show twice.
void restore_lists(Ui_MainWindow& ui, const Config& config, const std::vector<std::string>& default_regions) {
  const std::vector<std::string> user_regions = without_united_kingdom(config.region_order_user);
  ui.listWidgetGlobalSelectedRegions->addItems(to_qt(user_regions));
  ui.listWidgetGlobalAvailableRegions->addItems(to_qt(remaining(default_regions, user_regions)));

  // The full set is collected as names, not codes, because the user's orders are turned into names
  // as well and the two are compared by text in remaining.
  std::vector<std::string> all_languages;
  all_languages.reserve(config.languages.size());
  for (const auto& [name, code] : config.languages) all_languages.push_back(name);
  // Without a language order of the user's own, the languages the regions imply stay hidden.
  const std::vector<std::string> user_languages =
      config.languages_user_found ? language_names_of(config, config.language_order_user) : std::vector<std::string>{};
  ui.listWidgetGlobalSelectedLanguages->addItems(to_qt(user_languages));
  ui.listWidgetGlobalAvailableLanguages->addItems(to_qt(remaining(all_languages, user_languages)));

  const std::vector<std::string> local_languages = language_names_of(config, config.localization_order_user);
  ui.listWidgetGlobalLocalizationSelectedLanguages->addItems(to_qt(local_languages));
  ui.listWidgetGlobalLocalizationAvailableLanguages->addItems(to_qt(remaining(all_languages, local_languages)));

  // The video standards have a single list that is only reordered, so it takes one complete order
  // and there is no remainder to show.
  ui.listWidgetGlobalVideoStandards->addItems(
      to_qt(config.video_order_user.empty() ? config.video_order_default : config.video_order_user));
}

// List settings become one line per entry. An empty setting is skipped and its field keeps what it
// already holds.
void restore_texts(Ui_MainWindow& ui, const Config& config) {
  // Plain text always: an override line such as "<big> title" must not turn into markup.
  if (!config.global_exclude.empty()) ui.textEditGlobalExclude->setPlainText(joined_lines(config.global_exclude));
  if (!config.global_include.empty()) ui.textEditGlobalInclude->setPlainText(joined_lines(config.global_include));
  if (!config.global_filter.empty()) ui.textEditGlobalFilterInclude->setPlainText(joined_lines(config.global_filter));
  if (!config.user_prefix.empty())
    ui.lineEditGlobalOptions1G1RPrefix->setText(QString::fromStdString(config.user_prefix));
  if (!config.user_suffix.empty())
    ui.lineEditGlobalOptions1G1RSuffix->setText(QString::fromStdString(config.user_suffix));
}

void restore_folders(MainWindow* window, const Config& config) {
  const SettingsEntries& settings = config.user_gui_settings;
  // Made by the same function as the quick import path it is compared with below, so that both
  // sides have the same form.
  const std::string working_folder = absolute_path("");
  // No folder until one is chosen or restored: a run then asks for one (output_folder_ready).
  window->output_folder.clear();
  window->clone_lists_folder = get_config_value(settings, "clone lists folder", config.path_clone_list.string());
  window->metadata_folder = get_config_value(settings, "metadata folder", config.path_metadata.string());
  window->mia_folder = get_config_value(settings, "mia folder", config.path_mia.string());
  window->ra_folder = get_config_value(settings, "retroachievements folder", config.path_ra.string());
  // The quick import folder has no default: an entry naming the working folder counts as none.
  std::string quick_import = get_config_value(settings, "quick import folder", config.path_quick_import.string());
  if (!quick_import.empty() && absolute_path(quick_import) == working_folder) quick_import.clear();
  window->quick_import_folder = quick_import;
  window->clone_list_metadata_url =
      get_config_value(settings, "clone list metadata url", config.clone_list_metadata_download_location, false);

  // A null pointer means that there is no saved output entry: the folder then stays empty and the
  // label keeps its present text.
  if (const std::string* output = first_entry_value(settings, "output", true)) {
    window->output_folder = *output;
    window->ui.labelGlobalOutputFolder->setText(QString::fromStdString(*output));
  }
}

void restore_options(MainWindow* window, const SettingsEntries& settings) {
  Ui_MainWindow& ui = window->ui;
  // Checking a box from code does not emit clicked, the signal wire_paths listens to, so the call
  // its handler makes is repeated here.
  if (has_option_word(settings, "replace")) {
    ui.checkBoxGlobalReplaceInputDats->setChecked(true);
    disable_incompatible_element(ui.checkBoxGlobalReplaceInputDats,
                                 {ui.buttonGlobalChooseOutput, ui.labelGlobalSelectOutput, ui.labelGlobalOutputFolder});
  }
  // The result of scope_checkbox is used without a null test, so every option that restored_apart
  // does not hold back needs a check box of its own in the window.
  for (const RunOption& option : RUN_OPTIONS) {
    if (restored_apart(option)) continue;
    if (has_option_word(settings, option.word)) scope_checkbox(window, false, option.item)->setChecked(true);
  }

  QCheckBox* disable_1g1r = ui.checkBoxGlobalOptionsDisable1G1R;
  QCheckBox* legacy = ui.checkBoxGlobalOptionsLegacy;
  QCheckBox* split_regions = ui.checkBoxGlobalOptionsSplitRegions;
  // The three words are applied in a fixed order and a later one overrules an earlier one it
  // excludes. With "d" and "legacy" only Legacy ends checked; with all three only Split regions
  // does, since "legacy" has already cleared Disable 1G1R. "d" and "regionsplit" do not exclude
  // each other, so both boxes stay checked.
  if (has_option_word(settings, "d")) {
    disable_1g1r->setChecked(true);
    legacy->setChecked(false);
  }
  if (has_option_word(settings, "legacy")) {
    legacy->setChecked(true);
    split_regions->setChecked(false);
    disable_1g1r->setChecked(false);
  }
  if (has_option_word(settings, "regionsplit")) {
    split_regions->setChecked(true);
    legacy->setChecked(false);
  }
  // The enabled states follow the boxes that end checked, so a file naming words that exclude
  // each other never leaves a checked box disabled with nothing left to free it.
  apply_legacy_rule_states(disable_1g1r, legacy, split_regions);
}

void restore_compilations(Ui_MainWindow& ui, const SettingsEntries& settings) {
  const std::string* mode = first_entry_value(settings, "compilations", false);
  if (!mode) return;
  // The position in COMPILATIONS_LETTERS is also the position in the combo box, so both must keep
  // the same order. Index 0 is passed over: a value that matches none of the later entries leaves
  // the combo box and its explanation as they are.
  for (std::size_t index = 1; index < COMPILATIONS_LETTERS.size(); ++index) {
    if (*mode != COMPILATIONS_LETTERS[index]) continue;
    ui.comboBoxGlobalChooseCompilationsMode->setCurrentIndex(static_cast<int>(index));
    ui.labelGlobalCompilationsExplanation->setText(
        QString::fromStdString(compilations_explanation(static_cast<int>(index))));
  }
}

void restore_exclusions(MainWindow* window, const SettingsEntries& settings) {
  const std::string* letters = first_entry_value(settings, "exclude", true);
  if (!letters) return;
  // The entry is one text searched for each kind's letter, so the order of the letters and
  // repeated ones make no difference.
  for (const TitleKind& kind : title_kinds_by_letter()) {
    if (letters->find(kind.letter) != std::string::npos) exclusion_checkbox(window, false, kind.item)->setChecked(true);
  }
  Ui_MainWindow& ui = window->ui;
  // Has to follow the loop, because the three-state box is worked out from the boxes just
  // restored: with only Pirate checked it becomes partially checked.
  unlicensed_all(
      ui.checkBoxGlobalExcludeUnlicensedAll,
      {ui.checkBoxGlobalExcludeAftermarket, ui.checkBoxGlobalExcludePirate, ui.checkBoxGlobalExcludeUnlicensed});
}

// The test is for the entry, not for its text, so a trace entry with an empty value still checks
// the box.
void restore_trace(Ui_MainWindow& ui, const SettingsEntries& settings) {
  const std::string* trace = first_entry_value(settings, "trace", false);
  if (!trace) return;
  ui.checkBoxGlobalOptionsTrace->setChecked(true);
  ui.lineEditGlobalOptionsTrace->setText(QString::fromStdString(*trace));
}

}  // namespace

// Takes its own copy, so the orders held in Config keep the name. Only the exact text is removed:
// USA, UK, United Kingdom becomes USA, UK.
std::vector<std::string> without_united_kingdom(std::vector<std::string> regions) {
  std::erase(regions, "United Kingdom");
  return regions;
}

void default_english_order(MainWindow* main_window, const std::vector<std::string>& region_order_default,
                           const std::string& regions_list) {
  Ui_MainWindow& ui = main_window->ui;
  QListWidget* available = nullptr;
  QListWidget* selected = nullptr;
  if (regions_list == "global") {
    available = ui.listWidgetGlobalAvailableRegions;
    selected = ui.listWidgetGlobalSelectedRegions;
  } else if (regions_list == "system") {
    available = ui.listWidgetSystemAvailableRegions;
    selected = ui.listWidgetSystemSelectedRegions;
  } else {
    // Leaves before the lists are touched, as both pointers are still null here.
    return;
  }
  // The whole default order goes to Selected, so Available ends empty. Without clearing both lists
  // first, regions already chosen would be listed twice.
  available->clear();
  selected->clear();
  selected->addItems(to_qt(region_order_default));
}

void init_gui_global(MainWindow* main_window, DatDetails& dat_details, Config& config) {
  Ui_MainWindow& ui = main_window->ui;
  const SettingsEntries& settings = config.user_gui_settings;
  restore_geometry(main_window, settings);
  restore_dark_mode_links(ui);
  std::vector<std::string> default_regions = without_united_kingdom(config.region_order_default);
  restore_lists(ui, config, default_regions);
  restore_texts(ui, config);
  restore_folders(main_window, config);
  restore_options(main_window, settings);
  restore_compilations(ui, settings);
  restore_exclusions(main_window, settings);
  restore_trace(ui, settings);
  // default_regions is moved away here, so it must not be used after this call; restore_lists has
  // to have read it before.
  wire_gui_global(main_window, dat_details, config, std::move(default_regions));
}
