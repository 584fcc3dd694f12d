// Tests of the window application's start with a program-data file that it cannot use: the
// window's own settings object and a run started from the window ask the same question as the
// command line, naming the file, instead of failing with an unexpected error; the question
// about missing clone lists and metadata, which a queue of runs asks once; and a user settings
// file with a mistake, named with the place and the reason on the console and in a message box.

#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QtTest>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>

#include "gui_test_files.hpp"
#include "gui_test_registry.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/gui/gui_init.hpp"
#include "modules/gui/gui_threads.hpp"
#include "modules/input.hpp"
#include "modules/run_driver.hpp"

namespace fs = std::filesystem;

namespace {

// Feeds `input` to std::cin and collects what is written to standard error while it lives.
class Console {
 public:
  explicit Console(const std::string& input) : answers_(input), saved_in_(std::cin.rdbuf(answers_.rdbuf())) {
    std::cin.clear();
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_err_ = dup(2);
    dup2(fileno(file_), 2);
  }
  ~Console() {
    restore();
    std::fclose(file_);
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Everything written to standard error so far; ends the capture.
  std::string text() {
    restore();
    std::string out;
    std::rewind(file_);
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file_)) > 0) out.append(buffer, count);
    return out;
  }

 private:
  void restore() {
    if (saved_err_ < 0) return;
    std::fflush(stderr);
    dup2(saved_err_, 2);
    close(saved_err_);
    saved_err_ = -1;
    std::cin.rdbuf(saved_in_);
    std::cin.clear();
  }

  std::istringstream answers_;
  std::streambuf* saved_in_;
  std::FILE* file_ = nullptr;
  int saved_err_ = -1;
};

}  // namespace

class GuiStartTest : public QObject {
  Q_OBJECT

 private slots:
  void a_damaged_program_data_file_is_named_and_offered_for_download() {
    struct Case {
      const char* label;
      bool window_run;  // a run started from the window, else the window's own settings
    };
    const Case cases[] = {{"the window's own settings", false}, {"a run started from the window", true}};
    for (const Case& c : cases) {
      QTemporaryDir dir;
      QVERIFY(dir.isValid());
      const fs::path root = dir.path().toStdString();
      write_text_file(root / "config" / "internal-config.json", "<html><body>Sign in</body></html>");
      int status = -1;
      bool ended_quietly = false;
      Console console("n\n");
      try {
        if (c.window_run) {
          UserInput gui_input;
          gui_input.gui_run = true;
          pellix_main(0, nullptr, &gui_input, root);
        } else {
          import_config(root);
        }
      } catch (const ExitStatus& exit) {
        status = exit.status;
        ended_quietly = !c.window_run;
      } catch (const ExitPellix& exit) {
        status = exit.status;
        ended_quietly = c.window_run;
      } catch (...) {
      }
      const std::string text = console.text();
      QVERIFY2(ended_quietly && status == 1, c.label);
      for (const char* part :
           {"One or more of the following files are damaged or can't be", "config/internal-config.json",
            "it isn't valid JSON", "Would you like to download them? (y/n) > ", "Exiting..."}) {
        QVERIFY2(text.find(part) != std::string::npos, (std::string(c.label) + ": " + part + "\n" + text).c_str());
      }
      QVERIFY2(text.find("Unexpected error") == std::string::npos, c.label);
      QCOMPARE(read_text(root / "config" / "internal-config.json"), std::string("<html><body>Sign in</body></html>"));
    }
  }

