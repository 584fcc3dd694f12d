#pragma once

// The System settings tab: loading the selected DAT's system settings file into the tab and
// wiring the tab's controls, the Delete key of the DAT list and of the six selected-entries
// lists. Everything here runs on the GUI thread.

#include <QObject>
#include <QString>

#include <array>
#include <string>
#include <vector>

#include "modules/config/config.hpp"
#include "modules/gui/gui_init.hpp"
#include "modules/gui/gui_utils.hpp"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

// The texts the five System path labels show while their path is empty.
inline const QString OUTPUT_NOT_FOUND = QStringLiteral("No output folder selected, using global settings");
inline const QString CLONE_LIST_NOT_FOUND = QStringLiteral("No custom clone list selected, using default location");
inline const QString METADATA_FILE_NOT_FOUND =
    QStringLiteral("No custom metadata file selected, using default location");
inline const QString MIA_FILE_NOT_FOUND = QStringLiteral("No custom MIA file selected, using default location");
inline const QString RA_FILE_NOT_FOUND =
    QStringLiteral("No custom RetroAchievements file selected, using default location");

// One System path: its widgets, the window field that holds it, the `Config` field that the
// settings reader fills, its chooser kind and its not-selected text.
struct SystemPath {
  QPushButton* Ui_MainWindow::*choose;
  QPushButton* Ui_MainWindow::*clear;
  QLabel* Ui_MainWindow::*caption;
  ElisionLabel* Ui_MainWindow::*label;
  std::string MainWindow::*field;
  std::string Config::*config_field;
  PathInput kind;
  const QString* not_selected;
};

// The five System paths: output folder, clone list, metadata, MIA and RetroAchievements file.
const std::array<SystemPath, 5>& system_paths();

// One System list pane: its six buttons and its two lists.
struct SystemPane {
  QPushButton* all_left;
  QPushButton* all_right;
  QPushButton* down;
  QPushButton* left;
  QPushButton* right;
  QPushButton* up;
  QListWidget* available;
  QListWidget* selected;
};

// The System panes of `ui`: languages, regions, local names.
std::array<SystemPane, 3> system_panes(Ui_MainWindow& ui);

// The four System output widgets that a checked Replace box disables.
std::vector<QWidget*> system_output_widgets(Ui_MainWindow& ui);

class SettingsFileError;

// The rich text of a settings file failure for a heading: the reader's message, HTML-escaped,
// with the file's path in bold in place of its quoted form.
QString settings_failure_place(const SettingsFileError& failure);

// The System tab's heading when the system settings file of `shown_name` (HTML-escaped) can't be
// used: the file `what_failed` (rich text: "can't be read: ..."), and what that means.
QString unusable_settings_heading(const QString& shown_name, const QString& what_failed);

// What one call of the System tab loader did.
enum class SystemLoad {
  UNCHANGED,  // nothing usable selected: the tab was left as it was
  LOADED,     // the selected DAT's system file was read (created first when missing) into the tab
  REFUSED,    // the system name is empty or unsafe, or its file could not be created or read:
              // the tab is disabled and no system is named, so no save writes a system file
};

// The System tab's shared state and handlers, one per main window (a child object of it).
class SystemTab : public QObject {
  Q_OBJECT

 public:
  // Finds the check-box groups and keeps the default region order; wires nothing.
  SystemTab(MainWindow* main_window, DatDetails& dat_details, Config& config);

  // Shows the settings file of the system of the DAT list's first selected item. Nothing
  // selected, the placeholder item or an unlisted name change nothing. Otherwise the file is
  // created with defaults when missing and read; only then are the tab's widgets and the five
  // path fields replaced from it, `config.system_name` set and the tab enabled. A system whose
  // file can't be had (REFUSED) leaves the tab disabled and showing no system's values at all.
  // Changes widgets only through calls that raise no auto-save signal.
  SystemLoad system_settings(QListWidget* open_files_list);

  // The Delete key (Backspace on macOS) in the DAT list removes its selected DATs; in one of
  // the six selected lists it moves the selected entries back to the pane's available list.
  // Any other key or list does nothing.
  void on_key(int key, QListWidget* list_widget);

  // Empties the path of the clicked System clear button: its label shows the not-selected
  // text, its window field and its `Config` field become empty.
  void clear_system_paths(QPushButton* clear_button);

  // Sets the System Unlicensed (all) box from its three boxes: checked, unchecked or partial.
  void unlicensed_all();
  // After a click on the System Unlicensed (all) box: a partial state becomes checked, then the
  // three boxes follow the box.
  void clicked_unlicensed_all();
  // Prefer RetroAchievements checked locks the RetroAchievements label box checked; unchecked
  // frees it (still checked).
  void label_retroachievements();

  // The 20 System exclusion boxes, Unlicensed (all) among them.
  const std::vector<QCheckBox*>& system_exclude_checkboxes() const { return exclude_checkboxes_; }
  // The 21 System option boxes.
  const std::vector<QCheckBox*>& system_options_checkboxes() const { return options_checkboxes_; }
  // The System Aftermarket, Pirate and Unlicensed boxes.
  const std::vector<QCheckBox*>& system_unlicensed_checkboxes() const { return unlicensed_checkboxes_; }
  // The default region order without "United Kingdom", for the System default-order button.
  const std::vector<std::string>& default_region_order() const { return default_region_order_; }

  // The widgets each override box enables while it is checked.
  std::vector<QWidget*> override_group(const QCheckBox* override_box) const;

 private:
  bool create_missing_file(const std::string& system_name);
  void reset_widgets();
  // Empties the whole tab: reset_widgets, every override box unchecked, the path labels at their
  // not-selected texts with empty path fields, and the three text edits empty.
  void clear_widgets();
  void show_paths();
  void show_regions();
  void show_languages();
  void show_video();
  void show_exclusions_and_options();
  void show_texts();

  MainWindow* window_;
  DatDetails& dat_details_;
  Config& config_;
  std::vector<QCheckBox*> exclude_checkboxes_;
  std::vector<QCheckBox*> options_checkboxes_;
  std::vector<QCheckBox*> unlicensed_checkboxes_;
  std::vector<std::string> default_region_order_;
};

// The System tab controller of `main_window`, or null before init_gui_system has run.
SystemTab* system_tab(MainWindow* main_window);

// The Qt key code that deletes in lists: Backspace on macOS, Delete elsewhere.
int delete_key();

// Puts the System tab into its no-system state (no system named, empty path fields, the path
// labels at their not-selected texts) and wires the DAT list's click and keys, the Delete key of
// the six selected lists and every functional control of the System tab.
void init_gui_system(MainWindow* main_window, DatDetails& dat_details, Config& config);
