// Tests of the window application's main window: the settings files that clicks and keys write,
// the worker queue with Stop, the run requests built from the Global widgets, the DAT list and
// the system names read from DAT headers, and one run of the real pipeline from the window.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest/QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "gui_test_files.hpp"
#include "gui_test_registry.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/base/file_io.hpp"
#include "modules/config/read_write_config.hpp"
#include "modules/dat/parse_dat.hpp"
#include "modules/gui/gui_config.hpp"
#include "modules/gui/gui_dat_list.hpp"
#include "modules/gui/gui_init.hpp"
#include "modules/gui/gui_threads.hpp"
#include "modules/gui/gui_widgets.hpp"
#include "modules/gui/gui_windows.hpp"
#include "tests/http_test_server.hpp"

namespace fs = std::filesystem;

namespace {

// The lines of one section of a settings file: from "<section>:" to the next blank line.
std::vector<std::string> section_lines(const std::string& file, const std::string& section) {
  std::vector<std::string> lines;
  std::istringstream in(file);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == section + ":") {
      inside = true;
      continue;
    }
    if (!inside) continue;
    if (line.empty() || (line[0] != '-' && line[0] != '#')) break;
    lines.push_back(line);
  }
  return lines;
}

// A program folder with the program data, the data folders (so no run asks about them) and an
// output folder.
struct ProgramFolder {
  QTemporaryDir dir;
  fs::path root;
  fs::path output;
  ProgramFolder() : root(dir.path().toStdString()), output(root / "out") {
    fs::create_directories(root / "config");
    fs::copy_file(fs::path(PELLIX_SOURCE_DIR) / "config" / "internal-config.json",
                  root / "config" / "internal-config.json");
    fs::create_directories(output);
  }
};

// A runner that records each request and can hold the worker until it is released.
class FakeRunner {
 public:
  PipelineRunner runner() {
    return [this](const UserInput& request) {
      {
        std::unique_lock lock(mutex_);
        started_.push_back(request.input_file_name);
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
      }
      if (request.input_file_name.find("fails") != std::string::npos) throw std::runtime_error("made to fail");
      if (request.input_file_name.find("quiet") != std::string::npos) throw ExitPellix{};
    };
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> started() {
    std::lock_guard lock(mutex_);
    return started_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> started_;
  bool released_ = false;
};

// Sends standard error (where the console messages go) to a file for the object's lifetime.
class StderrCapture {
 public:
  StderrCapture() : file_(dir_.path().toStdString() + "/err.txt") {
    std::fflush(stderr);
    saved_ = dup(2);
    const int err = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    close(err);
  }
  ~StderrCapture() { restore(); }
  // Everything written to standard error so far; ends the capture.
  std::string text() {
    restore();
    return read_text(file_);
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  QTemporaryDir dir_;
  std::string file_;
  int saved_ = -1;
};

struct Window {
  ProgramFolder folder;
  Config config;
  DatDetails dat_details;
  std::unique_ptr<MainWindow> window;
  explicit Window(PipelineRunner runner = [](const UserInput&) {}) {
    config = import_config(folder.root);
    fs::create_directories(config.path_clone_list);
    fs::create_directories(config.path_metadata);
    window = std::make_unique<MainWindow>(config, dat_details, std::move(runner));
    window->output_folder = folder.output.string();
  }
  Ui_MainWindow& ui() { return window->ui; }
  std::string user_file() { return read_text(config.user_config_file); }
  // Lists a DAT under `name` that points at `path` (no header read).
  void list(const std::string& name, const std::string& path) {
    dat_details.insert(name, DatDetail{"Sys", path});
    for (int row = ui().listWidgetOpenFiles->count() - 1; row >= 0; --row)
      if (ui().listWidgetOpenFiles->item(row)->text() == NO_DATS_ITEM) delete ui().listWidgetOpenFiles->takeItem(row);
    ui().listWidgetOpenFiles->addItem(QString::fromStdString(name));
  }
  bool idle() {
    return !window->task_running() && window->queued_count() == 0 && !ui().buttonGo->isHidden() &&
           ui().buttonStop->isHidden() && ui().frame->isEnabled() && ui().buttonStop->isEnabled() &&
           ui().buttonStop->text() == QLatin1String("Stop");
  }
};

// The texts of `root` that do not get the room they need, each as "where: what": a label, check
// box or button narrower than its text (or, word-wrapped, shorter), or reaching past one of the
// widgets that hold it; a tab bar whose tabs do not all show. Labels that elide on purpose
// (ElisionLabel) do not count, nor does a text scrolled out of sight vertically.
QStringList cut_texts(QWidget* root, const QString& where) {
  QStringList cut;
  const auto report = [&](const QWidget* widget, const QString& what) {
    cut.push_back(where + QStringLiteral(": ") + widget->objectName() + QStringLiteral(" ") + what);
  };
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(root)) continue;
    const auto* label = qobject_cast<QLabel*>(widget);
    const auto* button = qobject_cast<QAbstractButton*>(widget);
    if (qobject_cast<ElisionLabel*>(widget) || !(label || button)) continue;
    if ((label ? label->text() : button->text()).isEmpty()) continue;
    if (label && label->wordWrap()) {
      if (label->heightForWidth(label->width()) > label->height())
        report(widget,
               QStringLiteral("needs %1 high, has %2").arg(label->heightForWidth(label->width())).arg(label->height()));
    } else if (widget->sizeHint().width() > widget->width()) {
      report(widget, QStringLiteral("needs %1 wide, has %2").arg(widget->sizeHint().width()).arg(widget->width()));
    }
    for (const QWidget* holder = widget->parentWidget(); holder && holder != root->parentWidget();
         holder = holder->parentWidget()) {
      const QPoint left = widget->mapTo(holder, QPoint(0, 0));
      if (left.x() < 0 || left.x() + widget->width() > holder->width()) {
        report(widget, QStringLiteral("reaches past %1").arg(holder->objectName()));
        break;
      }
    }
  }
  for (const QTabBar* bar : root->findChildren<QTabBar*>()) {
    if (!bar->isVisibleTo(root)) continue;
    for (int tab = 0; tab < bar->count(); ++tab) {
      if (bar->tabRect(tab).left() < 0 || bar->tabRect(tab).right() >= bar->width())
        report(bar->parentWidget(), QStringLiteral("tab %1 does not show whole").arg(bar->tabText(tab)));
    }
    for (const QAbstractButton* scroll : bar->findChildren<QAbstractButton*>())
      if (scroll->isVisibleTo(root)) report(bar->parentWidget(), QStringLiteral("shows scroll buttons"));
  }
  return cut;
}

// `text` without the console's colour and line codes.
std::string without_console_codes(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\x1b') {
      out += text[at];
      continue;
    }
    if (at + 1 < text.size() && text[at + 1] == 'M') {
      ++at;
      continue;
    }
    while (at < text.size() && !std::isalpha(static_cast<unsigned char>(text[at]))) ++at;
  }
  return out;
}

// `text` with every run of white space made one space, so that a check does not depend on where
// the console printer wrapped a message.
std::string flat(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (blank && !out.empty() && out.back() == ' ') continue;
    out += blank ? ' ' : c;
  }
  return out;
}

fs::path sample_dat() { return fs::path(PELLIX_SOURCE_DIR) / "samples" / "Sample - Handheld Console.dat"; }

}  // namespace

class GuiAppTest : public QObject {
  Q_OBJECT

 private slots:
  // Clicking an exclusion box and an option box rewrites the user file's gui settings, sorted,
  // with the exclude entry, the output folder and both size pairs; a trace typed with its box
  // cleared is not saved, with it checked it is escaped.
  void clicks_rewrite_the_user_file() {
    Window w;
    w.window->resize(1200, 800);
    w.ui().splitter->setSizes({300, 900});
    const QList<int> sizes = w.ui().splitter->sizes();
    w.ui().lineEditGlobalOptionsTrace->setText(QStringLiteral("a\\d\"b"));
    w.ui().checkBoxGlobalExcludeDemos->click();
    w.ui().checkBoxGlobalExcludeAddOns->click();
    w.ui().checkBoxGlobalOptionsLegacy->click();
    w.ui().checkBoxGlobalOptionsPreferOldest->click();

    const std::string output = escape_double_quoted(w.folder.output.string());
    std::vector<std::string> expected = {
        "- exclude: dD",
        "- gui split left: " + std::to_string(sizes.value(0)),
        "- gui split right: " + std::to_string(sizes.value(1)),
        "- gui width: " + std::to_string(w.window->width()),
        "- gui height: " + std::to_string(w.window->height()),
        "- legacy",
        "- o",
        "- output: \"" + output + "\"",
    };
    QCOMPARE(section_lines(w.user_file(), "gui settings"), expected);

    w.ui().checkBoxGlobalOptionsTrace->click();
    expected.insert(expected.begin() + 8, "- trace: \"a\\\\d\\\"b\"");
    QCOMPARE(section_lines(w.user_file(), "gui settings"), expected);
  }

  // Nothing checked: the section holds the exclude entry alone with the sizes and the output.
  // The system file is not written before a DAT is selected.
  void nothing_checked_writes_the_bare_entries() {
    Window w;
    write_config(w.window.get(), w.dat_details, w.config);
    const std::vector<std::string> lines = section_lines(w.user_file(), "gui settings");
    QCOMPARE(lines.front(), std::string("- exclude:"));
    QCOMPARE(lines.size(), std::size_t(6));
    QVERIFY(fs::is_empty(w.config.system_settings_path));
  }