  // Three DAT files queued while the clone list and metadata folders are missing: the first run
  // asks whether to download them, and the answer holds for the other two, which ask nothing.
  void missing_data_is_asked_about_once_per_queue() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const fs::path root = dir.path().toStdString();
    write_text_file(root / "config" / "internal-config.json",
                    read_text(fs::path(PELLIX_SOURCE_DIR) / "config" / "internal-config.json"));
    Config config = import_config(root);
    std::error_code error;
    QVERIFY(!fs::exists(config.path_clone_list, error) && !fs::exists(config.path_metadata, error));
    DatDetails dat_details;
    MainWindow window(config, dat_details, pipeline_runner(root));
    window.output_folder = (root / "out").string();
    window.ui.listWidgetGlobalSelectedRegions->addItem(QStringLiteral("USA"));
    window.ui.listWidgetOpenFiles->clear();
    for (const char* name : {"b.dat", "a.dat", "c.dat"}) {
      // The files are not there: each run ends after the question, at the missing input.
      dat_details.insert(name, DatDetail{"Sys", (root / "gone" / name).string()});
      window.ui.listWidgetOpenFiles->addItem(QString::fromLatin1(name));
    }
    enable_go_button(&window);
    QVERIFY(window.ui.buttonGo->isEnabled());

    Console console("n\nn\nn\n");
    window.ui.buttonGo->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window.task_running() && window.queued_count() == 0, 30000);
    const std::string text = console.text();
    const std::string question = "Clone lists or metadata files are missing";
    std::size_t asked = 0;
    for (std::size_t at = text.find(question); at != std::string::npos; at = text.find(question, at + 1)) ++asked;
    QVERIFY2(asked == 1, text.c_str());
    std::size_t inputs_missing = 0;
    for (std::size_t at = text.find("Can't find the specified input"); at != std::string::npos;
         at = text.find("Can't find the specified input", at + 1))
      ++inputs_missing;
    QVERIFY2(inputs_missing == 3, text.c_str());
  }

  void a_settings_file_with_a_mistake_is_named_with_its_place_in_a_message_box() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const fs::path root = dir.path().toStdString();
    write_text_file(root / "config" / "internal-config.json",
                    read_text(fs::path(PELLIX_SOURCE_DIR) / "config" / "internal-config.json"));
    const fs::path user_config = root / "config" / "user-config.yaml";
    const std::string broken = "---\nconfig version: 2.4.0\nlanguage order:\n- English\n  bad: [\n";
    write_text_file(user_config, broken);

    Console console("");
    const StartUpSettings settings = import_start_up_config(root);
    const std::string text = console.text();
    QVERIFY(!settings.config);
    const std::string expected =
        "The settings file \"" + user_config.string() + "\" isn't valid YAML at line 5, column 6: illegal map value.";
    QCOMPARE(settings.failure, expected);
    // On the console too, where long lines are wrapped at spaces.
    std::string one_line;
    for (std::size_t n = 0; n < text.size(); ++n) {
      if (text.compare(n, 3, "\n  ") != 0) {
        one_line += text[n];
        continue;
      }
      one_line += ' ';
      while (n + 1 < text.size() && text[n + 1] == ' ') ++n;
    }
    QVERIFY2(one_line.find(expected) != std::string::npos, text.c_str());
    QCOMPARE(read_text(user_config), broken);

    // The window says the same, and ends on OK.
    const std::unique_ptr<QMessageBox> box = settings_failure_box(settings.failure);
    QCOMPARE(box->text().toStdString(), expected);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QVERIFY(box->informativeText().startsWith(QStringLiteral("Correct the file")));
    QTimer::singleShot(0, box.get(), [&box] { box->button(QMessageBox::Ok)->click(); });
    QCOMPARE(box->exec(), static_cast<int>(QMessageBox::Ok));

    // Once the file is moved away, the start creates a new one and goes on.
    fs::rename(user_config, root / "config" / "user-config.yaml.broken");
    Console quiet("");
    const StartUpSettings fresh = import_start_up_config(root);
    quiet.text();
    QVERIFY(fresh.config.has_value());
    QVERIFY(fresh.failure.empty());
    QVERIFY(fs::exists(user_config));
  }
};

PELLIX_GUI_TEST(GuiStartTest)
#include "gui_start_test.moc"
