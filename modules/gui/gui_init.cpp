/*
 * Builds the main window and runs its DAT requests one after another on a worker thread, saving
 * the settings as the user changes them. A request goes from start_pellix_thread into queue_,
 * run_next hands it to the pool, and the task's signals come back to note_failure, note_skipped
 * and enable_app, which starts the next request or returns the window to idle. The running_ fields
 * describe the current task, while the failure lists gather the whole queue until report_failures
 * shows and clears them. Free functions word the messages and apply the enable rules of buttons
 * and boxes.
 */
#include "modules/gui/gui_init.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QSplitter>
#include <QStringList>
#include <QTextEdit>

#include <filesystem>
#include <utility>

#include "modules/base/console.hpp"
#include "modules/config/read_write_config.hpp"
#include "modules/gui/gui_config.hpp"
#include "modules/gui/gui_global.hpp"
#include "modules/gui/gui_system.hpp"
#include "modules/gui/gui_widgets.hpp"

namespace fs = std::filesystem;

Config import_config(const fs::path& program_folder) { return Config(UserInput{}, program_folder, true); }

// Only SettingsFileError becomes a value here; config then stays empty and failure holds the text
// that settings_failure_box can show.
StartUpSettings import_start_up_config(const fs::path& program_folder) {
  StartUpSettings settings;
  try {
    settings.config.emplace(import_config(program_folder));
  } catch (const SettingsFileError& failure) {
    settings.failure = failure.what();
  }
  return settings;
}

// The caller owns the box even when it is given a parent. Qt deletes children with their parent,
// so the pointer has to let go of the box before the parent is destroyed.
std::unique_ptr<QMessageBox> settings_failure_box(const std::string& failure, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setIcon(QMessageBox::Critical);
  box->setWindowTitle(QStringLiteral("Settings file error"));
  box->setWindowIcon(QIcon(QStringLiteral(":/pellixIcon/images/pellix.ico")));
  // Plain text: a path or a reason may hold characters that rich text would read as markup.
  box->setTextFormat(Qt::PlainText);
  box->setText(QString::fromStdString(failure));
  box->setInformativeText(
      QStringLiteral("Correct the file, or move it elsewhere to have Pellix create a new one with the default "
                     "settings."));
  box->setStandardButtons(QMessageBox::Ok);
  return box;
}

MainWindow::MainWindow(Config& window_config, DatDetails& details, PipelineRunner runner)
    : config(window_config), dat_details(details), runner_(std::move(runner)) {
  ui.setupUi(this);
  threadpool_.setMaxThreadCount(1);
  clonelistmetadata_needed = false;
  custom_widgets(this, ui);
  fit_to_layout(this, ui);
  ui.tabWidgetSystemSettings->setEnabled(false);

  // The slots belong to an object of the GUI thread, so an emission from the worker thread is
  // queued and the slot runs on the GUI thread. That is why the queue and the failure lists need
  // no lock.
  connect(&signals_, &Signals::failed, this, &MainWindow::note_failure, Qt::UniqueConnection);
  connect(&signals_, &Signals::skipped, this, &MainWindow::note_skipped, Qt::UniqueConnection);
  connect(&signals_, &Signals::finished, this, &MainWindow::enable_app, Qt::UniqueConnection);

  init_gui_global(this, dat_details, config);
  init_gui_system(this, dat_details, config);

  // With an error code the checks don't throw; a folder that can't be examined counts as missing,
  // and one missing folder of the two is enough to set the flag.
  std::error_code error;
  if (!fs::is_directory(config.path_clone_list, error) || !fs::is_directory(config.path_metadata, error)) {
    clonelistmetadata_needed = true;
  }

  // Each splitter movement restarts the 500 ms countdown, so a drag made of many movements saves
  // once, half a second after the last.
  timer_splitter = new QTimer(this);
  timer_splitter->setSingleShot(true);
  connect(timer_splitter, &QTimer::timeout, this, &MainWindow::auto_save);
  connect(ui.splitter, &QSplitter::splitterMoved, this, [this] { timer_splitter->start(500); });

  timer_resize = new QTimer(this);
  timer_resize->setSingleShot(true);
  connect(timer_resize, &QTimer::timeout, this, &MainWindow::auto_save);

  // Connected after the two init calls because Qt runs a signal's slots in the order of
  // connection: a slot connected there has already changed the widgets when auto_save reads them.
  connect_auto_save();
}

