// Measures what the idle window application holds in memory before and after its runs, the way a
// user sees it: the resident set (VmRSS) of the process while the window waits for a click.
//
//   pellix_gui_memory PROGRAM_FOLDER RUNS DAT...
//
// The window is the real main window with the real pipeline, shown on the display Qt is given
// (run it under a virtual display: xvfb-run -a build/bin/pellix_gui_memory ...). PROGRAM_FOLDER
// holds config/internal-config.json; its settings are made on the first use. Every DAT is listed
// in the window; each of RUNS presses Process once (the listed DATs run as one queue), waits for
// the window to be idle again and prints the resident set, after the one before the first run.
// The output goes to PROGRAM_FOLDER/out.

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QThread>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "modules/config/config.hpp"
#include "modules/config/read_write_config.hpp"
#include "modules/gui/gui_dat_list.hpp"
#include "modules/gui/gui_init.hpp"
#include "modules/gui/gui_threads.hpp"

namespace fs = std::filesystem;

namespace {

// A figure of /proc/self/status (the number after `key`, such as "VmRSS:"); -1 when it can't be
// read.
double status_figure(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::strtod(line.c_str() + key.size(), nullptr);
  }
  return -1;
}

// The resident set of this process in MB; -1 when it can't be read.
double resident_mb() { return status_figure("VmRSS:") / 1024.0; }

// What the program holds allocated in MB (the C library's count, free lists left out).
double allocated_mb() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The line for one reading: resident set, and what of it is allocated.
void print_reading(const std::string& when) {
  std::printf("%s: %.0f MB resident (%.0f MB anonymous), %.0f MB allocated, %.0f threads\n", when.c_str(),
              resident_mb(), status_figure("RssAnon:") / 1024.0, allocated_mb(), status_figure("Threads:"));
  std::fflush(stdout);
}

// Lets the window's events run for `ms` milliseconds.
void settle(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
}

bool idle(MainWindow& window) {
  return !window.task_running() && window.queued_count() == 0 && !window.ui.buttonGo->isHidden();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: pellix_gui_memory PROGRAM_FOLDER RUNS DAT...\n");
    return 2;
  }
  const fs::path folder = fs::absolute(argv[1]);
  const int runs = std::atoi(argv[2]);
  QApplication app(argc, argv);
  RunThread::shared_signals();
  Config config = import_config(folder);
  fs::create_directories(config.path_clone_list);
  fs::create_directories(config.path_metadata);
  fs::create_directories(folder / "out");
  DatDetails dat_details;
  MainWindow window(config, dat_details, pipeline_runner(folder));
  window.output_folder = (folder / "out").string();
  window.show();
  QStringList dats;
  for (int n = 3; n < argc; ++n) dats.push_back(QString::fromStdString(fs::absolute(argv[n]).string()));
  add_dat_files(window.ui.listWidgetOpenFiles, dat_details, config, &window, dats);
  if (window.ui.listWidgetGlobalSelectedRegions->count() == 0) {
    window.ui.listWidgetGlobalSelectedRegions->addItems({"USA", "Europe", "Japan"});
  }
  enable_go_button(&window);
  if (!window.ui.buttonGo->isEnabled()) {
    std::fprintf(stderr, "the Process button is disabled\n");
    return 1;
  }
  settle(2000);
  print_reading("before");
  for (int run = 1; run <= runs; ++run) {
    window.ui.buttonGo->click();
    while (!idle(window)) settle(100);
    settle(2000);
    print_reading("after run " + std::to_string(run));
  }
  return 0;
}
