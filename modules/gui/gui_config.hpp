#pragma once

// Saving the window's settings into config/user-config.yaml and the shown system's settings
// file (each check box tied to its word or letter through the run options and title kinds of
// the input unit), and the run requests built from the Global widgets.
// Everything here runs on the GUI thread.

#include <QCheckBox>
#include <QString>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "modules/catalogues.hpp"
#include "modules/config/config.hpp"
#include "modules/gui/gui_init.hpp"

class QWidget;

// True for the option words that restoring a tab's boxes takes apart from the others: "replace",
// whose box stands on the Paths page, and "d", "legacy" and "regionsplit", whose boxes exclude
// each other and are taken last, in this order, so that their rules decide.
bool restored_apart(const RunOption& option);

// The compilations letters by combo index (index 0 has none).
inline const std::array<std::string, 4> COMPILATIONS_LETTERS = {"", "i", "k", "o"};

// The explanation text of a compilations combo index (COMPILATIONS_DEFAULT for any other).
const std::string& compilations_explanation(int index);

// The check box named `checkBox` + scope word + `item` on the window, or null.
QCheckBox* scope_checkbox(QWidget* window, bool system_scope, std::string_view item);
// The exclusion box of `item` in one scope, or null.
QCheckBox* exclusion_checkbox(QWidget* window, bool system_scope, std::string_view item);

// The letters of the checked exclusion boxes of one scope, in table order.
std::string exclusion_letters(QWidget* window, bool system_scope);

// The settings entries of one scope's exclusion and option controls: the option words, then
// "compilations: <letter>" (not for index 0), "trace: \"<escaped>\"" (box checked and field not
// empty) and "exclude:" with the letters.
std::vector<std::string> option_entries(QWidget* window, bool system_scope);

// Sets one scope's exclusion and option controls from settings entries (words, "exclude",
// "compilations" and "trace" entries), leaving unnamed controls as they are; also sets the
// three-state Unlicensed (all) box and the compilations explanation. Applies no enable rule.
void apply_option_entries(QWidget* window, bool system_scope, const SettingsEntries& entries);

// The values of one save that the run requests use.
struct SaveValues {
  std::string clone_lists_folder;
  std::string metadata_folder;
  std::string mia_folder;
  std::string ra_folder;
  std::string clone_list_metadata_url;
};

// Saves the settings files from the widgets: the Go button rule, the compilations
// explanations, config/user-config.yaml, then the shown system's file (when `config.system_name`
// is set). `settings_window`, when given, is the Settings dialog whose folder labels stand in
// for the window's folder fields. With `run_pellix` it then queues the run requests (with
// `update_clone_list` they ask for the update). A file that cannot be written is reported on the
// console and ends the save there; returns false then.
bool write_config(MainWindow* main_window, DatDetails& dat_details, Config& config, QWidget* settings_window = nullptr,
                  bool run_pellix = false, bool update_clone_list = false);

// Whether the listed DAT files have somewhere to go: an output folder chosen, Replace checked, or
// no DAT listed. Otherwise asks for a folder with the output chooser, which sets the label and
// the field; false when the user cancels it, and then nothing is to be processed.
bool output_folder_ready(MainWindow* main_window, const DatDetails& dat_details);

// The run requests of one save: one per listed DAT in the order they were added, or one
// update-only request when none is listed. Refuses (empty result, warning printed) a Global
// trace that is no valid regular expression.
std::vector<UserInput> run_requests(MainWindow* main_window, const DatDetails& dat_details, const SaveValues& values,
                                    bool update_clone_list);

// The option letters of a request's output file names: " (-" + the sorted letters of its run
// options (and "n" for local names) + ")", or empty.
std::string option_letters(const UserInput& request);

// The exclusion letters of a request, in letter order.
std::string exclusion_letters(const UserInput& request);