// Waiting here keeps signals_, whose address the task holds, alive until the task has ended.
// Clearing the queue first drops what has not started.
MainWindow::~MainWindow() {
  queue_.clear();
  threadpool_.waitForDone();
}

void MainWindow::auto_save() { write_config(this, dat_details, config); }

void MainWindow::connect_auto_save() {
  auto save = [this] { auto_save(); };
  // The null pointer passed as kind is never read; its type alone tells the lambda which widget
  // class to search for. The pattern is not anchored, so it may match anywhere in an object name,
  // and the search goes through all levels below centralwidget.
  auto matching = [this](const auto* kind, const char* pattern) {
    using Widget = std::remove_const_t<std::remove_pointer_t<decltype(kind)>>;
    const QRegularExpression expression{QString::fromLatin1(pattern)};
    QList<Widget*> found;
    for (Widget* widget : ui.centralwidget->findChildren<Widget*>()) {
      if (expression.match(widget->objectName()).hasMatch()) found.push_back(widget);
    }
    return found;
  };

  for (QPushButton* button : matching(static_cast<const QPushButton*>(nullptr),
                                      "button(Global|System)(Choose|Clear|Language|Region|Localization|Video|"
                                      "Deselect|Select|Default).*")) {
    connect(button, &QPushButton::clicked, this, save);
  }
  // clicked is not emitted by setChecked, so loading a system's settings into the boxes, or a rule
  // that unchecks one, starts no save through these connections.
  for (QCheckBox* box : matching(static_cast<const QCheckBox*>(nullptr),
                                 "checkBox(Global|System)(Exclude|Options|Replace|Override).*")) {
    connect(box, &QCheckBox::clicked, this, save);
  }
  for (QTextEdit* edit :
       matching(static_cast<const QTextEdit*>(nullptr), "textEdit(Global|System)(Exclude|Include|Filter).*")) {
    if (auto* custom = qobject_cast<CustomTextEdit*>(edit)) connect(custom, &CustomTextEdit::keyPressed, this, save);
  }
  for (QLineEdit* edit : matching(static_cast<const QLineEdit*>(nullptr), "lineEdit(Global|System)Options.*")) {
    if (auto* custom = qobject_cast<CustomLineEdit*>(edit)) connect(custom, &CustomLineEdit::keyPressed, this, save);
  }
  for (QListWidget* list : matching(static_cast<const QListWidget*>(nullptr), "listWidget(Global|System).*")) {
    // A click on an available list changes nothing worth saving; an ordered list's click may
    // follow a drag inside it.
    if (qobject_cast<CustomListSelfDrag*>(list)) connect(list, &QListWidget::clicked, this, save);
    if (auto* custom = qobject_cast<CustomList*>(list)) {
      connect(custom, &CustomList::keyPressed, this, save);
      connect(custom, &CustomList::dropped, this, save);
    }
  }
  for (QComboBox* combo : matching(static_cast<const QComboBox*>(nullptr), "comboBox(Global|System).*")) {
    if (auto* custom = qobject_cast<CustomComboBox*>(combo)) connect(custom, &QComboBox::activated, this, save);
  }
}

// While a task runs the request just waits; enable_app picks it up when that task ends. With
// nothing running it starts at once, so queue_ counts waiting requests and not the running one.
void MainWindow::start_pellix_thread(const UserInput& data) {
  queue_.push_back(data);
  if (!task_running_) run_next();
}

