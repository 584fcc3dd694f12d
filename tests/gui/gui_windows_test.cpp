// Tests of the secondary windows: the Settings dialog (folder rows, address check, Reset, saves),
// the path chooser behind its buttons, the About dialog, the title tool window with its HTML
// character references, and the dark-mode link colours.

#include "modules/gui/gui_windows.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui_test_registry.hpp"
#include "modules/gui/gui_dark_mode.hpp"
#include "modules/gui/gui_utils.hpp"
#include "modules/gui/gui_widgets.hpp"
#include "tests/title_test_config.hpp"

namespace {

const QString DEFAULT_ADDRESS = QStringLiteral("https://data.example/pellix");
const QString LIGHT_LINK = QStringLiteral("color:#0000ff");
const QString DARK_LINK = QStringLiteral("color:#47aae9");

// The main window's fields that the Settings dialog works on.
struct MainFields {
  std::string clone_lists_folder;
  std::string metadata_folder;
  std::string mia_folder;
  std::string ra_folder;
  std::string quick_import_folder;
  std::string clone_list_metadata_url;

  SettingsFields refs() {
    return {clone_lists_folder, metadata_folder, mia_folder, ra_folder, quick_import_folder, clone_list_metadata_url};
  }
};

// Puts a dark or light application palette in place for one scope, as a desktop theme would.
class PaletteScope {
 public:
  explicit PaletteScope(bool dark) : saved(QApplication::palette()) {
    QPalette palette = saved;
    if (dark) {
      palette.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
      palette.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    } else {
      palette.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
      palette.setColor(QPalette::WindowText, QColor(0x10, 0x10, 0x10));
    }
    QApplication::setPalette(palette);
  }
  ~PaletteScope() { QApplication::setPalette(saved); }

 private:
  QPalette saved;
};

// Replaces set_path's chooser with one that gives scripted answers and records its calls.
class ScriptedChooser {
 public:
  struct Call {
    QWidget* parent;
    PathInput input_type;
    QString start_path;
  };

  explicit ScriptedChooser(QStringList answers) : answers(std::move(answers)) {
    previous = set_path_chooser([this](QWidget* parent, PathInput type, const QString& start, const QString&) {
      calls.push_back({parent, type, start});
      return this->answers.isEmpty() ? QString() : this->answers.takeFirst();
    });
  }
  ~ScriptedChooser() { set_path_chooser(std::move(previous)); }

  std::vector<Call> calls;

 private:
  QStringList answers;
  PathChooser previous;
};

// Deletes the objects whose deletion waits for the event loop (the form's replaced labels).
void run_deferred_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// A main window field as text, for comparisons.
QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

class GuiWindowsTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir temp;
  Config config;
  QString data_folder;  // the defaults of the four data folders live under it

  // A dialog over the given fields that counts its saves and records the label texts each save
  // sees.
  struct Dialog {
    std::unique_ptr<QWidget> main_window = std::make_unique<QWidget>();
    MainFields fields;
    int saves = 0;
    QStringList saved_labels;
    std::unique_ptr<SettingsWindow> window;
  };

  std::unique_ptr<Dialog> make_dialog(MainFields fields) {
    auto dialog = std::make_unique<Dialog>();
    dialog->fields = std::move(fields);
    Dialog* raw = dialog.get();
    dialog->window = std::make_unique<SettingsWindow>(
        config, dialog->fields.refs(),
        [raw](SettingsWindow& window) {
          ++raw->saves;
          raw->saved_labels = {window.ui.labelCloneListsLocation->text(), window.ui.labelMetadataLocation->text(),
                               window.ui.labelMIALocation->text(), window.ui.labelRALocation->text(),
                               window.ui.labelQuickImportLocation->text()};
        },
        dialog->main_window.get());
    run_deferred_deletes();
    return dialog;
  }

  MainFields default_fields() const {
    return {config.path_clone_list.string(),
            config.path_metadata.string(),
            config.path_mia.string(),
            config.path_ra.string(),
            std::string(),
            DEFAULT_ADDRESS.toStdString()};
  }

