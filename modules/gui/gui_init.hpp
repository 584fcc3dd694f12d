#pragma once

// The window application's start-up and main window: the window's settings object, the table
// of listed DAT files, the main window with its worker queue, its pause timers and the
// auto-save wiring, and the enable rules of the Go button and the option check boxes.
// Everything here runs on the GUI thread.

#include <QCheckBox>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/base/ordered_map.hpp"
#include "modules/config/config.hpp"
#include "modules/gui/gui_threads.hpp"
#include "modules/gui/pellix_ui.hpp"
#include "modules/user_input.hpp"

// One listed DAT file: its system name (read from its header) and its full path.
struct DatDetail {
  std::string system_name;
  std::string filepath;
};

// The listed DAT files by file name, in the order they were added (the order of a run).
using DatDetails = InsertionOrderedMap<std::string, DatDetail>;

// The text of the DAT list's item that stands in for an empty list.
inline const QString NO_DATS_ITEM = QStringLiteral("No DAT files added yet");

// The window application's settings object for the program in `program_folder` (empty: the
// folder of the running executable): first-run mode, with empty run options. Asks on the console
// about a missing program-data file; file and settings errors pass up as exceptions.
Config import_config(const std::filesystem::path& program_folder = {});

// One failed run of a queue: the DAT file's name (empty for an update) and why it failed in a
// few words (empty when the run gave no reason).
struct FailedRun {
  std::string file_name;
  std::string reason;
};

// The text of the message box that tells of the failed runs of one queue: the file names of the
// DAT files whose runs failed (the first ten named), each with its reason on the line below it,
// out of `dat_runs` DAT runs that ended, the failed update when there is one (with its reason),
// and the DAT files that were not processed for a reason of their own (`skipped_dats`, such as a
// DAT that Pellix has processed already, with what allows processing it). Empty when nothing
// failed and nothing was skipped.
QString failure_message(const std::vector<FailedRun>& failed_dats, std::size_t dat_runs,
                        const std::optional<FailedRun>& failed_update = std::nullopt,
                        const std::vector<FailedRun>& skipped_dats = {});

// The text that tells, when Stop is pressed, which queued requests will not run: the file names of
// `dropped_dats` (the first ten named), whether a queued update was dropped too, and what is
// still finishing (`running`: a DAT file's name, or empty for an update). Empty when nothing was
// dropped.
QString stopped_message(const std::vector<std::string>& dropped_dats, bool dropped_update, const std::string& running);

// The status bar's text while a clone list and metadata update runs.
inline const QString UPDATE_RUNNING_TEXT =
    QStringLiteral("Updating the clone lists and metadata files... The console shows how far it has got.");
// The window application's settings object at its start, or why it can't be had.
struct StartUpSettings {
  std::optional<Config> config;  // empty when a settings file can't be read or used
  std::string failure;           // then why: the file, the place in it and the reason
};

// import_config for the program's start: a settings file that can't be read or used (already
// reported on the console) gives its failure in place of the settings object, so that the window
// application can say so before it ends. Other failures pass up as exceptions.
StartUpSettings import_start_up_config(const std::filesystem::path& program_folder = {});

// The message box that tells why the window application can't go on: `failure`, and that the
// file is to be corrected or moved away. The caller shows it (exec).
std::unique_ptr<QMessageBox> settings_failure_box(const std::string& failure, QWidget* parent = nullptr);

