// Tests of the Global tab: every control through the settings files and back into a fresh
// window, the restore rules, the default region order, the three-state Unlicensed (all) box, the
// rules between options, the list panes, the menu actions with their dialogs and web addresses,
// the DAT buttons and the quick import button. Screenshots of the windows on request.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest/QtTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gui_test_files.hpp"
#include "gui_test_registry.hpp"
#include "modules/base/file_io.hpp"
#include "modules/config/read_write_config.hpp"
#include "modules/constants.hpp"
#include "modules/gui/gui_config.hpp"
#include "modules/gui/gui_global.hpp"
#include "modules/gui/gui_global_wiring.hpp"
#include "modules/gui/gui_init.hpp"
#include "modules/gui/gui_utils.hpp"
#include "modules/gui/gui_widgets.hpp"
#include "modules/gui/gui_windows.hpp"
#include "modules/input.hpp"

namespace fs = std::filesystem;

namespace {

// Builds a DAT with a single game and one ROM. The name goes raw into both the name and the
// description element, so it must hold no XML special characters such as "&" or "<". The tests
// look DATs up by file name, as in "Top.dat", not by this header name.
std::string small_dat(const std::string& name) {
  return "<?xml version=\"1.0\"?>\n<datafile>\n<header>\n<name>" + name + "</name>\n<description>" + name +
         "</description>\n<version>1</version>\n</header>\n"
         "<game name=\"Title (USA)\">\n<description>Title (USA)</description>\n"
         "<rom name=\"Title (USA).bin\" size=\"1\" crc=\"00000000\"/>\n</game>\n</datafile>\n";
}

// A program folder with the program data and its data folders, on which windows are built one
// after the other, each on a fresh settings object read from the files the last one wrote.
class Session {
 public:
  // The program folder is a temporary directory that gets only the internal configuration from the
  // source tree; the rest comes from import_config and the saves. copy_file throws when the source
  // is missing, so a wrong PELLIX_SOURCE_DIR stops a test here and not at a later check.
  Session() : root_(dir_.path().toStdString()) {
    fs::create_directories(root_ / "config");
    fs::copy_file(fs::path(PELLIX_SOURCE_DIR) / "config" / "internal-config.json",
                  root_ / "config" / "internal-config.json");
    open();
  }
  // Members are destroyed in reverse order of declaration, which would remove the temporary folder
  // while the window still lives. The explicit reset makes the window go first, then the folder,
  // then the settings it was built from.
  ~Session() { window.reset(); }

  // Builds a new window on a fresh import of the settings files; `adjust` may change the
  // settings object first (as if the files had said so).
  void open(
      const std::function<void(Config&)>& adjust = {}, PipelineRunner runner = [](const UserInput&) {}) {
    // The old window is destroyed before config and dat_details are overwritten, so no window is
    // alive while the objects it was built from change.
    window.reset();
    config = import_config(root_);
    // create_directories leaves an existing folder alone, so opening again on the same program
    // folder is harmless and keeps its contents.
    fs::create_directories(config.path_clone_list);
    fs::create_directories(config.path_metadata);
    // This must run after the import, which replaces the whole object, and before the window is
    // built, which restores its controls from it. The change lives only in memory: the next open()
    // imports the files again, and it is lost unless a save has written it.
    if (adjust) adjust(config);
    // The DAT list starts empty for each window; only what the settings files hold carries over
    // from one window to the next.
    dat_details = DatDetails();
    window = std::make_unique<MainWindow>(config, dat_details, std::move(runner));
  }

  // The reference belongs to the current window and dangles after the next open(). A test that
  // reopens must call ui() again and not keep the old reference.
  Ui_MainWindow& ui() { return window->ui; }
  const fs::path& root() const { return root_; }

  Config config;
  DatDetails dat_details;
  std::unique_ptr<MainWindow> window;

 private:
  // This must stay declared before root_, which the constructor initialises from dir_.path().
  // QTemporaryDir deletes the folder with everything in it when the session ends.
  QTemporaryDir dir_;
  fs::path root_;
};

// Puts a scripted folder chooser in place for its life.
class ScriptedChooser {
 public:
  // The answer is captured by value and returned for every kind of path, whatever the parent,
  // title or start folder. A null QString plays a cancelled chooser. set_path_chooser hands back
  // the chooser it replaces, which is kept for the destructor.
  explicit ScriptedChooser(QString answer) {
    previous_ = set_path_chooser([answer](QWidget*, PathInput, const QString&, const QString&) { return answer; });
  }
  // Puts the earlier chooser back. The tests therefore hold the object in a small block or lambda,
  // so that a scripted answer cannot leak into a later step.
  ~ScriptedChooser() { set_path_chooser(std::move(previous_)); }

 private:
  PathChooser previous_;
};

// Records the addresses the Help menu would open, for its life.
class RecordingOpener {
 public:
  // The opener captures `this`, so the object must stay where it is while installed and must not
  // be copied. Returning true reports the address as opened, without a browser being started.
  RecordingOpener() {
    previous_ = set_url_opener([this](const QUrl& address) {
      opened.push_back(address);
      return true;
    });
  }
  ~RecordingOpener() { set_url_opener(std::move(previous_)); }
  // The addresses in the order they were opened, one entry for each call.
  std::vector<QUrl> opened;

 private:
  UrlOpener previous_;
};

// Runs `trigger`, which is expected to open a modal window; once that window is up, `answer`
// gets it and must close it. Returns the class name of the window seen ("" when none came).
QString with_modal(const std::function<void()>& trigger, const std::function<void(QWidget*)>& answer) {
  // A modal window runs its own event loop inside trigger(), so the code after that call cannot
  // reach the window. A timer still fires within the nested loop and does the work from there. It
  // is stopped before the locals captured by reference go away.
  QString seen;
  QTimer poll;
  poll.setInterval(10);
  int rounds = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    // Only the first modal window is answered. `seen` is set before answer() runs, so a timeout
    // during a nested loop in the answer does not answer a second time. A further modal window is
    // left to the caller; quick_import closes its second one with a timer of its own.
    if (modal && seen.isEmpty()) {
      seen = QString::fromLatin1(modal->metaObject()->className());
      answer(modal);
    }
    // At 10 ms a round, 500 rounds are about five seconds. A modal window that comes up after that
    // gets no answer from here.
    if (++rounds > 500) poll.stop();
  });
  poll.start();
  trigger();
  poll.stop();
  return seen;
}

// An empty list gives an empty string. The item texts must not contain "|" themselves, because
// pane_buttons splits the result at that character again.
QString list_texts(const QListWidget* list) {
  QStringList texts;
  for (int row = 0; row < list->count(); ++row) texts.push_back(list->item(row)->text());
  return texts.join(QLatin1Char('|'));
}

// Replaces the selection and does not add to it. Texts are compared whole and with case, and a
// text that is not in the list is passed over silently, so a misspelt name shows only as a button
// that moves nothing.
void select_texts(QListWidget* list, const QStringList& texts) {
  list->clearSelection();
  for (int row = 0; row < list->count(); ++row)
    if (texts.contains(list->item(row)->text())) list->item(row)->setSelected(true);
}

// The folder entries of a user settings file (data folders and quick import folder), '|'-joined.
QString data_folder_entries(const fs::path& user_file) {
  QStringList found;
  std::istringstream lines(read_text(user_file));
  for (std::string line; std::getline(lines, line);) {
    // rfind(key, 0) can match only at the start of the line, so an indented line or a key further
    // along does not count. No key is the start of another, so a line is added at most once. An
    // empty result means that the file holds none of these entries.
    for (const char* key : {"- clone lists folder:", "- metadata folder:", "- mia folder:",
                            "- retroachievements folder:", "- quick import folder:"})
      if (line.rfind(key, 0) == 0) found.push_back(QString::fromStdString(line));
  }
  return found.join('|');
}

// A box as "+" (checked), "~" (partially checked) or "-" (unchecked), with "x" when disabled.
QString box_state(const QCheckBox* box) {
  QString state = box->checkState() == Qt::Checked            ? QStringLiteral("+")
                  : box->checkState() == Qt::PartiallyChecked ? QStringLiteral("~")
                                                              : QStringLiteral("-");
  // isEnabled() is also false when a parent widget is disabled, so the "x" tells whether a user
  // could click the box, not only whether the box itself was switched off.
  if (!box->isEnabled()) state += QLatin1Char('x');
  return state;
}

// Keeps the order of the vector, which is what the expected strings in the tests rely on. For the
// legacy group, "+ -x -" reads: Disable 1G1R checked, Legacy unchecked and disabled, Split regions
// unchecked and usable.
QString boxes_state(const std::vector<QCheckBox*>& boxes) {
  QStringList states;
  for (const QCheckBox* box : boxes) states.push_back(box_state(box));
  return states.join(QLatin1Char(' '));
}

// The three boxes that exclude each other: Disable 1G1R, Legacy, Split regions.
std::vector<QCheckBox*> legacy_group(Ui_MainWindow& ui) {
  // The order is part of the contract: option_rules uses 0, 1 and 2 as click indices into this
  // vector, and the expected strings have their columns in the same order.
  return {ui.checkBoxGlobalOptionsDisable1G1R, ui.checkBoxGlobalOptionsLegacy, ui.checkBoxGlobalOptionsSplitRegions};
}

