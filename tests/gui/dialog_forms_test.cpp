// Tests of the three dialog forms: the Settings dialog, the About dialog and the title tool
// window. Each form is built on a fresh window, and its objects are looked up the way the window
// application looks them up: by object name.

#include <QApplication>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTranslator>
#include <QtGui/QPalette>
#include <QtGui/QTextDocument>
#include <QtTest/QtTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>

#include <functional>
#include <memory>
#include <vector>

#include "gui_test_registry.hpp"
#include "modules/gui/gui_dark_mode.hpp"
#include "modules/gui/gui_widgets.hpp"
#include "modules/gui/pellix_about.hpp"
#include "modules/gui/pellix_clone_list_name.hpp"
#include "modules/gui/pellix_settings.hpp"

namespace {

// check_links compares a span's whole style attribute with this string, so the leading space and
// the spacing around the colons count.
const QString LINK_STYLE = QStringLiteral(" text-decoration: underline; color:#0000ff;");

// One named object of a form: its exact class, the object name of its parent, and the form's
// field that must point at it.
struct ObjectCase {
  // The name must be unique in the window, since check_objects rejects a second object that
  // carries it.
  const char* name;
  // Compared with the run-time class name, not by inheritance: a plain QLabel does not pass for an
  // ElisionLabel.
  const char* class_name;
  // For a widget placed by a layout this is the widget that holds the layout, not the layout
  // itself, because layouts do not become parents of widgets.
  const char* parent_name;
  const QObject* field;
};

// One visible text: how to read it from the built form and what it must be.
struct TextCase {
  const char* what;
  // A callable rather than a stored string, so one table can be checked again after the form
  // changes. settings_texts does this around retranslateUi.
  std::function<QString()> read;
  QString expected;
};

// A widget's name and its expected rectangle, in the coordinates of its parent widget and not of
// the window.
struct GeometryCase {
  const char* name;
  QRect geometry;
};

// Looks each object up by name and compares it with the form's field, its class and its parent. A
// failing QVERIFY2 returns from this helper only, so the calling test runs on unless it asks
// QTest::currentTestFailed().
void check_objects(const QObject* window, const std::vector<ObjectCase>& cases) {
  for (const ObjectCase& c : cases) {
    // The search is recursive and typed as QObject, so it finds layouts as well as widgets at any
    // depth.
    const QList<QObject*> found = window->findChildren<QObject*>(QString::fromLatin1(c.name));
    // Zero means the object name is missing or misspelt, two or more that a name was used twice.
    // The check also has to come before front(), which needs a non-empty list.
    QVERIFY2(found.size() == 1, c.name);
    const QObject* object = found.front();
    QVERIFY2(object == c.field, c.name);
    QVERIFY2(
        QByteArray(object->metaObject()->className()) == QByteArray(c.class_name),
        qPrintable(QStringLiteral("%1 is a %2").arg(QString::fromLatin1(c.name), object->metaObject()->className())));
    // Guards the objectName() call on the parent just below.
    QVERIFY2(object->parent() != nullptr, c.name);
    QVERIFY2(
        object->parent()->objectName() == QString::fromLatin1(c.parent_name),
        qPrintable(
            QStringLiteral("%1 has the parent %2").arg(QString::fromLatin1(c.name), object->parent()->objectName())));
  }
}

// Stops at the first text that differs and prints its label with the text found, for example:
// labelPaths: "Path".
void check_texts(const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases) {
    const QString actual = c.read();
    QVERIFY2(actual == c.expected, qPrintable(QStringLiteral("%1: \"%2\"").arg(QString::fromLatin1(c.what), actual)));
  }
}

// Reads the geometry without showing the window, so the expected rectangles are the ones that
// stand right after setupUi.
void check_geometries(const QObject* window, const std::vector<GeometryCase>& cases) {
  for (const GeometryCase& c : cases) {
    const auto* widget = window->findChild<QWidget*>(QString::fromLatin1(c.name));
    QVERIFY2(widget != nullptr, c.name);
    QVERIFY2(widget->geometry() == c.geometry, c.name);
  }
}

// The anchors of a rich text, each from "<a " to "</a>".
QStringList anchors_of(const QString& html) {
  QStringList anchors;
  // The lazy .*? ends each match at the nearest </a>; a greedy one would join two links into one.
  // The dot must match line breaks too, as an anchor may span several lines of markup.
  static const QRegularExpression anchor(QStringLiteral("<a\\s[^>]*>.*?</a>"),
                                         QRegularExpression::DotMatchesEverythingOption);
  for (const QRegularExpressionMatch& m : anchor.globalMatch(html)) {
    anchors << m.captured(0);
  }
  return anchors;
}

// Every anchor holds its visible text in a span with exactly the link style, and nothing else
// of the text carries the link colour.
void check_links(const char* what, const QString& html, int expected_links) {
  // The count is checked first, because the loop below would pass without testing anything if no
  // anchor were found.
  const QStringList anchors = anchors_of(html);
  QVERIFY2(anchors.size() == expected_links, what);
  // Anchored at both ends: href must be the sole attribute, and one span without nested tags must
  // hold all the visible text. White space is allowed around the span but not inside the tags'
  // fixed parts. Group 1 is the style.
  static const QRegularExpression styled_anchor(
      QStringLiteral("^<a\\s+href=\"[^\"]+\">\\s*<span style=\"([^\"]*)\">[^<]+</span>\\s*</a>$"));
  for (const QString& a : anchors) {
    const QRegularExpressionMatch m = styled_anchor.match(a);
    QVERIFY2(m.hasMatch(), qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(what), a)));
    QVERIFY2(m.captured(1) == LINK_STYLE, qPrintable(m.captured(1)));
  }
  // Each anchor has already shown one span with this colour, so a higher count means that text
  // outside the links uses it. With no links expected, the colour must not occur at all.
  QVERIFY2(html.count(QStringLiteral("color:#0000ff")) == expected_links, what);
}

