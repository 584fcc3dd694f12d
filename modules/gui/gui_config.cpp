/*
 * Turns the main window's widgets into settings files and run requests, and puts saved option
 * entries back into the widgets. Saving gathers the widgets into two sets of contents, one for the
 * user settings and one for the current system, and writes the user file first. Folder values are
 * worked out once during the save, then reused for the requests, so a run and the saved file
 * agree. Option boxes are found by object names built from a scope word and an item name, so one
 * routine serves both the Global and the System tab. Requests are started only after saving has
 * succeeded.
 */
#include "modules/gui/gui_config.hpp"
#include "modules/base/file_io.hpp"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTextEdit>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/config/read_write_config.hpp"
#include "modules/config/system_settings.hpp"
#include "modules/constants.hpp"

namespace fs = std::filesystem;

namespace {

// The two words are part of the widgets' object names, so they must match the spelling used in the
// window's form.
QString scope_word(bool system_scope) { return system_scope ? QStringLiteral("System") : QStringLiteral("Global"); }

// The result is UTF-8, whatever the system's locale.
std::string text_of(const QString& text) { return text.toStdString(); }

// Texts are taken from the top row down, so a list the user has ordered keeps that order when
// saved.
std::vector<std::string> item_texts(const QListWidget* list) {
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(list->count()));
  for (int row = 0; row < list->count(); ++row) texts.push_back(text_of(list->item(row)->text()));
  return texts;
}

// The available items as commented entries, then the selected items; with `english_first` the
// commented English entry leads.
std::vector<std::string> commented_order_list(const QListWidget* available, const QListWidget* selected,
                                              bool english_first) {
  // With Dutch and English available, French selected and `english_first` set, the result is
  // "Comment|English", "Comment|Dutch", "French".
  std::vector<std::string> order;
  std::vector<std::string> available_texts = item_texts(available);
  if (english_first) {
    auto english = std::find(available_texts.begin(), available_texts.end(), "English");
    if (english != available_texts.end()) {
      order.push_back("Comment|English");
      // Removed from the copied texts so that the loop below doesn't add English a second time;
      // the widget's own list is untouched.
      available_texts.erase(english);
    }
  }
  for (const std::string& text : available_texts) order.push_back("Comment|" + text);
  for (std::string& text : item_texts(selected)) order.push_back(std::move(text));
  return order;
}

// A text box's non-empty lines, each escaped for double quotes.
std::vector<std::string> escaped_lines(const QTextEdit* edit) {
  std::vector<std::string> lines;
  // A line of nothing but spaces isn't empty, so it is kept as an entry.
  for (const QString& line : edit->toPlainText().split(QLatin1Char('\n'))) {
    if (line.isEmpty()) continue;
    lines.push_back(escape_double_quoted(text_of(line)));
  }
  return lines;
}

// Escaping comes before the outer quotes are added, so a quote inside the text can't end the value
// early.
std::string double_quoted(const std::string& text) { return "\"" + escape_double_quoted(text) + "\""; }

// A path field's value: "." stands for no path.
std::string path_field(const std::string& field) { return field == "." ? std::string() : field; }

// The absolute, normalised form of a folder (links resolved); empty stays empty.
std::string absolute_folder(const std::string& folder) {
  if (folder.empty()) return {};
  return absolute_path(folder);
}

std::string absolute_folder(const fs::path& folder) { return absolute_path(folder.string()); }

// A missing dialog or label gives an empty text, which folder_entries treats as no folder.
QString label_text(QWidget* dialog, const char* name) {
  auto* label = dialog ? dialog->findChild<QLabel*>(QLatin1String(name)) : nullptr;
  if (!label) return {};
  // QLabel::text isn't virtual, so the label has to be cast to its own type before its own text()
  // is reached; through the QLabel pointer the base version would answer.
  if (auto* elided = qobject_cast<ElisionLabel*>(label)) return elided->text();
  return label->text();
}

