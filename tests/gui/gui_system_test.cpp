// Tests of the System settings tab: a round trip of every System control through the system
// settings file, the tab following the selected DAT, the file created with defaults, refused
// system names and files, the override boxes, the path choosers and clear buttons, the option
// rules, the Delete key of the lists, and a screenshot of the loaded tab.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest/QtTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gui_test_files.hpp"
#include "gui_test_registry.hpp"
#include "modules/constants.hpp"
#include "modules/gui/gui_config.hpp"
#include "modules/gui/gui_dat_list.hpp"
#include "modules/gui/gui_init.hpp"
#include "modules/gui/gui_system.hpp"
#include "modules/gui/gui_utils.hpp"
#include "modules/gui/gui_widgets.hpp"

namespace fs = std::filesystem;

namespace {

// Rows are read from top to bottom, so the result keeps the order shown and a comparison also
// checks order. Tests for which the order has no meaning wrap both sides in sorted().
std::vector<std::string> texts_of(const QListWidget* list) {
  std::vector<std::string> texts;
  for (int row = 0; row < list->count(); ++row) texts.push_back(list->item(row)->text().toStdString());
  return texts;
}

// Puts a list into one string for the snapshot: {"USA", "UK"} gives "USA|UK", and an empty list
// gives an empty string. As order is kept, a list that was merely reordered compares as changed.
std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += (out.empty() ? "" : "|") + text;
  return out;
}

// Takes `all` by value, so the caller's vector stays as it was. The names that remain keep their
// order, and a name in `gone` that `all` doesn't hold is ignored.
std::vector<std::string> without(std::vector<std::string> all, const std::vector<std::string>& gone) {
  std::erase_if(all, [&](const std::string& name) { return std::find(gone.begin(), gone.end(), name) != gone.end(); });
  return all;
}