// Returns the address from the first href attribute, or an empty string if there is none, since a
// failed match captures nothing.
QString href_of(const QString& anchor) {
  static const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
  return href.match(anchor).captured(1);
}

// A window counts as fixed when its current, minimum and maximum sizes all agree and both size
// policies are Fixed. The current size alone would not show that the user cannot resize it.
bool is_fixed_size(const QWidget* window, QSize size) {
  return window->size() == size && window->minimumSize() == size && window->maximumSize() == size &&
         window->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed &&
         window->sizePolicy().verticalPolicy() == QSizePolicy::Fixed;
}

// Takes the label by its own type so that ElisionLabel's text() is the one called; through a
// QLabel pointer the base class version would run, as QLabel::text() is not virtual.
QString elided_text(const ElisionLabel* label) { return label->text(); }

// Marks every text that goes through the translation call with its context, so a test can see
// which context a form used.
class ContextMarker : public QTranslator {
 public:
  // Ignores the disambiguation and the plural number. The source "Paths" in the context "Settings"
  // becomes "[Settings]Paths", so the context can be read back from the widget.
  QString translate(const char* context, const char* source, const char*, int) const override {
    return QStringLiteral("[%1]%2").arg(QString::fromLatin1(context), QString::fromUtf8(source));
  }
  // A QTranslator without loaded data reports itself as empty, and installTranslator then returns
  // false. This override lets the installation in translation_contexts succeed.
  bool isEmpty() const override { return false; }
};

// Every visible text of the window (title, label texts, button texts and tooltips) is either
// empty or came through the translation call with the given context.
void check_context(const QWidget* window, const QString& context) {
  const QString marker = QStringLiteral("[%1]").arg(context);
  // The title is held to a stricter rule than the other texts: it may not be empty, as an empty
  // string does not start with the marker.
  QVERIFY2(window->windowTitle().startsWith(marker), qPrintable(window->windowTitle()));
  QStringList texts;
  for (const QLabel* label : window->findChildren<QLabel*>()) {
    // findChildren<QLabel*> also returns the ElisionLabel objects, as QLabel pointers. The cast
    // restores their type, so that their own text() is read and not the base class one.
    const auto* elision = qobject_cast<const ElisionLabel*>(label);
    texts << (elision != nullptr ? elision->text() : label->text()) << label->toolTip();
  }
  for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    texts << button->text() << button->toolTip();
  }
  // Counts the texts that are not empty, so that a form whose labels and buttons are all blank
  // cannot pass.
  int marked = 0;
  for (const QString& text : texts) {
    QVERIFY2(text.isEmpty() || text.startsWith(marker), qPrintable(text));
    marked += text.isEmpty() ? 0 : 1;
  }
  QVERIFY(marked > 0);
}

}  // namespace

class DialogFormsTest : public QObject {
  Q_OBJECT

 private slots:
  void settings_objects();
  void settings_texts();
  void settings_layout();
  void settings_palettes();
  void about_objects_and_texts();
  void about_layout();
  void title_tool_objects_and_texts();
  void title_tool_layout();
  void rich_text_links();
  void default_object_names();
  void translation_contexts();
};