// The folder and address entries of `gui settings`, and the values a run request takes.
SaveValues folder_entries(MainWindow* window, Config& config, QWidget* settings_window,
                          std::set<std::string>& gui_settings) {
  // One row describes one folder: its settings key, where the window, the configuration and the
  // dialog hold it, and where the result goes. Member pointers let the loop below treat every row
  // alike, so a new folder of this kind needs just a new row.
  struct Folder {
    const char* key;
    std::string MainWindow::*field;
    const fs::path* default_folder;
    const char* label;
    const char* no_folder_text;
    std::string SaveValues::*value;
  };
  const Folder folders[] = {
      {"clone lists folder", &MainWindow::clone_lists_folder, &config.path_clone_list, "labelCloneListsLocation",
       "No clone list folder selected", &SaveValues::clone_lists_folder},
      {"metadata folder", &MainWindow::metadata_folder, &config.path_metadata, "labelMetadataLocation",
       "No metadata folder selected", &SaveValues::metadata_folder},
      {"mia folder", &MainWindow::mia_folder, &config.path_mia, "labelMIALocation", "No MIA folder selected",
       &SaveValues::mia_folder},
      {"retroachievements folder", &MainWindow::ra_folder, &config.path_ra, "labelRALocation",
       "No RetroAchievements folder selected", &SaveValues::ra_folder},
  };
  SaveValues values;
  for (const Folder& folder : folders) {
    // Made absolute first, because the values it is compared with are normally absolute too; a
    // relative default would look like a folder the user had changed.
    const std::string default_text = absolute_folder(*folder.default_folder);
    std::string value;
    // While the settings window is given, its labels are the source, even for a folder just
    // cleared there. Otherwise the main window's field is used, then the saved setting, then the
    // default.
    if (settings_window) {
      value = text_of(label_text(settings_window, folder.label));
      // The placeholder has to match the label's wording exactly; otherwise the sentence itself
      // would be saved as a folder.
      if (value == folder.no_folder_text) value.clear();
    } else {
      // "." (a cancelled chooser) holds no folder, like an empty field: never the working folder.
      value = absolute_folder(path_field(window->*folder.field));
      if (value.empty()) {
        value = get_config_value(config.user_gui_settings, folder.key, folder.default_folder->string());
      }
    }
    // The run gets the value even when it is the default, while the settings entry is written only
    // for a different, non-empty folder. With default /app/mia, choosing /data/mia adds mia
    // folder: "/data/mia"; choosing /app/mia adds nothing.
    values.*folder.value = value;
    if (!value.empty() && value != default_text)
      gui_settings.insert(std::string(folder.key) + ": " + double_quoted(value));
  }

  // The quick import folder is handled apart from the table: it doesn't go into the returned
  // values, and without a settings window the main window's field is its one source, with no look
  // at the saved settings.
  const std::string working_folder = absolute_folder(config.path_quick_import);
  std::string quick_import;
  if (settings_window) {
    quick_import = text_of(label_text(settings_window, "labelQuickImportLocation"));
    if (quick_import == "No quick import folder selected") quick_import.clear();
  } else {
    quick_import = absolute_folder(path_field(window->quick_import_folder));
  }
  if (!quick_import.empty() && quick_import != working_folder) {
    gui_settings.insert("quick import folder: " + double_quoted(quick_import));
  }

  // An address held by the window wins over the saved one, and the configured download location is
  // the last resort. As with the folders, the run receives the result in any case, and an entry is
  // made only when it differs from the configured location.
  std::string address = window->clone_list_metadata_url;
  if (address.empty()) {
    address = get_config_value(config.user_gui_settings, "clone list metadata url",
                               config.clone_list_metadata_download_location, false);
  }
  values.clone_list_metadata_url = address;
  if (!address.empty() && address != config.clone_list_metadata_download_location) {
    gui_settings.insert("clone list metadata url: " + double_quoted(address));
  }
  return values;
}

// The states are the texts "true" and "false" because they go into the settings file as words. The
// keys are the file's own names and needn't match the checkbox names: "localizations" comes from
// the box ending in Localization.
std::map<std::string, std::string> override_status(const Ui_MainWindow& ui) {
  auto state = [](const QCheckBox* box) { return std::string(box->isChecked() ? "true" : "false"); };
  return {
      {"exclusions", state(ui.checkBoxSystemOverrideExclusions)},
      {"languages", state(ui.checkBoxSystemOverrideLanguages)},
      {"localizations", state(ui.checkBoxSystemOverrideLocalization)},
      {"options", state(ui.checkBoxSystemOverrideOptions)},
      {"paths", state(ui.checkBoxSystemOverridePaths)},
      {"post_filters", state(ui.checkBoxSystemOverridePostFilter)},
      {"regions", state(ui.checkBoxSystemOverrideRegions)},
      {"video", state(ui.checkBoxSystemOverrideVideo)},
  };
}

}  // namespace