  // The whole user file after clicks on several kinds of control, against the golden file.
  void user_file_golden() {
    Window w;
    w.ui().listWidgetGlobalAvailableRegions->clear();
    w.ui().listWidgetGlobalSelectedRegions->clear();
    w.ui().listWidgetGlobalAvailableRegions->addItems({"Europe", "Japan"});
    w.ui().listWidgetGlobalSelectedRegions->addItems({"USA", "UK"});
    w.ui().listWidgetGlobalAvailableLanguages->clear();
    w.ui().listWidgetGlobalSelectedLanguages->clear();
    w.ui().listWidgetGlobalAvailableLanguages->addItems({"Dutch", "English", "French"});
    w.ui().listWidgetGlobalSelectedLanguages->addItems({"Japanese"});
    w.ui().listWidgetGlobalLocalizationAvailableLanguages->clear();
    w.ui().listWidgetGlobalLocalizationAvailableLanguages->addItems({"German"});
    w.ui().listWidgetGlobalVideoStandards->clear();
    w.ui().listWidgetGlobalVideoStandards->addItems({"PAL", "NTSC"});
    w.ui().textEditGlobalExclude->setPlainText(QStringLiteral("first\n\n  \nsay \"hi\"\\"));
    w.ui().textEditGlobalFilterInclude->setPlainText(QStringLiteral("/^A"));
    w.ui().lineEditGlobalOptions1G1RPrefix->setText(QStringLiteral("a\"b\\c"));
    w.ui().comboBoxGlobalChooseCompilationsMode->setCurrentIndex(3);
    w.window->resize(1200, 800);
    w.window->output_folder = "/fixed/out: folder #1";
    emit w.ui().comboBoxGlobalChooseCompilationsMode->activated(3);

    std::string text = w.user_file();
    const std::vector<std::string> sizes = {"- gui width: " + std::to_string(w.window->width()),
                                            "- gui height: " + std::to_string(w.window->height()),
                                            "- gui split left: " + std::to_string(w.ui().splitter->sizes().value(0)),
                                            "- gui split right: " + std::to_string(w.ui().splitter->sizes().value(1))};
    const std::vector<std::string> marks = {"- gui width: W", "- gui height: H", "- gui split left: L",
                                            "- gui split right: R"};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      const std::size_t at = text.find(sizes[i] + "\n");
      QVERIFY(at != std::string::npos);
      text.replace(at, sizes[i].size(), marks[i]);
    }
    const fs::path golden =
        fs::path(PELLIX_SOURCE_DIR) / "tests" / "fixtures" / "gui" / "user-config-after-clicks.yaml";
    if (qEnvironmentVariableIsSet("PELLIX_WRITE_GOLDEN")) write_text_file(golden, text);
    QCOMPARE(text, read_text(golden));
    QCOMPARE(w.ui().labelGlobalCompilationsExplanation->text().toStdString(), COMPILATIONS_OPTIMIZE);
  }

  // A click on an available list does not save; a click on an ordered list, a key in a line
  // edit and a choice in the compilations combo do.
  void auto_save_signals() {
    Window w;
    struct Case {
      const char* label;
      std::function<void()> act;
      bool saves;
    };
    const Case cases[] = {
        {"available list click", [&] { emit w.ui().listWidgetGlobalAvailableRegions->clicked(QModelIndex()); }, false},
        {"ordered list click", [&] { emit w.ui().listWidgetGlobalSelectedRegions->clicked(QModelIndex()); }, true},
        {"line edit key", [&] { QTest::keyClick(w.ui().lineEditGlobalOptions1G1RSuffix, Qt::Key_A); }, true},
        {"combo choice", [&] { emit w.ui().comboBoxSystemChooseCompilationsMode->activated(0); }, true},
        {"text edit key", [&] { QTest::keyClick(w.ui().textEditGlobalInclude, Qt::Key_B); }, true},
    };
    for (const Case& c : cases) {
      fs::remove(w.config.user_config_file);
      c.act();
      QVERIFY2(fs::exists(w.config.user_config_file) == c.saves, c.label);
    }
  }

  // A resize saves only after 500 ms of quiet, once.
  void resize_saves_after_the_pause() {
    Window w;
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QTest::qWait(700);
    fs::remove(w.config.user_config_file);
    w.window->resize(1300, 900);
    QTest::qWait(200);
    w.window->resize(1310, 905);
    QTest::qWait(300);
    QVERIFY(!fs::exists(w.config.user_config_file));
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(w.config.user_config_file), 2000);
    QVERIFY(w.user_file().find("- gui width: 1310\n- gui height: 905") != std::string::npos);
  }

  // The system file: written for the shown system while the System tab is on, never for an
  // empty name or a name that is not one file name, never while the tab is off.
  void system_file_only_for_a_safe_name() {
    Window w;
    w.ui().checkBoxSystemExcludeGames->setChecked(true);
    w.ui().checkBoxSystemOverrideExclusions->setChecked(true);
    w.window->system_output_folder = ".";
    w.ui().tabWidgetSystemSettings->setEnabled(true);
    struct Case {
      std::string name;
      bool written;
    };
    const Case cases[] = {
        {"Nintendo - Game Boy (No-Intro)", true}, {"", false}, {"..", false}, {"a/b", false}, {"../escape", false}};
    for (const Case& c : cases) {
      w.config.system_name = c.name;
      QVERIFY(write_config(w.window.get(), w.dat_details, w.config));
    }
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(w.folder.root))
      if (entry.path().extension() == ".yaml") files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    QCOMPARE(files, (std::vector<std::string>{"Nintendo - Game Boy (No-Intro).yaml", "user-config.yaml"}));
    const std::string system =
        read_text(fs::path(w.config.system_settings_path) / "Nintendo - Game Boy (No-Intro).yaml");
    QCOMPARE(section_lines(system, "exclusions and options"),
             (std::vector<std::string>{"- override exclusions: true", "- override options: false", "- exclude: g"}));
    const std::vector<std::string> paths = section_lines(system, "paths");
    QVERIFY(std::find(paths.begin(), paths.end(), "- output: # C:\\path") != paths.end());

    fs::remove(fs::path(w.config.system_settings_path) / "Nintendo - Game Boy (No-Intro).yaml");
    w.config.system_name = "Nintendo - Game Boy (No-Intro)";
    w.ui().tabWidgetSystemSettings->setEnabled(false);
    write_config(w.window.get(), w.dat_details, w.config);
    QVERIFY(!fs::exists(fs::path(w.config.system_settings_path) / "Nintendo - Game Boy (No-Intro).yaml"));
  }

  // Three queued, Stop while the first runs, release: exactly one run and one finished, then idle.
  void stop_drops_the_queue() {
    FakeRunner fake;
    Window w(fake.runner());
    QSignalSpy finished(w.window->task_signals(), &Signals::finished);
    w.ui().listWidgetGlobalSelectedRegions->addItem(QStringLiteral("USA"));
    w.list("b.dat", "/nowhere/b.dat");
    w.list("a.dat", "/nowhere/a.dat");
    w.list("c.dat", "/nowhere/c.dat");
    w.ui().buttonGo->click();
    QTRY_COMPARE(fake.started().size(), std::size_t(1));
    QCOMPARE(fake.started().front(), std::string("/nowhere/b.dat"));
    QVERIFY(w.ui().buttonGo->isHidden());
    QVERIFY(!w.ui().frame->isEnabled());
    QCOMPARE(w.window->queued_count(), std::size_t(2));
    w.ui().buttonStop->click();
    QCOMPARE(w.ui().buttonStop->text(), QStringLiteral("Stopping..."));
    QVERIFY(!w.ui().buttonStop->isEnabled());
    QCOMPARE(w.window->queued_count(), std::size_t(0));
    // The window says at once which DAT files won't be processed.
    QVERIFY(!w.window->notice_box.isNull());
    QVERIFY(w.window->notice_box->isVisible());
    QCOMPARE(w.window->notice_box->windowTitle(), QStringLiteral("Processing stopped"));
    QCOMPARE(w.window->notice_box->text(),
             QStringLiteral("These 2 DAT files were waiting, and won't be processed:\n\na.dat\nc.dat\n\nPellix stops "
                            "once it has finished b.dat."));
    fake.release();
    QTRY_VERIFY(w.idle());
    QTest::qWait(100);
    QCOMPARE(fake.started().size(), std::size_t(1));
    QCOMPARE(finished.count(), 1);
    w.window->notice_box->close();

    // Stop with nothing waiting drops nothing and says nothing more than the button does.
    FakeRunner lone;
    Window single(lone.runner());
    single.ui().listWidgetGlobalSelectedRegions->addItem(QStringLiteral("USA"));
    single.list("only.dat", "/nowhere/only.dat");
    single.ui().buttonGo->click();
    QTRY_COMPARE(lone.started().size(), std::size_t(1));
    single.ui().buttonStop->click();
    QVERIFY(single.window->notice_box.isNull());
    lone.release();
    QTRY_VERIFY(single.idle());
  }

  // The notice of a stop: the DAT files dropped (ten named), an update dropped, and what is
  // still finishing.
  void stopped_message_texts() {
    struct Case {
      const char* label;
      std::vector<std::string> dropped;
      bool update;
      std::string running;
      QString expected;
    };
    std::vector<std::string> twelve;
    for (int n = 1; n <= 12; ++n) twelve.push_back("D" + std::to_string(n) + ".dat");
    const Case cases[] = {
        {"nothing dropped", {}, false, "a.dat", QString()},
        {"one",
         {"b.dat"},
         false,
         "a.dat",
         QStringLiteral("This DAT file was waiting, and won't be processed:\n\nb.dat\n\nPellix stops once it has "
                        "finished a.dat.")},
        {"twelve behind an update", twelve, false, "",
         QStringLiteral("These 12 DAT files were waiting, and won't be processed:\n\nD1.dat\nD2.dat\nD3.dat\nD4.dat\n"
                        "D5.dat\nD6.dat\nD7.dat\nD8.dat\nD9.dat\nD10.dat\n...and 2 more\n\nPellix stops once it has "
                        "finished the clone list and metadata update.")},
        {"an update only",
         {},
         true,
         "a.dat",
         QStringLiteral("The clone list and metadata update that was waiting won't run.\n\nPellix stops once it has "
                        "finished a.dat.")},
        {"a DAT and an update",
         {"b.dat"},
         true,
         "a.dat",
         QStringLiteral("This DAT file was waiting, and won't be processed:\n\nb.dat\n\nThe clone list and metadata "
                        "update that was waiting won't run.\n\nPellix stops once it has finished a.dat.")},
    };
    for (const Case& c : cases) {
      const QString text = stopped_message(c.dropped, c.update, c.running);
      QVERIFY2(text == c.expected, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.label), text)));
    }
  }

  // An update shows in the status bar while it runs, also when no DAT file is listed and Go,
  // Stop and the settings keep their state; the bar is empty again once it has ended.
  void a_running_update_shows_in_the_status_bar() {
    FakeRunner fake;
    Window w(fake.runner());
    QVERIFY(w.ui().statusBar->currentMessage().isEmpty());
    write_config(w.window.get(), w.dat_details, w.config, nullptr, true, true);
    QTRY_COMPARE(fake.started().size(), std::size_t(1));
    QCOMPARE(w.ui().statusBar->currentMessage(), UPDATE_RUNNING_TEXT);
    QVERIFY(!w.ui().buttonGo->isHidden());
    fake.release();
    QTRY_VERIFY(!w.window->task_running());
    QCOMPARE(w.ui().statusBar->currentMessage(), QString());

    // A DAT run shows no such line.
    FakeRunner dat_run;
    Window listed(dat_run.runner());
    listed.ui().listWidgetGlobalSelectedRegions->addItem(QStringLiteral("USA"));
    listed.list("a.dat", "/nowhere/a.dat");
    listed.ui().buttonGo->click();
    QTRY_COMPARE(dat_run.started().size(), std::size_t(1));
    QCOMPARE(listed.ui().statusBar->currentMessage(), QString());
    dat_run.release();
    QTRY_VERIFY(listed.idle());
  }

  // The real update from the window, against a download location that answers 404 after a
  // while: the status bar shows the update while the server keeps it waiting, and the "Update
  // failed" box says why it failed.
  void a_failed_update_says_why_in_the_window() {
    test_support::HttpTestServer server;
    std::atomic<bool> answer{false};
    server.add_handler("/config/internal-config.json", [&answer](const test_support::HttpRequest&) {
      for (int wait = 0; wait < 3000 && !answer; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return test_support::HttpReply::error(404);
    });
    auto w = std::make_unique<Window>();
    w->window.reset();
    w->window = std::make_unique<MainWindow>(w->config, w->dat_details, pipeline_runner(w->folder.root));
    w->window->clone_list_metadata_url = server.base_url();
    StderrCapture console;
    write_config(w->window.get(), w->dat_details, w->config, nullptr, true, true);
    QTRY_VERIFY_WITH_TIMEOUT(server.request_count("/config/internal-config.json") == 1, 20000);
    QCOMPARE(w->ui().statusBar->currentMessage(), UPDATE_RUNNING_TEXT);
    answer = true;
    QTRY_VERIFY_WITH_TIMEOUT(!w->window->task_running() && !w->window->failure_box.isNull(), 60000);
    console.text();
    QCOMPARE(w->window->failure_box->windowTitle(), QStringLiteral("Update failed"));
    QCOMPARE(w->window->failure_box->text(),
             QStringLiteral("The clone list and metadata update failed.\n    None of the 5 files could be "
                            "downloaded; the first: %1/config/internal-config.json: 404, file not found.")
                 .arg(QString::fromStdString(server.base_url())));
    QVERIFY(w->ui().statusBar->currentMessage().isEmpty());
  }

  // Process on a DAT that Pellix made: the real pipeline skips it, and the window names it with
  // the setting that lets it be processed again.
  void an_already_processed_dat_is_named_with_its_setting() {
    auto w = std::make_unique<Window>();
    w->window.reset();
    w->window = std::make_unique<MainWindow>(w->config, w->dat_details, pipeline_runner(w->folder.root));
    w->window->output_folder = w->folder.output.string();
    const fs::path dat = w->folder.root / "in" / "Made - Box (Pellix).dat";
    fs::create_directories(dat.parent_path());
    write_text_file(dat,
                    "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Made - Box</name>\n\t\t<pellix>Created "
                    "by Pellix</pellix>\n\t</header>\n\t<game name=\"Title (USA)\">\n\t\t<description>Title "
                    "(USA)</description>\n\t\t<rom name=\"t.bin\" size=\"1\" crc=\"00000000\"/>\n\t</game>\n"
                    "</datafile>\n");
    add_dat_files(w->ui().listWidgetOpenFiles, w->dat_details, w->config, w->window.get(),
                  {QString::fromStdString(dat.string())});
    if (w->ui().listWidgetGlobalSelectedRegions->count() == 0) w->ui().listWidgetGlobalSelectedRegions->addItem("USA");
    enable_go_button(w->window.get());
    StderrCapture console;
    w->ui().buttonGo->click();
    QTRY_VERIFY_WITH_TIMEOUT(w->idle() && !w->window->failure_box.isNull(), 60000);
    const std::string said = console.text();
    QVERIFY2(said.find("already been processed by Pellix") != std::string::npos, said.c_str());
    QCOMPARE(w->window->failure_box->windowTitle(), QStringLiteral("DAT files not processed"));
    QCOMPARE(w->window->failure_box->text(),
             QStringLiteral("Pellix didn't process this DAT file:\n\nMade - Box (Pellix).dat\n    Pellix has processed "
                            "it already. To process it again, check \"Allow processing of already processed files\" "
                            "under Options > Output options."));
    bool written = false;
    for (const auto& entry : fs::directory_iterator(w->folder.output)) written |= entry.path().extension() == ".dat";
    QVERIFY(!written);
  }

  // Closing the window while a task runs: the window goes away at once, without waiting for the
  // task, and the queued requests are dropped; the running task still writes its whole output,
  // and the end of the window waits for it. A console line says what the program is finishing.
  void close_during_a_run_does_not_wait() {
    struct Case {
      const char* label;
      bool update;  // an update-only request instead of listed DATs
      const char* said;
    };
    const Case cases[] = {
        {"DAT files", false, "Pellix is finishing the current DAT file, and closes when it's done."},
        {"update", true, "Pellix is finishing the clone list and metadata update, and closes when it's done."},
    };
    for (const Case& c : cases) {
      QTemporaryDir out_dir;
      const fs::path output = fs::path(out_dir.path().toStdString()) / "written.dat";
      std::string whole;
      for (int line = 0; line < 20000; ++line) whole += "<game name=\"Title " + std::to_string(line) + "\"/>\n";
      FakeRunner fake;
      std::atomic<bool> written{false};
      PipelineRunner writing = [held = fake.runner(), &output, &whole, &written](const UserInput& request) {
        held(request);
        std::ofstream out(output, std::ios::binary);
        for (std::size_t at = 0; at < whole.size(); at += 4096) {
          const std::size_t size = std::min<std::size_t>(4096, whole.size() - at);
          out.write(whole.data() + at, static_cast<std::streamsize>(size)).flush();
        }
        out.close();
        written = true;
      };
      Window w(writing);
      w.ui().listWidgetGlobalSelectedRegions->addItem(QStringLiteral("USA"));
      if (c.update) {
        write_config(w.window.get(), w.dat_details, w.config, nullptr, true, true);
      } else {
        w.list("b.dat", "/x/b.dat");
        w.list("a.dat", "/x/a.dat");
        w.ui().buttonGo->click();
      }
      QTRY_COMPARE(fake.started().size(), std::size_t(1));
      w.window->show();
      QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));

      // Should close() wait for the task, this releases it, so the test fails instead of hanging.
      std::mutex mutex;
      std::condition_variable closed_cv;
      bool closed = false;
      std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!closed_cv.wait_for(lock, std::chrono::seconds(10), [&] { return closed; })) fake.release();
      });
      StderrCapture console;
      w.window->close();
      const bool still_running = !written;
      const std::string said = console.text();
      {
        std::lock_guard lock(mutex);
        closed = true;
      }
      closed_cv.notify_all();
      watchdog.join();
      fake.release();

      QVERIFY2(still_running, c.label);
      QVERIFY2(!w.window->isVisible(), c.label);
      QVERIFY2(w.window->queued_count() == 0, c.label);
      QVERIFY2(said.find(c.said) != std::string::npos, (std::string(c.label) + ": " + said).c_str());
      w.window.reset();
      QVERIFY2(written, c.label);
      QVERIFY2(read_text(output) == whole, c.label);
      QVERIFY2(fake.started().size() == 1, c.label);
    }

    // Closing an idle window says nothing about finishing.
    Window idle;
    StderrCapture console;
    idle.window->close();
    QVERIFY(console.text().find("finishing") == std::string::npos);
  }

  // At its starting size the main window gives every text the room it needs, on every page of
  // both settings tabs, with the prefix, suffix and trace fields shown: no label, check box or
  // button is cut, and every tab shows whole. The form's 1080 x 715 is where the window starts
  // and what it is never smaller than; it is larger where the layout needs it to be. The three
  // dialogs fit their texts as well.
  void window_fits_its_texts() {
    Window w;
    Ui_MainWindow& ui = w.ui();
    for (QWidget* frame : {ui.frameGlobalOptions1G1RPrefix, ui.frameGlobalOptionsTrace, ui.frameSystemOptions1G1RPrefix,
                           ui.frameSystemOptionsTrace})
      frame->show();
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QStringList cut;
    for (int outer = 0; outer < ui.tabWidgetSettings->count(); ++outer) {
      ui.tabWidgetSettings->setCurrentIndex(outer);
      QTabWidget* inner = outer == 0 ? ui.tabWidgetGlobalSettings : ui.tabWidgetSystemSettings;
      for (int page = 0; page < inner->count(); ++page) {
        inner->setCurrentIndex(page);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        cut += cut_texts(w.window.get(), ui.tabWidgetSettings->tabText(outer) + " " + inner->tabText(page));
      }
    }
    QCOMPARE(cut, QStringList());
    QCOMPARE(w.window->size(), w.window->minimumSize());
    QVERIFY(w.window->width() >= 1080 && w.window->height() >= 715);
    QVERIFY(w.window->width() >= w.window->minimumSizeHint().width());

    SettingsFields fields{w.window->clone_lists_folder,  w.window->metadata_folder,
                          w.window->mia_folder,          w.window->ra_folder,
                          w.window->quick_import_folder, w.window->clone_list_metadata_url};
    SettingsWindow settings(w.config, fields, {}, w.window.get());
    AboutWindow about(w.window.get());
    TitleToolWindow tool(w.config);
    for (QWidget* dialog : std::initializer_list<QWidget*>{&settings, &about, &tool}) {
      dialog->show();
      QVERIFY(QTest::qWaitForWindowExposed(dialog));
      QCOMPARE(cut_texts(dialog, QString::fromLatin1(dialog->metaObject()->className())), QStringList());
      dialog->hide();
    }
  }

  // Without Stop every request runs in the order the DATs were added; a failing task and a
  // quiet end do not keep the next from running; one finished per task.
  void queue_runs_in_order_past_failures() {
    FakeRunner fake;
    fake.release();
    Window w(fake.runner());
    QSignalSpy finished(w.window->task_signals(), &Signals::finished);
    w.ui().listWidgetGlobalSelectedRegions->addItem(QStringLiteral("USA"));
    w.list("z.dat", "/x/fails-z.dat");
    w.list("b.dat", "/x/quiet-b.dat");
    w.list("a.dat", "/x/a.dat");
    w.ui().buttonGo->click();
    QTRY_VERIFY(w.idle());
    QCOMPARE(fake.started(), (std::vector<std::string>{"/x/fails-z.dat", "/x/quiet-b.dat", "/x/a.dat"}));
    QCOMPARE(finished.count(), 3);
  }

  // The window's own tasks report their ends through one signal each.
  void one_finished_per_task() {
    Signals task_signals;
    QSignalSpy spy(&task_signals, &Signals::finished);
    for (const char* name : {"ok", "fails", "quiet"}) {
      UserInput input;
      input.input_file_name = name;
      RunThread task(QStringLiteral("Pellix"), input, &task_signals, [](const UserInput& request) {
        if (request.input_file_name == "fails") throw std::runtime_error("boom");
        if (request.input_file_name == "quiet") throw ExitPellix{};
      });
      task.run();
    }
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("Pellix"));
  }

  // A failed task's report names the kind of failure plainly, never by the platform's type name.
  // A failure of the user's files, folders or settings is told as such, with the DAT file that
  // wasn't processed, and without the request to raise an issue that a fault of the program gets.
  void failed_task_names_its_failure_plainly() {
    struct Case {
      std::function<void()> raise;
      std::string kind;
      std::string message;  // as the plain report shows it; empty for a failure of the program
    };
    const std::vector<Case> cases = {
        {[] { throw std::system_error(std::make_error_code(std::errc::read_only_file_system)); }, "System error",
         "Read-only file system"},
        {[] { throw FileError(std::make_error_code(std::errc::read_only_file_system), "/out/x.dat"); }, "File error",
         "Read-only file system: '/out/x.dat'"},
        {[] {
           throw fs::filesystem_error("cannot create directories", "/out/sub",
                                      std::make_error_code(std::errc::not_a_directory));
         },
         "File system error", "Not a directory: '/out/sub'"},
        {[] { throw DatFileError("Permission denied: 'x.dat'"); }, "DAT file error", "Permission denied: 'x.dat'"},
        {[] { throw SettingsFileError(SettingsFileError::Kind::syntax, "bad settings"); }, "Settings file error",
         "bad settings"},
        {[] { throw std::runtime_error("boom"); }, "Error", ""},
        {[] { throw std::logic_error("broken"); }, "Internal error", ""},
    };
    for (const Case& c : cases) {
      QTemporaryDir dir;
      const std::string log = dir.filePath(QStringLiteral("err.txt")).toStdString();
      const int saved = ::dup(2);
      const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(err, 2);
      ::close(err);
      Signals task_signals;
      UserInput input;
      input.input_file_name = "/in/Some DAT.dat";
      RunThread task(QStringLiteral("Pellix"), input, &task_signals, [&c](const UserInput&) { c.raise(); });
      task.run();
      ::dup2(saved, 2);
      ::close(saved);
      std::ifstream in(log);
      const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::string said = flat(without_console_codes(raw));
      QVERIFY2(task.failed, c.kind.c_str());
      QVERIFY2(said.find("St12") == std::string::npos && said.find("12DatFileError") == std::string::npos,
               said.c_str());
      if (c.message.empty()) {
        QVERIFY2(said.find("Failure: " + c.kind + " Message: ") != std::string::npos, said.c_str());
        QVERIFY2(said.find("Please raise an issue") != std::string::npos, said.c_str());
      } else {
        QVERIFY2(said.find("• " + c.kind + ": " + c.message + ". The DAT file") != std::string::npos, said.c_str());
        QVERIFY2(said.find("The DAT file \"/in/Some DAT.dat\" wasn't processed.") != std::string::npos, said.c_str());
        QVERIFY2(said.find("unexpected error") == std::string::npos && said.find("raise an issue") == std::string::npos,
                 said.c_str());
      }
    }

    // An update never gets to a DAT file, so its report names none.
    StderrCapture console;
    Signals task_signals;
    UserInput update;
    update.update = true;
    update.input_file_name = "/in/Listed.dat";
    RunThread task(QStringLiteral("Pellix"), update, &task_signals, [](const UserInput&) {
      throw FileError(std::make_error_code(std::errc::no_space_on_device), "/program/clonelists/hash.json");
    });
    task.run();
    const std::string said = flat(without_console_codes(console.text()));
    QVERIFY2(said.find("• File error: No space left on device: '/program/clonelists/hash.json'.") != std::string::npos,
             said.c_str());
    QVERIFY2(said.find("The DAT file") == std::string::npos, said.c_str());
  }

  // A run that failed, or stopped with a status other than 0, says so in the window once its
  // queue has run out: a message box names the DAT files whose runs failed. Runs that ended well,
  // or stopped quietly with status 0, show nothing.
  void failed_runs_show_in_the_window() {
    struct Case {
      const char* label;
      std::vector<std::string> dats;  // listed in this order; the name tells how its run ends
      bool update;                    // the update menu entry instead of Go
      QString title;                  // empty: no box
      QString text;
    };
    const Case cases[] = {
        {"all well", {"a.dat", "quiet0-b.dat"}, false, QString(), QString()},
        {"one of three throws",
         {"a.dat", "throws-z.dat", "c.dat"},
         false,
         QStringLiteral("Processing failed"),
         QStringLiteral("Pellix couldn't process 1 of the 3 DAT files:\n\nthrows-z.dat\n    An unexpected error "
                        "(Error: made to fail).")},
        {"a stop with status 1 and its reason",
         {"stop1-a.dat"},
         false,
         QStringLiteral("Processing failed"),
         QStringLiteral("Pellix couldn't process this DAT file:\n\nstop1-a.dat\n    Reading stopped at line 7, where "
                        "the file ends before its root element is closed.")},
        {"every run fails, one without a reason",
         {"throws-a.dat", "bare1-b.dat", "locked-c.dat"},
         false,
         QStringLiteral("Processing failed"),
         QStringLiteral("Pellix couldn't process any of these 3 DAT files:\n\nthrows-a.dat\n    An unexpected error "
                        "(Error: made to fail).\nbare1-b.dat\nlocked-c.dat\n    File error: Read-only file system: "
                        "'/out/locked-c.dat'.")},
        {"a failed update",
         {},
         true,
         QStringLiteral("Update failed"),
         QStringLiteral("The clone list and metadata update failed.\n    Couldn't reach the server.")},
    };
    const PipelineRunner runner = [](const UserInput& request) {
      const std::string& name = request.input_file_name;
      if (request.update) throw ExitPellix{1, "couldn't reach the server"};
      if (name.find("throws") != std::string::npos) throw std::runtime_error("made to fail");
      if (name.find("stop1") != std::string::npos) {
        throw ExitPellix{1, "reading stopped at line 7, where the file ends before its root element is closed"};
      }
      if (name.find("bare1") != std::string::npos) throw ExitPellix{1, ""};
      if (name.find("locked") != std::string::npos) {
        throw FileError(std::make_error_code(std::errc::read_only_file_system), "/out/locked-c.dat");
      }
      if (name.find("quiet0") != std::string::npos) throw ExitPellix{0, ""};
    };
    for (const Case& c : cases) {
      Window w(runner);
      w.ui().listWidgetGlobalSelectedRegions->addItem(QStringLiteral("USA"));
      for (const std::string& dat : c.dats) w.list(dat, "/x/" + dat);
      StderrCapture console;
      if (c.update) {
        write_config(w.window.get(), w.dat_details, w.config, nullptr, true, true);
      } else {
        enable_go_button(w.window.get());
        w.ui().buttonGo->click();
      }
      QTRY_VERIFY2(w.idle() && !w.window->task_running(), c.label);
      QTest::qWait(50);
      console.text();
      if (c.title.isEmpty()) {
        QVERIFY2(w.window->failure_box.isNull(), c.label);
        continue;
      }
      QVERIFY2(!w.window->failure_box.isNull(), c.label);
      QVERIFY2(w.window->failure_box->isVisible(), c.label);
      QCOMPARE(w.window->failure_box->windowTitle(), c.title);
      QCOMPARE(w.window->failure_box->text(), c.text);
      QCOMPARE(w.window->failure_box->icon(), QMessageBox::Warning);
      // The next queue starts afresh: a run that goes well replaces nothing and adds nothing.
      w.window->failure_box->close();
      QTRY_VERIFY2(w.window->failure_box.isNull(), c.label);
      w.dat_details.clear();
      w.ui().listWidgetOpenFiles->clear();
      w.list("fine.dat", "/x/fine.dat");
      enable_go_button(w.window.get());
      QVERIFY2(w.ui().buttonGo->isEnabled(), c.label);
      w.ui().buttonGo->click();
      QTRY_VERIFY2(w.idle(), c.label);
      QTest::qWait(50);
      QVERIFY2(w.window->failure_box.isNull(), c.label);
    }
  }

  // The text of the failure box: a DAT file's run, some of several, all of several, more than
  // ten named, an update, and both.
  void failure_message_texts() {
    struct Case {
      const char* label;
      std::vector<FailedRun> failed;
      std::size_t runs;
      std::optional<FailedRun> update;
      QString expected;
    };
    std::vector<FailedRun> twelve;
    for (int n = 1; n <= 12; ++n) twelve.push_back({"D" + std::to_string(n) + ".dat", ""});
    const Case cases[] = {
        {"nothing failed", {}, 3, std::nullopt, QString()},
        {"one of one",
         {{"A.dat", ""}},
         1,
         std::nullopt,
         QStringLiteral("Pellix couldn't process this DAT file:\n\nA.dat")},
        {"two of five, with reasons",
         {{"A.dat", "it isn't a compatible DAT file"}, {"B.dat", "Settings file error: line 3, column 5."}},
         5,
         std::nullopt,
         QStringLiteral("Pellix couldn't process 2 of the 5 DAT files:\n\nA.dat\n    It isn't a compatible DAT "
                        "file.\nB.dat\n    Settings file error: line 3, column 5.")},
        {"twelve of twelve", twelve, 12, std::nullopt,
         QStringLiteral("Pellix couldn't process any of these 12 DAT files:\n\nD1.dat\nD2.dat\nD3.dat\nD4.dat\n"
                        "D5.dat\nD6.dat\nD7.dat\nD8.dat\nD9.dat\nD10.dat\n...and 2 more")},
        {"an update", {}, 0, FailedRun{"", ""}, QStringLiteral("The clone list and metadata update failed.")},
        {"a DAT and an update",
         {{"A.dat", "  it has no valid titles  "}},
         2,
         FailedRun{"", "a download failed"},
         QStringLiteral("Pellix couldn't process 1 of the 2 DAT files:\n\nA.dat\n    It has no valid titles.\n\nThe "
                        "clone list and metadata update failed.\n    A download failed.")},
    };
    for (const Case& c : cases) {
      const QString text = failure_message(c.failed, c.runs, c.update);
      QVERIFY2(text == c.expected, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.label), text)));
      QVERIFY2(!text.contains(QStringLiteral("console")), c.label);
    }
  }

  // The DAT files skipped for a reason of their own follow the failed runs, and alone they make
  // the box too.
  void skipped_dats_in_the_message() {
    const std::vector<FailedRun> skipped = {{"Made.dat", "Pellix has processed it already"}};
    QCOMPARE(failure_message({}, 1, std::nullopt, skipped),
             QStringLiteral("Pellix didn't process this DAT file:\n\nMade.dat\n    Pellix has processed it already."));
    QCOMPARE(
        failure_message({{"Bad.dat", ""}}, 3, std::nullopt, {skipped[0], {"Also.dat", "so is this one"}}),
        QStringLiteral("Pellix couldn't process 1 of the 3 DAT files:\n\nBad.dat\n\nPellix didn't process these 2 "
                       "DAT files:\n\nMade.dat\n    Pellix has processed it already.\nAlso.dat\n    So is this one."));
  }

  // Failed DATs of the real pipeline carry their reasons into the failure box: a DAT cut short
  // (with its line), a file that isn't a DAT, and a DAT whose system settings file is broken
  // (with its place). The console tells each failure once.
  void failed_dats_show_their_reasons() {
    auto w = std::make_unique<Window>();
    w->window.reset();
    w->window = std::make_unique<MainWindow>(w->config, w->dat_details, pipeline_runner(w->folder.root));
    w->window->output_folder = w->folder.output.string();
    const fs::path in = w->folder.root / "in";
    fs::create_directories(in);
    const std::string header = "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>";
    const std::string game =
        "</name>\n\t</header>\n\t<game name=\"Title (USA)\">\n\t\t<description>Title "
        "(USA)</description>\n";
    write_text_file(in / "Cut.dat", header + "Cut - Box" + game);
    write_text_file(in / "Plain.dat", "just some text\n");
    write_text_file(in / "Settings.dat",
                    header + "Broken - Box" + game +
                        "\t\t<rom name=\"t.bin\" size=\"1\" crc=\"00000000\"/>\n\t</game>\n</datafile>\n");
    const fs::path settings = fs::path(w->config.system_settings_path) / "Broken - Box.yaml";
    write_text_file(settings, "paths: [unclosed\n");
    add_dat_files(
        w->ui().listWidgetOpenFiles, w->dat_details, w->config, w->window.get(),
        {QString::fromStdString((in / "Cut.dat").string()), QString::fromStdString((in / "Plain.dat").string()),
         QString::fromStdString((in / "Settings.dat").string())});
    if (w->ui().listWidgetGlobalSelectedRegions->count() == 0) w->ui().listWidgetGlobalSelectedRegions->addItem("USA");
    enable_go_button(w->window.get());
    StderrCapture console;
    w->ui().buttonGo->click();
    QTRY_VERIFY_WITH_TIMEOUT(w->idle() && !w->window->failure_box.isNull(), 60000);
    const QString text = w->window->failure_box->text();
    QVERIFY2(
        text.startsWith(QStringLiteral("Pellix couldn't process any of these 3 DAT files:\n\nCut.dat\n    Reading "
                                       "stopped at line 7, where the file ends before its root element is "
                                       "closed.\nPlain.dat\n    It isn't a compatible DAT file.\nSettings.dat\n"
                                       "    Settings file error: The settings file \"") +
                        QString::fromStdString(settings.string()) + QStringLiteral("\" isn't valid YAML at line ")),
        qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("console")), qPrintable(text));
    const std::string said = flat(without_console_codes(console.text()));
    const auto count = [&said](const std::string& part) {
      std::size_t found = 0;
      for (std::size_t at = said.find(part); at != std::string::npos; at = said.find(part, at + 1)) ++found;
      return found;
    };
    QVERIFY2(count("isn't valid YAML") == 1, said.c_str());
    QVERIFY2(count("where the file ends before its root element is closed") == 1, said.c_str());
    QVERIFY2(count("isn't a compatible DAT file") == 1, said.c_str());
  }

  // A DAT whose output can't be written into its folder is told once on the console (by the
  // writer), and the box gives the same reason.
  void write_failure_is_told_once() {
    if (!fs::exists(sample_dat())) QSKIP("the sample DAT is missing");
    if (!fs::is_directory("/proc/1")) QSKIP("no /proc/1 to fail writing into");
    auto w = std::make_unique<Window>();
    w->window.reset();
    w->window = std::make_unique<MainWindow>(w->config, w->dat_details, pipeline_runner(w->folder.root));
    // A folder of the process file system: it exists, and nobody can create a file in it.
    w->window->output_folder = "/proc/1";
    const fs::path dat = w->folder.root / "in" / "Sample - Handheld Console.dat";
    fs::create_directories(dat.parent_path());
    fs::copy_file(sample_dat(), dat);
    add_dat_files(w->ui().listWidgetOpenFiles, w->dat_details, w->config, w->window.get(),
                  {QString::fromStdString(dat.string())});
    if (w->ui().listWidgetGlobalSelectedRegions->count() == 0) w->ui().listWidgetGlobalSelectedRegions->addItem("USA");
    enable_go_button(w->window.get());
    StderrCapture console;
    w->ui().buttonGo->click();
    QTRY_VERIFY_WITH_TIMEOUT(w->idle() && !w->window->failure_box.isNull(), 60000);
    const std::string said = flat(without_console_codes(console.text()));
    std::size_t told = 0;
    for (std::size_t at = said.find("'/proc/1/"); at != std::string::npos; at = said.find("'/proc/1/", at + 1)) ++told;
    QVERIFY2(told == 1, said.c_str());
    QVERIFY2(w->window->failure_box->text().contains(QStringLiteral("    File error: ")),
             qPrintable(w->window->failure_box->text()));
    QVERIFY2(w->window->failure_box->text().contains(QStringLiteral("'/proc/1/")),
             qPrintable(w->window->failure_box->text()));
  }

  // With no output folder chosen, Process asks for one before anything runs, in a chooser whose
  // title says that a folder is needed: a cancelled choice processes nothing and saves no folder; a chosen one shows in
  // the label, is saved as the output folder and is where the runs write. Replace needs no folder.
  void process_asks_for_an_output_folder() {
    std::vector<std::string> written_to;
    Window w([&written_to](const UserInput& request) { written_to.push_back(request.output_folder_name); });
    w.window->output_folder.clear();
    w.list("a.dat", "/x/a.dat");
    w.ui().listWidgetGlobalSelectedRegions->addItem(QStringLiteral("USA"));
    enable_go_button(w.window.get());
    int asked = 0;
    QString answer;
    QString caption;
    const PathChooser previous = set_path_chooser([&](QWidget*, PathInput kind, const QString&, const QString& title) {
      ++asked;
      caption = title;
      return kind == PathInput::FOLDER ? answer : QString();
    });
    w.ui().buttonGo->click();
    QCOMPARE(asked, 1);
    // The chooser says what it is for: without a folder nothing can be written.
    QCOMPARE(caption, QStringLiteral("An output folder is needed for the new DAT files"));
    QTRY_VERIFY(w.idle());
    QVERIFY(written_to.empty());
    QCOMPARE(w.ui().labelGlobalOutputFolder->text(), QStringLiteral("No output folder selected"));
    QVERIFY2(w.user_file().find("- output: \"\"") != std::string::npos, w.user_file().c_str());

    answer = QString::fromStdString(w.folder.output.string());
    w.ui().buttonGo->click();
    QCOMPARE(asked, 2);
    QTRY_VERIFY(w.idle() && written_to.size() == 1);
    QCOMPARE(written_to.front(), w.folder.output.string());
    QCOMPARE(w.ui().labelGlobalOutputFolder->text(), answer);
    QVERIFY2(w.user_file().find("- output: \"" + w.folder.output.string() + "\"") != std::string::npos,
             w.user_file().c_str());
    // Chosen once, it is not asked for again.
    w.ui().buttonGo->click();
    QTRY_VERIFY(w.idle() && written_to.size() == 2);
    QCOMPARE(asked, 2);

    // Replace writes over the input DATs, so no folder is asked for.
    w.window->output_folder.clear();
    w.ui().checkBoxGlobalReplaceInputDats->click();
    w.ui().buttonGo->click();
    QTRY_VERIFY(w.idle() && written_to.size() == 3);
    QCOMPARE(asked, 2);
    set_path_chooser(previous);
  }

  // An invalid trace expression refuses the run in the window, not only on the console.
  void invalid_trace_is_told_in_the_window() {
    int runs = 0;
    Window w([&runs](const UserInput&) { ++runs; });
    w.list("a.dat", "/x/a.dat");
    w.ui().listWidgetGlobalSelectedRegions->addItem(QStringLiteral("USA"));
    w.ui().checkBoxGlobalOptionsTrace->setChecked(true);
    w.ui().lineEditGlobalOptionsTrace->setText(QStringLiteral("Title (USA"));
    enable_go_button(w.window.get());
    StderrCapture console;
    w.ui().buttonGo->click();
    QTest::qWait(50);
    console.text();
    QCOMPARE(runs, 0);
    QVERIFY(!w.window->notice_box.isNull());
    QVERIFY(w.window->notice_box->isVisible());
    QCOMPARE(w.window->notice_box->windowTitle(), QStringLiteral("Invalid trace expression"));
    QVERIFY2(w.window->notice_box->text().contains(QStringLiteral("nothing has been processed:\n\nTitle (USA\n")),
             qPrintable(w.window->notice_box->text()));
    // A valid one runs, and tells nothing.
    w.window->notice_box->close();
    QTRY_VERIFY(w.window->notice_box.isNull());
    w.ui().lineEditGlobalOptionsTrace->setText(QStringLiteral("Title \\(USA"));
    w.ui().buttonGo->click();
    QTRY_VERIFY(w.idle() && runs == 1);
    QVERIFY(w.window->notice_box.isNull());
  }

  // A DAT file whose name is already listed, from another folder, is not added, and the window
  // says which; the same file added again, and new names, say nothing.
  void same_name_from_another_folder_is_told() {
    Window w;
    const fs::path one = w.folder.root / "one";
    const fs::path two = w.folder.root / "two";
    fs::create_directories(one);
    fs::create_directories(two);
    const std::string dat =
        "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Acme - Box</name>\n\t</header>\n"
        "</datafile>\n";
    for (const fs::path& file : {one / "Acme.dat", two / "Acme.dat", two / "Other.dat"}) write_text_file(file, dat);
    const auto add = [&](const std::vector<fs::path>& files) {
      QStringList paths;
      for (const fs::path& file : files) paths.push_back(QString::fromStdString(file.string()));
      add_dat_files(w.ui().listWidgetOpenFiles, w.dat_details, w.config, w.window.get(), paths);
    };
    add({one / "Acme.dat"});
    add({one / "Acme.dat"});
    QVERIFY(w.window->notice_box.isNull());
    add({two / "Acme.dat", two / "Other.dat"});
    QCOMPARE(w.dat_details.size(), std::size_t{2});
    QCOMPARE(w.dat_details.find("Acme.dat")->second.filepath, (one / "Acme.dat").string());
    QVERIFY(!w.window->notice_box.isNull());
    QCOMPARE(w.window->notice_box->windowTitle(), QStringLiteral("DAT files not added"));
    QCOMPARE(w.window->notice_box->text(),
             QStringLiteral("A DAT file of the same name is already in the list, so these haven't been added. Rename "
                            "one to list both:\n\n") +
                 QString::fromStdString((two / "Acme.dat").string()));
    // A file that can't be read (here: one that isn't there) keeps no place in the list: another
    // file of its name, in the same choice, is added, and only the unreadable one is told.
    const fs::path three = w.folder.root / "three";
    write_text_file(two / "Late.dat", dat);
    add({three / "Late.dat", three / "Late.dat", two / "Late.dat"});
    QCOMPARE(w.dat_details.size(), std::size_t{3});
    QCOMPARE(w.dat_details.find("Late.dat")->second.filepath, (two / "Late.dat").string());
    QVERIFY(w.window->notice_box->text().startsWith(QStringLiteral("These can't be read as DAT files")));
    QCOMPARE(w.window->notice_box->text().count(QString::fromStdString((three / "Late.dat").string()) + "\n    "), 1);
  }

  // A listed DAT whose output folder can't be made: the real pipeline stops at the write; the
  // console tells it as a file error, without asking for an issue to be raised, and the window
  // shows the run as failed.
  void unwritable_output_folder_is_a_plain_failure() {
    if (!fs::exists(sample_dat())) QSKIP("the sample DAT is missing");
    auto w = std::make_unique<Window>();
    w->window.reset();
    w->window = std::make_unique<MainWindow>(w->config, w->dat_details, pipeline_runner(w->folder.root));
    // A plain file stands where a folder on the way to the output folder would have to be.
    write_text_file(w->folder.root / "blocked", "a file, not a folder\n");
    const fs::path output = w->folder.root / "blocked" / "out";
    w->window->output_folder = output.string();
    const fs::path dat = w->folder.root / "in" / "Sample - Handheld Console.dat";
    fs::create_directories(dat.parent_path());
    fs::copy_file(sample_dat(), dat);
    add_dat_files(w->ui().listWidgetOpenFiles, w->dat_details, w->config, w->window.get(),
                  {QString::fromStdString(dat.string())});
    if (w->ui().listWidgetGlobalSelectedRegions->count() == 0) {
      w->ui().listWidgetGlobalSelectedRegions->addItems({"USA", "Europe", "Japan"});
    }
    enable_go_button(w->window.get());
    StderrCapture console;
    w->ui().buttonGo->click();
    QTRY_VERIFY_WITH_TIMEOUT(w->idle(), 60000);
    const std::string said = flat(without_console_codes(console.text()));
    QVERIFY2(said.find("• File system error: Not a directory: '" + output.string() + "'.") != std::string::npos,
             said.c_str());
    QVERIFY2(said.find("The DAT file \"" + dat.string() + "\" wasn't processed.") != std::string::npos, said.c_str());
    QVERIFY2(said.find("raise an issue") == std::string::npos, said.c_str());
    QVERIFY(!w->window->failure_box.isNull());
    QCOMPARE(w->window->failure_box->text(),
             QStringLiteral("Pellix couldn't process this DAT file:\n\nSample - Handheld Console.dat\n    File system "
                            "error: Not a directory: '") +
                 QString::fromStdString(output.string()) + QStringLiteral("'."));
  }

  // The question about missing clone lists and metadata comes from the first run of a queue
  // only; the runs after it ask nothing.
  void missing_data_is_offered_by_the_first_request_only() {
    Window w;
    w.list("b.dat", "/x/b.dat");
    w.list("a.dat", "/x/a.dat");
    w.list("c.dat", "/x/c.dat");
    const SaveValues values{"", "", "", "", ""};
    std::vector<bool> offered;
    for (const UserInput& request : run_requests(w.window.get(), w.dat_details, values, false))
      offered.push_back(request.offer_missing_data);
    QCOMPARE(offered, (std::vector<bool>{true, false, false}));
  }

  // An invalid trace is refused before anything is queued: controls stay enabled.
  void invalid_trace_queues_nothing() {
    FakeRunner fake;
    fake.release();
    Window w(fake.runner());
    w.ui().listWidgetGlobalSelectedRegions->addItem(QStringLiteral("USA"));
    w.list("a.dat", "/x/a.dat");
    w.ui().checkBoxGlobalOptionsTrace->setChecked(true);
    w.ui().lineEditGlobalOptionsTrace->setText(QStringLiteral("(unclosed"));
    w.ui().buttonGo->click();
    QTest::qWait(100);
    QVERIFY(fake.started().empty());
    QVERIFY(w.idle());
    QVERIFY(w.ui().buttonGo->isEnabled());
  }

  // The fields of a request built from the Global widgets.
  void request_fields() {
    Window w;
    w.ui().checkBoxGlobalExcludeDemos->setChecked(true);
    w.ui().checkBoxGlobalExcludeAddOns->setChecked(true);
    w.ui().checkBoxGlobalOptionsPreferRegions->setChecked(true);
    w.ui().checkBoxGlobalOptionsPreferOldest->setChecked(true);
    w.ui().checkBoxGlobalOptionsLegacy->setChecked(true);
    w.ui().checkBoxGlobalExcludeMIA->setChecked(true);
    w.ui().listWidgetGlobalLocalizationSelectedLanguages->addItem(QStringLiteral("Japanese"));
    w.ui().checkBoxGlobalOptionsTrace->setChecked(true);
    w.ui().lineEditGlobalOptionsTrace->setText(QStringLiteral("\\d"));
    w.ui().comboBoxGlobalChooseCompilationsMode->setCurrentIndex(2);
    w.list("b.dat", "/x/b.dat");
    w.list("a.dat", "/x/a.dat");
    const SaveValues values{"/c", "/m", "/i", "/r", "https://example.invalid"};
    const std::vector<UserInput> requests = run_requests(w.window.get(), w.dat_details, values, false);
    QCOMPARE(requests.size(), std::size_t(2));
    const UserInput& r = requests[0];
    QCOMPARE(r.input_file_name, std::string("/x/b.dat"));
    QCOMPARE(requests[1].input_file_name, std::string("/x/a.dat"));
    QCOMPARE(r.excludes, std::string("dDk"));
    QVERIFY(r.no_demos && r.no_add_ons && r.no_mia && r.label_mia);
    QCOMPARE(r.user_options, std::string(" (-norx)"));
    QCOMPARE(r.trace, std::string("\\d"));
    QVERIFY(r.single_cpu);
    QCOMPARE(r.compilations, std::string("k"));
    QVERIFY(r.local_names && !r.filter_languages);
    QVERIFY(r.user_output_folder);
    QCOMPARE(r.output_folder_name, w.folder.output.string());
    QCOMPARE(r.user_clone_list_location, std::string("/c"));
    QCOMPARE(r.user_clone_list_metadata_download_location, std::string("https://example.invalid"));
    QVERIFY(r.gui_run && !r.update);

    struct Case {
      std::vector<QCheckBox*> boxes;
      std::string letters;
    };
    w.ui().listWidgetGlobalLocalizationSelectedLanguages->clear();
    const Case cases[] = {
        {{w.ui().checkBoxGlobalOptionsPreferRetro, w.ui().checkBoxGlobalOptionsDisable1G1R}, " (-cd)"},
        {{w.ui().checkBoxGlobalOptionsDisableOverrides}, ""}};
    for (const Case& c : cases) {
      for (QCheckBox* box : w.window->findChildren<QCheckBox*>()) box->setChecked(false);
      for (QCheckBox* box : c.boxes) box->setChecked(true);
      const std::vector<UserInput> requests = run_requests(w.window.get(), w.dat_details, values, false);
      QVERIFY(!requests.empty());
      QCOMPARE(requests.front().user_options, c.letters);
    }

    w.dat_details.clear();
    const std::vector<UserInput> update = run_requests(w.window.get(), w.dat_details, values, true);
    QCOMPARE(update.size(), std::size_t(1));
    QVERIFY(update[0].update && update[0].input_file_name.empty() && !update[0].no_demos);
    QCOMPARE(update[0].user_clone_list_metadata_download_location, std::string("https://example.invalid"));
  }

  // The saved words read back into the same controls.
  void option_entries_read_back() {
    Window w;
    for (const RunOption& option : RUN_OPTIONS) scope_checkbox(w.window.get(), true, option.item)->setChecked(true);
    for (const TitleKind& kind : title_kinds_by_letter())
      exclusion_checkbox(w.window.get(), true, kind.item)->setChecked(true);
    w.ui().comboBoxSystemChooseCompilationsMode->setCurrentIndex(1);
    w.ui().checkBoxSystemOptionsTrace->setChecked(true);
    w.ui().lineEditSystemOptionsTrace->setText(QStringLiteral("x"));
    const std::vector<std::string> entries = option_entries(w.window.get(), true);
    QCOMPARE(entries.back(), std::string("exclude: aAbBcdDefgkmMopPruv"));

    Window fresh;
    SettingsEntries read;
    for (const std::string& entry : entries) {
      const std::size_t colon = entry.find(':');
      if (colon == std::string::npos) {
        read.push_back(SettingsEntry::text(entry));
      } else {
        std::string value = entry.size() > colon + 2 ? entry.substr(colon + 2) : std::string();
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        read.push_back(SettingsEntry::map(entry.substr(0, colon), value));
      }
    }
    apply_option_entries(fresh.window.get(), true, read);
    QCOMPARE(option_entries(fresh.window.get(), true), entries);
    QCOMPARE(fresh.ui().checkBoxSystemExcludeUnlicensedAll->checkState(), Qt::Checked);
  }

  // The option words that restoring a tab takes apart from the others.
  void option_words_restored_apart() {
    struct Case {
      std::string_view word;
      bool apart;
    };
    const Case cases[] = {{"replace", true}, {"d", true},  {"legacy", true},      {"regionsplit", true},
                          {"c", false},      {"o", false}, {"removesdat", false}, {"report", false}};
    for (const Case& c : cases) {
      const auto option = std::find_if(RUN_OPTIONS.begin(), RUN_OPTIONS.end(),
                                       [&](const RunOption& entry) { return entry.word == c.word; });
      QVERIFY2(option != RUN_OPTIONS.end(), c.word.data());
      QVERIFY2(restored_apart(*option) == c.apart, c.word.data());
    }
  }

  // The Go rule and its tooltips.
  void go_button_rule() {
    Window w;
    w.ui().listWidgetGlobalSelectedRegions->clear();
    enable_go_button(w.window.get());
    QVERIFY(!w.ui().buttonGo->isEnabled());
    QCOMPARE(w.ui().buttonGo->toolTip(),
             QStringLiteral(
                 "You need to add DAT files to the list,\nand add at least one region before you can process DATs."));
    w.ui().listWidgetGlobalSelectedRegions->addItem(QStringLiteral("USA"));
    enable_go_button(w.window.get());
    QCOMPARE(w.ui().buttonGo->toolTip(),
             QStringLiteral("You need to add DAT files to the list before you can process them."));
    w.list("a.dat", "/x/a.dat");
    enable_go_button(w.window.get());
    QVERIFY(w.ui().buttonGo->isEnabled());
    QVERIFY(w.ui().buttonGo->toolTip().isEmpty());
    w.ui().listWidgetGlobalSelectedRegions->clear();
    enable_go_button(w.window.get());
    QCOMPARE(w.ui().buttonGo->toolTip(),
             QStringLiteral("You need to add at least one region before you can process DATs."));

    // Legacy against Disable 1G1R and Split regions.
    QCheckBox* legacy = w.ui().checkBoxGlobalOptionsLegacy;
    QCheckBox* no_1g1r = w.ui().checkBoxGlobalOptionsDisable1G1R;
    QCheckBox* split = w.ui().checkBoxGlobalOptionsSplitRegions;
    split->setChecked(true);
    disable_incompatible_checkbox(split, {legacy}, {no_1g1r});
    no_1g1r->setChecked(true);
    disable_incompatible_checkbox(no_1g1r, {legacy}, {split});
    no_1g1r->setChecked(false);
    disable_incompatible_checkbox(no_1g1r, {legacy}, {split});
    QVERIFY(!legacy->isEnabled());
    split->setChecked(false);
    disable_incompatible_checkbox(split, {legacy}, {no_1g1r});
    QVERIFY(legacy->isEnabled() && !legacy->isChecked());
  }

  // Adding and removing DAT files: duplicates by name keep the first path, the placeholder
  // leaves and comes back, removing the placeholder alone does nothing, emptying resets the
  // System tab.
  void dat_list_operations() {
    Window w;
    QListWidget* list = w.ui().listWidgetOpenFiles;
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), NO_DATS_ITEM);
    const fs::path one = w.folder.root / "one";
    const fs::path two = w.folder.root / "two" / "deeper";
    write_text_file(one / "c.dat", "<?xml version=\"1.0\"?>\n<datafile>\n<header>\n<name>Cee</name>\n</header>\n");
    write_text_file(one / "a.dat", "clrmamepro (\n\tname \"Ay\"\n)\n");
    write_text_file(two / "a.dat", "not a dat\n");
    write_text_file(two / "b.txt", "");
    write_text_file(w.folder.root / "two" / "b.dat", "plain\n");

    // A recursive walk meets each folder's files before its subfolders.
    const QStringList found = dat_files_in_folder(QString::fromStdString((w.folder.root / "two").string()), true);
    QCOMPARE(found.size(), 2);
    QVERIFY(found[0].endsWith(QLatin1String("two/b.dat")));

    add_dat_files(list, w.dat_details, w.config, w.window.get(),
                  {QString::fromStdString((one / "c.dat").string()), QString::fromStdString((one / "a.dat").string()),
                   QString::fromStdString((two / "a.dat").string())});
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("a.dat"));
    QCOMPARE(w.dat_details.at("a.dat").filepath, (one / "a.dat").string());
    QCOMPARE(w.dat_details.at("a.dat").system_name, std::string("Ay"));
    QCOMPARE(w.dat_details.at("c.dat").system_name, std::string("Cee"));
    QCOMPARE(w.dat_details.begin()->first, std::string("c.dat"));

    // A file that cannot be read is skipped; the placeholder never stays beside files.
    add_dat_files(list, w.dat_details, w.config, w.window.get(), {QStringLiteral("/no/such/x.dat")});
    QCOMPARE(list->count(), 2);

    w.ui().tabWidgetSystemSettings->setEnabled(true);
    w.ui().tabWidgetSystemSettings->setCurrentIndex(3);
    list->item(0)->setSelected(true);
    remove_list_items(list, w.dat_details, w.ui().labelSystemSettings, w.window.get(), false);
    QCOMPARE(list->count(), 1);
    QVERIFY(!w.dat_details.contains("a.dat"));
    QVERIFY(w.ui().tabWidgetSystemSettings->isEnabled());

    remove_list_items(list, w.dat_details, w.ui().labelSystemSettings, w.window.get(), true);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), NO_DATS_ITEM);
    QVERIFY(w.dat_details.empty());
    QVERIFY(!w.ui().tabWidgetSystemSettings->isEnabled());
    QCOMPARE(w.ui().tabWidgetSystemSettings->currentIndex(), 0);
    QCOMPARE(w.ui().labelSystemSettings->text(),
             QStringLiteral("Add a DAT file, then select it in the list to enable system-specific settings."));
    QVERIFY(!w.ui().buttonGo->isEnabled());

    list->item(0)->setSelected(true);
    remove_list_items(list, w.dat_details, w.ui().labelSystemSettings, w.window.get(), false);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), NO_DATS_ITEM);
  }

  // The system name read by the window against the pipeline's search name for the same file.
  void system_names_match_the_pipeline() {
    ProgramFolder folder;
    const Config config = import_config(folder.root);
    auto logiqx = [](const std::string& header_lines) {
      return "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile>\n<datafile>\n\t<header>\n" + header_lines +
             "\t</header>\n\t<game name=\"T\"><rom name=\"t\" size=\"1\" crc=\"00000000\"/></game>\n</datafile>\n";
    };
    struct Case {
      std::string label;
      std::string contents;
      std::string expected;
      bool pipeline_reads;
    };
    const Case cases[] = {
        {"redump url", logiqx("\t\t<name>Sony - PlayStation</name>\n\t\t<url>http://redump.org/</url>\n"),
         "Sony - PlayStation (Redump)", true},
        {"no-intro url", logiqx("\t\t<name>Nintendo - Game Boy</name>\n\t\t<url>https://www.no-intro.org</url>\n"),
         "Nintendo - Game Boy (No-Intro)", true},
        {"non-ASCII letters", logiqx("\t\t<name>Système Ünïcode</name>\n"), "Système Ünïcode", true},
        {"colon, slash and backslash", logiqx("\t\t<name>A: B/C\\D</name>\n"), "A - B-C-D", true},
        {"pellix suffix", logiqx("\t\t<name>Sys (Pellix 2024-01-01 10-00-00)</name>\n"), "Sys", true},
        {"amp entity", logiqx("\t\t<name>Tom &amp;amp; Jerry</name>\n"), "Tom & Jerry", true},
        {"empty name", logiqx("\t\t<name></name>\n\t\t<url>http://redump.org/</url>\n"), "Unknown (Redump)", true},
        {"reserved con", logiqx("\t\t<name>con</name>\n"), "Unknown", true},
        {"capital CON", logiqx("\t\t<name>CON</name>\n"), "CON", true},
        {"last name counts", logiqx("\t\t<name>First</name>\n\t\t<name>Second</name>\n"), "Second", true},
        {"clrmamepro last line", "clrmamepro (\n\tauthor \"Someone\"\n\tname \"Bandai - WonderSwan\"\n)\n",
         "Bandai - WonderSwan", true},
        {"clrmamepro MAME Redump", "clrmamepro (\n\tname \"Arcade\"\n\tauthor \"MAME Redump team\"\n)\n",
         "Arcade (MAME Redump)", true},
        {"wider clrmamepro", "# clrmamepro export\nclrmamepro (\n\tname \"Wide: Sys\"\n)\n", "Wide - Sys", false},
        {"neither", "just text\n<?xml version=\"1.0\"?>\n", "", false},
        {"crlf lines", "clrmamepro (\r\n\tname \"Crlf\"\r\n)\r\n", "Crlf", true},
    };
    for (const Case& c : cases) {
      const fs::path path = folder.root / (c.label + ".dat");
      write_text_file(path, c.contents);
      const std::string name = get_system_name(path, config);
      QVERIFY2(name == c.expected, (c.label + ": " + name).c_str());
      if (c.pipeline_reads) {
        UserInput quiet;
        quiet.gui_run = true;
        const Dat dat = get_dat_header(path, Dat{}, config, &quiet);
        QVERIFY2(!dat.end && dat.search_name == name, (c.label + ": pipeline " + dat.search_name).c_str());
      }
    }

    // Unreadable files and headers that are not UTF-8 give no name.
    const fs::path latin1 = folder.root / "latin1.dat";
    write_text_file(latin1, logiqx("\t\t<name>Caf\xe9</name>\n"));
    QVERIFY_THROWS_EXCEPTION(SystemNameError, get_system_name(latin1, config));
    QVERIFY_THROWS_EXCEPTION(SystemNameError, get_system_name(folder.root / "missing.dat", config));
    // A device that never ends is not read at all.
    QVERIFY_THROWS_EXCEPTION(SystemNameError, get_system_name("/dev/zero", config));
  }

  // The real pipeline run from the window: a listed DAT becomes an output DAT in the output
  // folder, and the window comes back idle.
  void end_to_end_run_from_the_window() {
    if (!fs::exists(sample_dat())) QSKIP("the sample DAT is missing");
    auto w = std::make_unique<Window>();
    // The task runs the real pipeline on the same program folder as the window.
    w->window.reset();
    w->window = std::make_unique<MainWindow>(w->config, w->dat_details, pipeline_runner(w->folder.root));
    w->window->output_folder = w->folder.output.string();
    const fs::path dat = w->folder.root / "in" / "Sample - Handheld Console.dat";
    fs::create_directories(dat.parent_path());
    fs::copy_file(sample_dat(), dat);
    add_dat_files(w->ui().listWidgetOpenFiles, w->dat_details, w->config, w->window.get(),
                  {QString::fromStdString(dat.string())});
    QCOMPARE(w->dat_details.at("Sample - Handheld Console.dat").system_name, std::string("Sample - Handheld Console"));
    if (w->ui().listWidgetGlobalSelectedRegions->count() == 0) {
      w->ui().listWidgetGlobalSelectedRegions->addItems({"USA", "Europe", "Japan"});
    }
    enable_go_button(w->window.get());
    QVERIFY(w->ui().buttonGo->isEnabled());
    w->ui().buttonGo->click();
    QVERIFY(w->ui().buttonGo->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(w->idle(), 60000);
    std::vector<fs::path> outputs;
    for (const auto& entry : fs::directory_iterator(w->folder.output))
      if (entry.path().extension() == ".dat") outputs.push_back(entry.path());
    QCOMPARE(outputs.size(), std::size_t(1));
    const std::string written = read_text(outputs.front());
    if (qEnvironmentVariableIsSet("PELLIX_SHOW_OUTPUT")) qInfo("%s\n%s", outputs.front().c_str(), written.c_str());
    QVERIFY(written.find("<name>Sample - Handheld Console (Pellix)</name>") != std::string::npos);
    QVERIFY(written.find("<pellix>Created by Pellix") != std::string::npos);
    std::size_t games = 0;
    for (std::size_t at = written.find("<game "); at != std::string::npos; at = written.find("<game ", at + 1)) ++games;
    QVERIFY(games > 0);
    QVERIFY(outputs.front().filename().string().find("(" + std::to_string(games) + ").dat") != std::string::npos);
  }
};

PELLIX_GUI_TEST(GuiAppTest)
#include "gui_app_test.moc"