void DialogFormsTest::settings_objects() {
  // The window lives on the stack and owns the objects that setupUi creates below it, so the
  // pointers in ui are valid just as long as the window is.
  QDialog window;
  Ui_Settings ui;
  ui.setupUi(&window);
  // Read with the parent column, the table describes the tree: frames, headings and lines sit in
  // gridLayoutWidget, while the buttons, folder labels and address field sit in their row's frame.
  // A widget added to the form needs a row here to be covered.
  const std::vector<ObjectCase> cases = {
      {"gridLayoutWidget", "QWidget", "Settings", ui.gridLayoutWidget},
      {"gridLayout", "QGridLayout", "gridLayoutWidget", ui.gridLayout},
      {"frameResetButton", "QFrame", "gridLayoutWidget", ui.frameResetButton},
      {"labelSettingsSaved", "QLabel", "frameResetButton", ui.labelSettingsSaved},
      {"pushButtonReset", "QPushButton", "frameResetButton", ui.pushButtonReset},
      {"labelPaths", "QLabel", "gridLayoutWidget", ui.labelPaths},
      {"linePaths", "QFrame", "gridLayoutWidget", ui.linePaths},
      {"frameQuickImportLocation", "QFrame", "gridLayoutWidget", ui.frameQuickImportLocation},
      {"buttonChooseQuickImportLocation", "QPushButton", "frameQuickImportLocation",
       ui.buttonChooseQuickImportLocation},
      {"labelSelectQuickImportLocation", "QLabel", "frameQuickImportLocation", ui.labelSelectQuickImportLocation},
      {"labelQuickImportLocation", "ElisionLabel", "frameQuickImportLocation", ui.labelQuickImportLocation},
      {"frameCloneListsLocation", "QFrame", "gridLayoutWidget", ui.frameCloneListsLocation},
      {"buttonChooseCloneListsLocation", "QPushButton", "frameCloneListsLocation", ui.buttonChooseCloneListsLocation},
      {"labelSelectCloneListsLocation", "QLabel", "frameCloneListsLocation", ui.labelSelectCloneListsLocation},
      {"labelCloneListsLocation", "ElisionLabel", "frameCloneListsLocation", ui.labelCloneListsLocation},
      {"frameMetadataLocation", "QFrame", "gridLayoutWidget", ui.frameMetadataLocation},
      {"buttonChooseMetadataLocation", "QPushButton", "frameMetadataLocation", ui.buttonChooseMetadataLocation},
      {"labelSelectMetadataLocation", "QLabel", "frameMetadataLocation", ui.labelSelectMetadataLocation},
      {"labelMetadataLocation", "ElisionLabel", "frameMetadataLocation", ui.labelMetadataLocation},
      {"frameMIALocation", "QFrame", "gridLayoutWidget", ui.frameMIALocation},
      {"buttonChooseMIALocation", "QPushButton", "frameMIALocation", ui.buttonChooseMIALocation},
      {"labelSelectMIALocation", "QLabel", "frameMIALocation", ui.labelSelectMIALocation},
      {"labelMIALocation", "ElisionLabel", "frameMIALocation", ui.labelMIALocation},
      {"frameRALocation", "QFrame", "gridLayoutWidget", ui.frameRALocation},
      {"buttonChooseRALocation", "QPushButton", "frameRALocation", ui.buttonChooseRALocation},
      {"labelSelectRALocation", "QLabel", "frameRALocation", ui.labelSelectRALocation},
      {"labelRALocation", "ElisionLabel", "frameRALocation", ui.labelRALocation},
      {"labelDownloadLocations", "QLabel", "gridLayoutWidget", ui.labelDownloadLocations},
      {"lineDownloadLocations", "QFrame", "gridLayoutWidget", ui.lineDownloadLocations},
      {"labelCloneListMetadataDownloadURL", "QLabel", "gridLayoutWidget", ui.labelCloneListMetadataDownloadURL},
      {"labelURLError", "QLabel", "gridLayoutWidget", ui.labelURLError},
      {"frameCloneListMetadataDownloadLocation", "QFrame", "gridLayoutWidget",
       ui.frameCloneListMetadataDownloadLocation},
      {"lineEditCloneListDownloadLocation", "CustomLineEdit", "frameCloneListMetadataDownloadLocation",
       ui.lineEditCloneListDownloadLocation},
  };
  check_objects(&window, cases);
  // A failure inside check_objects ends the helper but not this method. Without this return, the
  // checks below would go on to dereference form fields that have just been found wrong.
  if (QTest::currentTestFailed()) {
    return;
  }

  // The form leaves the error visible and the address empty; the window hides and fills them.
  QVERIFY(!ui.labelURLError->isHidden());
  // A new form must not bring a preset address, which could be taken for one the user entered.
  QVERIFY(ui.lineEditCloneListDownloadLocation->text().isEmpty());
  // The grid's rows, all in column 0; rows 8, 9, 13 and 15 stay empty.
  struct RowCase {
    // Each case names either a widget or a layout and leaves the other null, the same way a
    // QLayoutItem answers widget() and layout().
    int row;
    QWidget* widget;
    QLayout* layout;
  };
  const std::vector<RowCase> rows = {
      {0, ui.frameResetButton, nullptr},
      {1, ui.labelPaths, nullptr},
      {2, ui.linePaths, nullptr},
      {3, ui.frameQuickImportLocation, nullptr},
      {4, ui.frameCloneListsLocation, nullptr},
      {5, ui.frameMetadataLocation, nullptr},
      {6, ui.frameMIALocation, nullptr},
      {7, ui.frameRALocation, nullptr},
      {11, ui.labelDownloadLocations, nullptr},
      {12, ui.lineDownloadLocations, nullptr},
      {14, nullptr, ui.horizontalLayoutDownloadURL},
      {16, ui.frameCloneListMetadataDownloadLocation, nullptr},
  };
  for (const RowCase& r : rows) {
    QLayoutItem* item = ui.gridLayout->itemAtPosition(r.row, 0);
    QVERIFY2(item != nullptr, qPrintable(QString::number(r.row)));
    // Both sides are compared, so the kind of item is tested too. For row 14, widget() must be
    // null and layout() must be the download URL layout; for row 1 it is the other way round.
    QVERIFY2(item->widget() == r.widget && item->layout() == r.layout, qPrintable(QString::number(r.row)));
  }
  for (const int empty : {8, 9, 13, 15}) {
    QVERIFY(ui.gridLayout->itemAtPosition(empty, 0) == nullptr);
  }
  // Row 10 is tested apart from the table because it holds a spacer, for which widget() and
  // layout() are both null.
  QLayoutItem* spacer = ui.gridLayout->itemAtPosition(10, 0);
  QVERIFY(spacer != nullptr && spacer->spacerItem() == ui.verticalSpacerDownloadLocations);
  QCOMPARE(ui.verticalSpacerDownloadLocations->sizeHint(), QSize(20, 10));
  // The index is the position from left to right: the caption comes first and the error text
  // follows it. An object missing from the layout would give -1.
  QCOMPARE(ui.horizontalLayoutDownloadURL->indexOf(ui.labelCloneListMetadataDownloadURL), 0);
  QCOMPARE(ui.horizontalLayoutDownloadURL->indexOf(ui.labelURLError), 1);
}