void MainWindow::run_next() {
  if (queue_.empty()) return;
  UserInput next = std::move(queue_.front());
  queue_.pop_front();
  task_running_ = true;
  // Read before next is moved into the task below, as a moved-from request no longer has a
  // dependable file name. enable_app, note_failure and stop_threads rely on these two fields to
  // tell what is running.
  running_update_ = next.update;
  running_file_ = next.input_file_name;
  // An update may take minutes on a bad connection, and without listed DATs nothing else shows
  // that it runs.
  if (running_update_) {
    ui.statusBar->showMessage(UPDATE_RUNNING_TEXT);
  } else {
    ui.statusBar->clearMessage();
  }
  auto* task = new RunThread(QStringLiteral("Pellix"), std::move(next), &signals_, runner_);
  task->setAutoDelete(true);
  threadpool_.start(task);
}

void MainWindow::enable_app() {
  task_running_ = false;
  // This has to be read before run_next replaces it with the next request's kind. Updates are not
  // counted, so dat_runs_ compares only with failures of DAT files.
  if (!running_update_) ++dat_runs_;
  if (!queue_.empty()) {
    run_next();
    return;
  }
  ui.statusBar->clearMessage();
  enable_go_button(this);
  ui.buttonStop->hide();
  ui.buttonGo->show();
  ui.buttonStop->setText(QCoreApplication::translate("MainWindow", "Stop"));
  ui.buttonStop->setEnabled(true);
  ui.frame->setEnabled(true);
  report_failures();
}

// The kind of the running task decides where the failure goes. An update has one slot, so a later
// failed update in the same queue replaces an earlier one, while DAT failures add up under their
// bare file names.
void MainWindow::note_failure(const QString& input_file_name, const QString& reason) {
  if (running_update_) {
    failed_update_ = FailedRun{"", reason.toStdString()};
  } else {
    failed_dats_.push_back(
        FailedRun{fs::path(input_file_name.toStdString()).filename().string(), reason.toStdString()});
  }
}

void MainWindow::note_skipped(const QString& input_file_name, const QString& reason) {
  if (running_update_) return;
  skipped_dats_.push_back(FailedRun{fs::path(input_file_name.toStdString()).filename().string(), reason.toStdString()});
}

// Text and title are taken from the lists before they are cleared. Clearing happens even when
// there is nothing to say, so the next queue counts from zero. A failed DAT file decides the title
// over a failed update, and that over skipped files.
void MainWindow::report_failures() {
  const QString text = failure_message(failed_dats_, dat_runs_, failed_update_, skipped_dats_);
  QString title = QStringLiteral("Processing failed");
  if (failed_dats_.empty()) {
    title = failed_update_ ? QStringLiteral("Update failed") : QStringLiteral("DAT files not processed");
  }
  failed_dats_.clear();
  failed_update_.reset();
  skipped_dats_.clear();
  dat_runs_ = 0;
  if (text.isEmpty()) return;
  open_warning_box(failure_box, this, title, text);
}

namespace {

// A reason as a sentence of its own, on the line below what it belongs to.
QString reason_line(const std::string& reason) {
  // "network timeout" becomes a new line, four spaces and "Network timeout."; a reason that is
  // empty after trimming adds nothing, not even the line break. Reading text[0] depends on that
  // check.
  QString text = QString::fromStdString(reason).trimmed();
  if (text.isEmpty()) return text;
  text[0] = text[0].toUpper();
  if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
  return QStringLiteral("\n    ") + text;
}

}  // namespace

namespace {

constexpr std::size_t NAMED = 10;

// The runs named one a line, each with its reason below it: the first NAMED, then how many more.
QString named_runs(const std::vector<FailedRun>& runs) {
  QString text;
  for (std::size_t i = 0; i < runs.size() && i < NAMED; ++i) {
    text += QStringLiteral("\n") + QString::fromStdString(runs[i].file_name) + reason_line(runs[i].reason);
  }
  // With 12 runs the first 10 are named and the last line reads "...and 2 more"; with exactly 10
  // there is no such line.
  if (runs.size() > NAMED) text += QStringLiteral("\n...and %1 more").arg(runs.size() - NAMED);
  return text;
}

}  // namespace

