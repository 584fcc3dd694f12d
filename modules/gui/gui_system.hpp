#pragma once

// The System settings tab: loading the selected DAT's system settings file into the tab and
// wiring the tab's controls.

#include "modules/config/config.hpp"
#include "modules/gui/gui_init.hpp"

// Sets the five System path fields to empty text and wires the System tab.
void init_gui_system(MainWindow* main_window, DatDetails& dat_details, Config& config);