// The cases follow the row order of the compilations combo box. Row 0 and the -1 of a combo box
// without a selection both get the default text, so currentIndex() can be passed in unchecked.
const std::string& compilations_explanation(int index) {
  switch (index) {
    case 1: return COMPILATIONS_INDIVIDUAL;
    case 2: return COMPILATIONS_KEEP;
    case 3: return COMPILATIONS_OPTIMIZE;
    default: return COMPILATIONS_DEFAULT;
  }
}

// True for an option flagged `with_paths` and for three more picked by their word.
// apply_option_entries doesn't consult this, so a caller that treats these options differently
// must ask for itself.
bool restored_apart(const RunOption& option) {
  return option.with_paths || option.word == "d" || option.word == "legacy" || option.word == "regionsplit";
}

// System scope with item "OptionsTrace" looks for "checkBoxSystemOptionsTrace". The result is null
// when the window has no such box, so callers test it before use.
QCheckBox* scope_checkbox(QWidget* window, bool system_scope, std::string_view item) {
  // The length is passed along because a string_view need not end in a zero byte.
  const QString name = QStringLiteral("checkBox") + scope_word(system_scope) +
                       QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size()));
  return window->findChild<QCheckBox*>(name);
}

// Item "Pirate" in global scope becomes "checkBoxGlobalExcludePirate". The temporary text lives
// until scope_checkbox has returned, and that function copies it into the name, so the view stays
// valid.
QCheckBox* exclusion_checkbox(QWidget* window, bool system_scope, std::string_view item) {
  return scope_checkbox(window, system_scope, "Exclude" + std::string(item));
}

// Letters come out in the order of title_kinds_by_letter, not in the order the boxes were ticked,
// so the same choice gives the same text each time.
std::string exclusion_letters(QWidget* window, bool system_scope) {
  std::string letters;
  for (const TitleKind& kind : title_kinds_by_letter()) {
    QCheckBox* checkbox = exclusion_checkbox(window, system_scope, kind.item);
    if (checkbox && checkbox->isChecked()) letters += kind.letter;
  }
  return letters;
}

// The counterpart of apply_option_entries: the entry words written here are the ones it looks up,
// so a change to one must be made in the other.
std::vector<std::string> option_entries(QWidget* window, bool system_scope) {
  std::vector<std::string> entries;
  for (const RunOption& option : RUN_OPTIONS) {
    QCheckBox* checkbox = scope_checkbox(window, system_scope, option.item);
    if (checkbox && checkbox->isChecked()) entries.emplace_back(option.word);
  }
  const QString scope = scope_word(system_scope);
  if (auto* combo = window->findChild<QComboBox*>(QStringLiteral("comboBox%1ChooseCompilationsMode").arg(scope))) {
    const int index = combo->currentIndex();
    // Row 0 is the default and -1 means no selection; neither makes an entry. The upper bound
    // keeps a combo box with more rows than letters from reading past the end.
    if (index > 0 && index < static_cast<int>(COMPILATIONS_LETTERS.size())) {
      entries.push_back("compilations: " + COMPILATIONS_LETTERS[static_cast<std::size_t>(index)]);
    }
  }
  QCheckBox* trace_box = scope_checkbox(window, system_scope, "OptionsTrace");
  auto* trace_field = window->findChild<QLineEdit*>(QStringLiteral("lineEdit%1OptionsTrace").arg(scope));
  // The expression is saved only while its box is ticked, so switching the trace off also drops
  // its text from the saved settings.
  if (trace_box && trace_field && trace_box->isChecked() && !trace_field->text().isEmpty()) {
    entries.push_back("trace: " + double_quoted(text_of(trace_field->text())));
  }
  const std::string letters = exclusion_letters(window, system_scope);
  // This entry is written even when nothing is excluded, as a bare "exclude:", so the list of
  // entries is never empty.
  entries.push_back(letters.empty() ? std::string("exclude:") : "exclude: " + letters);
  return entries;
}

