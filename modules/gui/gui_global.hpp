#pragma once

// Filling the main window from the user's settings: the start-up half that the main window's
// constructor calls before its auto-save wiring. The window and splitter sizes, every control
// of the Global settings tab and the folder fields come from the window application's Config;
// the wiring half (gui_global_wiring) then connects the Global controls, the menus and the DAT
// buttons. Everything here runs on the GUI thread.

#include <string>
#include <vector>

#include "modules/config/config.hpp"
#include "modules/gui/gui_init.hpp"

// Restores the Global tab, the window geometry and the folder fields from `config`, then wires
// the Global controls, the menus, the DAT buttons, Go and Stop and makes the title tool window.
// Emits none of the signals the auto-save listens to, so it writes no file.
void init_gui_global(MainWindow* main_window, DatDetails& dat_details, Config& config);

// Resets one region pane to `region_order_default`: for `regions_list` "global" or "system" that
// scope's Available and Selected region lists are emptied and the names appended to the
// Selected list in their order. Any other word changes nothing.
void default_english_order(MainWindow* main_window, const std::vector<std::string>& region_order_default,
                           const std::string& regions_list);

// The region names without any "United Kingdom" (the window shows that region only as "UK"),
// other names in their order.
std::vector<std::string> without_united_kingdom(std::vector<std::string> regions);
