/*
 * Runs one pipeline request on a worker thread and turns its end into flags, a short reason,
 * console text and Qt signals. ThreadTask::run calls the stored runner, sorts what it throws into
 * stops, file failures and unexpected errors, then calls ended(). The outcome must be complete by
 * then, because RunThread chooses its signal from it.
 */
#include "modules/gui/gui_threads.hpp"

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/config/read_write_config.hpp"
#include "modules/constants.hpp"
#include "modules/dat/parse_dat.hpp"
#include "modules/run_driver.hpp"

namespace {

// Looks in the working directory, not the program folder. The error_code overload keeps a failed
// lookup from throwing; it counts as no marker.
bool dev_marker_present() {
  std::error_code error;
  return std::filesystem::exists(".dev", error);
}

}  // namespace

PipelineRunner pipeline_runner(const std::filesystem::path& program_folder) {
  // The folder is captured by value, so the runner can outlive the caller's path. The request is
  // only borrowed for the call.
  return [program_folder](const UserInput& request) { pellix_main(0, nullptr, &request, program_folder); };
}

void report_task_failure(const std::string& kind, const std::string& message, const std::string& input_file_name) {
  const std::string rule(70, '-');
  eprint("Pellix has had an unexpected error. Please raise an issue at " + ISSUE_TRACKER_URL +
             ", attaching the DAT file that caused the problem and the following trace:\n",
         PrintOptions{.level = "error", .indent = 0});
  eprint(Font::error + rule, PrintOptions{.wrap = false});
  eprint("Failure: " + kind + "\nMessage: " + message, PrintOptions{.wrap = false});
  eprint(Font::error + rule, PrintOptions{.wrap = false});
  eprint("The error occurred on this file:\n" + input_file_name + "\n", PrintOptions{.level = "error", .indent = 0});
  if (dev_marker_present()) {
    eprint("\nPress enter to continue. This message is only shown in dev mode.",
           PrintOptions{.level = "disabled", .pause = true});
  }
}

bool is_file_failure(const std::exception& failure) {
  // A FileError and a file system error are system errors too.
  return dynamic_cast<const std::system_error*>(&failure) != nullptr ||
         dynamic_cast<const DatFileError*>(&failure) != nullptr ||
         dynamic_cast<const SettingsFileError*>(&failure) != nullptr;
}

void report_file_failure(const std::exception& failure, const std::string& input_file_name) {
  const std::string reason = failure_reason(failure);
  const std::string kind = failure_kind(failure);
  // Needs failure_reason's text to begin with failure_kind's: the kind is shown in bold and then
  // cut from the front of the reason, so that it doesn't appear twice.
  std::string text = "• " + Font::b + kind + Font::be + reason.substr(kind.size()) + ".";
  if (!input_file_name.empty()) {
    text += " The DAT file " + Font::b + "\"" + input_file_name + "\"" + Font::be + " wasn't processed.";
  }
  eprint(text, PrintOptions{.level = "error"});
}

ThreadTask::ThreadTask(QString data_label, UserInput run_options, PipelineRunner runner)
    : data(std::move(data_label)), argument(std::move(run_options)), runner_(std::move(runner)) {}

void ThreadTask::run() {
  // Cleared first, so that a second run of the same task can't show the outcome of the first.
  failed = false;
  skipped = false;
  reason.clear();
  try {
    runner_(argument);
  } catch (const ExitPellix& stop) {
    // The pipeline has already said why it stopped.
    failed = stop.status != 0;
    // Status 0 with a reason is a skip, status 0 without one is a plain success, and any other
    // status is a failure even when the reason is empty.
    skipped = !failed && !stop.reason.empty();
    reason = stop.reason;
  } catch (const ExitStatus& stop) {
    // A status end is a quiet end too; a window-started run should raise ExitPellix instead.
    failed = stop.status != 0;
  } catch (const std::exception& failure) {
    failed = true;
    reason =
        is_file_failure(failure) ? failure_reason(failure) : "an unexpected error (" + failure_reason(failure) + ")";
    if (is_file_failure(failure)) {
      // An update never gets to its DAT file, failed or not.
      report_file_failure(failure, argument.update ? std::string() : argument.input_file_name);
    } else {
      report_task_failure(failure_kind(failure), failure.what(), argument.input_file_name);
    }
  } catch (...) {
    // Catches thrown values that don't derive from std::exception, which would otherwise leave
    // run() on the pool's thread.
    failed = true;
    reason = "an unexpected error";
    report_task_failure("unknown", "a failure that carries no message", argument.input_file_name);
  }
  // Reached after success as well as after every handler, but outside the try block: an override
  // that throws isn't caught here.
  ended();
}

// A given signals object is borrowed, so it must outlive the task.
RunThread::RunThread(QString data_label, UserInput run_options, Signals* task_signals, PipelineRunner runner)
    : ThreadTask(std::move(data_label), std::move(run_options), std::move(runner)),
      signals_(task_signals ? task_signals : shared_signals()) {}

Signals* RunThread::shared_signals() {
  static Signals* shared = new Signals();
  return shared;
}

// Runs on the worker thread. Queued connections copy the arguments, so receivers can still read
// them after the pool has deleted the task.
void RunThread::ended() {
  if (failed) {
    emit signals_->failed(QString::fromStdString(argument.input_file_name), QString::fromStdString(reason));
  } else if (skipped) {
    emit signals_->skipped(QString::fromStdString(argument.input_file_name), QString::fromStdString(reason));
  }
  emit signals_->finished(data);
}
