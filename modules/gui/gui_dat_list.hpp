#pragma once

// The DAT list of the main window and the table of listed DAT files: adding files from a
// chooser, a folder walk, a drop or the quick import folder, removing them, and reading a DAT
// file's system name from its header. Everything here runs on the GUI thread.

#include <QString>
#include <QStringList>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "modules/config/config.hpp"
#include "modules/gui/gui_init.hpp"

class QLabel;
class QListWidget;

// Raised when a DAT file's system name cannot be read: the file cannot be opened or read, is no
// regular file (a device or a pipe, which may never end), or its header is not valid UTF-8.
class SystemNameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The system name of a DAT file, read from its header only, equal to the search name that the
// pipeline gives the same file; the empty text for a file that is neither Logiqx nor
// CLRMamePro (header_system_name). Prints nothing. Raises SystemNameError.
std::string get_system_name(const std::filesystem::path& dat_file_path, const Config& config);

// The ".dat" files (by the platform's letter-case rule) of `folder`, and with `recursive` of
// all its subfolders, in a fixed order: each folder's files by name before its subfolders.
QStringList dat_files_in_folder(const QString& folder, bool recursive);

// Where add_list_items takes its files from: a file chooser, a folder chooser, the DAT list's
// last drop, or the quick import folder.
enum class ListInput { FILES, FOLDER, DROPPED, QUICK };

// Adds DAT files to the list and to `dat_details`, from the source `input_type` names (with
// FOLDER and `recursive`, the chosen folder's subfolders too; QUICK always walks the quick
// import folder's subfolders). A name already listed is skipped; a file whose system name
// cannot be read is reported on the console and skipped, the others are still added. Then the
// placeholder item and the Go button follow.
void add_list_items(QListWidget* list_widget, DatDetails& dat_details, const Config& config, MainWindow* main_window,
                    ListInput input_type = ListInput::FILES, bool recursive = false);

// The same with the candidate files given, in order (the step after the chooser or walk).
void add_dat_files(QListWidget* list_widget, DatDetails& dat_details, const Config& config, MainWindow* main_window,
                   const QStringList& candidates);

// Removes every row (`remove_all`) or the selected rows but the placeholder, with their
// `dat_details` entries. An emptied list gets the placeholder item back, and the System tab
// goes back to its first page, disabled, under the heading `system_settings_widget`.
void remove_list_items(QListWidget* list_widget, DatDetails& dat_details, QLabel* system_settings_widget,
                       MainWindow* main_window, bool remove_all = true);