void DialogFormsTest::settings_texts() {
  QDialog window;
  Ui_Settings ui;
  ui.setupUi(&window);
  // The lambdas capture window and ui by reference, so each call reads the text of that moment.
  // The folder labels are read through elided_text.
  const std::vector<TextCase> cases = {
      {"window title", [&] { return window.windowTitle(); }, "Settings"},
      {"labelSettingsSaved", [&] { return ui.labelSettingsSaved->text(); },
       "<html><head/><body><p>Settings are saved automatically.</p></body></html>"},
      {"pushButtonReset tooltip", [&] { return ui.pushButtonReset->toolTip(); }, "Reset all settings to default"},
      {"pushButtonReset text", [&] { return ui.pushButtonReset->text(); }, ""},
      {"labelPaths", [&] { return ui.labelPaths->text(); }, "Paths"},
      {"buttonChooseQuickImportLocation tooltip", [&] { return ui.buttonChooseQuickImportLocation->toolTip(); },
       "Choose where to recursively import DAT files from when the quick import button is "
       "pressed"},
      {"labelSelectQuickImportLocation", [&] { return ui.labelSelectQuickImportLocation->text(); },
       "Quick import folder location"},
      {"labelQuickImportLocation", [&] { return elided_text(ui.labelQuickImportLocation); },
       "No quick import folder selected"},
      {"buttonChooseCloneListsLocation tooltip", [&] { return ui.buttonChooseCloneListsLocation->toolTip(); },
       "Choose where the clone list folder is located"},
      {"labelSelectCloneListsLocation", [&] { return ui.labelSelectCloneListsLocation->text(); },
       "Clone list folder location"},
      {"labelCloneListsLocation", [&] { return elided_text(ui.labelCloneListsLocation); },
       "No clone list folder selected"},
      {"buttonChooseMetadataLocation tooltip", [&] { return ui.buttonChooseMetadataLocation->toolTip(); },
       "Choose where the metadata folder is located"},
      {"labelMetadataLocation", [&] { return elided_text(ui.labelMetadataLocation); }, "No metadata folder selected"},
      {"buttonChooseMIALocation tooltip", [&] { return ui.buttonChooseMIALocation->toolTip(); },
       "Choose where the MIA folder is located"},
      {"labelSelectMIALocation", [&] { return ui.labelSelectMIALocation->text(); }, "MIA folder location"},
      {"labelMIALocation", [&] { return elided_text(ui.labelMIALocation); }, "No MIA folder selected"},
      {"buttonChooseRALocation tooltip", [&] { return ui.buttonChooseRALocation->toolTip(); },
       "Choose where the RetroAchievements folder is located"},
      {"buttonChooseRALocation text", [&] { return ui.buttonChooseRALocation->text(); }, ""},
      {"labelSelectRALocation", [&] { return ui.labelSelectRALocation->text(); }, "RetroAchievements folder location"},
      {"labelRALocation", [&] { return elided_text(ui.labelRALocation); }, "No RetroAchievements folder selected"},
      {"labelDownloadLocations", [&] { return ui.labelDownloadLocations->text(); }, "Download locations"},
      {"labelCloneListMetadataDownloadURL", [&] { return ui.labelCloneListMetadataDownloadURL->text(); },
       "Clone list and metadata download URL"},
      {"labelURLError", [&] { return ui.labelURLError->text(); }, "URL isn't valid"},
  };
  check_texts(cases);

  // retranslateUi sets the texts again, whatever stood there before.
  ui.labelURLError->setText(QStringLiteral("changed"));
  // One plain QLabel and one ElisionLabel are changed, so both kinds are shown to be reset by
  // retranslateUi.
  ui.labelMIALocation->setText(QStringLiteral("/some/folder"));
  ui.retranslateUi(&window);
  // The same table must hold again in full. This also means that retranslateUi puts the "No ...
  // selected" texts back, so a folder path on display has to be set again after calling it.
  check_texts(cases);
}