// Boxes are ticked here but never cleared by a missing entry, apart from the combined unlicensed
// box, which is recomputed. A caller that wants exactly the saved state must reset the widgets
// first.
void apply_option_entries(QWidget* window, bool system_scope, const SettingsEntries& entries) {
  for (const RunOption& option : RUN_OPTIONS) {
    if (QCheckBox* checkbox = scope_checkbox(window, system_scope, option.item);
        checkbox && has_option_word(entries, option.word)) {
      checkbox->setChecked(true);
    }
  }
  if (const std::string* letters = first_entry_value(entries, "exclude", true)) {
    for (const TitleKind& kind : title_kinds_by_letter()) {
      QCheckBox* checkbox = exclusion_checkbox(window, system_scope, kind.item);
      // Each letter is searched for on its own, so their order in the file doesn't matter and a
      // letter that belongs to no kind is ignored.
      if (checkbox && letters->find(kind.letter) != std::string::npos) checkbox->setChecked(true);
    }
  }
  // The parent box reflects its three children, so this must run after the exclusions are ticked.
  // With just Pirate ticked the count is 1 and the box is partially checked; 0 unticks it and 3
  // ticks it.
  if (QCheckBox* all = exclusion_checkbox(window, system_scope, "UnlicensedAll")) {
    int count = 0;
    for (std::string_view item : {"Aftermarket", "Pirate", "Unlicensed"}) {
      QCheckBox* child = exclusion_checkbox(window, system_scope, item);
      if (child && child->isChecked()) ++count;
    }
    all->setCheckState(count == 0 ? Qt::Unchecked : count == 3 ? Qt::Checked : Qt::PartiallyChecked);
  }
  const QString scope = scope_word(system_scope);
  auto* combo = window->findChild<QComboBox*>(QStringLiteral("comboBox%1ChooseCompilationsMode").arg(scope));
  auto* explanation = window->findChild<QLabel*>(QStringLiteral("label%1CompilationsExplanation").arg(scope));
  if (const std::string* mode = first_entry_value(entries, "compilations", true); mode && combo) {
    // Starts at 1 because the default row has no entry of its own. A mode that matches no letter
    // leaves the combo box and its explanation as they were.
    for (std::size_t index = 1; index < COMPILATIONS_LETTERS.size(); ++index) {
      if (*mode != COMPILATIONS_LETTERS[index]) continue;
      combo->setCurrentIndex(static_cast<int>(index));
      if (explanation) explanation->setText(QString::fromStdString(compilations_explanation(static_cast<int>(index))));
    }
  }
  if (const std::string* trace = first_entry_value(entries, "trace", true)) {
    if (QCheckBox* box = scope_checkbox(window, system_scope, "OptionsTrace")) box->setChecked(true);
    if (auto* field = window->findChild<QLineEdit*>(QStringLiteral("lineEdit%1OptionsTrace").arg(scope))) {
      field->setText(QString::fromStdString(*trace));
    }
  }
}

// Reads the request's fields, so they must be filled in beforehand, `local_names` included.
// Letters are sorted to make the text independent of table order: n and d give " (-dn)", and no
// letters give an empty text without brackets.
std::string option_letters(const UserInput& request) {
  std::string letters;
  for (const RunOption& option : RUN_OPTIONS)
    if (option.letter != '\0' && request.*option.field) letters += option.letter;
  if (request.local_names) letters += 'n';
  std::sort(letters.begin(), letters.end());
  return letters.empty() ? std::string() : " (-" + letters + ")";
}

// Reads the request rather than the widgets, but walks the same table as the overload above, so
// both produce the same letters for the same choice.
std::string exclusion_letters(const UserInput& request) {
  std::string letters;
  for (const TitleKind& kind : title_kinds_by_letter())
    if (request.*kind.field) letters += kind.letter;
  return letters;
}

