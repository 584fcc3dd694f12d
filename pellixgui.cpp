// The window application's entry: builds the window's settings, shows the main window, offers
// to download missing clone lists and metadata, and runs the event loop.

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <cstdlib>
#include <exception>

#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/config/config.hpp"
#include "modules/gui/gui_config.hpp"
#include "modules/gui/gui_init.hpp"
#include "modules/gui/gui_threads.hpp"

namespace {

// Asks whether to download the missing clone lists and metadata; true for Yes.
bool ask_for_clone_lists(QWidget* parent) {
  QMessageBox box(parent);
  box.setWindowTitle(QStringLiteral("Clone lists or metadata needed"));
  box.setWindowIcon(QIcon(QStringLiteral(":/pellixIcon/images/pellix.ico")));
  box.setText(QStringLiteral(
      "This might be the first time you've run Pellix, as its clone lists\n"
      "or metadata files are missing.\n"
      "\n"
      "Pellix is more accurate with these files. Do you want to\n"
      "download them?"));
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

int run_window_application(int argc, char** argv) {
  DatDetails dat_details;
  Config config = import_config();
  RunThread::shared_signals();

  setenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1", 1);
  eprint("Don't close this window, Pellix uses it for processing.", PrintOptions{.indent = 0});
  QApplication app(argc, argv);

  MainWindow window(config, dat_details);
#ifdef __APPLE__
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/pellixIcon/images/pellix.icns")));
#endif
  show_hide(window.ui.checkBoxGlobalOptions1G1RNames, window.ui.frameGlobalOptions1G1RPrefix);
  show_hide(window.ui.checkBoxGlobalOptionsTrace, window.ui.frameGlobalOptionsTrace);
  enable_go_button(&window);
  window.show();

  // The update's settings object must live as long as the window that queued it.
  Config update_config;
  if (window.clonelistmetadata_needed && ask_for_clone_lists(&window)) {
    update_config = import_config();
    write_config(&window, dat_details, update_config, nullptr, true, true);
  }
  // Closing the window ends the event loop at once; a task that is still running then finishes
  // its DAT file while the window is destroyed, before the process ends.
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run_window_application(argc, argv);
  } catch (const ExitStatus& exit) {
    return exit.status;
  } catch (const ExitPellix& exit) {
    return exit.status;
  } catch (const std::exception&) {
    // The settings object has printed what went wrong.
    return 1;
  }
}