void DialogFormsTest::settings_layout() {
  QDialog window;
  Ui_Settings ui;
  ui.setupUi(&window);
  QVERIFY(is_fixed_size(&window, QSize(604, 520)));
  // Qt sets this attribute when a widget is given an icon of its own. The Settings form sets none,
  // unlike the other two forms, whose layout tests expect the attribute.
  QVERIFY(!window.testAttribute(Qt::WA_SetWindowIcon));
  // The locale is fixed by the form and does not follow the machine that runs the test.
  QCOMPARE(window.locale(), QLocale(QLocale::English, QLocale::UnitedStates));

  // The negative offsets are expected values like the others. In a folder row the labels start at
  // x = 56, which is 12 pixels to the right of the 44-pixel-wide button, and they end at 56 + 510
  // = 566.
  check_geometries(&window, {
                                {"gridLayoutWidget", QRect(-1, -1, 601, 524)},
                                {"labelSettingsSaved", QRect(0, 0, 381, 18)},
                                {"pushButtonReset", QRect(546, -2, 25, 28)},
                                {"buttonChooseQuickImportLocation", QRect(0, 0, 44, 48)},
                                {"labelSelectQuickImportLocation", QRect(56, 0, 510, 22)},
                                {"labelQuickImportLocation", QRect(56, 20, 510, 20)},
                                {"labelSelectCloneListsLocation", QRect(56, 0, 510, 16)},
                                {"labelSelectRALocation", QRect(56, 0, 510, 22)},
                                {"labelRALocation", QRect(56, 20, 510, 20)},
                                {"buttonChooseMIALocation", QRect(0, 0, 44, 48)},
                                {"lineEditCloneListDownloadLocation", QRect(0, 0, 571, 24)},
                            });

  // With this constraint the layout sets the minimum and maximum size of gridLayoutWidget from its
  // contents, so a change to a row's limits also affects the container.
  QCOMPARE(ui.gridLayout->sizeConstraint(), QLayout::SetMinAndMaxSize);
  QCOMPARE(ui.gridLayout->verticalSpacing(), 10);
  QCOMPARE(ui.gridLayout->contentsMargins(), QMargins(15, 15, 15, 0));
  QCOMPARE(ui.horizontalLayoutDownloadURL->spacing(), 0);

  // Folder rows: fixed 48-pixel frames holding a fixed-size icon button without text.
  const std::vector<QFrame*> rows = {ui.frameQuickImportLocation, ui.frameCloneListsLocation, ui.frameMetadataLocation,
                                     ui.frameMIALocation, ui.frameRALocation};
  const std::vector<QPushButton*> buttons = {ui.buttonChooseQuickImportLocation, ui.buttonChooseCloneListsLocation,
                                             ui.buttonChooseMetadataLocation, ui.buttonChooseMIALocation,
                                             ui.buttonChooseRALocation};
  const std::vector<ElisionLabel*> folders = {ui.labelQuickImportLocation, ui.labelCloneListsLocation,
                                              ui.labelMetadataLocation, ui.labelMIALocation, ui.labelRALocation};
  // The three lists run in parallel: index i is the frame, the button and the folder label of the
  // same row. A new folder row must be added to all three at the same position, since the loop
  // takes its length from rows alone.
  for (size_t i = 0; i < rows.size(); ++i) {
    // Equal minimum and maximum heights pin the row at 48 pixels, whatever the grid would like to
    // give it.
    QCOMPARE(rows[i]->minimumHeight(), 48);
    QCOMPARE(rows[i]->maximumHeight(), 48);
    QCOMPARE(rows[i]->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(rows[i]->frameShape(), QFrame::NoFrame);
    QCOMPARE(buttons[i]->iconSize(), QSize(32, 32));
    QVERIFY(!buttons[i]->icon().isNull());
    // A QPushButton in a QDialog is auto-default unless told otherwise, and Enter in the address
    // field could then press it. Turning that off keeps Enter from opening a folder choice.
    QVERIFY(!buttons[i]->autoDefault());
    QCOMPARE(buttons[i]->font().pointSize(), 10);
    QCOMPARE(buttons[i]->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // The folder text is smaller than the 10-point font of its button, so it reads as the second
    // line of the row.
    QCOMPARE(folders[i]->font().pointSize(), 8);
  }

  // Minimum and maximum are equal here too, so the button keeps 25 by 28 pixels.
  QCOMPARE(ui.pushButtonReset->minimumSize(), QSize(25, 28));
  QCOMPARE(ui.pushButtonReset->maximumSize(), QSize(25, 28));
  // This matters most for this button: as an auto-default one it could be pressed by Enter in the
  // dialog, and its tooltip says that it resets all settings.
  QVERIFY(!ui.pushButtonReset->autoDefault());
  QVERIFY(!ui.pushButtonReset->icon().isNull());
  QCOMPARE(ui.frameResetButton->maximumHeight(), 25);
  QCOMPARE(ui.frameCloneListMetadataDownloadLocation->frameShape(), QFrame::StyledPanel);
  QCOMPARE(ui.frameCloneListMetadataDownloadLocation->frameShadow(), QFrame::Raised);
  QCOMPARE(ui.lineEditCloneListDownloadLocation->maximumHeight(), 24);

  QVERIFY(ui.labelPaths->font().bold());
  QVERIFY(ui.labelDownloadLocations->font().bold());
  // The URL caption stands below the bold "Download locations" heading and must stay in normal
  // weight, so the two levels can be told apart.
  QVERIFY(!ui.labelCloneListMetadataDownloadURL->font().bold());
  // The single flag is wrapped in the flags type because QCOMPARE wants both sides to have the
  // same type.
  QCOMPARE(ui.labelPaths->textInteractionFlags(), Qt::TextInteractionFlags(Qt::NoTextInteraction));
  QVERIFY(ui.labelSettingsSaved->openExternalLinks());
  QCOMPARE(ui.linePaths->frameShape(), QFrame::HLine);
  QCOMPARE(ui.lineDownloadLocations->frameShadow(), QFrame::Plain);

  // The tab order chain runs from Reset through two folder buttons to the address field.
  QCOMPARE(ui.pushButtonReset->nextInFocusChain(), static_cast<QWidget*>(ui.buttonChooseCloneListsLocation));
  // Each step checks the direct neighbour, so a widget slipped in between breaks the test. The
  // casts are there because nextInFocusChain() returns a QWidget pointer and QCOMPARE compares
  // like types.
  QCOMPARE(ui.buttonChooseCloneListsLocation->nextInFocusChain(),
           static_cast<QWidget*>(ui.buttonChooseMetadataLocation));
  QCOMPARE(ui.buttonChooseMetadataLocation->nextInFocusChain(),
           static_cast<QWidget*>(ui.lineEditCloneListDownloadLocation));
}

void DialogFormsTest::settings_palettes() {
  QDialog window;
  Ui_Settings ui;
  ui.setupUi(&window);
  // One colour lookup: the widget, the state (group) and the use (role) in its palette, and the
  // colour expected there.
  struct ColourCase {
    const char* what;
    const QWidget* widget;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    QColor expected;
  };
  // The lines and the error label have fixed colours. Most folder label colours are computed with
  // the helpers from a palette instead, so the expectation follows the palette in use. The active
  // colour starts from the application's palette, the disabled one from the label's own. The error
  // label is red in the active group alone: its inactive colour is black and its disabled one
  // grey.
  const std::vector<ColourCase> cases = {
      {"linePaths active", ui.linePaths, QPalette::Active, QPalette::WindowText, QColor(85, 85, 85)},
      {"linePaths inactive", ui.linePaths, QPalette::Inactive, QPalette::WindowText, QColor(85, 85, 85)},
      {"linePaths disabled", ui.linePaths, QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120)},
      {"lineDownloadLocations active", ui.lineDownloadLocations, QPalette::Active, QPalette::WindowText,
       QColor(85, 85, 85)},
      {"labelURLError active", ui.labelURLError, QPalette::Active, QPalette::WindowText, QColor(255, 0, 0)},
      {"labelURLError inactive", ui.labelURLError, QPalette::Inactive, QPalette::WindowText, QColor(0, 0, 0)},
      {"labelURLError disabled", ui.labelURLError, QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120)},
      {"folder label active", ui.labelCloneListsLocation, QPalette::Active, QPalette::WindowText,
       secondary_text_colour(QApplication::palette())},
      {"folder label inactive text", ui.labelMIALocation, QPalette::Inactive, QPalette::Text, QColor(0, 0, 0)},
      {"folder label disabled", ui.labelRALocation, QPalette::Disabled, QPalette::WindowText,
       disabled_secondary_text_colour(ui.labelRALocation->palette())},
      {"folder label disabled text", ui.labelQuickImportLocation, QPalette::Disabled, QPalette::Text,
       disabled_secondary_text_colour(ui.labelQuickImportLocation->palette())},
  };
  for (const ColourCase& c : cases) {
    // The colour is read from the palette by group, so no widget has to be disabled or lose the
    // focus to test that state.
    QVERIFY2(c.widget->palette().color(c.group, c.role) == c.expected, c.what);
  }
}