 private slots:
  void initTestCase() {
    QVERIFY(temp.isValid());
    // The temporary folder may itself lie behind a link; compare with its resolved form.
    data_folder = QDir(temp.path()).canonicalPath() + QStringLiteral("/program");
    QVERIFY(QDir().mkpath(data_folder + QStringLiteral("/clonelists")));
    config.path_clone_list = (data_folder + QStringLiteral("/clonelists")).toStdString();
    config.path_metadata = (data_folder + QStringLiteral("/metadata")).toStdString();
    config.path_mia = (data_folder + QStringLiteral("/mias")).toStdString();
    config.path_ra = (data_folder + QStringLiteral("/retroachievements")).toStdString();
    config.clone_list_metadata_download_location = DEFAULT_ADDRESS.toStdString();
  }

  // ---- Settings dialog ----

  // The dialog's own folder labels replace the form's, and show the main window's folders in
  // absolute form with links resolved.
  void settings_rows_show_absolute_folders() {
    const QString real = data_folder + QStringLiteral("/real");
    QVERIFY(QDir().mkpath(real));
    const QString link = data_folder + QStringLiteral("/link");
    QVERIFY(QFile::link(real, link));
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(data_folder));

    MainFields fields = default_fields();
    fields.clone_lists_folder = "link";
    fields.metadata_folder = "link/../metadata/";
    fields.mia_folder = ".";
    fields.ra_folder = "not/there/yet";
    auto dialog = make_dialog(fields);
    QVERIFY(QDir::setCurrent(cwd));
    SettingsWindow& window = *dialog->window;

