#pragma once

// The System tab's connections: the DAT list's click and keys, the Delete key of the six
// selected lists, and every System control that does more than save. Runs once, before the
// auto-save wiring, so each handler runs before the save of the same signal.

#include "modules/gui/gui_init.hpp"
#include "modules/gui/gui_system.hpp"

// Connects the DAT list and the System tab's controls to the handlers of `tab`.
void wire_system_tab(MainWindow* main_window, SystemTab* tab);