void DialogFormsTest::about_objects_and_texts() {
  QDialog window;
  Ui_AboutWindow ui;
  ui.setupUi(&window);
  // All four labels are direct children of the window. This form has no container widget or layout
  // in between, so their rectangles in about_layout are window coordinates.
  check_objects(&window, {
                             {"aboutLogo", "QLabel", "AboutWindow", ui.aboutLogo},
                             {"labelName", "QLabel", "AboutWindow", ui.labelName},
                             {"labelVersion", "QLabel", "AboutWindow", ui.labelVersion},
                             {"labelCreditIcons8", "QLabel", "AboutWindow", ui.labelCreditIcons8},
                         });
  // The two labels with links are left out here, as their text is markup. Their links are checked
  // below and in rich_text_links.
  check_texts({
      {"window title", [&] { return window.windowTitle(); }, "About Pellix"},
      {"labelVersion", [&] { return ui.labelVersion->text(); }, "Pellix version:"},
      {"aboutLogo", [&] { return ui.aboutLogo->text(); }, ""},
  });
  // The name stands in bold before a line break and the documentation link, whose visible text
  // is the address it leads to.
  const QString name = ui.labelName->text();
  QVERIFY(name.contains(QStringLiteral("<span style=\" font-weight:600;\">Pellix</span><br/>")));
  const QStringList anchors = anchors_of(name);
  // Ends the test unless there is exactly one link; the front() calls below need a non-empty list.
  QCOMPARE(anchors.size(), 1);
  const QString address = href_of(anchors.front());
  QVERIFY(address.startsWith(QStringLiteral("https://")));
  // The leading > and the closing </span> tie the address to the whole visible text, so a
  // shortened or longer form of it does not match.
  QVERIFY(anchors.front().contains(QStringLiteral(">%1</span>").arg(address)));
  // Rich text is set explicitly. Under the default AutoText, Qt would guess from the string
  // whether it is markup.
  QCOMPARE(ui.labelName->textFormat(), Qt::RichText);
  QCOMPARE(ui.labelCreditIcons8->textFormat(), Qt::RichText);
}

void DialogFormsTest::about_layout() {
  QDialog window;
  Ui_AboutWindow ui;
  ui.setupUi(&window);
  QVERIFY(is_fixed_size(&window, QSize(362, 312)));
  // The About window blocks the rest of the application while it is open, and this is set by the
  // form and not by its caller.
  QVERIFY(window.isModal());
  QCOMPARE(window.contextMenuPolicy(), Qt::NoContextMenu);
  QCOMPARE(window.locale(), QLocale(QLocale::English, QLocale::UnitedStates));
  QVERIFY(window.testAttribute(Qt::WA_SetWindowIcon));
  // Goes further than isNull(): an icon made from a file that cannot be read may be non-null and
  // still offer no sizes.
  QVERIFY(!window.windowIcon().availableSizes().isEmpty());
  // The logo is centred to within a pixel: 105 on its left, and 362 - 105 - 151 = 106 on its
  // right.
  check_geometries(&window, {
                                {"aboutLogo", QRect(105, 15, 151, 151)},
                                {"labelName", QRect(10, 172, 341, 51)},
                                {"labelVersion", QRect(15, 232, 331, 20)},
                                {"labelCreditIcons8", QRect(9, 270, 341, 20)},
                            });
  // The path starts with a colon, so it is looked up in the resources built into the program and
  // not on disk. This check tells a missing resource apart from a form that fails to set the
  // pixmap.
  QVERIFY(QFile::exists(QStringLiteral(":/pellixAbout/images/pellix-about.png")));
  QVERIFY(!ui.aboutLogo->pixmap().isNull());
  // Scaling makes the image fill the 151 by 151 label whatever its own size is.
  QVERIFY(ui.aboutLogo->hasScaledContents());
  QVERIFY(!ui.labelName->hasScaledContents());
  for (const QLabel* label : {ui.aboutLogo, ui.labelName, ui.labelVersion, ui.labelCreditIcons8}) {
    QCOMPARE(label->alignment(), Qt::Alignment(Qt::AlignCenter));
  }
  for (const QLabel* label : {ui.labelName, ui.labelCreditIcons8}) {
    QVERIFY(label->openExternalLinks());
    // Links can be followed with mouse and keyboard, but the text cannot be selected, because no
    // selection flag is set. openExternalLinks has no use without these link flags.
    QCOMPARE(label->textInteractionFlags(), Qt::LinksAccessibleByKeyboard | Qt::LinksAccessibleByMouse);
  }
}