// The main window: the form, the one-thread worker pool with the window's own queue of run
// requests, the pause timers of the window size and the splitter, and the auto-save wiring.
// When the queue has run out and a run of it failed or was skipped, a message box says which;
// while an update runs, the status bar says so.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the window on `config` (the window application's settings, which must outlive the
  // window) and `dat_details`; `runner` runs each queued request (the run driver by default).
  MainWindow(Config& config, DatDetails& dat_details, PipelineRunner runner = pipeline_runner());
  // Waits for a running task to end; queued requests are dropped. Closing the window does not
  // wait, so this is where the window application's process waits before it ends.
  ~MainWindow() override;

  // Queues one run of the pipeline with `data`; returns at once. Requests run one at a time in
  // the order in which they were queued.
  void start_pellix_thread(const UserInput& data);

  // Drops every queued request that has not started and shows the stopping state; the running
  // task goes on to its end. A notice names the DAT files that will not be processed.
  void stop_threads();

  // The number of requests waiting behind the running one.
  std::size_t queued_count() const { return queue_.size(); }
  // True while a task runs on the worker thread.
  bool task_running() const { return task_running_; }
  // The object through which this window's tasks report their ends.
  Signals* task_signals() { return &signals_; }

  Config& config;
  DatDetails& dat_details;
  Ui_MainWindow ui;
  bool clonelistmetadata_needed = false;
  QTimer* timer_resize = nullptr;
  QTimer* timer_splitter = nullptr;
  // The title tool window, made by the Global wiring; null until then.
  QPointer<QWidget> new_window;
  // The message box that tells of the failed runs of the last queue, while it is open.
  QPointer<QMessageBox> failure_box;
  // The message box of the last notice (show_notice), while it is open.
  QPointer<QMessageBox> notice_box;

  std::string output_folder;
  std::string clone_lists_folder;
  std::string metadata_folder;
  std::string mia_folder;
  std::string ra_folder;
  std::string quick_import_folder;
  std::string clone_list_metadata_url;

  std::string system_output_folder;
  std::string system_clone_list;
  std::string system_metadata_file;
  std::string system_mia_file;
  std::string system_ra_file;

 public slots:
  // Receives the end of each task: starts the next queued request, or, when none is left,
  // returns the window to its idle state.
  void enable_app();

 protected:
  // Closes every window of the application at once and drops the queued requests; a running
  // task goes on to its end without holding the window, and a console line says so.
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Saves the settings files (no run); the target of the auto-save connections and timers.
  void auto_save();
  // Connects every settings widget's user signals to the auto-save.
  void connect_auto_save();
  // Hands the first queued request to the pool.
  void run_next();
  // Notes that the running task failed, and why (its `failed` signal).
  void note_failure(const QString& input_file_name, const QString& reason);
  // Notes that the running task processed nothing, and why (its `skipped` signal).
  void note_skipped(const QString& input_file_name, const QString& reason);
  // Opens the failure box when a run of the queue that has just run out failed; the next queue
  // starts with a clean count.
  void report_failures();

  PipelineRunner runner_;
  // Declared before the pool, so the pool (and with it any running task) ends first.
  Signals signals_;
  QThreadPool threadpool_;
  std::deque<UserInput> queue_;
  bool task_running_ = false;
  // Whether the running task is a clone list and metadata update, and its input file.
  bool running_update_ = false;
  std::string running_file_;
  // The runs of the current queue: the DAT files whose runs failed, whether an update failed,
  // the DAT files that were skipped, and the number of DAT runs that have ended.
  std::vector<FailedRun> failed_dats_;
  std::optional<FailedRun> failed_update_;
  std::vector<FailedRun> skipped_dats_;
  std::size_t dat_runs_ = 0;
};

// Tells the user something in a window-modal message box over `main_window` (plain text, a
// warning icon), without waiting for it to be closed; replaces the notice before it.
void show_notice(MainWindow* main_window, const QString& title, const QString& text);
// Opens a warning box of plain text over `parent` without a loop of its own, closing the one
// `slot` holds first; `slot` holds the new box while it is open.
void open_warning_box(QPointer<QMessageBox>& slot, QWidget* parent, const QString& title, const QString& text);

// The Go button rule: enabled only while a DAT file is listed and a Global region is selected;
// otherwise disabled with a tooltip that says what is missing.
void enable_go_button(MainWindow* main_window);

// Checking `checkbox_select` unchecks and disables the boxes of `checkbox_disable`; unchecking
// it enables them again (still unchecked) unless a box of `checkbox_check` is checked.
void disable_incompatible_checkbox(QCheckBox* checkbox_select, const std::vector<QCheckBox*>& checkbox_disable,
                                   const std::vector<QCheckBox*>& checkbox_check = {});

// Disables the widgets while `checkbox_select` is checked and enables them otherwise.
void disable_incompatible_element(QCheckBox* checkbox_select, const std::vector<QWidget*>& element_disable);

// Gives every box of the list the state `set_checked` (a three-state box becomes fully checked
// or unchecked).
void select_checkboxes(const std::vector<QCheckBox*>& checkboxes, bool set_checked);

// Shows `widget_to_change` while `checkbox` is checked and hides it otherwise.
void show_hide(QCheckBox* checkbox, QWidget* widget_to_change);

// Enables every widget exactly while `checkbox` is checked.
void system_enable(QCheckBox* checkbox, const std::vector<QWidget*>& widgets);
