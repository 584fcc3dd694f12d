#include "modules/gui/gui_global.hpp"

#include <QAction>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTextEdit>

#include <algorithm>
#include <charconv>
#include <set>

#include "modules/config/system_settings.hpp"
#include "modules/gui/gui_config.hpp"
#include "modules/gui/gui_dat_list.hpp"
#include "modules/input.hpp"

namespace {

int whole_number(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

QStringList to_qt(const std::vector<std::string>& texts) {
  QStringList out;
  for (const std::string& text : texts) out.push_back(QString::fromStdString(text));
  return out;
}

std::vector<std::string> without_united_kingdom(std::vector<std::string> regions) {
  std::erase(regions, "United Kingdom");
  return regions;
}

// The sorted names of `all` that are not in `taken`.
std::vector<std::string> remaining(const std::vector<std::string>& all, const std::vector<std::string>& taken) {
  std::vector<std::string> out;
  for (const std::string& name : all)
    if (std::find(taken.begin(), taken.end(), name) == taken.end()) out.push_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

// The language names whose code patterns are listed, in the patterns' order.
std::vector<std::string> language_names(const Config& config, const std::vector<std::string>& patterns) {
  std::vector<std::string> names;
  for (const std::string& pattern : patterns)
    for (const auto& [name, code] : config.languages)
      if (code == pattern && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  return names;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out;
}

void restore_global(MainWindow* window, Config& config) {
  Ui_MainWindow& ui = window->ui;
  const SettingsEntries& settings = config.user_gui_settings;
  const int width = whole_number(get_config_value(settings, "gui width", "0", false));
  const int height = whole_number(get_config_value(settings, "gui height", "0", false));
  if (width > 0 && height > 0) window->resize(width, height);
  const int left = whole_number(get_config_value(settings, "gui split left", "0", false));
  const int right = whole_number(get_config_value(settings, "gui split right", "0", false));
  if (left > 0 && right > 0) ui.splitter->setSizes({left, right});

  const std::vector<std::string> user_regions = without_united_kingdom(config.region_order_user);
  const std::vector<std::string> default_regions = without_united_kingdom(config.region_order_default);
  ui.listWidgetGlobalSelectedRegions->addItems(to_qt(user_regions));
  ui.listWidgetGlobalAvailableRegions->addItems(to_qt(remaining(default_regions, user_regions)));

  std::vector<std::string> all_languages;
  for (const auto& [name, code] : config.languages) all_languages.push_back(name);
  const std::vector<std::string> user_languages =
      config.languages_user_found ? language_names(config, config.language_order_user) : std::vector<std::string>{};
  ui.listWidgetGlobalSelectedLanguages->addItems(to_qt(user_languages));
  ui.listWidgetGlobalAvailableLanguages->addItems(to_qt(remaining(all_languages, user_languages)));
  const std::vector<std::string> local_languages = language_names(config, config.localization_order_user);
  ui.listWidgetGlobalLocalizationSelectedLanguages->addItems(to_qt(local_languages));
  ui.listWidgetGlobalLocalizationAvailableLanguages->addItems(to_qt(remaining(all_languages, local_languages)));
  ui.listWidgetGlobalVideoStandards->addItems(
      to_qt(config.video_order_user.empty() ? config.video_order_default : config.video_order_user));

  if (!config.global_exclude.empty()) ui.textEditGlobalExclude->setPlainText(QString::fromStdString(join_lines(config.global_exclude)));
  if (!config.global_include.empty()) ui.textEditGlobalInclude->setPlainText(QString::fromStdString(join_lines(config.global_include)));
  if (!config.global_filter.empty()) ui.textEditGlobalFilterInclude->setPlainText(QString::fromStdString(join_lines(config.global_filter)));
  if (!config.user_prefix.empty()) ui.lineEditGlobalOptions1G1RPrefix->setText(QString::fromStdString(config.user_prefix));
  if (!config.user_suffix.empty()) ui.lineEditGlobalOptions1G1RSuffix->setText(QString::fromStdString(config.user_suffix));

  window->output_folder = absolute_path("");
  window->clone_lists_folder = get_config_value(settings, "clone lists folder", config.path_clone_list.string());
  window->metadata_folder = get_config_value(settings, "metadata folder", config.path_metadata.string());
  window->mia_folder = get_config_value(settings, "mia folder", config.path_mia.string());
  window->ra_folder = get_config_value(settings, "retroachievements folder", config.path_ra.string());
  window->quick_import_folder = get_config_value(settings, "quick import folder", config.path_quick_import.string());
  window->clone_list_metadata_url = get_config_value(settings, "clone list metadata url",
                                                     config.clone_list_metadata_download_location, false);
  for (const SettingsEntry& entry : settings) {
    if (entry.is_map && entry.key == "output" && !entry.value.empty()) {
      window->output_folder = entry.value;
      ui.labelGlobalOutputFolder->setText(QString::fromStdString(entry.value));
      break;
    }
  }
  apply_option_entries(window, false, settings);
  disable_incompatible_element(ui.checkBoxGlobalReplaceInputDats,
                               {ui.buttonGlobalChooseOutput, ui.labelGlobalSelectOutput, ui.labelGlobalOutputFolder});
}

}  // namespace

void init_gui_global(MainWindow* main_window, DatDetails& dat_details, Config& config) {
  restore_global(main_window, config);
  Ui_MainWindow& ui = main_window->ui;
  QListWidget* list = ui.listWidgetOpenFiles;
  QObject::connect(ui.buttonAddDats, &QPushButton::clicked, main_window,
                   [=, &dat_details, &config] { add_list_items(list, dat_details, config, main_window, "files"); });
  QObject::connect(ui.buttonAddFolder, &QPushButton::clicked, main_window,
                   [=, &dat_details, &config] { add_list_items(list, dat_details, config, main_window, "folder"); });
  QObject::connect(ui.buttonAddFolderRecursive, &QPushButton::clicked, main_window, [=, &dat_details, &config] {
    add_list_items(list, dat_details, config, main_window, "folder", true);
  });
  QObject::connect(ui.buttonQuickImport, &QPushButton::clicked, main_window,
                   [=, &dat_details, &config] { add_list_items(list, dat_details, config, main_window, "quick"); });
  QObject::connect(ui.listWidgetOpenFiles, &CustomList::dropped, main_window,
                   [=, &dat_details, &config] { add_list_items(list, dat_details, config, main_window, "dropped"); });
  QObject::connect(ui.buttonDeleteDats, &QPushButton::clicked, main_window, [=, &dat_details] {
    remove_list_items(list, dat_details, main_window->ui.labelSystemSettings, main_window, false);
  });
  QObject::connect(ui.buttonClearDats, &QPushButton::clicked, main_window, [=, &dat_details] {
    remove_list_items(list, dat_details, main_window->ui.labelSystemSettings, main_window, true);
  });
  QObject::connect(ui.buttonGo, &QPushButton::clicked, main_window,
                   [=, &dat_details, &config] { write_config(main_window, dat_details, config, nullptr, true); });
  QObject::connect(ui.buttonStop, &QPushButton::clicked, main_window, [=] { main_window->stop_threads(); });
  QObject::connect(ui.actionCloneListUpdates, &QAction::triggered, main_window, [=, &dat_details, &config] {
    write_config(main_window, dat_details, config, nullptr, true, true);
  });
  QObject::connect(ui.actionExit, &QAction::triggered, main_window, [=] { main_window->close(); });
}