std::vector<UserInput> run_requests(MainWindow* main_window, const DatDetails& dat_details, const SaveValues& values,
                                    bool update_clone_list) {
  Ui_MainWindow& ui = main_window->ui;
  // Without DATs there is a single request that carries the update flag and the address; no
  // option, filter or output folder is read from the window.
  if (dat_details.empty()) {
    UserInput request;
    request.update = update_clone_list;
    request.user_clone_list_metadata_download_location = values.clone_list_metadata_url;
    request.gui_run = true;
    return {request};
  }

  // A template for every DAT: it is completed and checked once, then copied. Options and
  // exclusions come from the Global tab.
  UserInput request;
  request.update = update_clone_list;
  for (const TitleKind& kind : title_kinds_by_letter()) {
    QCheckBox* checkbox = exclusion_checkbox(main_window, false, kind.item);
    request.*kind.field = checkbox && checkbox->isChecked();
  }
  for (const RunOption& option : RUN_OPTIONS) {
    QCheckBox* checkbox = scope_checkbox(main_window, false, option.item);
    request.*option.field = checkbox && checkbox->isChecked();
  }
  const int index = ui.comboBoxGlobalChooseCompilationsMode->currentIndex();
  if (index > 0 && index < static_cast<int>(COMPILATIONS_LETTERS.size())) {
    request.compilations = COMPILATIONS_LETTERS[static_cast<std::size_t>(index)];
  }
  // True when a language is selected globally, or for the system while its override box is ticked.
  // System languages left in the list with the override off don't count.
  request.filter_languages =
      ui.listWidgetGlobalSelectedLanguages->count() > 0 ||
      (ui.checkBoxSystemOverrideLanguages->isChecked() && ui.listWidgetSystemSelectedLanguages->count() > 0);
  request.local_names = ui.listWidgetGlobalLocalizationSelectedLanguages->count() > 0 ||
                        (ui.checkBoxSystemOverrideLocalization->isChecked() &&
                         ui.listWidgetSystemLocalizationSelectedLanguages->count() > 0);
  if (ui.checkBoxGlobalOptionsTrace->isChecked()) request.trace = text_of(ui.lineEditGlobalOptionsTrace->text());
  // The kind fields must already be set at this point, and for the next line `local_names` as
  // well, since both texts are built from the request itself.
  request.excludes = exclusion_letters(request);
  request.user_options = option_letters(request);
  // Only a run that writes over its input DATs goes without a chosen folder (output_folder_ready).
  request.output_folder_name =
      names_a_path(main_window->output_folder) ? main_window->output_folder : absolute_path("");
  // A window run always writes into its output folder, never to standard output.
  request.user_output_folder = true;
  request.user_clone_list_location = values.clone_lists_folder;
  request.user_metadata_location = values.metadata_folder;
  request.user_mia_location = values.mia_folder;
  request.user_ra_location = values.ra_folder;
  request.user_clone_list_metadata_download_location = values.clone_list_metadata_url;
  request.gui_run = true;

  // An invalid trace is refused here, before anything is queued, so no run ends the process.
  if (!request.trace.empty() && !Pattern::is_valid(request.trace)) {
    eprint("• The following regex in the requested trace is invalid:\n", "warning");
    eprint("  • " + request.trace, "warning");
    eprint("Nothing has been processed.", "warning");
    show_notice(main_window, QStringLiteral("Invalid trace expression"),
                QStringLiteral("The regular expression to trace isn't valid, so nothing has been processed:\n\n%1\n\n"
                               "Correct it under Options, or switch the trace off.")
                    .arg(QString::fromStdString(request.trace)));
    // An empty result makes write_config start nothing and leave the buttons alone; the settings
    // have been saved by then.
    return {};
  }
  // These flags follow from others. They are set after `user_options` was built, so switching them
  // on here doesn't add letters to that text.
  if (request.no_mia) request.label_mia = true;
  if (request.retroachievements) request.label_retro = true;
  if (!request.trace.empty()) request.single_cpu = true;

  std::vector<UserInput> requests;
  requests.reserve(dat_details.size());
  for (const auto& [name, detail] : dat_details) {
    // The copies differ in their input file and in `offer_missing_data`. For three DATs the latter
    // is true, false, false, because `requests` is empty just before the first is added.
    UserInput one = request;
    one.input_file_name = detail.filepath;
    // The first run of the queue asks about missing clone lists and metadata; the answer holds
    // for the rest, which would otherwise ask again for every DAT.
    one.offer_missing_data = requests.empty();
    requests.push_back(std::move(one));
  }
  return requests;
}