QString failure_message(const std::vector<FailedRun>& failed_dats, std::size_t dat_runs,
                        const std::optional<FailedRun>& failed_update, const std::vector<FailedRun>& skipped_dats) {
  QStringList parts;
  if (!failed_dats.empty()) {
    const std::size_t count = failed_dats.size();
    QString text;
    // One failure in one run gives the singular text, 3 failures in 3 runs "any of these 3", and 1
    // failure in 4 runs "1 of the 4". The >= also covers a dat_runs smaller than the list, so the
    // text can't claim more failures than runs.
    if (count == 1 && dat_runs <= 1) {
      text = QStringLiteral("Pellix couldn't process this DAT file:");
    } else if (count >= dat_runs) {
      text = QStringLiteral("Pellix couldn't process any of these %1 DAT files:").arg(count);
    } else {
      text = QStringLiteral("Pellix couldn't process %1 of the %2 DAT files:").arg(count).arg(dat_runs);
    }
    parts.push_back(text + QStringLiteral("\n") + named_runs(failed_dats));
  }
  if (!skipped_dats.empty()) {
    const QString text = skipped_dats.size() == 1
                             ? QStringLiteral("Pellix didn't process this DAT file:")
                             : QStringLiteral("Pellix didn't process these %1 DAT files:").arg(skipped_dats.size());
    parts.push_back(text + QStringLiteral("\n") + named_runs(skipped_dats));
  }
  if (failed_update) {
    parts.push_back(QStringLiteral("The clone list and metadata update failed.") + reason_line(failed_update->reason));
  }
  return parts.join(QStringLiteral("\n\n"));
}

QString stopped_message(const std::vector<std::string>& dropped_dats, bool dropped_update, const std::string& running) {
  if (dropped_dats.empty() && !dropped_update) return QString();
  QString text;
  if (!dropped_dats.empty()) {
    text = dropped_dats.size() == 1
               ? QStringLiteral("This DAT file was waiting, and won't be processed:\n")
               : QStringLiteral("These %1 DAT files were waiting, and won't be processed:\n").arg(dropped_dats.size());
    for (std::size_t i = 0; i < dropped_dats.size() && i < NAMED; ++i) {
      text += QStringLiteral("\n") + QString::fromStdString(dropped_dats[i]);
    }
    if (dropped_dats.size() > NAMED) text += QStringLiteral("\n...and %1 more").arg(dropped_dats.size() - NAMED);
    if (dropped_update) text += QStringLiteral("\n\nThe clone list and metadata update that was waiting won't run.");
  } else {
    text = QStringLiteral("The clone list and metadata update that was waiting won't run.");
  }
  const QString finishing =
      running.empty() ? QStringLiteral("the clone list and metadata update") : QString::fromStdString(running);
  return text + QStringLiteral("\n\nPellix stops once it has finished %1.").arg(finishing);
}

void MainWindow::stop_threads() {
  std::vector<std::string> dropped_dats;
  bool dropped_update = false;
  for (const UserInput& request : queue_) {
    // A request with the update set processes no DAT file.
    if (request.update) {
      dropped_update = true;
    } else {
      dropped_dats.push_back(fs::path(request.input_file_name).filename().string());
    }
  }
  // With the queue empty, the end of the running task takes enable_app down its idle path, which
  // gives the Stop button its text and state back.
  queue_.clear();
  ui.buttonStop->setEnabled(false);
  ui.buttonStop->setText(QCoreApplication::translate("MainWindow", "Stopping..."));
  const std::string running = running_update_ ? std::string() : fs::path(running_file_).filename().string();
  const QString text = stopped_message(dropped_dats, dropped_update, running);
  if (!text.isEmpty()) show_notice(this, QStringLiteral("Processing stopped"), text);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Queued runs are dropped. A running one is let finish, so it never stops mid-write, but the
  // window does not wait for it here: it goes away at once, and the process ends once the task
  // is done (the destructor waits).
  queue_.clear();
  if (task_running_) {
    eprint(running_update_ ? "• Pellix is finishing the clone list and metadata update, and closes when it's done."
                           : "• Pellix is finishing the current DAT file, and closes when it's done. The DAT "
                             "files queued after it aren't processed.");
  }
  QApplication::closeAllWindows();
  event->accept();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Qt may deliver a resize while the constructor is still at work, before the timer exists. Each
  // further resize restarts the countdown, as with the splitter.
  if (timer_resize) timer_resize->start(500);
}

