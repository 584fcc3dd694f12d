// The window application's entry: builds the main window and runs the event loop.

#include <QApplication>
#include <QMainWindow>

#include "modules/gui/gui_widgets.hpp"
#include "modules/gui/pellix_ui.hpp"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  Ui_MainWindow ui;
  ui.setupUi(&window);
  custom_widgets(&window, ui);
  window.show();
  return app.exec();
}