// Asks for a folder only when the run needs one: not without DATs, and not when the input DATs are
// replaced. The field is tested again after the chooser, so a cancelled choice gives false.
bool output_folder_ready(MainWindow* main_window, const DatDetails& dat_details) {
  if (dat_details.empty() || main_window->ui.checkBoxGlobalReplaceInputDats->isChecked()) return true;
  if (names_a_path(main_window->output_folder)) return true;
  set_path(main_window, "", main_window->ui.labelGlobalOutputFolder, main_window->output_folder, PathInput::FOLDER,
           OUTPUT_FOLDER_NEEDED_CAPTION);
  return names_a_path(main_window->output_folder);
}

// Returns false only when saving failed. A missing output folder or a refused trace still gives
// true: the settings are saved, but no run starts. `settings_window` may be null, in which case
// the folders come from the main window and the saved settings.
bool write_config(MainWindow* main_window, DatDetails& dat_details, Config& config, QWidget* settings_window,
                  bool run_pellix, bool update_clone_list) {
  Ui_MainWindow& ui = main_window->ui;
  // Asked before the save, so that a folder chosen now is saved with the rest.
  const bool output_ready = !run_pellix || output_folder_ready(main_window, dat_details);
  enable_go_button(main_window);

  ConfigFileContents user;
  user.languages =
      commented_order_list(ui.listWidgetGlobalAvailableLanguages, ui.listWidgetGlobalSelectedLanguages, true);
  // English is led to the top only in the global language list; the other lists keep the available
  // items in their shown order.
  user.regions = commented_order_list(ui.listWidgetGlobalAvailableRegions, ui.listWidgetGlobalSelectedRegions, false);
  user.localizations = commented_order_list(ui.listWidgetGlobalLocalizationAvailableLanguages,
                                            ui.listWidgetGlobalLocalizationSelectedLanguages, false);
  // The video standards have no list of available items, so nothing is written as a comment and
  // the order alone is saved.
  user.video_standards = item_texts(ui.listWidgetGlobalVideoStandards);

  ConfigFileContents system;
  system.languages =
      commented_order_list(ui.listWidgetSystemAvailableLanguages, ui.listWidgetSystemSelectedLanguages, false);
  system.regions = commented_order_list(ui.listWidgetSystemAvailableRegions, ui.listWidgetSystemSelectedRegions, false);
  system.localizations = commented_order_list(ui.listWidgetSystemLocalizationAvailableLanguages,
                                              ui.listWidgetSystemLocalizationSelectedLanguages, false);
  system.video_standards = item_texts(ui.listWidgetSystemVideoStandards);
  system.override_status = override_status(ui);
  // The settings writer quotes a path when the path needs it.
  system.system_paths = {
      {"output", path_field(main_window->system_output_folder)},
      {"clone list", path_field(main_window->system_clone_list)},
      {"metadata file", path_field(main_window->system_metadata_file)},
      {"mia file", path_field(main_window->system_mia_file)},
      {"retroachievements file", path_field(main_window->system_ra_file)},
  };

  ui.labelGlobalCompilationsExplanation->setText(
      QString::fromStdString(compilations_explanation(ui.comboBoxGlobalChooseCompilationsMode->currentIndex())));
  ui.labelSystemCompilationsExplanation->setText(
      QString::fromStdString(compilations_explanation(ui.comboBoxSystemChooseCompilationsMode->currentIndex())));

  const UserOverrides global_overrides(escaped_lines(ui.textEditGlobalExclude),
                                       escaped_lines(ui.textEditGlobalInclude));
  const UserOverrides system_overrides(escaped_lines(ui.textEditSystemExclude),
                                       escaped_lines(ui.textEditSystemInclude));
  const std::vector<std::string> global_filters = escaped_lines(ui.textEditGlobalFilterInclude);
  const std::vector<std::string> system_filters = escaped_lines(ui.textEditSystemFilterInclude);

  // A set sorts the entries and drops duplicates, so the order in which they are inserted here has
  // no effect on the file.
  std::set<std::string> gui_settings;
  for (std::string& entry : option_entries(main_window, false)) gui_settings.insert(std::move(entry));
  // The entry names a folder the user chose, or none ("." is a cancelled chooser's).
  gui_settings.insert("output: " + double_quoted(path_field(main_window->output_folder)));
  // Width and height share one string, with the second list item's dash built in, because the set
  // would otherwise sort the split entries between them: "gui height", "gui split left", "gui
  // split right", "gui width".
  gui_settings.insert("gui width: " + std::to_string(main_window->width()) +
                      "\n- gui height: " + std::to_string(main_window->height()));
  const QList<int> sizes = ui.splitter->sizes();
  // value() gives 0 for a pane the splitter doesn't have, where indexing would read out of range.
  gui_settings.insert("gui split left: " + std::to_string(sizes.value(0)) +
                      "\n- gui split right: " + std::to_string(sizes.value(1)));
  // Adds the folder entries to `gui_settings` as well as returning the values, so it must run
  // before that set is moved into `user`.
  const SaveValues values = folder_entries(main_window, config, settings_window, gui_settings);

  std::set<std::string> system_options;
  for (std::string& entry : option_entries(main_window, true)) system_options.insert(std::move(entry));

  // Both files are given the overrides and filters of both scopes; what tells them apart is the
  // path, the lists, the options and the `system_config` flag.
  for (ConfigFileContents* contents : {&user, &system}) {
    contents->system_config_path = config.system_settings_path;
    contents->global_overrides = global_overrides;
    contents->system_overrides = system_overrides;
    contents->global_filters = global_filters;
    contents->system_filters = system_filters;
    contents->overwrite = true;
    contents->first_run_gui = true;
    contents->gui_run = true;
  }
  user.config_path = config.user_config_file;
  user.list_prefix = escape_double_quoted(text_of(ui.lineEditGlobalOptions1G1RPrefix->text()));
  user.list_suffix = escape_double_quoted(text_of(ui.lineEditGlobalOptions1G1RSuffix->text()));
  user.gui_settings = std::move(gui_settings);

  system.system_config = true;
  system.list_prefix = escape_double_quoted(text_of(ui.lineEditSystemOptions1G1RPrefix->text()));
  system.list_suffix = escape_double_quoted(text_of(ui.lineEditSystemOptions1G1RSuffix->text()));
  system.gui_settings = std::move(system_options);

  // The user file goes first: if it fails, the system file isn't attempted, and if the system file
  // fails, the user file has already been written. Either failure returns before a run starts.
  try {
    generate_config(user);
    // A system name that is not one safe file name never becomes a file.
    // Nor is a system file written while the System tab is switched off: before a DAT is
    // selected, and after its settings file failed to load or to be created.
    const bool system_tab_on = !ui.tabWidgetSystemSettings->testAttribute(Qt::WA_ForceDisabled);
    if (system_tab_on && !config.system_name.empty() && is_single_path_component(config.system_name)) {
      fs::path folder(config.system_settings_path);
      // A relative folder is taken from the program's location, so the result doesn't depend on
      // the folder the program was started in.
      if (folder.is_relative()) folder = config.pellix_location / folder;
      system.config_path = folder / (config.system_name + ".yaml");
      generate_config(system);
    }
  } catch (const SettingsFileError&) {
    return false;  // already reported on the console
  } catch (const ExitPellix&) {
    // Stops the exception here, so the caller sees an ordinary failed save.
    return false;
  }

  if (run_pellix && output_ready) {
    const std::vector<UserInput> requests = run_requests(main_window, dat_details, values, update_clone_list);
    // Go is swapped for Stop and the frame is locked before the first run starts. An update
    // without DATs has one request but leaves these widgets as they are; its request is still
    // started below.
    if (!requests.empty() && !dat_details.empty()) {
      ui.buttonGo->hide();
      ui.buttonStop->show();
      ui.frame->setEnabled(false);
    }
    for (const UserInput& request : requests) main_window->start_pellix_thread(request);
  }
  return true;
}