void DialogFormsTest::title_tool_objects_and_texts() {
  QMainWindow window;
  Ui_CloneListNameTool ui;
  ui.setupUi(&window);
  // The input field is a CustomLineEdit, while the three result fields are plain QLineEdit
  // objects. The exact class comparison in check_objects keeps that difference.
  check_objects(&window, {
                             {"centralwidget", "QWidget", "CloneListNameTool", ui.centralwidget},
                             {"verticalLayout", "QVBoxLayout", "centralwidget", ui.verticalLayout},
                             {"labelContribute", "QLabel", "centralwidget", ui.labelContribute},
                             {"labelEnterName", "QLabel", "centralwidget", ui.labelEnterName},
                             {"lineEditEnterName", "CustomLineEdit", "centralwidget", ui.lineEditEnterName},
                             {"labelShortName", "QLabel", "centralwidget", ui.labelShortName},
                             {"lineEditShortName", "QLineEdit", "centralwidget", ui.lineEditShortName},
                             {"labelGroupName", "QLabel", "centralwidget", ui.labelGroupName},
                             {"lineEditGroupName", "QLineEdit", "centralwidget", ui.lineEditGroupName},
                             {"labelRegionFreeName", "QLabel", "centralwidget", ui.labelRegionFreeName},
                             {"lineEditRegionFreeName", "QLineEdit", "centralwidget", ui.lineEditRegionFreeName},
                         });
  // Having the right parent is not enough: the widget must also be installed as the main window's
  // central widget, or the window would not lay it out.
  QCOMPARE(window.centralWidget(), ui.centralwidget);
  // The result fields start without placeholder results. The introduction is missing from this
  // table because it is markup and is compared below as plain text.
  check_texts({
      {"window title", [&] { return window.windowTitle(); }, "Title tool"},
      {"labelEnterName", [&] { return ui.labelEnterName->text(); },
       "Enter the full name as it appears in the DAT file"},
      {"labelShortName", [&] { return ui.labelShortName->text(); }, "Default short name"},
      {"labelGroupName", [&] { return ui.labelGroupName->text(); }, "Default group name"},
      {"labelRegionFreeName", [&] { return ui.labelRegionFreeName->text(); }, "Region-free name"},
      {"lineEditShortName", [&] { return ui.lineEditShortName->text(); }, ""},
      {"lineEditEnterName", [&] { return ui.lineEditEnterName->text(); }, ""},
  });

  // The introduction's visible text, with its link, reads as one paragraph.
  QTextDocument document;
  // QTextDocument drops the tags and joins white space as a display would, so the markup may
  // change freely while the wording may not. A line break or a second paragraph would appear as a
  // newline and fail.
  document.setHtml(ui.labelContribute->text());
  QCOMPARE(document.toPlainText(), QStringLiteral("This tool is useful for contributing to Pellix's clone lists or "
                                                  "development. If you enter a title's full name, it shows you the "
                                                  "other names Pellix assigns to it by default as part of its matching "
                                                  "process. Read the documentation to learn more."));
}

void DialogFormsTest::title_tool_layout() {
  QMainWindow window;
  Ui_CloneListNameTool ui;
  ui.setupUi(&window);
  // The size is fixed, so the layout always spreads its rows over the same 680 by 345 pixels.
  QVERIFY(is_fixed_size(&window, QSize(680, 345)));
  QVERIFY(window.testAttribute(Qt::WA_SetWindowIcon));
  QVERIFY(!window.windowIcon().availableSizes().isEmpty());
  QCOMPARE(window.locale(), QLocale(QLocale::English, QLocale::UnitedStates));
  QCOMPARE(ui.verticalLayout->spacing(), 8);
  // The left, top and right margins are compared; the bottom one is left open.
  const QMargins margins = ui.verticalLayout->contentsMargins();
  QCOMPARE(margins.left(), 10);
  QCOMPARE(margins.top(), 10);
  QCOMPARE(margins.right(), 10);

  // Top to bottom, with the spacers between the rows.
  const std::vector<QWidget*> order = {
      ui.labelContribute,        nullptr, ui.labelEnterName, ui.lineEditEnterName, nullptr, ui.labelShortName,
      ui.lineEditShortName,      nullptr, ui.labelGroupName, ui.lineEditGroupName, nullptr, ui.labelRegionFreeName,
      ui.lineEditRegionFreeName, nullptr};
  // The list has 14 entries, 9 widgets and 5 null pointers that stand for spacers. Checking the
  // count first keeps the index into order within range in the loop, and it also catches an item
  // added at the end.
  QCOMPARE(ui.verticalLayout->count(), static_cast<int>(order.size()));
  for (int i = 0; i < ui.verticalLayout->count(); ++i) {
    QLayoutItem* item = ui.verticalLayout->itemAt(i);
    if (order[static_cast<size_t>(i)] == nullptr) {
      // Only a spacer returns itself from spacerItem(); a widget or a nested layout in this place
      // gives null.
      QVERIFY2(item->spacerItem() != nullptr, qPrintable(QString::number(i)));
    } else {
      QVERIFY2(item->widget() == order[static_cast<size_t>(i)], qPrintable(QString::number(i)));
    }
  }
  // The last spacer takes up the height that is left over, so the rows stay together at the top.
  QCOMPARE(ui.verticalSpacerBottom->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  QCOMPARE(ui.verticalSpacerEnterName->sizeHint(), QSize(13, 8));

  // Of the field captions, the one for the input is bold and the first result caption is not,
  // which marks where to type.
  QVERIFY(ui.labelEnterName->font().bold());
  QVERIFY(!ui.labelShortName->font().bold());
  QCOMPARE(ui.labelContribute->minimumHeight(), 36);
  QVERIFY(ui.labelContribute->wordWrap());
  QVERIFY(ui.labelContribute->openExternalLinks());
  // This is the field the user types in, so it must accept input, unlike the three checked below.
  QVERIFY(!ui.lineEditEnterName->isReadOnly());
  QCOMPARE(ui.lineEditEnterName->minimumSize(), QSize(320, 24));
  for (const QLineEdit* field : {ui.lineEditShortName, ui.lineEditGroupName, ui.lineEditRegionFreeName}) {
    // The results are for reading and copying; a read-only field still lets its text be selected.
    QVERIFY(field->isReadOnly());
    QCOMPARE(field->minimumSize(), QSize(320, 24));
    // Each palette group is checked, so the grey background that marks a result field stays the
    // same when the window loses the focus or the field is disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      QCOMPARE(field->palette().color(group, QPalette::Base), QColor(240, 240, 240));
    }
  }
}

