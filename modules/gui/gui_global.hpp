#pragma once

// Filling the main window from the user's settings and wiring its controls: the start-up half
// that the main window's constructor calls before its auto-save wiring.
//
// What is here restores the window size, the splitter, the Global lists, text fields, option
// boxes and folder fields, and wires the DAT buttons, the drop, Go, Stop and the update action.
// The incompatibility rules, list panes, menus, path choosers and the System tab's loading and
// wiring join these two functions.

#include "modules/config/config.hpp"
#include "modules/gui/gui_init.hpp"

// Restores the Global tab, the window geometry and the folder fields from `config`, and wires
// the Global controls, the DAT buttons, Go and Stop.
void init_gui_global(MainWindow* main_window, DatDetails& dat_details, Config& config);