// Sorts its own copy, so two lists can be compared whatever their order. Duplicates are kept and
// still count as a difference.
std::vector<std::string> sorted(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

// A Logiqx DAT file whose header names `name`.
std::string logiqx_dat(const std::string& name) {
  // The name is placed in the XML as it stands, so callers must pass one without characters such
  // as & or <. It fills both the name and the description of the header; the single game makes the
  // file a complete small DAT.
  return "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>" + name + "</name>\n\t\t<description>" + name +
         "</description>\n\t\t<version>1</version>\n\t</header>\n\t<game name=\"Title (USA)\">\n\t\t<description>Title "
         "(USA)</description>\n\t\t<rom name=\"Title (USA).bin\" size=\"1\" crc=\"00000000\"/>\n\t</game>\n</datafile>\n";
}

// A program folder with the program data that windows built one after another share.
struct ProgramFolder {
  // Declared before `root` because members are initialised in this order and `root` is built from
  // the directory's path. QTemporaryDir deletes the folder when it is destroyed, so a test
  // declares its ProgramFolder ahead of the windows that use it.
  QTemporaryDir dir;
  fs::path root;
  ProgramFolder() : root(dir.path().toStdString()) {
    fs::create_directories(root / "config");
    // copy_file() doesn't create missing parent folders, so the config folder has to be made
    // first. It throws when the copy fails, so a test never goes on without the program data.
    fs::copy_file(fs::path(PELLIX_SOURCE_DIR) / "config" / "internal-config.json",
                  root / "config" / "internal-config.json");
  }
};

// One main window on a fresh settings object read from the program folder.
struct Window {
  // The tests read and change the settings object and the DAT details after the window was built
  // on them, so both must outlive it. Members are destroyed in reverse order, so declaring the
  // window last makes it go first.
  Config config;
  DatDetails dat_details;
  std::unique_ptr<MainWindow> window;

  explicit Window(const ProgramFolder& folder) {
    // The settings object is filled before the window is built on it. The clone list and metadata
    // folders take their places from it too, which is why they are created after this line.
    config = import_config(folder.root);
    fs::create_directories(config.path_clone_list);
    fs::create_directories(config.path_metadata);
    // The runner given to the window is an empty function, so no test here can start a real run.
    window = std::make_unique<MainWindow>(config, dat_details, [](const UserInput&) {});
  }
  Ui_MainWindow& ui() { return window->ui; }
  SystemTab* tab() { return system_tab(window.get()); }
  // Joins the name and ".yaml" without checking the name: "Acme - Skybox" gives "Acme -
  // Skybox.yaml" in the systems folder. A test calls it with names that are usable as file names.
  fs::path system_file(const std::string& system) { return fs::path(config.system_settings_path) / (system + ".yaml"); }

  // Lists `name` under `system` without reading a header.
  void list(const std::string& name, const std::string& system) {
    // The details go in before the row, so a listed row has its system name by the time it is
    // selected. The path leads nowhere on purpose: the system name comes from this entry, not from
    // a header.
    dat_details.insert(name, DatDetail{system, "/nowhere/" + name});
    QListWidget* dats = ui().listWidgetOpenFiles;
    // Goes from the last row to the first, so removing a row doesn't shift the ones still to be
    // looked at. takeItem() hands the item over to the caller, hence the delete.
    for (int row = dats->count() - 1; row >= 0; --row)
      if (dats->item(row)->text() == NO_DATS_ITEM) delete dats->takeItem(row);
    dats->addItem(QString::fromStdString(name));
  }
  QListWidgetItem* item(const std::string& name) {
    // Matches the whole text, so "a.dat" doesn't find a longer name that contains it. The result
    // is null when there is no such row; select() passes it on unchecked, so its name has to be
    // listed first.
    const auto found = ui().listWidgetOpenFiles->findItems(QString::fromStdString(name), Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
  }
  // Selects the DAT list row `name` and loads it as a click does.
  SystemLoad select(const std::string& name) {
    // Clearing first means that exactly the wanted row is selected, whatever the test selected
    // before.
    ui().listWidgetOpenFiles->clearSelection();
    ui().listWidgetOpenFiles->setCurrentItem(item(name));
    // Changing the current row from code sends no click signal, so the load is called directly.
    // That also gives the test the load's result, which a click would not hand back.
    return tab()->system_settings(ui().listWidgetOpenFiles);
  }
  // A system file written by hand: the version line, `sections`, and every other section empty.
  void write_system_file(const std::string& system, const std::string& sections) {
    // The caller's sections come first, and the headings they lack are added after them with no
    // entries. A case can thus name one section and still produce a file with all the section
    // headings.
    std::string text = "config version: 2.4.0\n" + sections;
    for (const char* key : {"paths", "language order", "region order", "localization order", "video order",
                            "list prefix", "list suffix", "exclude", "include", "filters", "exclusions and options"}) {
      const std::string heading = std::string(key) + ":\n";
      // The heading must start a line. The newline put before `sections` lets its first line match
      // as well. The entry "- exclude:" has a space before the word, so it isn't taken for the
      // "exclude" section and that heading is still added. "paths: [unclosed" doesn't match
      // either, as the heading needs a newline right after the colon.
      if (("\n" + sections).find("\n" + heading) == std::string::npos) text += heading;
    }
    write_text_file(system_file(system), text);
  }
};

// What every System control shows: check states, list entries, the combo, the fields, the path
// labels and window fields, and the two option frames.
std::map<std::string, std::string> system_snapshot(MainWindow& window) {
  // Controls are found by type and stored under their object names, so a new box, list, field or
  // path label on the tab enters the snapshot by itself. Other kinds of control have to be added
  // by hand, as the combo box is below.
  Ui_MainWindow& ui = window.ui;
  std::map<std::string, std::string> shown;
  // The state is stored as a number, 0 for unchecked, 1 for partly checked and 2 for checked, so a
  // partly checked Unlicensed (all) box differs from a fully checked one.
  for (QCheckBox* box : ui.tabSystemSettings->findChildren<QCheckBox*>())
    shown[box->objectName().toStdString()] = std::to_string(static_cast<int>(box->checkState()));
  for (QListWidget* list : ui.tabSystemSettings->findChildren<QListWidget*>())
    shown[list->objectName().toStdString()] = joined(texts_of(list));
  for (QLineEdit* edit : ui.tabSystemSettings->findChildren<QLineEdit*>())
    shown[edit->objectName().toStdString()] = edit->text().toStdString();
  for (QTextEdit* edit : ui.tabSystemSettings->findChildren<QTextEdit*>())
    shown[edit->objectName().toStdString()] = edit->toPlainText().toStdString();
  for (ElisionLabel* label : ui.tabSystemSettings->findChildren<ElisionLabel*>())
    shown[label->objectName().toStdString()] = label->text().toStdString();
  // The combo box and its explanation label are of types the searches above don't cover, so they
  // are added by name.
  shown["comboBoxSystemChooseCompilationsMode"] =
      std::to_string(ui.comboBoxSystemChooseCompilationsMode->currentIndex());
  shown["labelSystemCompilationsExplanation"] = ui.labelSystemCompilationsExplanation->text().toStdString();
  // isHidden() tells whether the frame itself was hidden. isVisible() would be false for both
  // frames as long as the window isn't shown, and most tests never show it.
  shown["frameSystemOptions1G1RPrefix"] = ui.frameSystemOptions1G1RPrefix->isHidden() ? "hidden" : "shown";
  shown["frameSystemOptionsTrace"] = ui.frameSystemOptionsTrace->isHidden() ? "hidden" : "shown";
  // The window's path fields are recorded beside the labels that show them, so a load that updates
  // one and forgets the other is noticed.
  shown["system_output_folder"] = window.system_output_folder;
  shown["system_clone_list"] = window.system_clone_list;
  shown["system_metadata_file"] = window.system_metadata_file;
  shown["system_mia_file"] = window.system_mia_file;
  shown["system_ra_file"] = window.system_ra_file;
  return shown;
}

// The override boxes and the object names of the widgets each one switches.
struct OverrideCase {
  // Widgets are named by text rather than held by pointer, because the table is shared by tests
  // that each build a window of their own. widget() turns a name into the widget of a given
  // window.
  const char* box;
  std::vector<const char*> group;
};

// The table is built on the first call and lives until the program ends, so the reference stays
// valid for all callers. Each name must match an object name of the form: widget() gives null for
// an unknown one, and the tests use its result directly. The exclusions group is a sample of five
// boxes and the two buttons, not the full set.
const std::vector<OverrideCase>& override_cases() {
  static const std::vector<OverrideCase> cases = {
      {"checkBoxSystemOverridePaths",
       {"buttonSystemChooseOutput",
        "labelSystemSelectOutput",
        "labelSystemOutputFolder",
        "buttonSystemClearOutput",
        "buttonSystemChooseCloneList",
        "labelSystemSelectCloneList",
        "labelSystemCloneList",
        "buttonSystemClearCloneList",
        "buttonSystemChooseMetadataFile",
        "labelSystemSelectMetadataFile",
        "labelSystemMetadataFile",
        "buttonSystemClearMetadataFile",
        "buttonSystemChooseMIAFile",
        "labelSystemSelectMIAFile",
        "labelSystemMIAFile",
        "buttonSystemClearMIAFile",
        "buttonSystemChooseRAFile",
        "labelSystemSelectRAFile",
        "labelSystemRAFile",
        "buttonSystemClearRAFile",
        "checkBoxSystemReplaceInputDats"}},
      {"checkBoxSystemOverrideRegions",
       {"buttonSystemRegionAllLeft", "buttonSystemRegionAllRight", "buttonSystemRegionDown", "buttonSystemRegionLeft",
        "buttonSystemRegionRight", "buttonSystemRegionUp", "listWidgetSystemAvailableRegions",
        "listWidgetSystemSelectedRegions", "buttonSystemDefaultRegionOrder"}},
      {"checkBoxSystemOverrideLanguages",
       {"buttonSystemLanguageAllLeft", "buttonSystemLanguageAllRight", "buttonSystemLanguageDown",
        "buttonSystemLanguageLeft", "buttonSystemLanguageRight", "buttonSystemLanguageUp",
        "listWidgetSystemAvailableLanguages", "listWidgetSystemSelectedLanguages"}},
      {"checkBoxSystemOverrideLocalization",
       {"buttonSystemLocalizationAllLeft", "buttonSystemLocalizationAllRight", "buttonSystemLocalizationDown",
        "buttonSystemLocalizationLeft", "buttonSystemLocalizationRight", "buttonSystemLocalizationUp",
        "listWidgetSystemLocalizationAvailableLanguages", "listWidgetSystemLocalizationSelectedLanguages"}},
      {"checkBoxSystemOverrideVideo",
       {"buttonSystemVideoStandardDown", "buttonSystemVideoStandardUp", "listWidgetSystemVideoStandards"}},
      {"checkBoxSystemOverrideExclusions",
       {"checkBoxSystemExcludeAddOns", "checkBoxSystemExcludeGames", "checkBoxSystemExcludeUnlicensedAll",
        "checkBoxSystemExcludePirate", "checkBoxSystemExcludeVideo", "buttonSystemSelectAllExclude",
        "buttonSystemDeselectAllExclude"}},
      {"checkBoxSystemOverrideOptions", {"scrollAreaSystemOptions"}},
      {"checkBoxSystemOverridePostFilter", {"textEditSystemFilterInclude"}},
  };
  return cases;
}

// Searches the window's whole tree of children, so a name is found on whichever page it sits.
QWidget* widget(MainWindow& window, const char* name) { return window.findChild<QWidget*>(QLatin1String(name)); }

}  // namespace

// Each test starts from its own ProgramFolder, so no settings file carries over to the next. The
// usual order is to list a DAT, write its system file if the test needs particular values, select
// the DAT to load that file, and then check the controls or the file. The order matters: select()
// needs the row, and a load creates a default file where none was written.
class GuiSystemTest : public QObject {
  Q_OBJECT

 private slots:
  // Every System control set away from its default, saved, and read back by a fresh window on a
  // fresh settings object of the same program folder.
  void every_control_round_trips() {
    ProgramFolder folder;
    std::map<std::string, std::string> defaults;
    std::map<std::string, std::string> saved;
    {
      // The first window and its settings object live in this inner scope and are gone before the
      // second pair is built. What the second window shows can then come from the files alone.
      Window w(folder);
      w.list("a.dat", "Acme - Skybox");
      QCOMPARE(w.select("a.dat"), SystemLoad::LOADED);
      // Taken after a load, so the comparison starts from the defaults as the tab shows them and
      // not from the bare form.
      defaults = system_snapshot(*w.window);
      Ui_MainWindow& ui = w.ui();
      // The override boxes come first because their groups are off until then, and click() on a
      // disabled button does nothing.
      for (const OverrideCase& c : override_cases()) qobject_cast<QCheckBox*>(widget(*w.window, c.box))->click();

      // The output path holds ": " and " #". In YAML an unquoted text with these would be read as
      // a key with a value or be cut at a comment, so the path survives the round trip only if it
      // is written quoted.
      const std::map<PathInput, QString> chosen = {{PathInput::FOLDER, QStringLiteral("/roms/out: one #1")},
                                                   {PathInput::CLONE, QStringLiteral("/data/clone.json")},
                                                   {PathInput::METADATA, QStringLiteral("/data/meta.json")},
                                                   {PathInput::MIA, QStringLiteral("/data/mia.json")},
                                                   {PathInput::RA, QStringLiteral("/data/ra.json")}};
      // Stands in for the file dialogs: each chooser kind gets its own answer, so a button wired
      // to the wrong kind would show a wrong path. The function refers to the local `chosen`,
      // which is why the previous chooser is put back before this scope ends.
      const PathChooser previous =
          set_path_chooser([&](QWidget*, PathInput kind, const QString&, const QString&) { return chosen.at(kind); });
      for (QPushButton* button :
           {ui.buttonSystemChooseOutput, ui.buttonSystemChooseCloneList, ui.buttonSystemChooseMetadataFile,
            ui.buttonSystemChooseMIAFile, ui.buttonSystemChooseRAFile}) {
        button->click();
      }
      set_path_chooser(previous);
      // Comes after the choose buttons, because a checked Replace switches the output button off
      // and a click on it would then have no effect.
      ui.checkBoxSystemReplaceInputDats->click();

      // Japan ahead of USA and UK is an order of the test's own, so the reload shows that order is
      // saved and not just membership.
      const std::vector<std::string> regions = {"Japan", "USA", "UK"};
      ui.listWidgetSystemSelectedRegions->clear();
      ui.listWidgetSystemSelectedRegions->addItems({"Japan", "USA", "UK"});
      ui.listWidgetSystemAvailableRegions->clear();
      // The remaining regions go to the available list in their default order. A load fills that
      // list itself, and the snapshots compare it entry by entry, so both membership and order
      // must agree with what the load will show.
      for (const std::string& region : without(w.tab()->default_region_order(), regions))
        ui.listWidgetSystemAvailableRegions->addItem(QString::fromStdString(region));
      ui.listWidgetSystemSelectedLanguages->addItems({"Japanese", "English"});
      // Deleting a list item also takes it out of its list. A language moved to the selected side
      // must leave the available side, or the reloaded tab, which shows it once, would differ from
      // the snapshot.
      qDeleteAll(ui.listWidgetSystemAvailableLanguages->findItems(QStringLiteral("Japanese"), Qt::MatchExactly));
      qDeleteAll(ui.listWidgetSystemAvailableLanguages->findItems(QStringLiteral("English"), Qt::MatchExactly));
      ui.listWidgetSystemLocalizationSelectedLanguages->addItems({"German", "French"});
      qDeleteAll(
          ui.listWidgetSystemLocalizationAvailableLanguages->findItems(QStringLiteral("German"), Qt::MatchExactly));
      qDeleteAll(
          ui.listWidgetSystemLocalizationAvailableLanguages->findItems(QStringLiteral("French"), Qt::MatchExactly));
      // There is one list of video standards and nothing to move them to, so order is all that can
      // change here. Reversing it gives an order other than the default.
      std::vector<std::string> video = texts_of(ui.listWidgetSystemVideoStandards);
      std::reverse(video.begin(), video.end());
      ui.listWidgetSystemVideoStandards->clear();
      for (const std::string& standard : video)
        ui.listWidgetSystemVideoStandards->addItem(QString::fromStdString(standard));

      // The argument `true` picks the System tab's box rather than its global counterpart. The
      // boxes all start unchecked, so one click checks each.
      for (const TitleKind& kind : title_kinds_by_letter())
        exclusion_checkbox(w.window.get(), true, kind.item)->click();
      for (const RunOption& option : RUN_OPTIONS) {
        QCheckBox* checkbox = scope_checkbox(w.window.get(), true, option.item);
        // Legacy is left out because Disable 1G1R keeps it off. The check for an already checked
        // box is needed because one click can check another box: Prefer Retro also checks
        // RetroAchievements, and a second click there must not undo that.
        if (option.word != "legacy" && !checkbox->isChecked()) checkbox->click();
      }
      ui.checkBoxSystemOptionsTrace->click();
      ui.comboBoxSystemChooseCompilationsMode->setCurrentIndex(2);
      // The text is a"b\c, with the two characters that have to be escaped inside a double-quoted
      // YAML string. The suffix below begins with a space, which an unquoted value would lose.
      ui.lineEditSystemOptions1G1RPrefix->setText(QStringLiteral("a\"b\\c"));
      ui.lineEditSystemOptions1G1RSuffix->setText(QStringLiteral(" .zip"));
      ui.lineEditSystemOptionsTrace->setText(QStringLiteral("Mario.*\\(USA\\)"));
      // setPlainText() keeps the angle brackets as typed; setting the text as HTML would swallow
      // them as tags. The three lines also check that entries beginning with "(", "<" and "/" come
      // back unchanged and in order.
      ui.textEditSystemExclude->setPlainText(QStringLiteral("(Beta)\n<Title \"Quoted\" (USA)>\n/\\(Proto\\)"));
      // A leading "|" starts a block text in YAML and ": " separates a key from its value, so this
      // line too relies on being quoted in the file.
      ui.textEditSystemInclude->setPlainText(QStringLiteral("|Include: me"));
      ui.textEditSystemFilterInclude->setPlainText(QStringLiteral("Zelda\n<b>bold</b>"));
      // setCurrentIndex() doesn't send the signal that a user's choice sends, so it is sent here.
      // It stands last so that whatever answers it finds all controls in their final state.
      emit ui.comboBoxSystemChooseCompilationsMode->activated(2);
      saved = system_snapshot(*w.window);
    }

    // Each control was moved away from its default, Legacy aside (Disable 1G1R excludes it).
    std::set<std::string> unchanged;
    // Both snapshots come from the same window and so have the same keys; at() would throw if one
    // were missing.
    for (const auto& [name, value] : saved)
      if (defaults.at(name) == value) unchanged.insert(name);
    // Comparing the set of names shows which controls were forgotten. A control newly added to the
    // tab makes this fail until the test gives it a value other than its default, which keeps the
    // round trip complete.
    QCOMPARE(unchanged, (std::set<std::string>{"checkBoxSystemOptionsLegacy"}));

    Window fresh(folder);
    // The list of DATs isn't part of the system file, so the new window has to be given the DAT
    // again before its system can be loaded.
    fresh.list("a.dat", "Acme - Skybox");
    QCOMPARE(fresh.select("a.dat"), SystemLoad::LOADED);
    const std::map<std::string, std::string> loaded = system_snapshot(*fresh.window);
    // Compared one control at a time so that a failure names the control and both values.
    for (const auto& [name, value] : saved) {
      const std::string message = name + ": saved '" + value + "', loaded '" + loaded.at(name) + "'";
      QVERIFY2(loaded.at(name) == value, message.c_str());
    }
    Ui_MainWindow& ui = fresh.ui();
    QVERIFY(ui.tabWidgetSystemSettings->isEnabled());
    QCOMPARE(fresh.config.system_name, std::string("Acme - Skybox"));
    // The loaded rules: Replace keeps the output widgets off inside the overriding Paths page;
    // Disable 1G1R keeps Legacy off; the RetroAchievements lock is not applied by a load.
    for (QWidget* output :
         {static_cast<QWidget*>(ui.buttonSystemChooseOutput), static_cast<QWidget*>(ui.buttonSystemClearOutput),
          static_cast<QWidget*>(ui.labelSystemSelectOutput), static_cast<QWidget*>(ui.labelSystemOutputFolder)}) {
      QVERIFY2(!output->isEnabled(), qPrintable(output->objectName()));
    }
    // This button belongs to the same Paths group. That it is on shows that the output widgets
    // above are off because of Replace and not because the whole group is.
    QVERIFY(ui.buttonSystemChooseCloneList->isEnabled());
    QVERIFY(!ui.checkBoxSystemOptionsLegacy->isEnabled());
    QVERIFY(ui.checkBoxSystemOptionsRetroAchievements->isEnabled());
  }

  // Selecting a DAT whose system has no file creates it with the defaults, and the tab shows
  // them; the load itself raises no save.
  void missing_file_is_created_with_defaults() {
    ProgramFolder folder;
    Window w(folder);
    w.list("a.dat", "Acme - Skybox");
    // Reading the settings has already created the user settings file. With it removed, its return
    // after the load would reveal a save, which is what is checked below.
    fs::remove(w.config.user_config_file);
    QVERIFY(!fs::exists(w.system_file("Acme - Skybox")));
    QCOMPARE(w.select("a.dat"), SystemLoad::LOADED);
    QVERIFY(fs::exists(w.system_file("Acme - Skybox")));
    QVERIFY2(!fs::exists(w.config.user_config_file), "a load must not save");

    const std::string file = read_text(w.system_file("Acme - Skybox"));
    // In the third text the part after "#" is a YAML comment, so "clone list" has no value. It
    // reads back as an empty path, and the label shows its not-selected text.
    for (const char* line : {"- override exclusions: false\n", "- override options: false",
                             "- override: false\n- clone list: # clonelists/your-clone-list.json\n"}) {
      QVERIFY2(file.find(line) != std::string::npos, line);
    }
    // Covers the groups that use the plain "override" marker. Exclusions and options have markers
    // of their own, "override exclusions" and "override options", which the first two texts above
    // cover.
    QVERIFY(file.find("- override: true") == std::string::npos);

    Ui_MainWindow& ui = w.ui();
    for (const OverrideCase& c : override_cases()) {
      QVERIFY2(!qobject_cast<QCheckBox*>(widget(*w.window, c.box))->isChecked(), c.box);
      // isEnabled() is also false when a widget's parent is off, so this checks whether a user
      // could reach the widget. The load has switched the tab itself on, so it is the override
      // boxes that count here.
      for (const char* name : c.group) QVERIFY2(!widget(*w.window, name)->isEnabled(), name);
    }
    // These two fields have no override box, so they are usable even while all the overrides are
    // off.
    QVERIFY(ui.textEditSystemInclude->isEnabled());
    QVERIFY(ui.textEditSystemExclude->isEnabled());
    QCOMPARE(ui.labelSystemOutputFolder->text(), OUTPUT_NOT_FOUND);
    QCOMPARE(ui.labelSystemCloneList->text(), CLONE_LIST_NOT_FOUND);
    QCOMPARE(ui.labelSystemRAFile->text(), RA_FILE_NOT_FOUND);
    QCOMPARE(w.window->system_clone_list, std::string());

    std::vector<std::string> default_regions = w.config.region_order_default;
    // The tab's lists leave "United Kingdom" out, so it is dropped from the expected order too.
    // std::erase() changes nothing if the name isn't there.
    std::erase(default_regions, "United Kingdom");
    QCOMPARE(texts_of(ui.listWidgetSystemSelectedRegions), default_regions);
    QCOMPARE(ui.listWidgetSystemAvailableRegions->count(), 0);
    std::vector<std::string> languages;
    // Only the names, the keys of the map, appear on the tab. The map's order needn't be that of
    // the list, so both sides are sorted before they are compared.
    for (const auto& [name, code] : w.config.languages) languages.push_back(name);
    QCOMPARE(ui.listWidgetSystemSelectedLanguages->count(), 0);
    QCOMPARE(sorted(texts_of(ui.listWidgetSystemAvailableLanguages)), sorted(languages));
    QCOMPARE(ui.listWidgetSystemLocalizationSelectedLanguages->count(), 0);
    QCOMPARE(sorted(texts_of(ui.listWidgetSystemLocalizationAvailableLanguages)), sorted(languages));
    // Compared without sorting, because the order of the video standards is the setting itself.
    QCOMPARE(texts_of(ui.listWidgetSystemVideoStandards), w.config.video_order_default);
    for (QCheckBox* box : w.tab()->system_exclude_checkboxes())
      QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
    for (QCheckBox* box : w.tab()->system_options_checkboxes())
      QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
    QCOMPARE(ui.comboBoxSystemChooseCompilationsMode->currentIndex(), 0);
    QCOMPARE(ui.labelSystemCompilationsExplanation->text().toStdString(), COMPILATIONS_DEFAULT);
    QVERIFY(ui.frameSystemOptions1G1RPrefix->isHidden());
    QVERIFY(ui.frameSystemOptionsTrace->isHidden());
    QVERIFY(ui.textEditSystemExclude->toPlainText().isEmpty());
    QVERIFY(ui.textEditSystemFilterInclude->toPlainText().isEmpty());
    QCOMPARE(ui.labelSystemSettings->text(), QStringLiteral("These settings are only for <b>Acme - Skybox</b>."));
  }

  // Two real DATs of two systems: a click on each row, and the arrow keys, show each one's file.
  void tab_follows_the_selected_dat() {
    ProgramFolder folder;
    Window w(folder);
    const fs::path dats = folder.root / "dats";
    // Real files, unlike in the other tests, because here the system names have to come out of the
    // headers when the DATs are added.
    write_text_file(dats / "a.dat", logiqx_dat("Acme - Skybox"));
    write_text_file(dats / "b.dat", logiqx_dat("Brill - Nova"));
    // b.dat is passed first, yet the arrow steps below expect it under a.dat, so the test also
    // relies on the list putting its rows in order of name.
    add_dat_files(
        w.ui().listWidgetOpenFiles, w.dat_details, w.config, w.window.get(),
        {QString::fromStdString((dats / "b.dat").string()), QString::fromStdString((dats / "a.dat").string())});
    // The names are read back from the details instead of being taken from the header text, so the
    // settings files are written for the names the window really uses.
    const std::string system_a = w.dat_details.find("a.dat")->second.system_name;
    const std::string system_b = w.dat_details.find("b.dat")->second.system_name;
    QVERIFY(!system_a.empty());
    QVERIFY(system_a != system_b);
    // The two files are opposites in each value checked below: Games with the override on, and
    // Demos with it off. A tab that kept one value from the system before would fail at the next
    // step.
    w.write_system_file(system_a, "exclusions and options:\n- override exclusions: true\n- exclude: g\n");
    w.write_system_file(system_b, "exclusions and options:\n- override exclusions: false\n- exclude: d\n");

    w.window->show();
    // Mouse clicks are sent by position, so the window has to be on screen and laid out before the
    // rows have usable places.
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    w.ui().tabWidgetSettings->setCurrentIndex(1);
    QListWidget* list = w.ui().listWidgetOpenFiles;
    auto click_row = [&](const std::string& name) {
      QListWidgetItem* item = w.item(name);
      // A row outside the visible area has no place that can be clicked, so it is scrolled into
      // view first. The click goes to the viewport, as the item's rectangle is given in its
      // coordinates.
      list->scrollToItem(item);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    };
    struct Step {
      const char* label;
      std::function<void()> act;
      // Points at one of the two local names, so the later check whether the step shows system a
      // can compare addresses.
      const std::string* system;
      bool games;
      bool demos;
    };
    // The steps build on each other: the click on a.dat puts the current row at the top, Down then
    // moves to b.dat and Up back to a.dat. Changing the order would change what the keys reach.
    const Step steps[] = {
        {"click b.dat", [&] { click_row("b.dat"); }, &system_b, false, true},
        {"click a.dat", [&] { click_row("a.dat"); }, &system_a, true, false},
        {"arrow down", [&] { QTest::keyClick(list, Qt::Key_Down); }, &system_b, false, true},
        {"arrow up", [&] { QTest::keyClick(list, Qt::Key_Up); }, &system_a, true, false},
    };
    for (const Step& step : steps) {
      step.act();
      QVERIFY2(w.config.system_name == *step.system, step.label);
      QVERIFY2(w.ui().tabWidgetSystemSettings->isEnabled(), step.label);
      QVERIFY2(w.ui().checkBoxSystemExcludeGames->isChecked() == step.games, step.label);
      QVERIFY2(w.ui().checkBoxSystemExcludeDemos->isChecked() == step.demos, step.label);
      QVERIFY2(w.ui().checkBoxSystemOverrideExclusions->isChecked() == (step.system == &system_a), step.label);
      // The heading is written as HTML, so the name is escaped here in the same way before it is
      // looked for.
      QVERIFY2(w.ui().labelSystemSettings->text().contains(QString::fromStdString(*step.system).toHtmlEscaped()),
               step.label);
    }

    // A click on a box saves into the file of the system shown, and only that one.
    const std::string file_b = read_text(w.system_file(system_b));
    w.ui().checkBoxSystemExcludeBIOS->click();
    // The last step left system a on show, whose file held "g". Checking BIOS adds its letter "B",
    // and the letters are written as one word with B ahead: "Bg".
    QVERIFY(read_text(w.system_file(system_a)).find("- exclude: Bg") != std::string::npos);
    QCOMPARE(read_text(w.system_file(system_b)), file_b);
  }

  // Nothing selected, the placeholder or an unlisted row: nothing changes, no file is made.
  void nothing_usable_selected_changes_nothing() {
    ProgramFolder folder;
    Window w(folder);
    QListWidget* list = w.ui().listWidgetOpenFiles;
    // A new window starts with the placeholder in its first row; the second case below selects it.
    QCOMPARE(list->item(0)->text(), NO_DATS_ITEM);
    struct Case {
      const char* label;
      std::function<void()> select;
    };
    const Case cases[] = {
        {"nothing selected", [&] { list->clearSelection(); }},
        {"placeholder", [&] { list->setCurrentRow(0); }},
        {"unlisted row",
         [&] {
           // This row has a text but no entry in the DAT details, so no system can be found for
           // it.
           list->addItem(QStringLiteral("ghost.dat"));
           list->setCurrentItem(list->findItems(QStringLiteral("ghost.dat"), Qt::MatchExactly).front());
         }},
    };
    for (const Case& c : cases) {
      c.select();
      QVERIFY2(w.tab()->system_settings(list) == SystemLoad::UNCHANGED, c.label);
      QVERIFY2(!w.ui().tabWidgetSystemSettings->isEnabled(), c.label);
      // The folder starts out empty, so a single file in it would mean that a load had created
      // settings for something that isn't a DAT.
      QVERIFY2(fs::is_empty(w.config.system_settings_path), c.label);
    }
    w.ui().listWidgetOpenFiles->clearSelection();
    // Checks the same through the list's own key handling instead of a direct call to the load.
    QTest::keyClick(list, Qt::Key_A);
    QVERIFY(fs::is_empty(w.config.system_settings_path));
  }

  // An empty or unsafe system name, or a file the reader refuses: the tab is switched off, no
  // system is named, and no save writes a system file (the file shown before keeps its text).
  void refused_systems_leave_the_tab_off() {
    ProgramFolder folder;
    Window w(folder);
    // The good system is loaded before each refused one. Of the unusable names, "../escape" with
    // ".yaml" added would name a file beside the systems folder, and "a/b" one in a folder below
    // it.
    w.list("good.dat", "Acme - Skybox");
    w.list("empty.dat", "");
    w.list("up.dat", "..");
    w.list("escape.dat", "../escape");
    w.list("slash.dat", "a/b");
    w.list("broken.dat", "Broken - Box");
    // The bracket is never closed, so the YAML reader refuses the file. The headings added after
    // this line don't change that.
    w.write_system_file("Broken - Box", "paths: [unclosed\n");
    const std::string broken_before = read_text(w.system_file("Broken - Box"));
    for (const char* name : {"empty.dat", "up.dat", "escape.dat", "slash.dat", "broken.dat"}) {
      QCOMPARE(w.select("good.dat"), SystemLoad::LOADED);
      // The click saves the good system, so its file holds a state the tab has just written. The
      // text is read after this and has to be the same once the refused system was selected and
      // saved.
      w.ui().checkBoxSystemOverrideExclusions->click();
      const std::string good_before = read_text(w.system_file("Acme - Skybox"));
      QVERIFY2(w.select(name) == SystemLoad::REFUSED, name);
      QVERIFY2(!w.ui().tabWidgetSystemSettings->isEnabled(), name);
      QVERIFY2(w.config.system_name.empty(), name);
      // The save must succeed, as the user settings are still written, but with no system named it
      // must leave the system files alone. A leftover name would write the tab's values into the
      // wrong system's file.
      QVERIFY(write_config(w.window.get(), w.dat_details, w.config));
      QVERIFY2(read_text(w.system_file("Acme - Skybox")) == good_before, name);
    }
    QCOMPARE(read_text(w.system_file("Broken - Box")), broken_before);
    std::vector<std::string> files;
    // The whole program folder is searched, not just the systems folder, so a file created one
    // level up by "../escape" would be found as well.
    for (const auto& entry : fs::recursive_directory_iterator(folder.root))
      if (entry.path().extension() == ".yaml") files.push_back(entry.path().filename().string());
    QCOMPARE(sorted(files), (std::vector<std::string>{"Acme - Skybox.yaml", "Broken - Box.yaml", "user-config.yaml"}));

    // A file that cannot be created: the systems folder is a plain file now.
    w.list("new.dat", "New - Box");
    QCOMPARE(w.select("good.dat"), SystemLoad::LOADED);
    // Replacing the folder with a plain file makes the creation fail whatever rights the test runs
    // with; a write-protected folder would not stop a privileged user. The good system's file goes
    // with the folder, so that system is loaded before.
    fs::remove_all(w.config.system_settings_path);
    write_text_file(w.config.system_settings_path, "not a folder\n");
    QCOMPARE(w.select("new.dat"), SystemLoad::REFUSED);
    QVERIFY(!w.ui().tabWidgetSystemSettings->isEnabled());
    QVERIFY(w.config.system_name.empty());
    // The failed load must not have replaced or emptied what stands in the folder's place.
    QCOMPARE(read_text(w.config.system_settings_path), std::string("not a folder\n"));
  }

  // A system whose settings can't be had shows none of the values of the system shown before:
  // every box of the tab unchecked, every list, field and text empty, and the path labels at
  // their not-selected texts, whether its file can't be read or created or its name is unusable.
  void a_refused_system_shows_nothing_of_the_one_before() {
    ProgramFolder folder;
    Window w(folder);
    Ui_MainWindow& ui = w.ui();
    w.list("good.dat", "Acme - Skybox");
    // Gives boxes, lists, fields, texts, path labels and the combo box a value, so that a control
    // the refusal forgets to clear has something left to show.
    w.write_system_file("Acme - Skybox",
                        "paths:\n- override: true\n- clone list: /data/my list.json\n- output: /data/out\n"
                        "region order:\n- override: true\n- Japan\nlanguage order:\n- override: true\n- Japanese\n"
                        "video order:\n- override: true\n- PAL\nlist prefix:\n- pre\n"
                        "exclude:\n- Sky Title\ninclude:\n- Cloud Title\nfilters:\n- override: true\n- Kept\n"
                        "exclusions and options:\n- override exclusions: true\n- override options: true\n- d\n"
                        "- listnames\n- exclude: gfp\n- compilations: k\n- trace: Sky\n");
    w.list("broken.dat", "Broken - Box");
    w.write_system_file("Broken - Box", "paths: [unclosed\n");
    w.list("empty.dat", "");
    w.list("slash.dat", "a/b");
    w.list("new.dat", "New - Box");
    // A failed check returns from this function, not from the test. The failure is recorded and
    // the loop goes on, so the label in each message is what tells which DAT it belongs to.
    const auto shows_nothing = [&](const char* label) {
      QWidget* tab = ui.tabWidgetSystemSettings;
      for (const QCheckBox* box : tab->findChildren<QCheckBox*>()) {
        // Compares the state itself, so a partly checked Unlicensed (all) box counts as something
        // left behind too.
        QVERIFY2(box->checkState() == Qt::Unchecked,
                 qPrintable(QStringLiteral("%1: %2").arg(label, box->objectName())));
      }
      // Covers the available lists as well as the selected ones: a refused system offers no
      // entries to choose from either.
      for (const QListWidget* list : tab->findChildren<QListWidget*>()) {
        QVERIFY2(list->count() == 0, qPrintable(QStringLiteral("%1: %2").arg(label, list->objectName())));
      }
      for (const QLineEdit* edit : tab->findChildren<QLineEdit*>()) {
        QVERIFY2(edit->text().isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(label, edit->objectName())));
      }
      for (const QTextEdit* edit : tab->findChildren<QTextEdit*>()) {
        QVERIFY2(edit->toPlainText().isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(label, edit->objectName())));
      }
      QCOMPARE(ui.comboBoxSystemChooseCompilationsMode->currentIndex(), 0);
      // The table names each path's label and window field by pointers to members, so they are
      // applied to this window here. Both must be cleared: a field that kept its path would still
      // hold it while the label showed none.
      for (const SystemPath& path : system_paths()) {
        QCOMPARE((ui.*path.label)->text(), *path.not_selected);
        QVERIFY2((w.window.get()->*path.field).empty(), label);
      }
      QVERIFY2(!ui.tabWidgetSystemSettings->isEnabled(), label);
    };
    // new.dat has to come last, because its round removes the systems folder and the good system's
    // file with it.
    for (const char* dat : {"broken.dat", "empty.dat", "slash.dat", "new.dat"}) {
      if (std::string(dat) == "new.dat") {
        // The systems folder is a plain file now: the missing file can't be created there.
        fs::remove_all(w.config.system_settings_path);
        write_text_file(w.config.system_settings_path, "not a folder\n");
      }
      // False in the last round, where the folder is a plain file and the good system could not be
      // loaded.
      if (fs::is_directory(w.config.system_settings_path)) {
        QCOMPARE(w.select("good.dat"), SystemLoad::LOADED);
        // What the good system shows, so that there is something to be left behind.
        QVERIFY(ui.checkBoxSystemOverridePaths->isChecked());
        QCOMPARE(ui.labelSystemCloneList->text(), QStringLiteral("/data/my list.json"));
        QCOMPARE(ui.textEditSystemExclude->toPlainText(), QStringLiteral("Sky Title"));
        QVERIFY(ui.checkBoxSystemExcludeGames->isChecked());
        QCOMPARE(ui.lineEditSystemOptionsTrace->text(), QStringLiteral("Sky"));
      }
      QVERIFY2(w.select(dat) == SystemLoad::REFUSED, dat);
      shows_nothing(dat);
    }
  }

  // The heading shows the system name as text, whatever characters it holds.
  void heading_escapes_the_system_name() {
    ProgramFolder folder;
    Window w(folder);
    w.list("a.dat", "Tom & Jerry <Deluxe>");
    QCOMPARE(w.select("a.dat"), SystemLoad::LOADED);
    // The <b> tags are the heading's own markup, while the characters of the name appear as &amp;,
    // &lt; and &gt;. Unescaped, "<Deluxe>" would be taken for a tag and vanish from the heading.
    QCOMPARE(w.ui().labelSystemSettings->text(),
             QStringLiteral("These settings are only for <b>Tom &amp; Jerry &lt;Deluxe&gt;</b>."));
  }

  // A DAT whose system has no usable name says so above the tab it leaves off, instead of
  // heading settings "only for" an empty or unusable name.
  void heading_of_a_refused_system_says_why() {
    struct Case {
      const char* dat;
      const char* system;
      QString heading;
    };
    // The three headings cover the two reasons: no name at all, and a name that can't be a file
    // name. The last name also holds "&", so the refusal text is checked for escaping as well.
    const Case cases[] = {
        {"empty.dat", "",
         QStringLiteral("This DAT file's header doesn't name its system, so it has no system settings.")},
        {"up.dat", "..",
         QStringLiteral("The system name <b>..</b> can't be used as a file name, so its system settings can't be "
                        "shown.")},
        {"slash.dat", "A & B/C",
         QStringLiteral("The system name <b>A &amp; B/C</b> can't be used as a file name, so its system settings "
                        "can't be shown.")},
    };
    ProgramFolder folder;
    Window w(folder);
    w.list("good.dat", "Acme - Skybox");
    for (const Case& c : cases) w.list(c.dat, c.system);
    for (const Case& c : cases) {
      // Loading a usable system in each round puts the "only for" heading in place first, so the
      // refusal has to replace it.
      QCOMPARE(w.select("good.dat"), SystemLoad::LOADED);
      QVERIFY2(w.select(c.dat) == SystemLoad::REFUSED, c.dat);
      QCOMPARE(w.ui().labelSystemSettings->text(), c.heading);
      QVERIFY2(!w.ui().labelSystemSettings->text().contains(QStringLiteral("only for")), c.dat);
    }
    // After the refusals a usable system must bring the usual heading back.
    QCOMPARE(w.select("good.dat"), SystemLoad::LOADED);
    QCOMPARE(w.ui().labelSystemSettings->text(), QStringLiteral("These settings are only for <b>Acme - Skybox</b>."));
  }

  // A system settings file that can't be read, or can't be created, says so in the heading
  // above the tab it leaves off, naming the file and the place in it, instead of heading
  // settings "only for" that system.
  void heading_of_an_unusable_settings_file_says_where() {
    ProgramFolder folder;
    Window w(folder);
    w.list("good.dat", "Acme - Skybox");
    w.list("broken.dat", "Broken - Box");
    w.write_system_file("Broken - Box", "paths: [unclosed\n");
    // The heading is HTML, so the path is escaped before it is compared.
    const QString file = QString::fromStdString(w.system_file("Broken - Box").string()).toHtmlEscaped();
    QCOMPARE(w.select("good.dat"), SystemLoad::LOADED);
    QCOMPARE(w.select("broken.dat"), SystemLoad::REFUSED);
    const QString heading = w.ui().labelSystemSettings->text();
    QVERIFY2(!heading.contains(QStringLiteral("only for")), qPrintable(heading));
    // The text is fixed up to the line number and no further. The exact place is the YAML reader's
    // to decide, so below it is only checked that a column follows.
    QVERIFY2(heading.startsWith(QStringLiteral("The system settings file of <b>Broken - Box</b> can't be read: The "
                                               "settings file <b>") +
                                file + QStringLiteral("</b> isn't valid YAML at line ")),
             qPrintable(heading));
    QVERIFY2(heading.contains(QStringLiteral(", column ")), qPrintable(heading));

    // The systems folder is a plain file: a missing settings file can't be created there.
    w.list("new.dat", "New - Box");
    fs::remove_all(w.config.system_settings_path);
    write_text_file(w.config.system_settings_path, "not a folder\n");
    QCOMPARE(w.select("new.dat"), SystemLoad::REFUSED);
    // The expected text is 62 characters long, so the comparison stops right before the rest of
    // the message, which isn't fixed here. The path of the systems folder must then appear
    // somewhere in the whole heading.
    QCOMPARE(w.ui().labelSystemSettings->text().left(62),
             QStringLiteral("The system settings file of <b>New - Box</b> can't be created "));
    QVERIFY(w.ui().labelSystemSettings->text().contains(
        QString::fromStdString(w.config.system_settings_path).toHtmlEscaped()));
  }

  // Hand-written files: what each section's markers and entries show on the tab.
  void sections_load_as_shown() {
    ProgramFolder folder;
    Window w(folder);
    Ui_MainWindow& ui = w.ui();
    std::vector<std::string> all_languages;
    for (const auto& [name, code] : w.config.languages) all_languages.push_back(name);
    // The user's region order from the settings object, without "United Kingdom" as the tab shows
    // it. It is what a system without region entries is expected to display.
    std::vector<std::string> user_regions = w.config.region_order_user;
    std::erase(user_regions, "United Kingdom");
    struct Case {
      const char* label;
      std::string sections;
      // Each check runs after its system was loaded and reads the window's controls through
      // references to the locals of this test.
      std::function<void()> check;
    };
    const Case cases[] = {
        {"languages listed under false", "language order:\n- override: false\n- Japanese\n",
         [&] {
           // Languages listed under a false override are not shown as selected and stay among the
           // available ones. Regions behave differently, as a later case shows.
           QCOMPARE(ui.listWidgetSystemSelectedLanguages->count(), 0);
           QCOMPARE(sorted(texts_of(ui.listWidgetSystemAvailableLanguages)), sorted(all_languages));
           QVERIFY(!ui.checkBoxSystemOverrideLanguages->isChecked());
         }},
        {"languages true without a language", "language order:\n- override: true\n",
         [&] {
           // The marker alone decides: an override with no languages is still on, so the lists are
           // usable and the selected one is empty.
           QVERIFY(ui.checkBoxSystemOverrideLanguages->isChecked());
           QVERIFY(ui.listWidgetSystemAvailableLanguages->isEnabled());
           QCOMPARE(ui.listWidgetSystemSelectedLanguages->count(), 0);
         }},
        {"languages true with languages", "language order:\n- override: true\n- Japanese\n- English\n",
         [&] {
           QCOMPARE(texts_of(ui.listWidgetSystemSelectedLanguages), (std::vector<std::string>{"Japanese", "English"}));
           // Two languages moved over to the selected side, so the available list holds all of
           // them less two.
           QCOMPARE(ui.listWidgetSystemAvailableLanguages->count(), static_cast<int>(all_languages.size()) - 2);
         }},
        {"local names true", "localization order:\n- override: true\n- German\n",
         [&] {
           QCOMPARE(texts_of(ui.listWidgetSystemLocalizationSelectedLanguages), std::vector<std::string>{"German"});
           QVERIFY(ui.checkBoxSystemOverrideLocalization->isChecked());
         }},
        {"local names false", "localization order:\n- override: false\n- German\n",
         [&] {
           QCOMPARE(ui.listWidgetSystemLocalizationSelectedLanguages->count(), 0);
           QVERIFY(!ui.listWidgetSystemLocalizationAvailableLanguages->isEnabled());
         }},
        {"regions listed under false", "region order:\n- override: false\n- Japan\n- USA\n",
         [&] {
           // Unlike languages, regions listed under a false override are shown in their order, but
           // the list can't be used.
           QCOMPARE(texts_of(ui.listWidgetSystemSelectedRegions), (std::vector<std::string>{"Japan", "USA"}));
           QVERIFY(!ui.listWidgetSystemSelectedRegions->isEnabled());
           QVERIFY(ui.listWidgetSystemAvailableRegions->count() > 0);
         }},
        {"regions without entries", "region order:\n",
         [&] {
           QVERIFY(!ui.checkBoxSystemOverrideRegions->isChecked());
           // With no entries at all the tab falls back to the user's region order, not to the
           // program's default order.
           QCOMPARE(texts_of(ui.listWidgetSystemSelectedRegions), user_regions);
         }},
        {"UK in the system regions", "region order:\n- override: true\n- UK\n- USA\n",
         [&] {
           QCOMPARE(texts_of(ui.listWidgetSystemSelectedRegions), (std::vector<std::string>{"UK", "USA"}));
           const std::vector<std::string> available = texts_of(ui.listWidgetSystemAvailableRegions);
           // UK is listed as selected, and its long name must not be offered beside it as if it
           // were another region.
           QVERIFY(std::find(available.begin(), available.end(), "United Kingdom") == available.end());
           QVERIFY(ui.buttonSystemDefaultRegionOrder->isEnabled());
         }},
        {"video without entries", "video order:\n",
         [&] {
           // The fallback here is the default order of the program, and without an override marker
           // the list is off.
           QCOMPARE(texts_of(ui.listWidgetSystemVideoStandards), w.config.video_order_default);
           QVERIFY(!ui.listWidgetSystemVideoStandards->isEnabled());
         }},
        {"video true", "video order:\n- override: true\n- PAL\n- NTSC\n",
         [&] {
           QCOMPARE(texts_of(ui.listWidgetSystemVideoStandards), (std::vector<std::string>{"PAL", "NTSC"}));
           QVERIFY(ui.listWidgetSystemVideoStandards->isEnabled());
         }},
        {"exclude fp", "exclusions and options:\n- exclude: fp\n",
         [&] {
           // "f" checks Aftermarket and "p" checks Pirate, while the "u" of Unlicensed is missing.
           // Two of the three boxes are checked, so Unlicensed (all) is partly checked; the next
           // case adds "u" and makes it fully checked.
           QVERIFY(ui.checkBoxSystemExcludeAftermarket->isChecked());
           QVERIFY(ui.checkBoxSystemExcludePirate->isChecked());
           QVERIFY(!ui.checkBoxSystemExcludeUnlicensed->isChecked());
           QCOMPARE(ui.checkBoxSystemExcludeUnlicensedAll->checkState(), Qt::PartiallyChecked);
         }},
        {"exclude fpu", "exclusions and options:\n- exclude: fpu\n",
         [&] { QCOMPARE(ui.checkBoxSystemExcludeUnlicensedAll->checkState(), Qt::Checked); }},
        {"empty exclude, then letters", "exclusions and options:\n- exclude:\n- exclude: dD\n",
         [&] {
           // The empty entry comes first and must not hide the one after it. Case matters in the
           // letters: "d" is Demos and "D" is Add-Ons.
           QVERIFY(ui.checkBoxSystemExcludeDemos->isChecked());
           QVERIFY(ui.checkBoxSystemExcludeAddOns->isChecked());
           QVERIFY(!ui.checkBoxSystemExcludeApplications->isChecked());
           QCOMPARE(ui.checkBoxSystemExcludeUnlicensedAll->checkState(), Qt::Unchecked);
         }},
        {"replace with the paths override", "paths:\n- override: true\nexclusions and options:\n- replace\n",
         [&] {
           // Replace switches off the output widgets alone. The chooser of the MIA file stays on
           // because the Paths override is on.
           QVERIFY(ui.checkBoxSystemReplaceInputDats->isChecked());
           QVERIFY(!ui.buttonSystemChooseOutput->isEnabled());
           QVERIFY(!ui.buttonSystemClearOutput->isEnabled());
           QVERIFY(!ui.labelSystemOutputFolder->isEnabled());
           QVERIFY(ui.buttonSystemChooseMIAFile->isEnabled());
         }},
        {"paths with values", "paths:\n- override: false\n- mia file: /data/mia x.json\n- output:\n",
         [&] {
           // The path is shown although the override is off. "output" is present without a value
           // and "clone list" has no entry at all; both end up as an empty field with the
           // not-selected text.
           QCOMPARE(ui.labelSystemMIAFile->text(), QStringLiteral("/data/mia x.json"));
           QCOMPARE(w.window->system_mia_file, std::string("/data/mia x.json"));
           QCOMPARE(ui.labelSystemOutputFolder->text(), OUTPUT_NOT_FOUND);
           QCOMPARE(w.window->system_output_folder, std::string());
           QCOMPARE(ui.labelSystemCloneList->text(), CLONE_LIST_NOT_FOUND);
           QCOMPARE(w.window->system_clone_list, std::string());
         }},
        {"c and labelretro", "exclusions and options:\n- override options: true\n- c\n- labelretro\n",
         [&] {
           QVERIFY(ui.checkBoxSystemOptionsPreferRetro->isChecked());
           QVERIFY(ui.checkBoxSystemOptionsRetroAchievements->isChecked());
           // A click on Prefer Retro locks this box. Loading the two words from a file checks both
           // boxes and leaves it usable.
           QVERIFY(ui.checkBoxSystemOptionsRetroAchievements->isEnabled());
         }},
        {"trace and listnames", "exclusions and options:\n- listnames\n- trace: \"a\\\\d \\\"q\\\"\"\n",
         [&] {
           QVERIFY(ui.checkBoxSystemOptionsTrace->isChecked());
           // The value passes through two layers of escaping. The C++ literal writes "a\\d \"q\""
           // with its quotes into the file, and the YAML reader turns that into a\d "q", which the
           // field must show.
           QCOMPARE(ui.lineEditSystemOptionsTrace->text(), QStringLiteral("a\\d \"q\""));
           QVERIFY(!ui.frameSystemOptionsTrace->isHidden());
           QVERIFY(!ui.frameSystemOptions1G1RPrefix->isHidden());
         }},
        {"unknown word", "exclusions and options:\n- e\n- z\n",
         [&] {
           // "e" stands alone as an option word, so it checks an option and none of the exclusion
           // boxes. The unknown "z" is passed over and the load still succeeds.
           QVERIFY(ui.checkBoxSystemOptionsModernPlatforms->isChecked());
           for (QCheckBox* box : w.tab()->system_exclude_checkboxes()) QVERIFY(!box->isChecked());
         }},
        {"compilations o", "exclusions and options:\n- compilations: o\n",
         [&] {
           QCOMPARE(ui.comboBoxSystemChooseCompilationsMode->currentIndex(), 3);
           QCOMPARE(ui.labelSystemCompilationsExplanation->text().toStdString(), COMPILATIONS_OPTIMIZE);
         }},
        {"compilations unknown", "exclusions and options:\n- compilations: x\n",
         [&] {
           // An unknown letter falls back to the first entry of the combo box, and the explanation
           // below it must follow. The busy system shown before had another mode, so this is a
           // real reset.
           QCOMPARE(ui.comboBoxSystemChooseCompilationsMode->currentIndex(), 0);
           QCOMPARE(ui.labelSystemCompilationsExplanation->text().toStdString(), COMPILATIONS_DEFAULT);
         }},
        {"filters without entries", "filters:\n",
         [&] {
           QVERIFY(!ui.checkBoxSystemOverridePostFilter->isChecked());
           QVERIFY(ui.textEditSystemFilterInclude->toPlainText().isEmpty());
           QVERIFY(!ui.textEditSystemFilterInclude->isEnabled());
         }},
        {"markup-like override lines", "exclude:\n- \"<Title (USA)>\"\n- \"<b>x</b>\"\n",
         [&] {
           // The entries appear as typed, one to a line. Read as HTML, the tags would disappear
           // from the field.
           QCOMPARE(ui.textEditSystemExclude->toPlainText(), QStringLiteral("<Title (USA)>\n<b>x</b>"));
           QVERIFY(ui.textEditSystemInclude->toPlainText().isEmpty());
         }},
        {"prefix and suffix", "list prefix:\n- \"pre \\\"x\\\"\"\nlist suffix:\n- \".7z\"\n",
         [&] {
           QCOMPARE(ui.lineEditSystemOptions1G1RPrefix->text(), QStringLiteral("pre \"x\""));
           QCOMPARE(ui.lineEditSystemOptions1G1RSuffix->text(), QStringLiteral(".7z"));
           // The prefix and suffix are loaded into their fields even though the file has no
           // "listnames", the word that shows the frame.
           QVERIFY(ui.frameSystemOptions1G1RPrefix->isHidden());
         }},
        // A file that holds words the rules keep apart: the later word wins and its box stays usable.
        {"d and legacy", "exclusions and options:\n- override options: true\n- d\n- legacy\n",
         [&] {
           QVERIFY(ui.checkBoxSystemOptionsLegacy->isChecked());
           QVERIFY(ui.checkBoxSystemOptionsLegacy->isEnabled());
           QVERIFY(!ui.checkBoxSystemOptionsDisable1G1R->isChecked());
           QVERIFY(!ui.checkBoxSystemOptionsDisable1G1R->isEnabled());
           QVERIFY(!ui.checkBoxSystemOptionsSplitRegions->isEnabled());
         }},
    };
    // A busy system is shown before each case, so each case also shows what a load resets.
    w.list("busy.dat", "Busy - Box");
    // Gives most sections a value that differs from what the cases expect, so a case that leaves a
    // section empty fails if the load keeps what was there.
    w.write_system_file(
        "Busy - Box",
        "paths:\n- override: true\n- mia file: /busy/mia.json\nregion order:\n- override: true\n- Japan\n"
        "language order:\n- override: true\n- French\nlocalization order:\n- override: true\n- French\n"
        "video order:\n- override: true\n- MPAL\nexclude:\n- \"busy\"\nfilters:\n- override: true\n- \"f\"\n"
        "list prefix:\n- \"p\"\nexclusions and options:\n- override exclusions: true\n"
        "- override options: true\n- legacy\n- listnames\n- replace\n- compilations: k\n- trace: \"t\"\n"
        "- exclude: fpuAg\n");
    int index = 0;
    for (const Case& c : cases) {
      // Each case gets a system and a DAT of its own, "Case 0" with "case0.dat" and so on, so no
      // case reads another's file. The counter goes up in the second statement, so the two must
      // stay in this order.
      const std::string system = "Case " + std::to_string(index);
      const std::string dat = "case" + std::to_string(index++) + ".dat";
      w.list(dat, system);
      w.write_system_file(system, c.sections);
      QCOMPARE(w.select("busy.dat"), SystemLoad::LOADED);
      // Makes sure the busy system is really on show before the case replaces it.
      QVERIFY(ui.checkBoxSystemOptionsLegacy->isChecked());
      QVERIFY2(w.select(dat) == SystemLoad::LOADED, c.label);
      c.check();
      // A failed check inside a case returns from that case's function and not from this loop. The
      // test therefore asks here whether anything failed, names the case and stops.
      if (QTest::currentTestFailed()) {
        qWarning("failed case: %s", c.label);
        return;
      }
    }
  }

  // Switching systems undoes the option rules and the RetroAchievements lock of the one before.
  void switching_systems_resets_the_rules() {
    ProgramFolder folder;
    Window w(folder);
    Ui_MainWindow& ui = w.ui();
    w.list("a.dat", "Legacy - Box");
    w.list("b.dat", "Plain - Box");
    w.write_system_file("Legacy - Box", "exclusions and options:\n- override options: true\n- legacy\n");
    w.write_system_file("Plain - Box", "exclusions and options:\n- override options: true\n- warnings\n");
    QCOMPARE(w.select("a.dat"), SystemLoad::LOADED);
    QVERIFY(!ui.checkBoxSystemOptionsDisable1G1R->isEnabled());
    QVERIFY(!ui.checkBoxSystemOptionsSplitRegions->isEnabled());
    // This click checks RetroAchievements and locks it. A load doesn't set that lock, so it has to
    // be brought about by hand for the switch to b.dat to undo it.
    ui.checkBoxSystemOptionsPreferRetro->click();
    QVERIFY(!ui.checkBoxSystemOptionsRetroAchievements->isEnabled());
    QCOMPARE(w.select("b.dat"), SystemLoad::LOADED);
    for (QCheckBox* box :
         {ui.checkBoxSystemOptionsDisable1G1R, ui.checkBoxSystemOptionsLegacy, ui.checkBoxSystemOptionsSplitRegions,
          ui.checkBoxSystemOptionsPreferRetro, ui.checkBoxSystemOptionsRetroAchievements}) {
      QVERIFY2(!box->isChecked() && box->isEnabled(), qPrintable(box->objectName()));
    }
    // Shows that the second system's file was really read; a tab that had merely been cleared
    // would pass the loop above as well.
    QVERIFY(ui.checkBoxSystemOptionsReportWarnings->isChecked());
  }

  // Each override box switches exactly its group on and off and leaves the values alone.
  void override_boxes_switch_their_groups() {
    ProgramFolder folder;
    Window w(folder);
    w.list("a.dat", "Acme - Skybox");
    QCOMPARE(w.select("a.dat"), SystemLoad::LOADED);
    // setChecked() sends no clicked signal, so the value changes without the handling of a click.
    // It gives the snapshot an exclusion that switching the groups must leave alone.
    w.ui().checkBoxSystemExcludeGames->setChecked(true);
    const std::map<std::string, std::string> before = system_snapshot(*w.window);
    // A new system has all its overrides off, so the first click switches a group on and the
    // second switches it off again. The snapshot taken afterwards can therefore equal the one
    // taken before.
    for (const OverrideCase& c : override_cases()) {
      auto* box = qobject_cast<QCheckBox*>(widget(*w.window, c.box));
      box->click();
      for (const char* name : c.group) QVERIFY2(widget(*w.window, name)->isEnabled(), name);
      box->click();
      for (const char* name : c.group) QVERIFY2(!widget(*w.window, name)->isEnabled(), name);
    }
    std::map<std::string, std::string> after = system_snapshot(*w.window);
    QCOMPARE(after, before);
    // The saves that followed the clicks wrote the last state: every override off.
    QVERIFY(read_text(w.system_file("Acme - Skybox")).find("- override: true") == std::string::npos);

    // A checked Replace keeps the output widgets off when the Paths override is switched on.
    Ui_MainWindow& ui = w.ui();
    ui.checkBoxSystemOverridePaths->click();
    ui.checkBoxSystemReplaceInputDats->click();
    QVERIFY(!ui.buttonSystemChooseOutput->isEnabled());
    // Two clicks switch the override off and on again. Switching the group on must not simply
    // enable all of it: with Replace checked, the output widgets stay off while the
    // RetroAchievements button comes back.
    ui.checkBoxSystemOverridePaths->click();
    ui.checkBoxSystemOverridePaths->click();
    QVERIFY(!ui.buttonSystemChooseOutput->isEnabled());
    QVERIFY(!ui.buttonSystemClearOutput->isEnabled());
    QVERIFY(ui.buttonSystemChooseRAFile->isEnabled());
    // Without Replace, and with the override still on, the output widgets return.
    ui.checkBoxSystemReplaceInputDats->click();
    QVERIFY(ui.buttonSystemChooseOutput->isEnabled());
    QVERIFY(ui.labelSystemOutputFolder->isEnabled());
  }

  // The choose buttons open their chooser kind at the present path; the clear buttons empty the
  // path; a cancel with no path leaves the label's text and "." in the field; each click saves.
  void path_choosers_and_clear_buttons() {
    ProgramFolder folder;
    Window w(folder);
    w.list("a.dat", "Acme - Skybox");
    QCOMPARE(w.select("a.dat"), SystemLoad::LOADED);
    Ui_MainWindow& ui = w.ui();
    // The choose and clear buttons belong to the Paths group and ignore clicks until its override
    // is on.
    ui.checkBoxSystemOverridePaths->click();
    struct Case {
      QPushButton* choose;
      QPushButton* clear;
      ElisionLabel* label;
      // A pointer to the window's field, so that one loop can check five different fields.
      std::string MainWindow::*field;
      PathInput kind;
      const char* key;
      QString not_selected;
    };
    const Case cases[] = {
        {ui.buttonSystemChooseOutput, ui.buttonSystemClearOutput, ui.labelSystemOutputFolder,
         &MainWindow::system_output_folder, PathInput::FOLDER, "output", OUTPUT_NOT_FOUND},
        {ui.buttonSystemChooseCloneList, ui.buttonSystemClearCloneList, ui.labelSystemCloneList,
         &MainWindow::system_clone_list, PathInput::CLONE, "clone list", CLONE_LIST_NOT_FOUND},
        {ui.buttonSystemChooseMetadataFile, ui.buttonSystemClearMetadataFile, ui.labelSystemMetadataFile,
         &MainWindow::system_metadata_file, PathInput::METADATA, "metadata file", METADATA_FILE_NOT_FOUND},
        {ui.buttonSystemChooseMIAFile, ui.buttonSystemClearMIAFile, ui.labelSystemMIAFile, &MainWindow::system_mia_file,
         PathInput::MIA, "mia file", MIA_FILE_NOT_FOUND},
        {ui.buttonSystemChooseRAFile, ui.buttonSystemClearRAFile, ui.labelSystemRAFile, &MainWindow::system_ra_file,
         PathInput::RA, "retroachievements file", RA_FILE_NOT_FOUND},
    };
    QString answer;
    std::vector<std::pair<PathInput, QString>> asked;
    // Records the kind and the start path of each request and returns whatever `answer` holds at
    // that moment; an empty answer stands for a cancelled dialog. Both are locals taken by
    // reference, so the previous chooser must be put back before the test ends.
    const PathChooser previous = set_path_chooser([&](QWidget*, PathInput kind, const QString& start, const QString&) {
      asked.emplace_back(kind, start);
      return answer;
    });
    for (const Case& c : cases) {
      const QString chosen = QStringLiteral("/picked/%1 #1.json").arg(QLatin1String(c.key));
      // Each round makes three requests: a cancel with no path set, which leaves "." in the field;
      // a choice, whose dialog starts at that "."; and a cancel with a path set, whose dialog
      // starts at the path and which keeps it.
      answer.clear();
      c.choose->click();
      QCOMPARE(c.label->text(), c.not_selected);
      QCOMPARE(w.window.get()->*c.field, std::string("."));
      answer = chosen;
      c.choose->click();
      QCOMPARE(asked.back(), std::make_pair(c.kind, QStringLiteral(".")));
      QCOMPARE(c.label->text(), chosen);
      QCOMPARE(w.window.get()->*c.field, chosen.toStdString());
      const std::string line = std::string("- ") + c.key + ": ";
      // The value may follow the key directly or after an opening quote, so both forms are looked
      // for.
      QVERIFY2(
          read_text(w.system_file("Acme - Skybox")).find(line + chosen.toStdString()) != std::string::npos ||
              read_text(w.system_file("Acme - Skybox")).find(line + "\"" + chosen.toStdString()) != std::string::npos,
          c.key);
      answer.clear();
      c.choose->click();
      QCOMPARE(asked.back(), std::make_pair(c.kind, chosen));
      QCOMPARE(w.window.get()->*c.field, chosen.toStdString());
      c.clear->click();
      QCOMPARE(c.label->text(), c.not_selected);
      QCOMPARE(w.window.get()->*c.field, std::string());
      // Clearing must reach the file as well. The chosen path holds the name of its key, so it
      // can't be mistaken for that of another round.
      QVERIFY2(read_text(w.system_file("Acme - Skybox")).find(chosen.toStdString()) == std::string::npos, c.key);
    }
    set_path_chooser(previous);
    // A second clear, on a path that is already empty, must leave the not-selected text and the
    // empty settings field as they are.
    ui.buttonSystemClearMIAFile->click();
    QCOMPARE(ui.labelSystemMIAFile->text(), MIA_FILE_NOT_FOUND);
    QVERIFY(w.config.system_mia_file.empty());
  }

  // The option rules, the Unlicensed (all) box, Select and Deselect all, the default region
  // order and the pane buttons of the System tab.
  void system_handlers() {
    ProgramFolder folder;
    Window w(folder);
    w.list("a.dat", "Acme - Skybox");
    // All the groups used below start switched on. One region and one language are selected, so
    // the default order and the pane buttons have something to change.
    w.write_system_file("Acme - Skybox",
                        "region order:\n- override: true\n- USA\nlanguage order:\n- override: true\n- English\n"
                        "exclusions and options:\n- override exclusions: true\n- override options: true\n");
    QCOMPARE(w.select("a.dat"), SystemLoad::LOADED);
    Ui_MainWindow& ui = w.ui();

    // Legacy is off while either of these two boxes is checked. Unchecking Disable 1G1R alone
    // isn't enough, as Split Regions still holds it; Legacy returns when both are unchecked. The
    // lines after that check the rule the other way round.
    ui.checkBoxSystemOptionsDisable1G1R->click();
    ui.checkBoxSystemOptionsSplitRegions->click();
    QVERIFY(!ui.checkBoxSystemOptionsLegacy->isEnabled());
    ui.checkBoxSystemOptionsDisable1G1R->click();
    QVERIFY(!ui.checkBoxSystemOptionsLegacy->isEnabled());
    ui.checkBoxSystemOptionsSplitRegions->click();
    QVERIFY(ui.checkBoxSystemOptionsLegacy->isEnabled());
    ui.checkBoxSystemOptionsLegacy->click();
    QVERIFY(!ui.checkBoxSystemOptionsDisable1G1R->isEnabled() && !ui.checkBoxSystemOptionsSplitRegions->isEnabled());
    ui.checkBoxSystemOptionsLegacy->click();
    QVERIFY(ui.checkBoxSystemOptionsDisable1G1R->isEnabled() && !ui.checkBoxSystemOptionsDisable1G1R->isChecked());

    ui.checkBoxSystemOptionsPreferRetro->click();
    QVERIFY(ui.checkBoxSystemOptionsRetroAchievements->isChecked() &&
            !ui.checkBoxSystemOptionsRetroAchievements->isEnabled());
    // Unchecking Prefer Retro lifts the lock but leaves RetroAchievements checked.
    ui.checkBoxSystemOptionsPreferRetro->click();
    QVERIFY(ui.checkBoxSystemOptionsRetroAchievements->isChecked() &&
            ui.checkBoxSystemOptionsRetroAchievements->isEnabled());

    ui.checkBoxSystemOptionsTrace->click();
    QVERIFY(!ui.frameSystemOptionsTrace->isHidden());
    ui.checkBoxSystemOptions1G1RNames->click();
    QVERIFY(!ui.frameSystemOptions1G1RPrefix->isHidden());
    ui.checkBoxSystemOptions1G1RNames->click();
    QVERIFY(ui.frameSystemOptions1G1RPrefix->isHidden());

    QCheckBox* all = ui.checkBoxSystemExcludeUnlicensedAll;
    struct Click {
      QCheckBox* box;
      Qt::CheckState all_state;
      int children_checked;
    };
    // Each row starts from the state the one before left, so their order matters. Aftermarket
    // gives one checked box; a click on the partly checked (all) box checks all three; unchecking
    // Pirate, Aftermarket and Unlicensed leaves two, one and none; the last two clicks on (all)
    // check all three and clear them again.
    const Click clicks[] = {
        {ui.checkBoxSystemExcludeAftermarket, Qt::PartiallyChecked, 1},
        {all, Qt::Checked, 3},
        {ui.checkBoxSystemExcludePirate, Qt::PartiallyChecked, 2},
        {ui.checkBoxSystemExcludeAftermarket, Qt::PartiallyChecked, 1},
        {ui.checkBoxSystemExcludeUnlicensed, Qt::Unchecked, 0},
        {all, Qt::Checked, 3},
        {all, Qt::Unchecked, 0},
    };
    for (const Click& click : clicks) {
      click.box->click();
      QCOMPARE(all->checkState(), click.all_state);
      // The begin and end of the range come from two separate calls, which works because both must
      // refer to the same list of boxes.
      const auto checked =
          std::count_if(w.tab()->system_unlicensed_checkboxes().begin(), w.tab()->system_unlicensed_checkboxes().end(),
                        [](const QCheckBox* box) { return box->isChecked(); });
      QCOMPARE(static_cast<int>(checked), click.children_checked);
    }
    // One box is already checked before Select all is pressed, so a handler that toggled the boxes
    // instead of checking them would be noticed.
    ui.checkBoxSystemExcludePirate->click();
    ui.buttonSystemSelectAllExclude->click();
    // The fixed number keeps the loops below from passing on an empty or incomplete list. It has
    // to change when an exclusion box is added or removed.
    QCOMPARE(w.tab()->system_exclude_checkboxes().size(), std::size_t(20));
    for (QCheckBox* box : w.tab()->system_exclude_checkboxes()) QCOMPARE(box->checkState(), Qt::Checked);
    ui.buttonSystemDeselectAllExclude->click();
    for (QCheckBox* box : w.tab()->system_exclude_checkboxes()) QCOMPARE(box->checkState(), Qt::Unchecked);

    ui.buttonSystemDefaultRegionOrder->click();
    std::vector<std::string> default_regions = w.config.region_order_default;
    std::erase(default_regions, "United Kingdom");
    QCOMPARE(texts_of(ui.listWidgetSystemSelectedRegions), default_regions);
    QCOMPARE(ui.listWidgetSystemAvailableRegions->count(), 0);
    // Japan is selected now, so the saved file must not hold it as a commented-out entry.
    QVERIFY(read_text(w.system_file("Acme - Skybox")).find("# - Japan\n") == std::string::npos);

    // English was selected from the start, so the languages moved over come after it and it keeps
    // the first row. Moving that row back must leave it as the one available language.
    ui.buttonSystemLanguageAllRight->click();
    QCOMPARE(ui.listWidgetSystemAvailableLanguages->count(), 0);
    ui.listWidgetSystemSelectedLanguages->setCurrentRow(0);
    ui.buttonSystemLanguageLeft->click();
    QCOMPARE(texts_of(ui.listWidgetSystemAvailableLanguages), std::vector<std::string>{"English"});
  }

  // The Delete key: in a selected list it moves the selected entries back; in the DAT list it
  // removes the selected DATs after the key has loaded the first of them. Other keys and other
  // lists do nothing.
  void delete_key_in_the_lists() {
    ProgramFolder folder;
    Window w(folder);
    Ui_MainWindow& ui = w.ui();
    w.list("a.dat", "Acme - Skybox");
    w.list("b.dat", "Brill - Nova");
    w.write_system_file("Acme - Skybox",
                        "region order:\n- override: true\n- USA\n- Japan\n"
                        "language order:\n- override: true\n- English\n"
                        "localization order:\n- override: true\n- German\n");
    QCOMPARE(w.select("a.dat"), SystemLoad::LOADED);
    // delete_key() may be either of these two keys, so the other one is used to show that a
    // different key does nothing.
    const int other_key = delete_key() == Qt::Key_Delete ? Qt::Key_Backspace : Qt::Key_Delete;
    struct Case {
      QListWidget* list;
      QListWidget* destination;
      int key;
      bool moves;
    };
    // The wrong key comes first, on a list that the next case uses unchanged. The last two cases
    // use the right key on lists from which nothing is moved back; for the video standards the
    // destination has no meaning.
    const Case cases[] = {
        {ui.listWidgetSystemSelectedRegions, ui.listWidgetSystemAvailableRegions, other_key, false},
        {ui.listWidgetSystemSelectedRegions, ui.listWidgetSystemAvailableRegions, delete_key(), true},
        {ui.listWidgetSystemSelectedLanguages, ui.listWidgetSystemAvailableLanguages, delete_key(), true},
        {ui.listWidgetSystemLocalizationSelectedLanguages, ui.listWidgetSystemLocalizationAvailableLanguages,
         delete_key(), true},
        {ui.listWidgetGlobalSelectedRegions, ui.listWidgetGlobalAvailableRegions, delete_key(), true},
        {ui.listWidgetGlobalAvailableRegions, ui.listWidgetGlobalSelectedRegions, delete_key(), false},
        {ui.listWidgetSystemVideoStandards, ui.listWidgetSystemVideoStandards, delete_key(), false},
    };
    // These two global lists get a single entry each, so the loop further below can expect them to
    // be empty after one press.
    ui.listWidgetGlobalSelectedLanguages->addItem(QStringLiteral("Japanese"));
    ui.listWidgetGlobalLocalizationSelectedLanguages->addItem(QStringLiteral("Japanese"));
    for (const Case& c : cases) {
      const QString label = c.list->objectName() + QStringLiteral(" key ") + QString::number(c.key);
      c.list->setCurrentRow(0);
      // The text is noted before the key press, as the first row holds another entry once it has
      // moved.
      const QString first = c.list->item(0)->text();
      const int count = c.list->count();
      const int destination_count = c.destination->count();
      QTest::keyClick(c.list, static_cast<Qt::Key>(c.key));
      // One comparison serves both kinds of case: the list must have lost one row exactly when the
      // case says that the key moves something.
      QVERIFY2((c.list->count() == count - 1) == c.moves, qPrintable(label));
      if (c.moves) {
        QVERIFY2(c.destination->count() == destination_count + 1, qPrintable(label));
        // Looked for by text, as the entry needn't land at the end of the destination.
        QVERIFY2(!c.destination->findItems(first, Qt::MatchExactly).isEmpty(), qPrintable(label));
      }
    }
    for (QListWidget* list : {static_cast<QListWidget*>(ui.listWidgetGlobalSelectedLanguages),
                              static_cast<QListWidget*>(ui.listWidgetGlobalLocalizationSelectedLanguages)}) {
      list->setCurrentRow(0);
      QTest::keyClick(list, static_cast<Qt::Key>(delete_key()));
      QCOMPARE(list->count(), 0);
    }

    // The DAT list: the key loads b.dat's system, then removes b.dat; the tab keeps b's system.
    QListWidget* dats = ui.listWidgetOpenFiles;
    // Selecting the row from code is no click, so it is the key press that has to load b.dat's
    // system.
    dats->setCurrentItem(w.item("b.dat"));
    QTest::keyClick(dats, static_cast<Qt::Key>(other_key));
    QCOMPARE(dats->count(), 2);
    QTest::keyClick(dats, static_cast<Qt::Key>(delete_key()));
    QCOMPARE(texts_of(dats), std::vector<std::string>{"a.dat"});
    // The details must go along with the row; otherwise the removed DAT would still be known to
    // the window.
    QVERIFY(w.dat_details.find("b.dat") == w.dat_details.end());
    QCOMPARE(w.config.system_name, std::string("Brill - Nova"));
    QVERIFY(ui.tabWidgetSystemSettings->isEnabled());

    // The last DAT: the placeholder comes back, the tab goes off at its first page; the
    // placeholder itself is never removed.
    ui.tabWidgetSystemSettings->setCurrentIndex(4);
    dats->setCurrentItem(w.item("a.dat"));
    QTest::keyClick(dats, static_cast<Qt::Key>(delete_key()));
    QCOMPARE(texts_of(dats), std::vector<std::string>{NO_DATS_ITEM.toStdString()});
    QVERIFY(!ui.tabWidgetSystemSettings->isEnabled());
    QCOMPARE(ui.tabWidgetSystemSettings->currentIndex(), 0);
    QCOMPARE(ui.labelSystemSettings->text(),
             QStringLiteral("Add a DAT file, then select it in the list to enable system-specific settings."));
    // The placeholder is an ordinary row that can be selected, so the key has to recognise it by
    // itself.
    dats->setCurrentRow(0);
    QTest::keyClick(dats, static_cast<Qt::Key>(delete_key()));
    QCOMPARE(texts_of(dats), std::vector<std::string>{NO_DATS_ITEM.toStdString()});
  }

  // The window with the System tab loaded, saved for a look (not into the repository).
  void screenshot_of_the_system_tab() {
    ProgramFolder folder;
    Window w(folder);
    w.list("Acme - Skybox (2024).dat", "Acme - Skybox");
    w.write_system_file("Acme - Skybox",
                        "paths:\n- override: true\n- clone list: /data/clonelists/Acme - Skybox.json\n"
                        "region order:\n- override: true\n- Japan\n- USA\n"
                        "exclusions and options:\n- override exclusions: true\n- override options: true\n"
                        "- exclude: dfp\n- legacy\n- listnames\n- compilations: i\n");
    QCOMPARE(w.select("Acme - Skybox (2024).dat"), SystemLoad::LOADED);
    w.ui().tabWidgetSettings->setCurrentIndex(1);
    w.window->resize(1200, 760);
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // Saving a picture doesn't create missing folders, so the target folder is made first;
    // mkpath() succeeds if it already exists.
    QDir().mkpath(QStringLiteral("/tmp/pellix-shots"));
    // The numbers are positions of the tab's pages, so they have to be adapted when a page is
    // added or moved.
    const struct {
      int page;
      const char* file;
    } pages[] = {{0, "/tmp/pellix-shots/system-paths.png"},
                 {1, "/tmp/pellix-shots/system-regions.png"},
                 {4, "/tmp/pellix-shots/system-exclusions.png"},
                 {8, "/tmp/pellix-shots/system-options.png"}};
    for (const auto& page : pages) {
      w.ui().tabWidgetSystemSettings->setCurrentIndex(page.page);
      // Waiting lets the events that lay out and paint the new page run, so the picture shows that
      // page in its final state.
      QTest::qWait(50);
      const QPixmap shot = w.window->grab();
      QVERIFY(!shot.isNull());
      // The test checks that a picture could be taken and written. How it looks is left to the
      // person who opens it.
      QVERIFY2(shot.save(QLatin1String(page.file)), page.file);
    }
  }
};

// Hands the class to the test registry. The .moc include has to follow because a class with
// Q_OBJECT is defined in this source file itself, so its generated code must be compiled after the
// definition.
PELLIX_GUI_TEST(GuiSystemTest)
#include "gui_system_test.moc"
