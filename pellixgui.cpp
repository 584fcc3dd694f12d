// The window application's entry: builds the window's settings, shows the main window, offers
// to download missing clone lists and metadata, and runs the event loop.

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <cstdlib>
#include <exception>
#include <utility>

#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/base/heap_setup.hpp"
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
  box.setText(
      QStringLiteral("This might be the first time you've run Pellix, as its clone lists\n"
                     "or metadata files are missing.\n"
                     "\n"
                     "Pellix is more accurate with these files. Do you want to\n"
                     "download them?"));
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

int run_window_application(int argc, char** argv) {
  DatDetails dat_details;
  StartUpSettings settings = import_start_up_config();
  RunThread::shared_signals();

  setenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1", 1);
  if (!settings.config) {
    // Started from a desktop, the program has no console to read: the window says it too.
    QApplication app(argc, argv);
    settings_failure_box(settings.failure)->exec();
    return 1;
  }
  Config& config = *settings.config;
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
    StartUpSettings update_settings = import_start_up_config();
    if (update_settings.config) {
      update_config = std::move(*update_settings.config);
      write_config(&window, dat_details, update_config, nullptr, true, true);
    } else {
      settings_failure_box(update_settings.failure, &window)->exec();
    }
  }
  // Closing the window ends the event loop at once; a task that is still running then finishes
  // its DAT file while the window is destroyed, before the process ends.
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  // Under a limit of address space the pipeline's threads and Qt's share the room as on the
  // command line.
  HeapSetup::fit_to_address_space();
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