// Unlicensed (all), then Aftermarket, Pirate, Unlicensed.
std::vector<QCheckBox*> unlicensed_group(Ui_MainWindow& ui) {
  // The click indices 0 to 3 in unlicensed_all_box and its expected columns follow this order, so
  // the two must change together.
  return {ui.checkBoxGlobalExcludeUnlicensedAll, ui.checkBoxGlobalExcludeAftermarket, ui.checkBoxGlobalExcludePirate,
          ui.checkBoxGlobalExcludeUnlicensed};
}

// The state of every Global control and of the window's Global fields, by name.
std::map<QString, QString> global_state(MainWindow& window) {
  // The two maps compared in the round trip both come from here, so a control or field that is not
  // recorded here is not covered by that test. The hand-written keys such as "combo" cannot clash
  // with object names, which all begin with the prefix they were searched by.
  std::map<QString, QString> state;
  QWidget* tab = window.ui.tabGlobalSettings;
  // findChildren goes through all levels below the tab, so a new control is covered as soon as its
  // object name has the prefix. The number keeps the three check states apart: 0 unchecked, 1
  // partially checked, 2 checked.
  for (QCheckBox* box : tab->findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("^checkBoxGlobal"))))
    state[box->objectName()] = QString::number(box->checkState());
  for (QListWidget* list : tab->findChildren<QListWidget*>(QRegularExpression(QStringLiteral("^listWidgetGlobal"))))
    state[list->objectName()] = list_texts(list);
  for (QTextEdit* edit : tab->findChildren<QTextEdit*>(QRegularExpression(QStringLiteral("^textEditGlobal"))))
    state[edit->objectName()] = edit->toPlainText();
  for (QLineEdit* edit : tab->findChildren<QLineEdit*>(QRegularExpression(QStringLiteral("^lineEditGlobal"))))
    state[edit->objectName()] = edit->text();
  Ui_MainWindow& ui = window.ui;
  // The combo box, the labels and the button are not matched by the searches above, so they are
  // added one by one.
  state[QStringLiteral("combo")] = QString::number(ui.comboBoxGlobalChooseCompilationsMode->currentIndex());
  state[QStringLiteral("explanation")] = ui.labelGlobalCompilationsExplanation->text();
  state[QStringLiteral("output label")] = ui.labelGlobalOutputFolder->text();
  state[QStringLiteral("output chooser enabled")] = QString::number(ui.buttonGlobalChooseOutput->isEnabled());
  // The check states are already recorded under the object names; this entry adds which of the
  // three boxes are disabled, so a restore that forgets the lock is noticed.
  state[QStringLiteral("legacy group")] = boxes_state(legacy_group(ui));
  // Fields of the window that are not shown by the searched controls. A new saved folder or
  // address has to be added to this table to take part in the round trip.
  const std::pair<const char*, const std::string*> fields[] = {
      {"output_folder", &window.output_folder},
      {"clone_lists_folder", &window.clone_lists_folder},
      {"metadata_folder", &window.metadata_folder},
      {"mia_folder", &window.mia_folder},
      {"ra_folder", &window.ra_folder},
      {"quick_import_folder", &window.quick_import_folder},
      {"clone_list_metadata_url", &window.clone_list_metadata_url},
  };
  for (const auto& [name, field] : fields) state[QString::fromLatin1(name)] = QString::fromStdString(*field);
  state[QStringLiteral("size")] = QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
  // value() returns 0 for an index that is out of range, so a splitter with fewer than two panes
  // gives a wrong text and not a crash.
  const QList<int> sizes = ui.splitter->sizes();
  state[QStringLiteral("splitter")] = QStringLiteral("%1,%2").arg(sizes.value(0)).arg(sizes.value(1));
  return state;
}

// One user session of changes made through the controls, ending with a save.
struct Round {
  // Appears in the failure message, so that a difference can be traced to its round.
  const char* name;
  std::function<void(Session&)> act;
};

// Uses click() and not setChecked(), so that the rules between the boxes run as they do for a
// user. The state is looked at again before each click, because an earlier click may have checked
// or disabled a later box: clicking Prefer RetroAchievements, for example, checks and locks the
// label box. Clicking a box that is already checked would clear it.
void click_every_box_but(Ui_MainWindow& ui, const QStringList& skipped) {
  for (QCheckBox* box :
       ui.tabGlobalSettings->findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("^checkBoxGlobal")))) {
    if (skipped.contains(box->objectName()) || box->isChecked() || !box->isEnabled()) continue;
    box->click();
  }
}

}  // namespace

// QtTest runs each private slot as a test of its own, so a new test is just another slot. Each
// slot builds its own Session and thus its own program folder. A failing QVERIFY or QCOMPARE
// returns from the function it stands in and skips the rest of it.
class GuiGlobalTest : public QObject {
  Q_OBJECT

