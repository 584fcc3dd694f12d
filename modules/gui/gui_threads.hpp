#pragma once

// The worker task of the window application: one run of the pipeline for one set of run
// options, executed on the main window's one-thread pool, and the signal that reports its end.

#include <QObject>
#include <QRunnable>
#include <QString>

#include <exception>
#include <filesystem>
#include <functional>
#include <string>

#include "modules/user_input.hpp"

// Runs the pipeline once for a window-made request. Tests give the window a runner of their own.
using PipelineRunner = std::function<void(const UserInput&)>;

// The runner that calls the run driver with `request` on the settings of `program_folder`
// (empty: the folder of the running executable).
PipelineRunner pipeline_runner(const std::filesystem::path& program_folder = {});

// Holds the `finished` signal of the worker tasks. It lives on the GUI thread, so an emission
// from the worker thread reaches its receivers queued.
class Signals : public QObject {
  Q_OBJECT

 public:
  explicit Signals(QObject* parent = nullptr) : QObject(parent) {}

 signals:
  // Emitted once per task after it has ended, with the task's label.
  void finished(const QString& data);
  // Emitted just before `finished` for a task that did not end well (a failure, or a stop with a
  // status other than 0), with the task's input file (empty for an update-only task) and why it
  // failed in a few words (empty when the run gave no reason).
  void failed(const QString& input_file_name, const QString& reason);
  // Emitted just before `finished` for a task that ended well without processing its DAT file
  // for a reason that the run gave (a DAT that Pellix has processed already), with the task's
  // input file and that reason.
  void skipped(const QString& input_file_name, const QString& reason);
};

// One run of the pipeline: `data` is the task's label ("Pellix"), `argument` the run options.
class ThreadTask : public QRunnable {
 public:
  // Stores the label and the run options; `runner` does the run (the run driver by default).
  ThreadTask(QString data, UserInput argument, PipelineRunner runner = pipeline_runner());

  // Runs the pipeline on the calling (worker) thread; no failure escapes. A quiet end of the run
  // (ExitPellix) prints nothing; a failure that files or settings caused is reported on the
  // console plainly, any other failure with its trace.
  void run() override;

  QString data;
  UserInput argument;
  // Set by run(): true when the run failed or stopped with a status other than 0.
  bool failed = false;
  // Set by run(): true when the run ended well (status 0) but gave a reason for processing
  // nothing.
  bool skipped = false;
  // Set by run() for a failed or skipped run: why, in a few words (empty when the run gave no
  // reason).
  std::string reason;

 protected:
  // Called once at the end of run(), after the report of a failure.
  virtual void ended() {}

 private:
  PipelineRunner runner_;
};

// The task that the window creates: reports its end through a `Signals` object (`failed` or
// `skipped` first, when the run failed or was skipped).
class RunThread : public ThreadTask {
 public:
  // `task_signals` receives the end of the task; the class-wide object when null.
  RunThread(QString data, UserInput argument, Signals* task_signals = nullptr,
            PipelineRunner runner = pipeline_runner());

  // The one object shared by the tasks that are given none; created on first use on the thread
  // that calls it first (the GUI thread, at start-up), living as long as the program.
  static Signals* shared_signals();

 protected:
  void ended() override;

 private:
  Signals* signals_;
};

// The console report of a failed task (the failure's kind and message framed by rules, and the
// input file), as printed by ThreadTask::run; exposed for tests.
void report_task_failure(const std::string& kind, const std::string& message, const std::string& input_file_name);

// True for a failure that lies with the user's files, folders or system rather than with the
// program: a file, file system or other system error, and a DAT file or settings file that
// cannot be used. Such a failure is reported without asking for an issue to be raised.
bool is_file_failure(const std::exception& failure);

// The plain console report of such a failure: "• <kind>: <message>." and, when the task had an
// input file, that its DAT file wasn't processed.
void report_file_failure(const std::exception& failure, const std::string& input_file_name);