void DialogFormsTest::rich_text_links() {
  // The three forms stay alive together because links of one are compared with links of another
  // further down.
  QDialog about;
  Ui_AboutWindow about_ui;
  about_ui.setupUi(&about);
  QMainWindow tool;
  Ui_CloneListNameTool tool_ui;
  tool_ui.setupUi(&tool);
  QDialog settings;
  Ui_Settings settings_ui;
  settings_ui.setupUi(&settings);

  check_links("labelName", about_ui.labelName->text(), 1);
  check_links("labelCreditIcons8", about_ui.labelCreditIcons8->text(), 1);
  check_links("labelContribute", tool_ui.labelContribute->text(), 1);
  // No links expected: the text must have no anchor, and the link colour must not appear in it
  // either.
  check_links("labelSettingsSaved", settings_ui.labelSettingsSaved->text(), 0);

  // The title tool links to the naming-system page of the site that the About dialog names.
  const QString site = href_of(anchors_of(about_ui.labelName->text()).front());
  const QString anchor = anchors_of(tool_ui.labelContribute->text()).front();
  // The page name is appended without a separator, so the address in the About dialog has to end
  // with a slash. Changing it there means changing the tool's link as well.
  QCOMPARE(href_of(anchor), site + QStringLiteral("naming-system/"));
  // The visible words must fill the end of the span directly, as in the About dialog's check, so
  // the link covers the phrase and no trailing text.
  QVERIFY(anchor.contains(QStringLiteral(">Read the documentation</span>")));
}

void DialogFormsTest::default_object_names() {
  {
    // setupUi names the window only if it has no name yet. The parent names "Settings",
    // "AboutWindow" and "CloneListNameTool" in the object tables rely on this default.
    QDialog unnamed;
    Ui_Settings ui;
    ui.setupUi(&unnamed);
    QCOMPARE(unnamed.objectName(), QStringLiteral("Settings"));
    QDialog named;
    // The name is set before setupUi, as that is when the form decides. A window that is looked up
    // or styled by its own name must keep it.
    named.setObjectName(QStringLiteral("settingsWindow"));
    Ui_Settings named_ui;
    named_ui.setupUi(&named);
    QCOMPARE(named.objectName(), QStringLiteral("settingsWindow"));
  }
  {
    // For this form just the default is checked, with a window that has no name.
    QDialog unnamed;
    Ui_AboutWindow ui;
    ui.setupUi(&unnamed);
    QCOMPARE(unnamed.objectName(), QStringLiteral("AboutWindow"));
  }
  {
    QMainWindow unnamed;
    Ui_CloneListNameTool ui;
    ui.setupUi(&unnamed);
    QCOMPARE(unnamed.objectName(), QStringLiteral("CloneListNameTool"));
    QMainWindow named;
    // The main window form follows the same rule as the Settings dialog: a name given beforehand
    // survives.
    named.setObjectName(QStringLiteral("titleTool"));
    Ui_CloneListNameTool named_ui;
    named_ui.setupUi(&named);
    QCOMPARE(named.objectName(), QStringLiteral("titleTool"));
  }
}

void DialogFormsTest::translation_contexts() {
  // The marker must be installed before the forms are built, because setupUi fetches the texts
  // while it runs.
  ContextMarker marker;
  // Succeeds because the marker reports that it is not empty. From here on, every translated text
  // in the application carries its context in brackets.
  QVERIFY(QCoreApplication::installTranslator(&marker));
  {
    // Each form gets a block of its own, so its window is gone before the next is built and before
    // the marker is removed.
    QDialog window;
    Ui_Settings ui;
    ui.setupUi(&window);
    check_context(&window, QStringLiteral("Settings"));
    // Texts that are empty by design are set directly, not translated.
    QVERIFY(ui.pushButtonReset->text().isEmpty());
    // The marker turns even an empty source into "[Settings]", so a text that is still empty here
    // cannot have gone through the translation call. check_context alone would accept both.
    QVERIFY(ui.buttonChooseRALocation->text().isEmpty());
  }
  {
    QDialog window;
    Ui_AboutWindow ui;
    ui.setupUi(&window);
    check_context(&window, QStringLiteral("AboutWindow"));
    // The logo label shows a picture, so it has no text to translate and must not pick up a
    // marker.
    QVERIFY(ui.aboutLogo->text().isEmpty());
  }
  {
    QMainWindow window;
    Ui_CloneListNameTool ui;
    ui.setupUi(&window);
    check_context(&window, QStringLiteral("CloneListNameTool"));
    // A result field is a line edit, which check_context does not collect, so this is the one
    // check that no marker text ends up in it.
    QVERIFY(ui.lineEditShortName->text().isEmpty());
  }
  // Other tests compare the plain English texts, so the marker may not outlive this one. If a
  // check above returns early, the QTranslator destructor removes it instead.
  QCoreApplication::removeTranslator(&marker);
}

PELLIX_GUI_TEST(DialogFormsTest)
#include "dialog_forms_test.moc"
