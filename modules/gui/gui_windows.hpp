#pragma once

// The application's secondary windows: the Settings dialog (data folders, quick import folder and
// download address), the About dialog, and the title tool window. All run on the GUI thread.

#include <QDialog>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "modules/config/config.hpp"
#include "modules/gui/pellix_about.hpp"
#include "modules/gui/pellix_clone_list_name.hpp"
#include "modules/gui/pellix_settings.hpp"

class ElisionLabel;

// The main window's fields that the Settings dialog shows and sets. Each refers to the main
// window's own field (UTF-8 text), which outlives the dialog; "." in a folder field means no
// folder chosen.
struct SettingsFields {
  std::string& clone_lists_folder;
  std::string& metadata_folder;
  std::string& mia_folder;
  std::string& ra_folder;
  std::string& quick_import_folder;
  std::string& clone_list_metadata_url;
};

class SettingsWindow;

// Saves the settings files for the Settings dialog: the main window's save, which takes the five
// folders from the dialog's labels and the address from the main window.
using SettingsSave = std::function<void(SettingsWindow& settings_window)>;

// The Settings dialog. Made anew each time and run modally (exec) over the main window. There is
// no OK or Cancel: every choice, every key that leaves a valid address and Reset change the main
// window's fields at once, and all but an empty or invalid address save at once.
class SettingsWindow : public QDialog {
  Q_OBJECT

 public:
  // `config` gives the default folders and address, `fields` the main window's values, `save`
  // the save to run after each change; `parent` is the main window (the dialog blocks it, and
  // file choosers belong to it). Shows the folders in absolute form, links resolved: a data
  // folder field that holds no folder ("" or ".") shows its default folder, and the quick
  // import folder shows only when one is set.
  SettingsWindow(const Config& config, SettingsFields fields, SettingsSave save, QWidget* parent);

  // Checks the address field's text after a key press: empty text puts the default address into
  // the main window without saving; a valid address hides the error, is stored and saved; any
  // other text shows "URL isn't valid" and changes nothing.
  void url_entry(const QString& url);

  // Puts every folder and the address back to its default, shows the defaults, hides the error
  // and saves.
  void reset_config();

  // Whether `url` is a usable download address: an http or https address with a host.
  static bool is_valid_download_address(const QString& url);

  // The form; its five folder label fields point at the dialog's own left-eliding labels.
  Ui_Settings ui;

 private:
  // Makes the dialog's own label in place of the form's label of a row.
  ElisionLabel* replace_folder_label(ElisionLabel*& form_label, const QString& no_folder_text);

  const Config& config;
  SettingsFields fields;
  SettingsSave save;
};

// The folder shown for a path setting: absolute against the working folder, links resolved as
// far as the path exists, in the platform's own form. Empty text reads as the working folder.
QString absolute_display_path(const std::string& path);

// The About dialog: name, documentation link, version and icon credit. Made anew each time and
// run modally (exec) over the main window.
class AboutWindow : public QDialog {
  Q_OBJECT

 public:
  // `parent` is the main window. On a dark desktop the links take a lighter blue.
  explicit AboutWindow(QWidget* parent);

  Ui_AboutWindow ui;
};

// The title tool: shows, key by key, the short, group and region-free names that the naming rules
// give a typed full title name. A top-level window made once; closing it only hides it.
class TitleToolWindow : public QMainWindow {
  Q_OBJECT

 public:
  // `config` is the window application's settings, whose program data and pattern table the
  // naming rules read; the window keeps a copy. On a dark desktop the link takes a lighter blue
  // and the result fields a dark grey background.
  explicit TitleToolWindow(const Config& config);

  // Shows the three names of the name field's text, HTML character references decoded.
  void update_names();

  // The tags of a name: each piece after a " (", with "(" put back in front, in name order, each
  // text once.
  static std::vector<std::string> name_tags(const std::string& name);

  Ui_CloneListNameTool ui;

 private:
  Config config;
};