    struct Case {
      const char* name;
      const char* frame;
      QString text;
    };
    const std::vector<Case> cases = {
        {"labelCloneListsLocation", "frameCloneListsLocation", native(real)},
        {"labelMetadataLocation", "frameMetadataLocation", native(data_folder + "/metadata")},
        // "." is no folder chosen: the default, not the working folder.
        {"labelMIALocation", "frameMIALocation", native(data_folder + "/mias")},
        {"labelRALocation", "frameRALocation", native(data_folder + "/not/there/yet")},
        {"labelQuickImportLocation", "frameQuickImportLocation", QStringLiteral("No quick import folder selected")},
    };
    const std::vector<ElisionLabel*> fields_of_form = {window.ui.labelCloneListsLocation,
                                                       window.ui.labelMetadataLocation, window.ui.labelMIALocation,
                                                       window.ui.labelRALocation, window.ui.labelQuickImportLocation};
    for (std::size_t at = 0; at < cases.size(); ++at) {
      const Case& c = cases[at];
      const QList<ElisionLabel*> found = window.findChildren<ElisionLabel*>(QString::fromLatin1(c.name));
      QVERIFY2(found.size() == 1, c.name);
      ElisionLabel* label = found.front();
      QVERIFY2(label == fields_of_form[at], c.name);
      QVERIFY2(label->parentWidget()->objectName() == QString::fromLatin1(c.frame), c.name);
      QVERIFY2(label->geometry() == QRect(56, 20, 520, 20), c.name);
      QVERIFY2(label->styleSheet() == QStringLiteral("color: ") + secondary_text_colour(label->palette()).name(),
               c.name);
      QVERIFY2(label->text() == c.text, qPrintable(QStringLiteral("%1: %2").arg(c.name, label->text())));
    }
    QVERIFY(window.ui.labelURLError->isHidden());
    QCOMPARE(window.ui.lineEditCloneListDownloadLocation->text(), DEFAULT_ADDRESS);
    // Building the dialog changes and saves nothing.
    QCOMPARE(dialog->saves, 0);
    QCOMPARE(dialog->fields.clone_lists_folder, std::string("link"));
  }

  // A field that holds no folder ("" as a default-valued entry restores, or "." after a
  // cancelled chooser) shows the row's default folder, or no quick import folder; never the
  // working folder, which the next save would store.
  void settings_rows_without_a_folder() {
    for (const char* none : {"", "."}) {
      MainFields fields = {none, none, none, none, none, DEFAULT_ADDRESS.toStdString()};
      auto dialog = make_dialog(fields);
      const SettingsWindow& window = *dialog->window;
      const QStringList shown = {window.ui.labelCloneListsLocation->text(), window.ui.labelMetadataLocation->text(),
                                 window.ui.labelMIALocation->text(), window.ui.labelRALocation->text(),
                                 window.ui.labelQuickImportLocation->text()};
      const QStringList expected = {native(data_folder + "/clonelists"), native(data_folder + "/metadata"),
                                    native(data_folder + "/mias"), native(data_folder + "/retroachievements"),
                                    QStringLiteral("No quick import folder selected")};
      QVERIFY2(shown == expected, qPrintable(shown.join('|')));
    }
  }

  void settings_quick_import_folder_shown_when_set() {
    MainFields fields = default_fields();
    fields.quick_import_folder = (data_folder + QStringLiteral("/clonelists/")).toStdString();
    auto dialog = make_dialog(fields);
    QCOMPARE(dialog->window->ui.labelQuickImportLocation->text(), native(data_folder + "/clonelists"));
  }

  // Which addresses the dialog takes: http and https with a host, nothing else.
  void settings_address_check() {
    struct Case {
      const char* url;
      bool valid;
    };
    const std::vector<Case> cases = {
        {"https://data.example/pellix", true},
        {"http://a", true},
        {"HTTPS://Example.COM/Data/", true},
        {"http://localhost:8080/lists", true},
        {"http://127.0.0.1/x?y=1#z", true},
        {"http://[::1]/", true},
        {"https://user@host.example/", true},
        {"", false},
        {"h", false},
        {"http", false},
        {"http:", false},
        {"http://", false},
        {"http:///path", false},
        {"http:example.com", false},
        {"example.com", false},
        {"//example.com/path", false},
        {"ftp://example.com/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://exa mple.com/", false},
        {"http://example.com/a b", false},
        {" http://example.com", false},
        {"http://example.com ", false},
        {"http://example.com:99999/", false},
        {"http://[::1/", false},
    };
    for (const Case& c : cases) {
      QVERIFY2(SettingsWindow::is_valid_download_address(QString::fromLatin1(c.url)) == c.valid, c.url);
    }
  }

  // Typed key by key, every key after which the text is valid stores and saves it; an invalid
  // text only shows the error; emptying the field puts the default in without saving.
  void settings_address_key_by_key() {
    MainFields fields = default_fields();
    auto dialog = make_dialog(fields);
    SettingsWindow& window = *dialog->window;
    CustomLineEdit* edit = window.ui.lineEditCloneListDownloadLocation;
    window.show();
    edit->setFocus();
    edit->clear();  // text put in without a key: nothing is checked yet
    QCOMPARE(q(dialog->fields.clone_list_metadata_url), DEFAULT_ADDRESS);

    QTest::keyClicks(edit, QStringLiteral("http://"));
    QVERIFY(!window.ui.labelURLError->isHidden());
    QCOMPARE(dialog->saves, 0);
    QCOMPARE(q(dialog->fields.clone_list_metadata_url), DEFAULT_ADDRESS);

    QTest::keyClicks(edit, QStringLiteral("ab"));
    QVERIFY(window.ui.labelURLError->isHidden());
    QCOMPARE(dialog->saves, 2);  // after "http://a" and after "http://ab"
    QCOMPARE(q(dialog->fields.clone_list_metadata_url), QStringLiteral("http://ab"));

    // A key that leaves the text as it was checks it again and saves again.
    QTest::keyClick(edit, Qt::Key_Left);
    QCOMPARE(dialog->saves, 3);

    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, QStringLiteral(" "));
    QVERIFY(!window.ui.labelURLError->isHidden());
    QCOMPARE(dialog->saves, 4);  // End saved; the blank did not
    QCOMPARE(q(dialog->fields.clone_list_metadata_url), QStringLiteral("http://ab"));

    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QString());
    QCOMPARE(q(dialog->fields.clone_list_metadata_url), DEFAULT_ADDRESS);
    QCOMPARE(dialog->saves, 4);
    QVERIFY(!window.ui.labelURLError->isHidden());  // the error stays on screen
  }

  void settings_reset() {
    MainFields fields = {"/somewhere/lists", "/somewhere/meta", "/somewhere/mia",
                         "/somewhere/ra",    "/somewhere/dats", "https://mirror.example/"};
    auto dialog = make_dialog(fields);
    SettingsWindow& window = *dialog->window;
    window.url_entry(QStringLiteral("not an address"));
    QVERIFY(!window.ui.labelURLError->isHidden());

    QTest::mouseClick(window.ui.pushButtonReset, Qt::LeftButton);

    const QStringList defaults = {native(data_folder + "/clonelists"), native(data_folder + "/metadata"),
                                  native(data_folder + "/mias"), native(data_folder + "/retroachievements"),
                                  QStringLiteral("No quick import folder selected")};
    QCOMPARE(dialog->saves, 1);
    QCOMPARE(dialog->saved_labels, defaults);
    QCOMPARE(q(dialog->fields.clone_lists_folder), native(data_folder + "/clonelists"));
    QCOMPARE(q(dialog->fields.metadata_folder), native(data_folder + "/metadata"));
    QCOMPARE(q(dialog->fields.mia_folder), native(data_folder + "/mias"));
    QCOMPARE(q(dialog->fields.ra_folder), native(data_folder + "/retroachievements"));
    QCOMPARE(dialog->fields.quick_import_folder, std::string());
    QCOMPARE(q(dialog->fields.clone_list_metadata_url), DEFAULT_ADDRESS);
    QCOMPARE(window.ui.lineEditCloneListDownloadLocation->text(), DEFAULT_ADDRESS);
    QVERIFY(window.ui.labelURLError->isHidden());
  }

  // A choose button opens a folder chooser at the row's folder, shows and stores the choice, and
  // saves after that; a cancel keeps the folder, or stores "." when there was none.
  void settings_choose_buttons() {
    MainFields fields = default_fields();
    auto dialog = make_dialog(fields);
    SettingsWindow& window = *dialog->window;
    const QString chosen = data_folder + QStringLiteral("/clonelists/");
    ScriptedChooser chooser({chosen, QString(), QString()});

    QTest::mouseClick(window.ui.buttonChooseMIALocation, Qt::LeftButton);
    QCOMPARE(chooser.calls.size(), std::size_t{1});
    QCOMPARE(chooser.calls[0].input_type, PathInput::FOLDER);
    QCOMPARE(chooser.calls[0].start_path, q(fields.mia_folder));
    QCOMPARE(q(dialog->fields.mia_folder), native(data_folder + "/clonelists"));
    QCOMPARE(window.ui.labelMIALocation->text(), native(data_folder + "/clonelists"));
    QCOMPARE(dialog->saves, 1);
    QCOMPARE(dialog->saved_labels.at(2), native(data_folder + "/clonelists"));

    QTest::mouseClick(window.ui.buttonChooseRALocation, Qt::LeftButton);
    QCOMPARE(dialog->fields.ra_folder, fields.ra_folder);
    QCOMPARE(window.ui.labelRALocation->text(), q(fields.ra_folder));
    QCOMPARE(dialog->saves, 2);

    QTest::mouseClick(window.ui.buttonChooseQuickImportLocation, Qt::LeftButton);
    QCOMPARE(chooser.calls.back().start_path, QStringLiteral("."));
    QCOMPARE(dialog->fields.quick_import_folder, std::string("."));
    QCOMPARE(window.ui.labelQuickImportLocation->text(), QStringLiteral("No quick import folder selected"));
    QCOMPARE(dialog->saves, 3);
  }

  // ---- Path chooser ----

  void set_path_outcomes() {
    struct Case {
      const char* name;
      QString current;
      QString answer;  // empty: cancelled
      QString start;
      QString label;
      QString attribute;
    };
    const QString keep = QStringLiteral("No custom clone list selected, using default location");
    const std::vector<Case> cases = {
        {"chosen", "/old", "/new/folder", "/old", "/new/folder", "/new/folder"},
        {"trailing separator", "", "/new/folder/", ".", "/new/folder", "/new/folder"},
        {"root", "", "/", ".", native("/"), native("/")},
        {"cancel with a path", "/old", "", "/old", "/old", "/old"},
        {"cancel without a path", "", "", ".", keep, "."},
        {"cancel after a cancel", ".", "", ".", keep, "."},
    };
    for (const Case& c : cases) {
      QWidget parent;
      ElisionLabel label(keep);
      label.setText(keep);
      std::string attribute = c.current.toStdString();
      ScriptedChooser chooser({c.answer});
      set_path(&parent, attribute, &label, attribute, PathInput::CLONE);
      QVERIFY2(chooser.calls.size() == 1, c.name);
      QVERIFY2(chooser.calls[0].parent == &parent, c.name);
      QVERIFY2(chooser.calls[0].input_type == PathInput::CLONE, c.name);
      QVERIFY2(chooser.calls[0].start_path == c.start, c.name);
      QVERIFY2(label.text() == native(c.label), qPrintable(QStringLiteral("%1: %2").arg(c.name, label.text())));
      QVERIFY2(q(attribute) == native(c.attribute), qPrintable(QStringLiteral("%1: %2").arg(c.name, q(attribute))));
    }
  }

  // ---- About dialog ----

  void about_version_and_light_links() {
    PaletteScope light(false);
    QDialog plain;
    Ui_AboutWindow form;
    form.setupUi(&plain);
    QWidget main_window;
    for (int made = 0; made < 2; ++made) {
      AboutWindow about(&main_window);
      QCOMPARE(about.parentWidget(), &main_window);
      QCOMPARE(about.ui.labelVersion->text(), QStringLiteral("Version: " PELLIX_PROJECT_VERSION));
      QCOMPARE(about.ui.labelName->text(), form.labelName->text());
      QCOMPARE(about.ui.labelCreditIcons8->text(), form.labelCreditIcons8->text());
      QVERIFY(about.ui.labelName->text().contains(LIGHT_LINK));
    }
  }

  // The desktop is asked for each new dialog: a dark one gets the lighter links, a later light
  // one the form's.
  void about_dark_links() {
    QWidget main_window;
    {
      PaletteScope dark(true);
      QVERIFY(dark_mode());
      AboutWindow about(&main_window);
      for (const QLabel* label : {about.ui.labelName, about.ui.labelCreditIcons8}) {
        QVERIFY2(label->text().contains(DARK_LINK), qPrintable(label->objectName()));
        QVERIFY2(!label->text().contains(LIGHT_LINK), qPrintable(label->objectName()));
      }
      QCOMPARE(about.ui.labelVersion->text(), QStringLiteral("Version: " PELLIX_PROJECT_VERSION));
    }
    PaletteScope light(false);
    QVERIFY(!dark_mode());
    AboutWindow about(&main_window);
    QVERIFY(about.ui.labelName->text().contains(LIGHT_LINK));
  }

  void dark_palette_rule() {
    struct Case {
      QColor window;
      QColor text;
      bool dark;
    };
    const std::vector<Case> cases = {
        {QColor(0x20, 0x20, 0x20), QColor(0xff, 0xff, 0xff), true},
        {QColor(0xf0, 0xf0, 0xf0), QColor(0x00, 0x00, 0x00), false},
        {QColor(0x80, 0x80, 0x80), QColor(0x80, 0x80, 0x80), false},  // undetermined: light
    };
    for (const Case& c : cases) {
      QPalette palette;
      palette.setColor(QPalette::Window, c.window);
      palette.setColor(QPalette::WindowText, c.text);
      QCOMPARE(is_dark_palette(palette), c.dark);
    }
    QCOMPARE(dark_mode_links(QStringLiteral("a color:#0000ff b color:#0000ff")),
             QStringLiteral("a color:#47aae9 b color:#47aae9"));
  }

  // The contrast of two colours, and the grey of secondary texts that follows from it: the grey
  // nearest the form's #777777 that keeps 4.5:1 against the window and the tab page it is drawn on
  // (darker on a light window, lighter on a dark one), and halfway to the window while disabled.
  void secondary_text_colours() {
    QCOMPARE(contrast_ratio(Qt::black, Qt::white), 21.0);
    QCOMPARE(contrast_ratio(QColor(0x12, 0x34, 0x56), QColor(0x12, 0x34, 0x56)), 1.0);
    QVERIFY(std::abs(contrast_ratio(QColor(0x77, 0x77, 0x77), Qt::white) - 4.48) < 0.01);
    struct Case {
      const char* name;
      QColor window;
      QColor text;
      QColor grey;
      QColor disabled;
    };
    const std::vector<Case> cases = {
        {"light", QColor(0xef, 0xef, 0xef), Qt::black, QColor(0x6c, 0x6c, 0x6c), QColor(0xad, 0xad, 0xad)},
        {"white", Qt::white, Qt::black, QColor(0x74, 0x74, 0x74), QColor(0xb9, 0xb9, 0xb9)},
        {"dark grey", QColor(0x35, 0x35, 0x35), QColor(0xee, 0xee, 0xee), QColor(0x9d, 0x9d, 0x9d),
         QColor(0x69, 0x69, 0x69)},
        {"near black", QColor(0x12, 0x12, 0x12), Qt::white, QColor(0x7d, 0x7d, 0x7d), QColor(0x47, 0x47, 0x47)},
    };
    for (const Case& c : cases) {
      QPalette palette;
      palette.setColor(QPalette::Window, c.window);
      palette.setColor(QPalette::WindowText, c.text);
      const QColor grey = secondary_text_colour(palette);
      QVERIFY2(grey == c.grey, qPrintable(QStringLiteral("%1: %2").arg(c.name, grey.name())));
      QVERIFY2(disabled_secondary_text_colour(palette) == c.disabled,
               qPrintable(QStringLiteral("%1: %2").arg(c.name, disabled_secondary_text_colour(palette).name())));
      // Readable on both surfaces (the page when it is drawn nearer the window colour than the
      // text colour), and no nearer the form's grey than readability allows.
      const QColor page = tab_page_colour(palette);
      const bool page_counts = contrast_ratio(page, c.text) > contrast_ratio(page, c.window);
      QVERIFY2(contrast_ratio(grey, c.window) >= 4.5, c.name);
      QVERIFY2(!page_counts || contrast_ratio(grey, page) >= 4.5,
               qPrintable(QStringLiteral("%1 on %2").arg(c.name, page.name())));
      const int nearer = grey.red() + (is_dark_palette(palette) ? -1 : 1);
      const QColor next(nearer, nearer, nearer);
      QVERIFY2(grey == QColor(0x77, 0x77, 0x77) || contrast_ratio(next, c.window) < 4.5 ||
                   (page_counts && contrast_ratio(next, page) < 4.5),
               c.name);
    }
  }

  // The Settings dialog's folders stand in a grey that keeps 4.5:1 against the window, on a dark
  // desktop and on a light one.
  void settings_folder_labels_readable_on_a_dark_desktop() {
    for (const bool dark : {true, false}) {
      PaletteScope scope(dark);
      const QColor window = QApplication::palette().color(QPalette::Window);
      auto dialog = make_dialog(default_fields());
      SettingsWindow& settings = *dialog->window;
      for (ElisionLabel* label :
           {settings.ui.labelCloneListsLocation, settings.ui.labelMetadataLocation, settings.ui.labelMIALocation,
            settings.ui.labelRALocation, settings.ui.labelQuickImportLocation}) {
        label->ensurePolished();
        const QColor shown = label->palette().color(QPalette::Active, QPalette::WindowText);
        const QString what =
            QStringLiteral("%1 %2: %3").arg(dark ? "dark" : "light", label->objectName(), shown.name());
        QVERIFY2(contrast_ratio(shown, window) >= 4.5, qPrintable(what));
      }
    }
  }

  // ---- Title tool ----

  void title_tags() {
    struct Case {
      const char* name;
      std::vector<std::string> tags;
    };
    const std::vector<Case> cases = {
        {"Title 1 (USA) (Disc 1)", {"(USA)", "(Disc 1)"}},
        {"Title", {}},
        {"Title(USA)", {}},
        {"Title (USA) (USA) (En,Fr)", {"(USA)", "(En,Fr)"}},
        {"A (B (C) D)", {"(B", "(C) D)"}},
        {"A  (B", {"(B"}},
    };
    for (const Case& c : cases) QVERIFY2(TitleToolWindow::name_tags(c.name) == c.tags, c.name);
  }

  // The three names follow the name field key by key, from the decoded name; text put in
  // without a key changes nothing until the next key.
  void title_tool_key_by_key() {
    PaletteScope light(false);
    TitleToolWindow window(title_test::make_config());
    QCOMPARE(window.parentWidget(), nullptr);
    window.show();
    CustomLineEdit* edit = window.ui.lineEditEnterName;
    edit->setFocus();

    QTest::keyClicks(edit, QStringLiteral("Sonic &amp; Knuckles (USA) (Rev 1)"));
    QCOMPARE(edit->text(), QStringLiteral("Sonic &amp; Knuckles (USA) (Rev 1)"));
    QCOMPARE(window.ui.lineEditShortName->text(), QStringLiteral("sonic & knuckles"));
    QCOMPARE(window.ui.lineEditGroupName->text(), QStringLiteral("sonic & knuckles"));
    QCOMPARE(window.ui.lineEditRegionFreeName->text(), QStringLiteral("Sonic & Knuckles (Rev 1)"));

    edit->setText(QStringLiteral("Other (Japan)"));
    QCOMPARE(window.ui.lineEditGroupName->text(), QStringLiteral("sonic & knuckles"));
    QTest::keyClick(edit, Qt::Key_Left);
    QCOMPARE(window.ui.lineEditShortName->text(), QStringLiteral("other"));
    QCOMPARE(window.ui.lineEditRegionFreeName->text(), QStringLiteral("Other"));

    struct Case {
      const char* name;
      const char* short_name;
      const char* group_name;
      const char* region_free_name;
    };
    const std::vector<Case> cases = {
        {"Game (Europe) (En,Fr,De) (Disk 1)", "game (disc 1)", "game", "Game (Disk 1)"},
        {"Title 1 (USA) (Disc 1)", "title 1 (disc 1)", "title 1", "Title 1 (Disc 1)"},
        {"Plain Name", "plain name", "plain name", "Plain Name"},
    };
    for (const Case& c : cases) {
      edit->selectAll();
      QTest::keyClicks(edit, QString::fromUtf8(c.name));
      QVERIFY2(window.ui.lineEditShortName->text() == QString::fromUtf8(c.short_name),
               qPrintable(window.ui.lineEditShortName->text()));
      QVERIFY2(window.ui.lineEditGroupName->text() == QString::fromUtf8(c.group_name),
               qPrintable(window.ui.lineEditGroupName->text()));
      QVERIFY2(window.ui.lineEditRegionFreeName->text() == QString::fromUtf8(c.region_free_name),
               qPrintable(window.ui.lineEditRegionFreeName->text()));
    }

    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(window.ui.lineEditShortName->text(), QString());
    QCOMPARE(window.ui.lineEditGroupName->text(), QString());
    QCOMPARE(window.ui.lineEditRegionFreeName->text(), QString());

    // Closing only hides the window; it keeps what it shows.
    QTest::keyClicks(edit, QStringLiteral("Kept (USA)"));
    window.close();
    QVERIFY(window.isHidden());
    window.show();
    QCOMPARE(window.ui.lineEditGroupName->text(), QStringLiteral("kept"));
  }

  void title_tool_dark_and_light() {
    {
      PaletteScope dark(true);
      TitleToolWindow window(title_test::make_config());
      QVERIFY(window.ui.labelContribute->text().contains(DARK_LINK));
      QVERIFY(!window.ui.labelContribute->text().contains(LIGHT_LINK));
      for (const QLineEdit* field :
           {window.ui.lineEditShortName, window.ui.lineEditGroupName, window.ui.lineEditRegionFreeName}) {
        QVERIFY2(field->styleSheet().contains(QStringLiteral("background-color: #4a4a4a")),
                 qPrintable(field->objectName()));
      }
    }
    PaletteScope light(false);
    TitleToolWindow window(title_test::make_config());
    QMainWindow plain;
    Ui_CloneListNameTool form;
    form.setupUi(&plain);
    QCOMPARE(window.ui.labelContribute->text(), form.labelContribute->text());
    QCOMPARE(window.ui.lineEditShortName->styleSheet(), QString());
  }
};

PELLIX_GUI_TEST(GuiWindowsTest)
#include "gui_windows_test.moc"
