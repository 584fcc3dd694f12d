#pragma once

// The wiring half of the Global start-up: the Global tab's buttons and check boxes that do more
// than save, the seven menu actions, the DAT list's buttons and drop, Go and Stop, and the
// handlers they call. Everything here runs on the GUI thread.

#include <QUrl>

#include <functional>
#include <string>
#include <vector>

#include "modules/config/config.hpp"
#include "modules/gui/gui_init.hpp"

class QCheckBox;

// Connects the Global controls, the menu actions, the DAT buttons, the DAT list's drop, Go and
// Stop to their handlers, hides the Global prefix and trace frames and makes the title tool
// window (`new_window`). `default_regions` is the default region order without
// "United Kingdom" that the Global default region order button puts back. Runs once, before the
// auto-save wiring, so each handler runs before the save of the same signal.
void wire_gui_global(MainWindow* main_window, DatDetails& dat_details, Config& config,
                     std::vector<std::string> default_regions);

// Sets the three-state `all_box` from `unlicensed_boxes`: checked when all are checked,
// unchecked when none is, partially checked otherwise.
void unlicensed_all(QCheckBox* all_box, const std::vector<QCheckBox*>& unlicensed_boxes);

// After a click on `all_box`: a partial state becomes checked (a click never leaves it partial),
// then every box of `unlicensed_boxes` takes the box's state.
void clicked_unlicensed_all(QCheckBox* all_box, const std::vector<QCheckBox*>& unlicensed_boxes);

// While `prefer_retro` is checked, `label_retro` is checked and disabled; otherwise it is
// enabled and keeps its check state.
void label_retroachievements(QCheckBox* prefer_retro, QCheckBox* label_retro);

// Sets the enabled states of the three boxes that exclude each other from their check states:
// Legacy is enabled only while neither Disable 1G1R nor Split regions is checked, and those two
// only while Legacy is not. Check states are left as they are.
void apply_legacy_rule_states(QCheckBox* disable_1g1r, QCheckBox* legacy, QCheckBox* split_regions);

// Shows the title tool window `new_window` (made at start-up, so what it shows is kept).
void CloneListNameToolWindow(MainWindow* main_window);

// The quick import button: without a quick import folder, asks whether to set one and on Yes
// runs the Settings dialog; otherwise adds every DAT file of the folder and its subfolders.
void quick_import_folder(DatDetails& dat_details, Config& config, MainWindow* main_window);

// Runs a new Settings dialog over the main window until it is closed; each change in it saves.
void open_settings_dialog(MainWindow* main_window, DatDetails& dat_details, Config& config);

// Runs a new About dialog over the main window until it is closed.
void open_about_dialog(MainWindow* main_window);

// Opens a web address outside the program; returns whether it could be handed over.
using UrlOpener = std::function<bool(const QUrl& address)>;

// Replaces the opener the Help menu uses (tests put a recording one in place) and returns the
// one it replaces. An empty function puts the desktop's default browser back.
UrlOpener set_url_opener(UrlOpener opener);

// Opens `address` with the current opener; a failure is not reported.
void open_web_address(const QUrl& address);

// The web addresses of the Help menu's Documentation and Report an issue entries.
QUrl documentation_address();
QUrl issue_tracker_address();
