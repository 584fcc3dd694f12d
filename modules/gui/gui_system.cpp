#include "modules/gui/gui_system.hpp"

void init_gui_system(MainWindow* main_window, DatDetails&, Config&) {
  main_window->system_output_folder.clear();
  main_window->system_clone_list.clear();
  main_window->system_metadata_file.clear();
  main_window->system_mia_file.clear();
  main_window->system_ra_file.clear();
}