 private slots:
  // Every Global control set through the window, saved, and read back by a fresh window built
  // on a fresh import of the same program folder: the fresh window shows the same state.
  void every_control_round_trips() {
    // The rounds share one session and build on each other: each starts from the state the one
    // before it saved. Their order matters, since the second has to undo the locks that the first
    // leaves behind.
    const Round rounds[] = {
        {"everything on but legacy",
         [](Session& s) {
           Ui_MainWindow& ui = s.ui();
           {
             // The folder name contains ": " and " #", which in a settings file of "- key: value"
             // lines could be taken for a separator and a comment. It reads back whole only if the
             // value is quoted. The block ends the scripted chooser right after the click.
             const ScriptedChooser chooser(QString::fromStdString((s.root() / "out: #1").string()));
             ui.buttonGlobalChooseOutput->click();
           }
           // Legacy is left out because it excludes Disable 1G1R and Split regions; the next round
           // covers it.
           click_every_box_but(ui, {QStringLiteral("checkBoxGlobalOptionsLegacy")});
           // Takes Japan out of the selected regions and moves Europe up, so that both the
           // membership and the order of the list have to survive the save.
           select_texts(ui.listWidgetGlobalSelectedRegions, {QStringLiteral("Japan")});
           ui.buttonGlobalRegionLeft->click();
           select_texts(ui.listWidgetGlobalSelectedRegions, {QStringLiteral("Europe")});
           ui.buttonGlobalRegionUp->click();
           select_texts(ui.listWidgetGlobalAvailableLanguages, {QStringLiteral("Japanese"), QStringLiteral("French")});
           ui.buttonGlobalLanguageRight->click();
           select_texts(ui.listWidgetGlobalAvailableLanguages, {QStringLiteral("English")});
           ui.buttonGlobalLanguageRight->click();
           ui.buttonGlobalLocalizationAllRight->click();
           select_texts(ui.listWidgetGlobalLocalizationSelectedLanguages, {QStringLiteral("German")});
           ui.buttonGlobalLocalizationLeft->click();
           select_texts(ui.listWidgetGlobalVideoStandards, {QStringLiteral("MPAL")});
           ui.buttonGlobalVideoStandardUp->click();
           // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex(),
           // so the signal is emitted by hand to run whatever listens to it.
           ui.comboBoxGlobalChooseCompilationsMode->setCurrentIndex(3);
           emit ui.comboBoxGlobalChooseCompilationsMode->activated(3);
           // Each part is hard on the file format or the display: something like a tag, line
           // breaks, double quotes, a backslash, and spaces at both ends of a line. The text must
           // come back character for character.
           ui.textEditGlobalExclude->setPlainText(QStringLiteral("<big> Title\nsay \"hi\" \\ back\n  spaced  "));
           ui.textEditGlobalInclude->setPlainText(QStringLiteral("/^Keep.*"));
           ui.textEditGlobalFilterInclude->setPlainText(QStringLiteral("|Wanted|\nSecond"));
           ui.lineEditGlobalOptions1G1RPrefix->setText(QStringLiteral("a\"b\\c"));
           ui.lineEditGlobalOptions1G1RSuffix->setText(QStringLiteral(".zip"));
           ui.lineEditGlobalOptionsTrace->setText(QStringLiteral("^Title \\(USA\\)"));
           // The fields that the Settings dialog edits are set directly here; the way through the
           // dialog has tests of its own further down.
           s.window->clone_lists_folder = (s.root() / "my clone lists").string();
           s.window->metadata_folder = (s.root() / "my metadata").string();
           s.window->mia_folder = (s.root() / "my mia").string();
           s.window->ra_folder = (s.root() / "my ra").string();
           s.window->quick_import_folder = (s.root() / "quick").string();
           s.window->clone_list_metadata_url = "https://lists.example.test/data/";
           // The window size lies above the 1080 x 715 the form starts from. Qt fits the splitter
           // sizes to the space there is, so the comparison uses what sizes() reports before and
           // after, not the numbers 320 and 900.
           s.window->resize(1234, 777);
           ui.splitter->setSizes({320, 900});
         }},
        {"legacy and some exclusions",
         [](Session& s) {
           Ui_MainWindow& ui = s.ui();
           ui.buttonGlobalDeselectAllExclude->click();
           // Legacy is disabled as long as either of the other two is checked, and a click on a
           // disabled box does nothing. The others therefore have to be cleared before Legacy can
           // be clicked below.
           for (QCheckBox* box : legacy_group(ui))
             if (box->isChecked()) box->click();
           if (ui.checkBoxGlobalOptionsPreferRetro->isChecked()) ui.checkBoxGlobalOptionsPreferRetro->click();
           ui.checkBoxGlobalOptionsLegacy->click();
           // Aftermarket and Unlicensed without Pirate leave Unlicensed (all) partially checked,
           // so this round also carries the third state through the files.
           ui.checkBoxGlobalExcludeAftermarket->click();
           ui.checkBoxGlobalExcludeUnlicensed->click();
           ui.checkBoxGlobalExcludeAddOns->click();
           ui.comboBoxGlobalChooseCompilationsMode->setCurrentIndex(1);
           emit ui.comboBoxGlobalChooseCompilationsMode->activated(1);
           ui.buttonGlobalDefaultRegionOrder->click();
           ui.buttonGlobalLanguageAllLeft->click();
         }},
        {"everything off",
         [](Session& s) {
           Ui_MainWindow& ui = s.ui();
           // One pass is not enough, because a click can free a box the pass has already gone by.
           // The label box, locked by Prefer RetroAchievements, is skipped while it is disabled
           // and stays checked once the lock is gone; the second pass clears it.
           for (QCheckBox* box : ui.tabGlobalSettings->findChildren<QCheckBox*>())
             if (box->isChecked() && box->isEnabled()) box->click();
           for (QCheckBox* box : ui.tabGlobalSettings->findChildren<QCheckBox*>())
             if (box->isChecked() && box->isEnabled()) box->click();
           ui.buttonGlobalRegionAllLeft->click();
           ui.buttonGlobalLocalizationAllLeft->click();
           ui.comboBoxGlobalChooseCompilationsMode->setCurrentIndex(0);
           for (QTextEdit* edit : ui.tabGlobalSettings->findChildren<QTextEdit*>()) edit->clear();
           for (QLineEdit* edit : ui.tabGlobalSettings->findChildren<QLineEdit*>()) edit->clear();
           s.window->quick_import_folder.clear();
           // The address goes back to the default and not to an empty text, since the default is
           // what a window holds when the settings have no address entry.
           s.window->clone_list_metadata_url = s.config.clone_list_metadata_download_location;
         }},
    };
    Session session;
    const int boxes = static_cast<int>(
        session.ui()
            .tabGlobalSettings->findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("^checkBoxGlobal")))
            .size());
    // A box whose name loses the prefix would drop out of the search, and so out of the test,
    // without a sound. The fixed count catches that; it has to be changed when a box is added or
    // removed.
    QCOMPARE(boxes, 42);
    std::map<QString, QString> previous = global_state(*session.window);
    for (const Round& round : rounds) {
      round.act(session);
      // Some changes above, such as the fields and the window size, are set without a click, so
      // the round ends with an explicit save.
      QVERIFY2(write_config(session.window.get(), session.dat_details, session.config), round.name);
      // Taken after the save, so that a change the save itself makes to the window is part of what
      // the fresh window must show.
      const std::map<QString, QString> before = global_state(*session.window);
      // Makes sure that the round changed something. Without this check, a round whose clicks had
      // no effect would compare two equal states and pass.
      QVERIFY2(before != previous, round.name);
      session.open();
      const std::map<QString, QString> after = global_state(*session.window);
      for (const auto& [name, value] : before) {
        const QString where = QStringLiteral("%1: %2").arg(QString::fromLatin1(round.name), name);
        // Checked before at() is used, because at() throws for a missing name and the message
        // would then not say which control it was.
        QVERIFY2(after.count(name) == 1, qPrintable(where));
        QVERIFY2(after.at(name) == value,
                 qPrintable(QStringLiteral("%1 was [%2], read back [%3]").arg(where, value, after.at(name))));
      }
      previous = after;
    }
  }

  // The rules of the restore, each from settings as a file could hold them.
  void restore_rules() {
    // `adjust` puts the settings into the state under test, `observe` boils the built window down
    // to one string, and `expected` is compared with it. Reducing each result to a string lets a
    // single loop serve very different checks.
    struct Case {
      const char* name;
      std::function<void(Config&)> adjust;
      std::function<QString(MainWindow&)> observe;
      QString expected;
    };
    // Settings come in two forms: a key with a value, as in "- output: ...", and a bare word, as
    // in "- legacy". These helpers build one of each, and `words` turns a list into an adjust
    // function. It replaces all user entries, so a case sees only its own.
    auto map_entry = [](const char* key, const char* value) { return SettingsEntry::map(key, value); };
    auto word = [](const char* text) { return SettingsEntry::text(text); };
    auto words = [](std::vector<SettingsEntry> entries) {
      return [entries](Config& config) { config.user_gui_settings = entries; };
    };
    auto legacy = [](MainWindow& w) { return boxes_state(legacy_group(w.ui)); };
    // For the entries "", "fp" and "u", the empty one is passed over, "fp" counts and "u" is
    // ignored. That checks Aftermarket (f) and Pirate (p) but not Unlicensed (u), which leaves the
    // box over them partially checked: "~ + + -".
    auto unlicensed = [](MainWindow& w) { return boxes_state(unlicensed_group(w.ui)); };
    const std::string working = absolute_path("");
    // Without a usable size entry the window keeps the size it starts at: the form's 1080 x 715,
    // or more where its layout needs more.
    const QSize start = [] { return Session().window->size(); }();
    // Guards the two cases that expect the start size. They compare with the measured size and not
    // with fixed numbers, because the layout may need more room than the form asks for.
    QVERIFY(start.width() >= 1080 && start.height() >= 715);
    const QString start_size = QStringLiteral("%1x%2").arg(start.width()).arg(start.height());
    const Case cases[] = {
        {"first compilations entry counts", words({map_entry("compilations", "k"), map_entry("compilations", "o")}),
         [](MainWindow& w) {
           // The entry "k" selects index 2, and the later "o" has no effect. The second figure is
           // 1 when the explanation label shows the text for that mode, so "2 1" proves that the
           // restore updates the label along with the combo box.
           return QString::number(w.ui.comboBoxGlobalChooseCompilationsMode->currentIndex()) + " " +
                  QString::number(w.ui.labelGlobalCompilationsExplanation->text().toStdString() == COMPILATIONS_KEEP);
         },
         "2 1"},
        {"unknown compilations letter", words({map_entry("compilations", "x")}),
         [](MainWindow& w) { return QString::number(w.ui.comboBoxGlobalChooseCompilationsMode->currentIndex()); }, "0"},
        {"first non-empty exclude counts",
         words({map_entry("exclude", ""), map_entry("exclude", "fp"), map_entry("exclude", "u")}), unlicensed,
         "~ + + -"},
        {"all three unlicensed letters", words({map_entry("exclude", "upf")}), unlicensed, "+ + + +"},
        {"empty exclude checks nothing", words({map_entry("exclude", "")}),
         [](MainWindow& w) { return QString::fromStdString(exclusion_letters(&w, false)); }, ""},
        {"letters are case-sensitive", words({map_entry("exclude", "dD?!")}),
         [](MainWindow& w) { return QString::fromStdString(exclusion_letters(&w, false)); }, "dD"},
        {"empty output skipped",
         words({map_entry("output", ""), map_entry("output", "/x/out"), map_entry("output", "/y")}),
         [](MainWindow& w) {
           // Both the label and the field are read, because a restore that set only one of them
           // would show a folder other than the one used.
           return w.ui.labelGlobalOutputFolder->text() + " " + QString::fromStdString(w.output_folder);
         },
         "/x/out /x/out"},
        {"no output: no folder until one is chosen, form label", words({}),
         [](MainWindow& w) {
           return w.ui.labelGlobalOutputFolder->text() + " [" + QString::fromStdString(w.output_folder) + "]";
         },
         "No output folder selected []"},
        {"width without height keeps the form size",
         words({map_entry("gui width", "1500"), map_entry("gui height", "0")}),
         [](MainWindow& w) { return QStringLiteral("%1x%2").arg(w.width()).arg(w.height()); }, start_size},
        {"size that is no number", words({map_entry("gui width", "12a0"), map_entry("gui height", "900")}),
         [](MainWindow& w) { return QStringLiteral("%1x%2").arg(w.width()).arg(w.height()); }, start_size},
        {"first width counts",
         words({map_entry("gui width", "1300"), map_entry("gui width", "1400"), map_entry("gui height", "800")}),
         [](MainWindow& w) { return QStringLiteral("%1x%2").arg(w.width()).arg(w.height()); }, "1300x800"},
        {"d alone", words({word("d")}), legacy, "+ -x -"},
        {"legacy alone", words({word("legacy")}), legacy, "-x + -x"},
        {"regionsplit alone", words({word("regionsplit")}), legacy, "- -x +"},
        {"d and regionsplit", words({word("regionsplit"), word("d")}), legacy, "+ -x +"},
        {"d and legacy: legacy wins", words({word("d"), word("legacy")}), legacy, "-x + -x"},
        // Split regions comes last and wins; the box it turned on stays usable.
        {"legacy and regionsplit", words({word("legacy"), word("regionsplit")}), legacy, "- -x +"},
        {"file order does not matter", words({word("regionsplit"), word("legacy")}), legacy, "- -x +"},
        {"all three", words({word("legacy"), word("d"), word("regionsplit")}), legacy, "- -x +"},
        {"prefer retro without the lock", words({word("c"), word("labelretro")}),
         [](MainWindow& w) {
           // The restore checks both boxes but leaves the label box usable. A click on Prefer
           // RetroAchievements gives "+ +x" instead, as other_box_rules shows.
           return boxes_state({w.ui.checkBoxGlobalOptionsPreferRetro, w.ui.checkBoxGlobalOptionsRetroAchievements});
         },
         "+ +"},
        {"replace disables the output chooser", words({word("replace")}),
         [](MainWindow& w) {
           // The three flags are the enabled states of the chooser button and its two labels,
           // printed as 0 or 1. "+ 000" means that all three are off, while the box itself stays
           // usable, so that the choice can be undone.
           return QStringLiteral("%1 %2%3%4")
               .arg(box_state(w.ui.checkBoxGlobalReplaceInputDats))
               .arg(w.ui.buttonGlobalChooseOutput->isEnabled())
               .arg(w.ui.labelGlobalSelectOutput->isEnabled())
               .arg(w.ui.labelGlobalOutputFolder->isEnabled());
         },
         "+ 000"},
        {"unknown words and keys ignored", words({word("bogus"), word("listnames extra"), map_entry("listnames", "x")}),
         [](MainWindow& w) {
           // A word has to match as a whole, so "listnames extra" is not "listnames", and
           // "listnames" as a key with a value is not the word either. An empty result means that
           // no box in the tab was checked.
           QStringList checked;
           for (QCheckBox* box : w.ui.tabGlobalSettings->findChildren<QCheckBox*>())
             if (box->isChecked()) checked.push_back(box->objectName());
           return checked.join(',');
         },
         ""},
        {"first trace entry", words({map_entry("trace", "^A \"b\""), map_entry("trace", "second")}),
         [](MainWindow& w) {
           // The entry both checks the box and fills the line, and the quotes in the pattern come
           // through unchanged.
           return box_state(w.ui.checkBoxGlobalOptionsTrace) + " " + w.ui.lineEditGlobalOptionsTrace->text();
         },
         "+ ^A \"b\""},
        {"quick import folder naming the working folder", words({map_entry("quick import folder", working.c_str())}),
         [](MainWindow& w) { return QString::fromStdString(w.quick_import_folder); }, ""},
        {"download address equal to the default",
         [](Config& config) {
           // An entry that only repeats the default leaves the field empty, whereas a missing
           // entry, in the next case, fills it with the default. The two look alike in the
           // settings but give different fields.
           config.user_gui_settings = {
               SettingsEntry::map("clone list metadata url", config.clone_list_metadata_download_location)};
         },
         [](MainWindow& w) { return QString::fromStdString(w.clone_list_metadata_url); }, ""},
        {"no download address entry: the default", words({}),
         [](MainWindow& w) {
           return QString::number(w.clone_list_metadata_url == w.config.clone_list_metadata_download_location);
         },
         "1"},
        {"United Kingdom never shown",
         [](Config& config) {
           // The name is dropped from both lists while "UK" stays. What is left of the default
           // order after USA and UK are taken is World, Europe and Asia, and the available list
           // shows these sorted: "Asia|Europe|World".
           config.region_order_user = {"USA", "United Kingdom", "UK"};
           config.region_order_default = {"World", "United Kingdom", "USA", "Europe", "UK", "Asia"};
         },
         [](MainWindow& w) {
           return list_texts(w.ui.listWidgetGlobalSelectedRegions) + " / " +
                  list_texts(w.ui.listWidgetGlobalAvailableRegions);
         },
         "USA|UK / Asia|Europe|World"},
        {"user regions outside the default order kept",
         [](Config& config) {
           // "Atlantis" is unknown to the default order but stays selected, in its place. Only
           // Japan is left over from the default for the available list.
           config.region_order_user = {"Atlantis", "USA"};
           config.region_order_default = {"USA", "Japan"};
         },
         [](MainWindow& w) {
           return list_texts(w.ui.listWidgetGlobalSelectedRegions) + " / " +
                  list_texts(w.ui.listWidgetGlobalAvailableRegions);
         },
         "Atlantis|USA / Japan"},
        {"languages not found: none selected",
         [](Config& config) {
           // The flag outweighs the order: although a code is set, nothing is selected and all
           // languages are available.
           config.languages_user_found = false;
           config.language_order_user = {config.languages.begin()->second};
         },
         [](MainWindow& w) {
           return QStringLiteral("%1 %2")
               .arg(w.ui.listWidgetGlobalSelectedLanguages->count())
               .arg(w.ui.listWidgetGlobalAvailableLanguages->count() == static_cast<int>(w.config.languages.size()));
         },
         "0 1"},
        {"languages found: names in the order of their codes",
         [](Config& config) {
           // Each code is put in front, which turns the order of the loop round and gives Japanese
           // before German. The list must follow the codes of the user and not the order of the
           // language table.
           config.languages_user_found = true;
           std::vector<std::string> codes;
           for (const auto& [name, code] : config.languages)
             if (name == "German" || name == "Japanese") codes.insert(codes.begin(), code);
           config.language_order_user = codes;
         },
         [](MainWindow& w) { return list_texts(w.ui.listWidgetGlobalSelectedLanguages); }, "Japanese|German"},
        {"override line that looks like markup",
         [](Config& config) {
           // If the lines were loaded as rich text, the tags and the "&amp;" would be interpreted
           // and missing from toPlainText().
           config.global_exclude = {"<big> Title", "&amp; <b>x</b>"};
         },
         [](MainWindow& w) { return w.ui.textEditGlobalExclude->toPlainText(); }, "<big> Title\n&amp; <b>x</b>"},
        {"video order falls back to the default",
         [](Config& config) {
           config.video_order_user.clear();
           config.video_order_default = {"NTSC", "PAL"};
         },
         [](MainWindow& w) { return list_texts(w.ui.listWidgetGlobalVideoStandards); }, "NTSC|PAL"},
    };
    Session session;
    // One session serves all cases. That works because each open() imports the files anew and the
    // adjustments are never saved, so no case sees the settings of another.
    for (const Case& c : cases) {
      session.open(c.adjust);
      const QString seen = c.observe(*session.window);
      QVERIFY2(
          seen == c.expected,
          qPrintable(QStringLiteral("%1: got [%2], expected [%3]").arg(QString::fromLatin1(c.name), seen, c.expected)));
    }
    // The restore writes nothing: the last window was built on a file-less settings change.
    const fs::file_time_type written = fs::last_write_time(session.config.user_config_file);
    // The file time is compared over a complete open(), so neither the import nor the building of
    // the window may touch the user settings file.
    session.open([](Config& config) { config.user_gui_settings = {SettingsEntry::text("o")}; });
    QCOMPARE(fs::last_write_time(session.config.user_config_file), written);
  }

  // The default region order for each scope word; any other word changes nothing.
  void default_english_order_by_scope() {
    // `global` and `system` each hold "selected / available" for one tab, so every case also
    // checks that the tab the word does not name keeps its lists.
    struct Case {
      const char* word;
      QString global;
      QString system;
    };
    // With "global" the selected list becomes the order passed in and the available list is
    // emptied, hence the text that ends in " / ". "Global" with a capital changes nothing, so the
    // word is compared with case.
    const Case cases[] = {
        {"global", "USA|Europe / ", "Mars / Venus"},
        {"system", "Japan / Asia", "USA|Europe / "},
        {"Global", "Japan / Asia", "Mars / Venus"},
        {"", "Japan / Asia", "Mars / Venus"},
    };
    Session session;
    Ui_MainWindow& ui = session.ui();
    for (const Case& c : cases) {
      // The four lists are refilled before each case, because the call replaces them and the next
      // case must not start from its result. The region names differ from list to list, so a
      // mix-up between them shows in the text.
      for (QListWidget* list :
           std::initializer_list<QListWidget*>{ui.listWidgetGlobalSelectedRegions, ui.listWidgetGlobalAvailableRegions,
                                               ui.listWidgetSystemSelectedRegions, ui.listWidgetSystemAvailableRegions})
        list->clear();
      ui.listWidgetGlobalSelectedRegions->addItem(QStringLiteral("Japan"));
      ui.listWidgetGlobalAvailableRegions->addItem(QStringLiteral("Asia"));
      ui.listWidgetSystemSelectedRegions->addItem(QStringLiteral("Mars"));
      ui.listWidgetSystemAvailableRegions->addItem(QStringLiteral("Venus"));
      default_english_order(session.window.get(), {"USA", "Europe"}, c.word);
      QCOMPARE(list_texts(ui.listWidgetGlobalSelectedRegions) + " / " + list_texts(ui.listWidgetGlobalAvailableRegions),
               c.global);
      QCOMPARE(list_texts(ui.listWidgetSystemSelectedRegions) + " / " + list_texts(ui.listWidgetSystemAvailableRegions),
               c.system);
    }
  }

  // The Global default region order button: the default order without "United Kingdom"
  // selected, nothing available, and the settings file rewritten at once.
  void default_region_order_button_saves() {
    Session session;
    // The default order is set to a short list with both spellings, so that the result can be
    // written out in full, and the user order differs from it, so that the click has something to
    // change.
    session.open([](Config& config) {
      config.region_order_default = {"USA", "United Kingdom", "UK", "Europe", "Japan"};
      config.region_order_user = {"Japan"};
    });
    session.ui().buttonGlobalDefaultRegionOrder->click();
    QCOMPARE(list_texts(session.ui().listWidgetGlobalSelectedRegions), QStringLiteral("USA|UK|Europe|Japan"));
    QCOMPARE(session.ui().listWidgetGlobalAvailableRegions->count(), 0);
    // The import has replaced the adjusted default order, so it is set again. The user order is
    // deliberately not set: it has to come from the file that the click wrote.
    session.open([](Config& config) {
      config.region_order_default = {"USA", "United Kingdom", "UK", "Europe", "Japan"};
    });
    QCOMPARE(list_texts(session.ui().listWidgetGlobalSelectedRegions), QStringLiteral("USA|UK|Europe|Japan"));
  }

  // Unlicensed (all) over its three boxes: all, none and some, and a click on it never leaves
  // it partially checked. Clicks go through the real boxes; the last column is the state after.
  void unlicensed_all_box() {
    struct Case {
      const char* name;
      // The value of the exclude entry: "f" stands for Aftermarket, "p" for Pirate and "u" for
      // Unlicensed. An empty text starts with all boxes clear.
      const char* start_letters;
      std::vector<int> clicks;  // 0 Unlicensed (all), 1 Aftermarket, 2 Pirate, 3 Unlicensed
      QString expected;         // Unlicensed (all), Aftermarket, Pirate, Unlicensed
    };
    // "fu" starts as "~ + - +". A click on Pirate completes the set and gives "+ + + +"; clearing
    // Aftermarket after that gives "~ - + +". Two clicks on Unlicensed (all) go from partial to
    // all and then to none, without passing through partial again.
    const Case cases[] = {
        {"partial, clicked: all checked", "fu", {0}, "+ + + +"},
        {"partial, clicked twice: all unchecked", "fu", {0, 0}, "- - - -"},
        {"the third box completes it", "fu", {2}, "+ + + +"},
        {"then one box cleared: partial", "fu", {2, 1}, "~ - + +"},
        {"none, clicked: all checked", "", {0}, "+ + + +"},
        {"none, one box: partial", "", {3}, "~ - - +"},
        {"partial back to none", "p", {2}, "- - - -"},
        {"after partial, unchecked box clicked: checked", "p", {2, 0}, "+ + + +"},
        {"all, clicked: none", "fpu", {0}, "- - - -"},
    };
    Session session;
    for (const Case& c : cases) {
      // The starting letters come through the restore and not through clicks, so each case begins
      // in a known state whatever the clicks of the last case saved.
      session.open(
          [&](Config& config) { config.user_gui_settings = {SettingsEntry::map("exclude", c.start_letters)}; });
      const std::vector<QCheckBox*> boxes = unlicensed_group(session.ui());
      for (int index : c.clicks) boxes[static_cast<std::size_t>(index)]->click();
      QVERIFY2(boxes_state(boxes) == c.expected,
               qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(c.name), boxes_state(boxes))));
    }
  }

  // Select all checks all 20 exclusion boxes, Unlicensed (all) fully; Deselect all clears them.
  void select_and_deselect_all() {
    Session session;
    Ui_MainWindow& ui = session.ui();
    const QList<QCheckBox*> boxes =
        ui.tabGlobalExclusions->findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("^checkBoxGlobalExclude")));
    // The count includes Unlicensed (all). It makes sure that the loops below look at every
    // exclusion box and do not pass on a search that finds too few.
    QCOMPARE(boxes.size(), 20);
    // One box is checked first, so Select all starts from a mixed state with Unlicensed (all)
    // partial. A button that merely toggled the boxes would clear this one.
    ui.checkBoxGlobalExcludePirate->click();
    ui.buttonGlobalSelectAllExclude->click();
    for (QCheckBox* box : boxes) QVERIFY2(box->checkState() == Qt::Checked, qPrintable(box->objectName()));
    ui.buttonGlobalDeselectAllExclude->click();
    for (QCheckBox* box : boxes) QVERIFY2(box->checkState() == Qt::Unchecked, qPrintable(box->objectName()));
    // Select all is pressed again and the window reopened to show that the button also saves. The
    // letters must then be complete and in the order of title_kinds_by_letter().
    ui.buttonGlobalSelectAllExclude->click();
    session.open();
    std::string every_letter;
    for (const TitleKind& kind : title_kinds_by_letter()) every_letter += kind.letter;
    QCOMPARE(exclusion_letters(session.window.get(), false), every_letter);
    QCOMPARE(box_state(session.ui().checkBoxGlobalExcludeUnlicensedAll), QStringLiteral("+"));
  }

  // The rules between Disable 1G1R, Legacy and Split regions after clicks (D, L, S columns).
  void option_rules() {
    struct Case {
      const char* name;
      std::vector<int> clicks;  // 0 Disable 1G1R, 1 Legacy, 2 Split regions
      QString expected;
    };
    // In {0, 2, 0}, Disable 1G1R and Split regions are both checked and the first is cleared
    // again. Legacy stays off because Split regions still rules it out: "- -x +". Only a further
    // click on Split regions frees it. In {1, 0, 2}, Legacy has disabled the other two, and
    // click() has no effect on a disabled box.
    const Case cases[] = {
        {"disable 1g1r", {0}, "+ -x -"},
        {"disable 1g1r cleared", {0, 0}, "- - -"},
        {"split regions", {2}, "- -x +"},
        {"both, then disable cleared: legacy still off", {0, 2, 0}, "- -x +"},
        {"both, then both cleared: legacy free", {0, 2, 0, 2}, "- - -"},
        {"legacy", {1}, "-x + -x"},
        {"legacy cleared: both free, unchecked", {1, 1}, "- - -"},
        {"clicks on disabled boxes do nothing", {1, 0, 2}, "-x + -x"},
    };
    Session session;
    for (const Case& c : cases) {
      // Each click saves, so the file still holds the words of the previous case. They are removed
      // from the settings object so that every case starts with three clear, usable boxes.
      session.open([](Config& config) { config.user_gui_settings.clear(); });
      const std::vector<QCheckBox*> boxes = legacy_group(session.ui());
      for (int index : c.clicks) boxes[static_cast<std::size_t>(index)]->click();
      QVERIFY2(boxes_state(boxes) == c.expected,
               qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(c.name), boxes_state(boxes))));
    }
    // The save that follows a click records the state the rule left (saved before the rule,
    // the file would hold both words, which restore as Split regions alone).
    session.open([](Config& config) { config.user_gui_settings = {SettingsEntry::text("regionsplit")}; });
    // Split regions has disabled Legacy, and no click would get through. Enabling it by force
    // makes both boxes checked at the moment of the click, so the rule has a conflict to settle.
    // After reopening, only Legacy may be set.
    session.ui().checkBoxGlobalOptionsLegacy->setEnabled(true);
    session.ui().checkBoxGlobalOptionsLegacy->click();
    session.open();
    QCOMPARE(boxes_state(legacy_group(session.ui())), QStringLiteral("-x + -x"));
  }

  // The other box rules: Replace input DATs, Prefer RetroAchievements' lock, and the two frames
  // that their boxes show and hide.
  void other_box_rules() {
    Session session;
    Ui_MainWindow& ui = session.ui();
    session.window->show();
    // isHidden() tells whether the frame itself was hidden. isVisible() would also be false
    // whenever a parent, such as a tab page not in front, is not on screen, and could not tell the
    // two cases apart.
    QVERIFY(ui.frameGlobalOptions1G1RPrefix->isHidden());
    QVERIFY(ui.frameGlobalOptionsTrace->isHidden());

    // Replacing the input DATs only disables the output controls. The chosen folder has to stay in
    // the field, so that it is there again once the box is cleared.
    const std::string output = session.window->output_folder;
    ui.checkBoxGlobalReplaceInputDats->click();
    QVERIFY(!ui.buttonGlobalChooseOutput->isEnabled());
    QVERIFY(!ui.labelGlobalSelectOutput->isEnabled());
    QVERIFY(!ui.labelGlobalOutputFolder->isEnabled());
    QCOMPARE(session.window->output_folder, output);
    ui.checkBoxGlobalReplaceInputDats->click();
    QVERIFY(ui.buttonGlobalChooseOutput->isEnabled() && ui.labelGlobalOutputFolder->isEnabled());

    QCheckBox* prefer = ui.checkBoxGlobalOptionsPreferRetro;
    QCheckBox* label = ui.checkBoxGlobalOptionsRetroAchievements;
    prefer->click();
    QCOMPARE(boxes_state({prefer, label}), QStringLiteral("+ +x"));
    prefer->click();
    QCOMPARE(boxes_state({prefer, label}), QStringLiteral("- +"));
    // The label box is cleared by hand so that the next click on Prefer RetroAchievements has to
    // check it again. Without this step it would still be checked from the first click and the
    // test would prove nothing new.
    label->click();
    prefer->click();
    QCOMPARE(boxes_state({prefer, label}), QStringLiteral("+ +x"));

    ui.checkBoxGlobalOptions1G1RNames->click();
    QVERIFY(!ui.frameGlobalOptions1G1RPrefix->isHidden());
    ui.checkBoxGlobalOptions1G1RNames->click();
    QVERIFY(ui.frameGlobalOptions1G1RPrefix->isHidden());
    ui.checkBoxGlobalOptionsTrace->click();
    QVERIFY(!ui.frameGlobalOptionsTrace->isHidden());
    session.window->hide();
  }

  // The six buttons of each pane and the video order buttons.
  void pane_buttons() {
    Session session;
    Ui_MainWindow& ui = session.ui();
    // The widgets of one pane, so that the same steps run over all three. A button wired to the
    // wrong pane fails here, because the lists of its own pane do not change.
    struct Pane {
      const char* name;
      QListWidget* available;
      QListWidget* selected;
      QPushButton *all_right, *right, *left, *all_left, *up, *down;
    };
    const Pane panes[] = {
        {"regions", ui.listWidgetGlobalAvailableRegions, ui.listWidgetGlobalSelectedRegions,
         ui.buttonGlobalRegionAllRight, ui.buttonGlobalRegionRight, ui.buttonGlobalRegionLeft,
         ui.buttonGlobalRegionAllLeft, ui.buttonGlobalRegionUp, ui.buttonGlobalRegionDown},
        {"languages", ui.listWidgetGlobalAvailableLanguages, ui.listWidgetGlobalSelectedLanguages,
         ui.buttonGlobalLanguageAllRight, ui.buttonGlobalLanguageRight, ui.buttonGlobalLanguageLeft,
         ui.buttonGlobalLanguageAllLeft, ui.buttonGlobalLanguageUp, ui.buttonGlobalLanguageDown},
        {"local names", ui.listWidgetGlobalLocalizationAvailableLanguages,
         ui.listWidgetGlobalLocalizationSelectedLanguages, ui.buttonGlobalLocalizationAllRight,
         ui.buttonGlobalLocalizationRight, ui.buttonGlobalLocalizationLeft, ui.buttonGlobalLocalizationAllLeft,
         ui.buttonGlobalLocalizationUp, ui.buttonGlobalLocalizationDown},
    };
    for (const Pane& pane : panes) {
      pane.available->clear();
      pane.selected->clear();
      pane.available->addItems({"A", "B", "C", "D"});
      // Two items that are not next to each other, so the move has to cope with rows that shift
      // while items are taken out. B and D must remain, in that order.
      select_texts(pane.available, {"C", "A"});
      pane.right->click();
      QCOMPARE(list_texts(pane.available), QStringLiteral("B|D"));
      // Only the number of moved items is checked here, since the order in which they arrive is
      // not part of the rule.
      QCOMPARE(list_texts(pane.selected).split('|').size(), 2);
      pane.all_right->click();
      QCOMPARE(pane.available->count(), 0);
      QCOMPARE(pane.selected->count(), 4);
      // The real order is read and the expected one is worked out from it by swaps. If it is A, C,
      // B, D, moving the last item up gives A, C, D, B, and moving the first down then gives C, A,
      // D, B.
      const QString order = list_texts(pane.selected);
      select_texts(pane.selected, {pane.selected->item(3)->text()});
      pane.up->click();
      QStringList moved = order.split('|');
      moved.swapItemsAt(2, 3);
      QVERIFY2(list_texts(pane.selected) == moved.join('|'), pane.name);
      select_texts(pane.selected, {pane.selected->item(0)->text()});
      pane.down->click();
      moved.swapItemsAt(0, 1);
      QVERIFY2(list_texts(pane.selected) == moved.join('|'), pane.name);
      // B goes back alone, then the rest follows with one click. The available list must end as A,
      // B, C, D whatever order the selected list had, so it is kept sorted.
      select_texts(pane.selected, {"B"});
      pane.left->click();
      QCOMPARE(list_texts(pane.available), QStringLiteral("B"));
      pane.all_left->click();
      QCOMPARE(list_texts(pane.available), QStringLiteral("A|B|C|D"));
      QCOMPARE(pane.selected->count(), 0);
    }
    // NTSC, PAL, MPAL becomes NTSC, MPAL, PAL when MPAL goes up, and MPAL, NTSC, PAL when NTSC
    // then goes down. This list has no partner list, so its items can only change places.
    ui.listWidgetGlobalVideoStandards->clear();
    ui.listWidgetGlobalVideoStandards->addItems({"NTSC", "PAL", "MPAL"});
    select_texts(ui.listWidgetGlobalVideoStandards, {"MPAL"});
    ui.buttonGlobalVideoStandardUp->click();
    QCOMPARE(list_texts(ui.listWidgetGlobalVideoStandards), QStringLiteral("NTSC|MPAL|PAL"));
    select_texts(ui.listWidgetGlobalVideoStandards, {"NTSC"});
    ui.buttonGlobalVideoStandardDown->click();
    QCOMPARE(list_texts(ui.listWidgetGlobalVideoStandards), QStringLiteral("MPAL|NTSC|PAL"));
  }

  // The output chooser: a choice goes into the label and the field and is saved; a cancel
  // keeps both.
  void output_chooser() {
    Session session;
    const std::string chosen = (session.root() / "chosen out").string();
    {
      const ScriptedChooser chooser(QString::fromStdString(chosen));
      session.ui().buttonGlobalChooseOutput->click();
    }
    QCOMPARE(session.window->output_folder, chosen);
    QCOMPARE(session.ui().labelGlobalOutputFolder->text().toStdString(), chosen);
    {
      // The braces matter: with round brackets, `chooser(QString())` would be read as the
      // declaration of a function and no chooser would be installed.
      const ScriptedChooser chooser{QString()};
      session.ui().buttonGlobalChooseOutput->click();
    }
    QCOMPARE(session.window->output_folder, chosen);
    // Reads the folder back from the file, which shows that the first choice was saved by the
    // click and that the cancel did not overwrite it.
    session.open();
    QCOMPARE(session.window->output_folder, chosen);
  }

  // The menu actions: Settings and About each open a modal dialog over the main window, the
  // title tool shows the one window made at start-up and keeps what was typed, the Help entries
  // open their addresses, and Exit closes the main window.
  void menu_actions() {
    Session session;
    Ui_MainWindow& ui = session.ui();
    struct Case {
      QAction* action;
      const char* dialog;
    };
    const Case dialogs[] = {{ui.actionSettings, "SettingsWindow"}, {ui.actionAbout, "AboutWindow"}};
    for (const Case& c : dialogs) {
      QWidget* parent = nullptr;
      const QString seen = with_modal([&] { c.action->trigger(); },
                                      [&](QWidget* dialog) {
                                        // The parent is read while the dialog is still open, as
                                        // the dialog may no longer exist once trigger() has
                                        // returned.
                                        parent = dialog->parentWidget();
                                        dialog->close();
                                      });
      QCOMPARE(seen, QString::fromLatin1(c.dialog));
      QCOMPARE(parent, static_cast<QWidget*>(session.window.get()));
      // Waits until the dialog is gone before the next one is opened; otherwise with_modal could
      // take the old one for the new.
      QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    }

    QVERIFY(session.window->new_window);
    auto* tool = qobject_cast<TitleToolWindow*>(session.window->new_window.data());
    QVERIFY(tool);
    // Without a parent the tool is a window of its own, so closing the main window does not take
    // it along by itself. The end of this test checks that Exit closes it too.
    QVERIFY(tool->parentWidget() == nullptr);
    QVERIFY(!tool->isVisible());
    ui.actionCloneListNameTool->trigger();
    QVERIFY(tool->isVisible());
    // Real key presses are sent, so that the group name is worked out through the signals of the
    // line edit, as when a user types.
    QTest::keyClicks(tool->ui.lineEditEnterName, QStringLiteral("Title (USA) (Rev 1)"));
    QVERIFY(!tool->ui.lineEditGroupName->text().isEmpty());
    tool->close();
    QVERIFY(!tool->isVisible());
    ui.actionCloneListNameTool->trigger();
    QVERIFY(tool->isVisible());
    // The same object must come back with its text. A new window made for each call would show an
    // empty line.
    QCOMPARE(session.window->new_window.data(), static_cast<QWidget*>(tool));
    QCOMPARE(tool->ui.lineEditEnterName->text(), QStringLiteral("Title (USA) (Rev 1)"));
    tool->close();

    RecordingOpener opener;
    ui.actionDocs->trigger();
    ui.actionGitHub->trigger();
    QCOMPARE(opener.opened.size(), std::size_t(2));
    QCOMPARE(opener.opened[0], QUrl(QString::fromStdString(DOCUMENTATION_URL)));
    QCOMPARE(opener.opened[1], QUrl(QString::fromStdString(ISSUE_TRACKER_URL)));
    for (const QUrl& address : opener.opened) {
      QVERIFY(address.isValid());
      QCOMPARE(address.scheme(), QStringLiteral("https"));
    }

    // The main window has not been shown so far, and a hidden window would pass the check after
    // Exit without having been closed. The tool is opened again for the same reason.
    session.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(session.window.get()));
    ui.actionCloneListNameTool->trigger();
    ui.actionExit->trigger();
    QVERIFY(!session.window->isVisible());
    QVERIFY(!tool->isVisible());
  }

  // "Update clone lists" saves, then queues one update-only request when no DAT is listed.
  void update_action_queues_an_update() {
    Session session;
    // The counters are atomic because the runner may count on another thread while the test reads
    // them here.
    std::atomic<int> updates = 0;
    std::atomic<int> others = 0;
    session.open({}, [&](const UserInput& request) {
      // Requests with the update flag and no input file go into one counter, anything else into
      // the other, so a wrong request is not lost but shows up in `others`.
      ++(request.update && request.input_file_name.empty() ? updates : others);
    });
    // With the file removed, its presence after the action can come only from a save made by the
    // action itself.
    fs::remove(session.config.user_config_file);
    session.ui().actionCloneListUpdates->trigger();
    QVERIFY(fs::exists(session.config.user_config_file));
    QTRY_COMPARE(updates.load(), 1);
    // The task has to end before the function does. The runner writes to counters that were
    // declared after the session and so are destroyed before it.
    QTRY_VERIFY(!session.window->task_running());
    QCOMPARE(others.load(), 0);
    QVERIFY(!session.ui().buttonGo->isHidden());
  }

  // On a dark desktop the six help labels' links take the lighter blue; on a light one they
  // keep the form's blue.
  void help_label_links_follow_dark_mode() {
    struct Case {
      const char* name;
      QColor window;
      QColor text;
      const char* colour;
      const char* other;
    };
    const Case cases[] = {{"light", Qt::white, Qt::black, "color:#0000ff", "color:#47aae9"},
                          {"dark", QColor(30, 30, 30), QColor(230, 230, 230), "color:#47aae9", "color:#0000ff"}};
    // The palette belongs to the whole application and would colour the windows of later tests as
    // well, so the original is kept and put back at the end.
    const QPalette original = QApplication::palette();
    Session session;
    for (const Case& c : cases) {
      QPalette palette = original;
      palette.setColor(QPalette::Window, c.window);
      palette.setColor(QPalette::WindowText, c.text);
      // The palette has to be in place before the window is built, so each case sets it first and
      // then opens a fresh window.
      QApplication::setPalette(palette);
      session.open();
      Ui_MainWindow& ui = session.ui();
      for (QLabel* label : {ui.labelGlobalOverride, ui.labelGlobalFilters, ui.labelGlobalLocalizeNames,
                            ui.labelSystemOverride, ui.labelSystemFilters, ui.labelSystemLocalizeNames}) {
        const QString where = QStringLiteral("%1: %2").arg(QString::fromLatin1(c.name), label->objectName());
        // Both colours are checked, because the wanted one may appear while some link in the same
        // label still has the other.
        QVERIFY2(label->text().contains(QLatin1String(c.colour)), qPrintable(where));
        QVERIFY2(!label->text().contains(QLatin1String(c.other)), qPrintable(where));
      }
    }
    QApplication::setPalette(original);
  }

  // The Settings dialog opened from the menu saves its changes into the user file.
  void settings_dialog_saves() {
    Session session;
    const std::string folder = (session.root() / "quick imports").string();
    const QString seen = with_modal([&] { session.ui().actionSettings->trigger(); },
                                    [&](QWidget* dialog) {
                                      // The chooser is created inside the answer, so it is in
                                      // place for the click within the dialog and gone before the
                                      // dialog closes.
                                      const ScriptedChooser chooser(QString::fromStdString(folder));
                                      auto* settings = qobject_cast<SettingsWindow*>(dialog);
                                      settings->ui.buttonChooseQuickImportLocation->click();
                                      dialog->close();
                                    });
    QCOMPARE(seen, QStringLiteral("SettingsWindow"));
    // The first check shows that the change reaches the running window, the second, after
    // reopening, that it was written to the file.
    QCOMPARE(session.window->quick_import_folder, folder);
    session.open();
    QCOMPARE(session.window->quick_import_folder, folder);
  }

  // A data folder entry equal to its default comes back as an empty field. The Settings dialog
  // shows the default folder for it, never the working folder, and neither a cancelled chooser
  // in the dialog nor the saves after it write a folder entry, so the next start finds the same
  // default folders. A cancelled quick import chooser leaves no quick import folder behind.
  void settings_dialog_round_trip_with_default_folders() {
    Session session;
    const std::string clone_lists = absolute_path(session.config.path_clone_list.string());
    const std::string metadata = absolute_path(session.config.path_metadata.string());
    const std::string working = absolute_path("");
    // If a default folder were the working folder, a wrong answer could not be told from a right
    // one below.
    QVERIFY(clone_lists != working);
    // A copy of the path, since open() replaces the config object it comes from.
    const fs::path user_file = session.config.user_config_file;
    std::string text = read_text(user_file);
    const std::size_t section = text.find("\ngui settings:");
    QVERIFY(section != std::string::npos);
    // Finds the end of the "gui settings:" line. If the file stops there without a line break, one
    // is added at the old end, so in both cases entries + 1 is the place just after that line. The
    // new entries therefore come first in the section and inside it.
    std::size_t entries = text.find('\n', section + 1);
    if (entries == std::string::npos) entries = text.size(), text += '\n';
    text.insert(entries + 1, "- clone lists folder: \"" + escape_double_quoted(clone_lists) +
                                 "\"\n- metadata folder: \"" + escape_double_quoted(metadata) + "\"\n");
    write_text_file(user_file, text);

    const auto folder_entries = [&] { return data_folder_entries(user_file); };
    // The first round starts with the two entries in the file, the second with the file as the
    // saves of the first left it. The dialog must show the same folders both times.
    for (int round = 0; round < 2; ++round) {
      session.open();
      // The entries equal to their defaults read as empty fields; once the saves have dropped
      // them, the fields hold the defaults.
      QCOMPARE(session.window->clone_lists_folder, round == 0 ? std::string() : clone_lists);
      QCOMPARE(session.window->metadata_folder, round == 0 ? std::string() : metadata);
      QStringList shown;
      with_modal([&] { session.ui().actionSettings->trigger(); },
                 [&](QWidget* dialog) {
                   auto* settings = qobject_cast<SettingsWindow*>(dialog);
                   shown = QStringList{settings->ui.labelCloneListsLocation->text(),
                                       settings->ui.labelMetadataLocation->text(),
                                       settings->ui.labelQuickImportLocation->text()};
                   // Cancelled choosers: one for a data folder, one for the quick import folder.
                   const ScriptedChooser chooser{QString()};
                   settings->ui.buttonChooseMIALocation->click();
                   settings->ui.buttonChooseQuickImportLocation->click();
                   dialog->close();
                 });
      const QStringList expected = {QDir::toNativeSeparators(QString::fromStdString(clone_lists)),
                                    QDir::toNativeSeparators(QString::fromStdString(metadata)),
                                    QStringLiteral("No quick import folder selected")};
      QCOMPARE(shown, expected);
      // The inserted entries are gone after the dialog closes: they equal the defaults, and only
      // folders that differ are kept. The same must hold after the plain save that follows.
      QCOMPARE(folder_entries(), QString());
      // A save without the dialog, as any click in the window makes.
      session.ui().checkBoxGlobalExcludeDemos->click();
      QCOMPARE(folder_entries(), QString());
      // The working folder is the output folder here, and nothing else.
      std::istringstream lines(read_text(user_file));
      for (std::string line; std::getline(lines, line);) {
        // Looks for the working folder as a complete quoted value, so a path that merely starts
        // with it does not count. Such a line is allowed only if it is the output entry.
        if (line.find("\"" + escape_double_quoted(working) + "\"") == std::string::npos) continue;
        QVERIFY2(line.rfind("- output:", 0) == 0, line.c_str());
      }
      // The quick import button still asks for a folder.
      const QString asked =
          with_modal([&] { session.ui().buttonQuickImport->click(); }, [](QWidget* modal) { modal->close(); });
      QCOMPARE(asked, QStringLiteral("QMessageBox"));
    }
  }

  // "." in a folder field (what a cancelled chooser leaves) holds no folder: a save without the
  // dialog writes no folder entry for it, and the quick import button asks for a folder.
  void dot_fields_hold_no_folder() {
    struct Case {
      const char* label;
      // A pointer to the member, so that one loop can run the same check over five fields of the
      // window.
      std::string MainWindow::*field;
    };
    const Case cases[] = {{"clone lists", &MainWindow::clone_lists_folder},
                          {"metadata", &MainWindow::metadata_folder},
                          {"mia", &MainWindow::mia_folder},
                          {"retroachievements", &MainWindow::ra_folder},
                          {"quick import", &MainWindow::quick_import_folder}};
    for (const Case& c : cases) {
      // A new session for each field gives each one a fresh program folder, so an entry written
      // for one field cannot be blamed on the next.
      Session session;
      // unique_ptr has no ->* operator, so the raw pointer is fetched first.
      session.window.get()->*c.field = ".";
      session.ui().checkBoxGlobalExcludeDemos->click();
      QVERIFY2(data_folder_entries(session.config.user_config_file).isEmpty(), c.label);
    }
    Session session;
    session.window->quick_import_folder = ".";
    const QString asked =
        with_modal([&] { session.ui().buttonQuickImport->click(); }, [](QWidget* modal) { modal->close(); });
    QCOMPARE(asked, QStringLiteral("QMessageBox"));
    QCOMPARE(session.dat_details.size(), std::size_t(0));
  }

  // Quick import: without a folder it asks; No leaves the list alone and opens nothing more,
  // Yes opens the Settings dialog. With a folder it adds the DATs of the folder and its
  // subfolders.
  void quick_import() {
    Session session;
    Ui_MainWindow& ui = session.ui();
    QVERIFY(session.window->quick_import_folder.empty());
    struct Case {
      QMessageBox::StandardButton answer;
      QString then;
    };
    const Case cases[] = {{QMessageBox::No, ""}, {QMessageBox::Yes, "SettingsWindow"}};
    for (const Case& c : cases) {
      QString title;
      QString text;
      QString then;
      // Owns the check for a second modal window, so that check never outlives this case.
      const QObject guard;
      const QString seen = with_modal([&] { ui.buttonQuickImport->click(); },
                                      [&](QWidget* modal) {
                                        // Title and text are copied before the button is clicked,
                                        // because the click closes the box.
                                        auto* box = qobject_cast<QMessageBox*>(modal);
                                        title = box->windowTitle();
                                        text = box->text();
                                        // A second modal window, if any, is answered by closing it.
                                        QTimer::singleShot(50, &guard, [&then] {
                                          if (QWidget* next = QApplication::activeModalWidget()) {
                                            then = QString::fromLatin1(next->metaObject()->className());
                                            next->close();
                                          }
                                        });
                                        box->button(c.answer)->click();
                                      });
      // Longer than the 50 ms of the timer, so that in the No case the look for a second window
      // has really taken place before its result is checked.
      QTest::qWait(150);
      QCOMPARE(seen, QStringLiteral("QMessageBox"));
      QCOMPARE(title, QStringLiteral("Set a quick import folder"));
      QVERIFY(text.startsWith(QStringLiteral("You haven't set a quick import folder yet.")));
      QVERIFY(text.endsWith(QStringLiteral("Do you want to set a quick import folder now?\n")));
      QCOMPARE(then, c.then);
      QCOMPARE(session.dat_details.size(), std::size_t(0));
      // An empty DAT list is not an empty widget: it shows one placeholder line.
      QCOMPARE(list_texts(ui.listWidgetOpenFiles), NO_DATS_ITEM);
    }

    const fs::path quick = session.root() / "quick";
    write_text_file(quick / "Top.dat", small_dat("Maker - Top"));
    write_text_file(quick / "inner" / "deeper" / "Deep.dat", small_dat("Maker - Deep"));
    // Lies beside the DATs in a subfolder and must not be counted; two entries are expected for
    // three files.
    write_text_file(quick / "inner" / "notes.txt", "not a DAT");
    session.window->quick_import_folder = quick.string();
    ui.buttonQuickImport->click();
    // The entries are keyed by file name without the folder, so a DAT two levels down is found
    // simply as "Deep.dat".
    QCOMPARE(session.dat_details.size(), std::size_t(2));
    QVERIFY(session.dat_details.contains("Top.dat"));
    QVERIFY(session.dat_details.contains("Deep.dat"));
  }

  // The DAT buttons and the drop: folder choosers (plain and recursive), the drop, Delete for
  // the selection and Clear for everything.
  void dat_buttons() {
    Session session;
    Ui_MainWindow& ui = session.ui();
    const fs::path dats = session.root() / "dats";
    write_text_file(dats / "One.dat", small_dat("Maker - One"));
    write_text_file(dats / "sub" / "Two.dat", small_dat("Maker - Two"));
    write_text_file(session.root() / "elsewhere" / "Three.dat", small_dat("Maker - Three"));
    auto listed = [&] {
      QStringList names;
      // Walks the list in its own order. The expected "One.dat|Two.dat|Three.dat" is the order of
      // adding, not the alphabet, so this also checks that the order is kept.
      for (const auto& [name, detail] : session.dat_details) names.push_back(QString::fromStdString(name));
      return names.join('|');
    };
    auto choose_folder = [&](QPushButton* button, const fs::path& folder) {
      return with_modal([&] { button->click(); },
                        [&](QWidget* modal) {
                          auto* chooser = qobject_cast<QFileDialog*>(modal);
                          // If something other than a file dialog comes up, it is closed so that
                          // the test does not hang; the class name returned then fails the check
                          // at the caller.
                          if (!chooser) {
                            modal->close();
                            return;
                          }
                          chooser->setDirectory(QString::fromStdString(folder.string()));
                          // accept() is protected in QFileDialog but public in QDialog, so the
                          // call goes through the base class. It is virtual, so the version of the
                          // file dialog still runs.
                          static_cast<QDialog*>(chooser)->accept();
                        });
    };
    const QString plain = choose_folder(ui.buttonAddFolder, dats);
    QCOMPARE(plain, QStringLiteral("QFileDialog"));
    QCOMPARE(listed(), QStringLiteral("One.dat"));
    const QString recursive = choose_folder(ui.buttonAddFolderRecursive, dats);
    QCOMPARE(recursive, QStringLiteral("QFileDialog"));
    // The folder holds One.dat as well, which is already listed; it must not appear twice.
    QCOMPARE(listed(), QStringLiteral("One.dat|Two.dat"));

    auto* drop_list = qobject_cast<CustomListDropFiles*>(ui.listWidgetOpenFiles);
    QVERIFY(drop_list);
    // A drop is played by filling the list of paths and emitting the signal with a null argument,
    // which leaves the handler only `dropped_files` to work from.
    drop_list->dropped_files = {QString::fromStdString((session.root() / "elsewhere" / "Three.dat").string())};
    emit drop_list->dropped(nullptr);
    QCOMPARE(listed(), QStringLiteral("One.dat|Two.dat|Three.dat"));

    select_texts(ui.listWidgetOpenFiles, {QStringLiteral("Two.dat")});
    ui.buttonDeleteDats->click();
    QCOMPARE(listed(), QStringLiteral("One.dat|Three.dat"));
    QCOMPARE(list_texts(ui.listWidgetOpenFiles), QStringLiteral("One.dat|Three.dat"));
    ui.buttonClearDats->click();
    QCOMPARE(listed(), QString());
    QCOMPARE(list_texts(ui.listWidgetOpenFiles), NO_DATS_ITEM);
  }

  // Grabs the main window, the Settings dialog, the About dialog and the title tool window into
  // the folder named by PELLIX_GUI_SHOTS_DIR, for a person to look at.
  void screenshots() {
    const QString folder = qEnvironmentVariable("PELLIX_GUI_SHOTS_DIR");
    // Without the variable the test counts as skipped and not as passed, so an ordinary run writes
    // no pictures.
    if (folder.isEmpty()) QSKIP("PELLIX_GUI_SHOTS_DIR is not set");
    QVERIFY(QDir().mkpath(folder));
    Session session;
    session.open([](Config& config) {
      config.user_gui_settings = {SettingsEntry::text("listnames"), SettingsEntry::text("d"),
                                  SettingsEntry::map("exclude", "fpdA"), SettingsEntry::map("compilations", "o")};
    });
    MainWindow& window = *session.window;
    show_hide(window.ui.checkBoxGlobalOptions1G1RNames, window.ui.frameGlobalOptions1G1RPrefix);
    window.show();
    // Waits until the window is on screen, so that the picture is taken after it has been laid
    // out.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The checks in this lambda return only from the lambda: a picture that cannot be saved marks
    // the test as failed, but the remaining ones are still taken.
    const auto save = [&](QWidget* widget, const char* name) {
      const QPixmap shot = widget->grab();
      QVERIFY(!shot.isNull());
      QVERIFY(shot.save(folder + QLatin1Char('/') + QLatin1String(name)));
    };
    save(&window, "main-window.png");
    window.ui.tabWidgetGlobalSettings->setCurrentWidget(window.ui.tabGlobalExclusions);
    save(&window, "main-window-exclusions.png");
    window.ui.tabWidgetGlobalSettings->setCurrentWidget(window.ui.tabGlobalOptions);
    save(&window, "main-window-options.png");

    SettingsFields fields{window.clone_lists_folder, window.metadata_folder,     window.mia_folder,
                          window.ra_folder,          window.quick_import_folder, window.clone_list_metadata_url};
    // The dialog is built directly and opened with show(), which returns at once. The menu action
    // would block until the dialog is closed, leaving no room for a picture here.
    SettingsWindow settings(session.config, fields, {}, &window);
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    save(&settings, "settings.png");
    settings.close();

    AboutWindow about(&window);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    save(&about, "about.png");
    about.close();

    window.ui.actionCloneListNameTool->trigger();
    auto* tool = qobject_cast<TitleToolWindow*>(window.new_window.data());
    QVERIFY(tool);
    QVERIFY(QTest::qWaitForWindowExposed(tool));
    QTest::keyClicks(tool->ui.lineEditEnterName, QStringLiteral("Title, The (USA) (Rev 1)"));
    save(tool, "title-tool.png");
    tool->close();
    window.hide();
  }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file; without
// it the code that moc generates for the class would be missing at link time.
PELLIX_GUI_TEST(GuiGlobalTest)
#include "gui_global_test.moc"
