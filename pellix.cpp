// The command-line entry: a thin main around the run driver.

#include <unistd.h>

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/base/file_io.hpp"
#include "modules/base/heap_setup.hpp"
#include "modules/base/interruptible_pool.hpp"
#include "modules/config/read_write_config.hpp"
#include "modules/input.hpp"
#include "modules/run_driver.hpp"

namespace {

// The program needs its own folder to find its program data.
bool runtime_ok() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return !error && !self.empty();
}

// Reports a failure that no stage handled, waits for Enter when someone is at the console, and
// gives the status of a failed run.
int unexpected_error(const std::string& description) {
  eprint("\n• Unexpected error:\n", "error");
  eprint(description, PrintOptions{.wrap = false});
  eprint(Font::error_bold + "\n\nPress any key to quit Pellix" + Font::end, PrintOptions{.wrap = false});
  if (isatty(0)) {
    std::string line;
    read_line(line);
  }
  return 1;
}

// Closes standard output after a run that wrote to it: a DAT that did not reach its file whole
// is a failed run.
int finish(int status) {
  try {
    close_standard_output();
  } catch (const std::system_error& error) {
    eprint(error_line(error.what()) + "\n", "error");
    return 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Huge pages pay back the second start only where the main heap takes the records, a run on
  // one thread: on worker threads the records go to the threads' heaps, and a threaded run
  // gains nothing and keeps its start as short as it was.
  if (asks_for_one_thread(argc, argv) || InterruptiblePool::processor_count() == 1)
    HeapSetup::run_with_huge_pages(argv);
  HeapSetup::fit_to_address_space();
  hold_closed_standard_streams();
  if (!runtime_ok()) {
    eprint("• Pellix can't find its own program folder, so it can't read its program data.", "error");
    return 1;
  }
  try {
    pellix_main(argc, argv, nullptr);
  } catch (const ExitStatus& stop) {
    return finish(stop.status);
  } catch (const ExitPellix& stop) {
    return finish(stop.status);
  } catch (const SettingsFileError&) {
    // Its message, naming the file and the place in it, is on the console already: a settings
    // file the user can correct is no unexpected failure.
    return finish(1);
  } catch (const std::exception& failure) {
    return unexpected_error(failure_kind(failure) + ": " + failure.what());
  } catch (...) {
    return unexpected_error("an unknown failure");
  }
  return finish(0);
}