void open_warning_box(QPointer<QMessageBox>& slot, QWidget* parent, const QString& title, const QString& text) {
  // The old box deletes itself once closed. slot then moves on to the new box, so the later
  // deletion of the old one does not empty it; closing the new box does, since a QPointer turns
  // null when its object is destroyed.
  if (slot) slot->close();
  auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
  box->setWindowIcon(QIcon(QStringLiteral(":/pellixIcon/images/pellix.ico")));
  // Plain text: a path or an expression may hold characters that rich text would read as markup.
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  slot = box;
  // Window-modal and without a loop of its own, so that the window's events go on meanwhile.
  box->open();
}

void show_notice(MainWindow* main_window, const QString& title, const QString& text) {
  open_warning_box(main_window->notice_box, main_window, title, text);
}

void enable_go_button(MainWindow* main_window) {
  Ui_MainWindow& ui = main_window->ui;
  const QListWidget* dats = ui.listWidgetOpenFiles;
  // The count is tested first because item(0) is null on an empty list. The placeholder entry
  // counts as no DAT file.
  const bool dats_missing = dats->count() == 0 || dats->item(0)->text().contains(NO_DATS_ITEM);
  const bool regions_missing = ui.listWidgetGlobalSelectedRegions->count() == 0;
  ui.buttonGo->setEnabled(!dats_missing && !regions_missing);
  QString tooltip;
  if (dats_missing && regions_missing) {
    tooltip = QCoreApplication::translate("MainWindow", "You need to add DAT files to the list") +
              QCoreApplication::translate("MainWindow", ",\nand add at least one region before you can process DATs.");
  } else if (dats_missing) {
    tooltip = QCoreApplication::translate("MainWindow", "You need to add DAT files to the list") +
              QCoreApplication::translate("MainWindow", " before you can process them.");
  } else if (regions_missing) {
    tooltip =
        QCoreApplication::translate("MainWindow", "You need to add at least one region before you can process DATs.");
  }
  ui.buttonGo->setToolTip(tooltip);
}

void disable_incompatible_checkbox(QCheckBox* checkbox_select, const std::vector<QCheckBox*>& checkbox_disable,
                                   const std::vector<QCheckBox*>& checkbox_check) {
  if (checkbox_select->isChecked()) {
    for (QCheckBox* box : checkbox_disable) {
      box->setChecked(false);
      box->setEnabled(false);
    }
    return;
  }
  // Two boxes can lock the same partner. With the guards that SystemTab uses in
  // show_exclusions_and_options, unchecking the "d" box leaves the legacy box disabled while the
  // split regions box is still checked.
  for (const QCheckBox* box : checkbox_check)
    if (box->isChecked()) return;
  for (QCheckBox* box : checkbox_disable) box->setEnabled(true);
}

void disable_incompatible_element(QCheckBox* checkbox_select, const std::vector<QWidget*>& element_disable) {
  for (QWidget* widget : element_disable) widget->setEnabled(!checkbox_select->isChecked());
}

void select_checkboxes(const std::vector<QCheckBox*>& checkboxes, bool set_checked) {
  for (QCheckBox* box : checkboxes) box->setCheckState(set_checked ? Qt::Checked : Qt::Unchecked);
}

void show_hide(QCheckBox* checkbox, QWidget* widget_to_change) { widget_to_change->setVisible(checkbox->isChecked()); }

void system_enable(QCheckBox* checkbox, const std::vector<QWidget*>& widgets) {
  for (QWidget* widget : widgets) widget->setEnabled(checkbox->isChecked());
}
