// Tests of the nine pages of the Global and the System settings tab widgets of the main window:
// the objects that the window application finds by name, their classes, fields and places, the
// settings of the page skeleton and of each page's widgets, and every text and tooltip that
// retranslateUi gives them.
//
// With PELLIX_GUI_SCREENSHOT_DIR set, the placement test also saves a picture of every page there.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLayout>
#include <QMainWindow>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStyle>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTranslator>
#include <QtTest/QtTest>

#include <memory>
#include <vector>

#include "gui_test_registry.hpp"
#include "modules/constants.hpp"
#include "modules/gui/gui_dark_mode.hpp"
#include "modules/gui/gui_utils.hpp"
#include "modules/gui/gui_widgets.hpp"
#include "modules/gui/pellix_ui.hpp"

namespace {

// Marks every text that goes through the translation call with its context.
class ContextMarker : public QTranslator {
 public:
  // The result is the context in brackets and then the source, so "Output" in the main window's
  // context becomes "[MainWindow]Output". A text set without the translation call keeps no
  // bracket, which is how the tests tell the two apart. The disambiguation and the plural number
  // are ignored. Both parts go into one arg call, which fills the places in a single pass, so a %1
  // inside a source text would not be replaced again.
  QString translate(const char* context, const char* source, const char*, int) const override {
    return QStringLiteral("[%1]%2").arg(QString::fromLatin1(context), QString::fromUtf8(source));
  }
  // A QTranslator that has loaded no file counts as empty, and installTranslator returns false and
  // announces no language change for an empty one. This translator makes its texts up on the fly,
  // so it has to say that it is not empty.
  bool isEmpty() const override { return false; }
};

// The window owns the widgets, and the pointers in ui only refer to them. They are valid as long
// as this object lives, so a test keeps the form in a local variable until its last check and
// never keeps a field beyond it.
struct BuiltForm {
  std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
  Ui_MainWindow ui;
};

// Each call makes a new, independent window, so a test may disable, check or resize widgets
// without touching another test. The window is built but not shown. Texts go through whatever
// translator is installed during setupUi, which is why the text tests install their marker before
// this call.
std::unique_ptr<BuiltForm> build_form() {
  auto form = std::make_unique<BuiltForm>();
  form->ui.setupUi(form->window.get());
  return form;
}

// The flag means "system scope" throughout the tests, so Global comes first. It also serves as an
// index into the two-element arrays of page_skeletons, where 0 is the Global name and 1 the System
// name.
const bool SCOPES[] = {false, true};

// The word is used literally inside object names, so its spelling and its capital letter are part
// of every lookup: "label" + "System" + "Options" must give labelSystemOptions.
QString scope_word(bool system_scope) { return system_scope ? QStringLiteral("System") : QStringLiteral("Global"); }

// A name or description in which %1 stands for the scope word.
QString scoped(const QString& pattern, bool system_scope) {
  // The arg call replaces every %1 in the pattern, so a whole layout description with many names
  // can be scoped at once: "label%1Filters, 10x8, frame%1Filter" becomes "labelGlobalFilters,
  // 10x8, frameGlobalFilter". A pattern without %1 is returned as it is, because arg would print a
  // warning about the missing place.
  return pattern.contains(QLatin1String("%1")) ? pattern.arg(scope_word(system_scope)) : pattern;
}

// The pages are descendants of the tab widget, so a recursive findChildren from here reaches every
// page of the scope, and isAncestorOf from here tells whether an object belongs to the scope.
QTabWidget* scope_tabs(const Ui_MainWindow& ui, bool system_scope) {
  return system_scope ? ui.tabWidgetSystemSettings : ui.tabWidgetGlobalSettings;
}

// The search covers the whole tree below the window and counts objects of class T and its
// subclasses. A QLabel is a QFrame too, for example, so find<QFrame> would also see a label of
// that name. The default, QObject, makes the name itself have to be unique whatever the class.
template <class T = QObject>
T* find(const QMainWindow* window, const QString& name) {
  const QList<T*> found = window->findChildren<T*>(name);
  // A missing name and a name used twice both give null, so a check for a non-null result covers
  // existence and uniqueness at the same time.
  return found.size() == 1 ? found.front() : nullptr;
}

// Turns a spacer into a short word for the layout descriptions. A fixed spacer of 10 by 8 gives
// "10x8", and one of 20 by 40 that may take spare room gives "~20x40". The "~" does not say in
// which direction the spacer expands.
QString spacer_text(const QSpacerItem* spacer) {
  const QSize size = spacer->sizeHint();
  const QSizePolicy policy = spacer->sizePolicy();
  // ExpandFlag is the bit that the Expanding and MinimumExpanding policies share. Testing the bit
  // covers both, while Fixed, Minimum, Maximum and Preferred do not have it. One expanding
  // direction is enough for the mark.
  const bool expanding = (policy.horizontalPolicy() & QSizePolicy::ExpandFlag) != 0 ||
                         (policy.verticalPolicy() & QSizePolicy::ExpandFlag) != 0;
  return QStringLiteral("%1%2x%3")
      .arg(expanding ? QStringLiteral("~") : QString())
      .arg(size.width())
      .arg(size.height());
}

// A layout's items in order: widgets by object name, nested layouts in parentheses, spacers as
// their size ("~" before an expanding one).
QString describe(const QLayout* layout) {
  // The index order is the order in which the items were added, so for a box layout the
  // description reads from top to bottom or from left to right. A swapped, missing or extra item
  // changes the string. An empty layout gives an empty string, and a widget without a name leaves
  // an empty entry between two commas.
  QStringList items;
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (QWidget* widget = item->widget()) {
      items.append(widget->objectName());
    } else if (QLayout* inner = item->layout()) {
      // The recursion shows the nesting, so that a row inside a column can be told from a flat
      // list. A header row followed by its line reads "(labelGlobalPaths,
      // frameOverrideGlobalPaths), lineGlobalPaths".
      items.append(QLatin1Char('(') + describe(inner) + QLatin1Char(')'));
    } else if (QSpacerItem* spacer = item->spacerItem()) {
      items.append(spacer_text(spacer));
    }
  }
  return items.join(QLatin1String(", "));
}

// A widget without a layout is reported in words, since an empty string already stands for a
// layout without items. The Global override frames rely on this: they must have a layout that
// holds nothing.
QString describe(const QWidget* widget) {
  return widget->layout() != nullptr ? describe(widget->layout()) : QStringLiteral("no layout");
}

// The text a widget shows: an eliding label's stored text, a label's or a button's text.
QString text_of(const QObject* object) {
  // The eliding label is tried first so that its own text() is asked, whatever its base class is.
  // Check boxes and push buttons are both reached through QAbstractButton. An object of another
  // kind gives a marker text that no table row expects, so a wrong class fails the comparison
  // instead of passing as an empty text.
  if (const auto* elision = qobject_cast<const ElisionLabel*>(object)) return elision->text();
  if (const auto* label = qobject_cast<const QLabel*>(object)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(object)) return button->text();
  return QStringLiteral("<no text>");
}

// An object that is not a widget gives a marker text instead of an empty string, so it cannot pass
// for a widget that has no tooltip.
QString tooltip_of(const QObject* object) {
  const auto* widget = qobject_cast<const QWidget*>(object);
  return widget != nullptr ? widget->toolTip() : QStringLiteral("<no tooltip>");
}

// Whether the widget sits in a layout of its parent (at any depth).
bool laid_out(const QWidget* widget) {
  // Qt makes a widget in a nested layout a child of the widget that holds the outermost layout, so
  // the search starts at the parent's layout and not at an enclosing one.
  // buttonSystemChooseOutput, for instance, is a child of tabContentsSystemPaths although it sits
  // in a row within a column of that page.
  const QWidget* parent = widget->parentWidget();
  // A widget without a parent, or one whose parent has no layout, is placed by geometry at best.
  // The children of the option frames with text fields are such a case, so every_widget_is_placed
  // handles them before it calls this.
  if (parent == nullptr || parent->layout() == nullptr) return false;
  // Layouts still to be searched wait on this stack, which replaces recursion. The order of the
  // search does not matter, because only presence counts. The loop ends because layouts form a
  // tree, so each one is pushed at most once.
  std::vector<const QLayout*> pending = {parent->layout()};
  while (!pending.empty()) {
    const QLayout* layout = pending.back();
    pending.pop_back();
    for (int i = 0; i < layout->count(); ++i) {
      QLayoutItem* item = layout->itemAt(i);
      // Only the layout item knows about the placement. A child that was created but never added
      // to a layout has a parent and a name like the others, and it is found out only because no
      // item points to it.
      if (item->widget() == widget) return true;
      if (item->layout() != nullptr) pending.push_back(item->layout());
    }
  }
  return false;
}

// Whether the object carries a name that the form gave it, not one of Qt's internal names.
bool named_by_form(const QObject* object) {
  // Three kinds of objects are left out: unnamed ones, those with the prefixes "qt_" and "_", and
  // the children of a tab bar. The last need the check of the parent, because their names carry
  // neither prefix. The object counts and the completeness checks rest on this filter, so a change
  // here moves their numbers.
  const QString name = object->objectName();
  if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || name.startsWith(QLatin1Char('_'))) return false;
  // The scroll buttons of the tab bars.
  return qobject_cast<const QTabBar*>(object->parent()) == nullptr;
}

// The labels with rich text, covered by their own test.
const char* const HELP_LABELS[] = {"label%1LocalizeNames", "label%1Override", "label%1Filters"};

// The order is that of the tabs, because every_widget_is_placed uses the page index to pick the
// word. Index 0 is Paths and index 7 is PostFilter. Moving a tab means moving its word here, and
// the special case for page 7 with it.
const char* const PAGE_WORDS[] = {"Paths",        "Regions",   "Languages",  "Video",  "Exclusions",
                                  "Localization", "Overrides", "PostFilter", "Options"};

}  // namespace

// Every private slot is one test that Qt Test calls by itself, and each builds its own form, so
// the tests need no order among them. Most checks follow one pattern: a table of names with %1, a
// loop over both scopes, a lookup by name, then comparisons. A failed QVERIFY or QCOMPARE leaves
// the slot at once, so the rows after it are not checked in that run, and the messages carry the
// object name to tell which row failed.
class SettingsPagesTest : public QObject {
  Q_OBJECT

 private slots:
  void objects_classes_and_fields();
  void object_counts_and_scope_words();
  void initial_state();
  void texts_and_tooltips();
  void rich_text_help_labels();
  void compilations_mode_items();
  void page_skeletons();
  void options_header_stays_outside_the_scroll_area();
  void paths_pages();
  void selection_areas();
  void bottom_buffers_follow_the_platform();
  void exclusions_pages();
  void override_and_filter_pages();
  void options_pages();
  void every_widget_is_placed();
};

// Ties three things together for every row: the name under which the object can be searched, the
// field of the form through which code reaches it, and its class. A second pass then makes sure
// that objects of one scope have no unlisted counterpart in the other. A new widget on a page
// needs a row here, and one in the text table if it shows a text.
void SettingsPagesTest::objects_classes_and_fields() {
  const auto form = build_form();
  const Ui_MainWindow& ui = form->ui;
  // A name with %1 stands for both scopes, the Global field first; any other name for one object.
  struct Case {
    const char* name;
    // This is the exact class and not a base class, since it is compared with the name in the
    // object's own meta object. A row that says QFrame would refuse a QLabel, and CustomList and
    // CustomListSelfDrag are told apart.
    const char* class_name;
    const QObject* first;
    // Rows without %1 leave this null. The loop reads it only for names with %1 in the System
    // scope, so a row with %1 that forgets it is caught by the comparison with the object found.
    const QObject* second = nullptr;
  };
  const std::vector<Case> cases = {
      // Paths
      {"scrollArea%1Paths", "QScrollArea", ui.scrollAreaGlobalPaths, ui.scrollAreaSystemPaths},
      {"scrollAreaWidgetContents%1Paths", "QWidget", ui.scrollAreaWidgetContentsGlobalPaths,
       ui.scrollAreaWidgetContentsSystemPaths},
      {"tabContents%1Paths", "QFrame", ui.tabContentsGlobalPaths, ui.tabContentsSystemPaths},
      {"labelGlobalPaths", "QLabel", ui.labelGlobalPaths},
      {"labelSystemCustomFilesAndFolders", "QLabel", ui.labelSystemCustomFilesAndFolders},
      {"frameOverride%1Paths", "QFrame", ui.frameOverrideGlobalPaths, ui.frameOverrideSystemPaths},
      {"lineGlobalPaths", "QFrame", ui.lineGlobalPaths},
      {"lineSystemCustomFilesAndFolders", "QFrame", ui.lineSystemCustomFilesAndFolders},
      {"checkBoxSystemOverridePaths", "QCheckBox", ui.checkBoxSystemOverridePaths},
      {"labelSystemPathsOutput", "QLabel", ui.labelSystemPathsOutput},
      {"buttonSystemClearOutput", "QPushButton", ui.buttonSystemClearOutput},
      {"button%1ChooseOutput", "QPushButton", ui.buttonGlobalChooseOutput, ui.buttonSystemChooseOutput},
      {"label%1SelectOutput", "QLabel", ui.labelGlobalSelectOutput, ui.labelSystemSelectOutput},
      {"label%1OutputFolder", "ElisionLabel", ui.labelGlobalOutputFolder, ui.labelSystemOutputFolder},
      {"checkBox%1ReplaceInputDats", "QCheckBox", ui.checkBoxGlobalReplaceInputDats, ui.checkBoxSystemReplaceInputDats},
      {"labelSystemPathsSupportFiles", "QLabel", ui.labelSystemPathsSupportFiles},
      {"buttonSystemClearCloneList", "QPushButton", ui.buttonSystemClearCloneList},
      {"buttonSystemChooseCloneList", "QPushButton", ui.buttonSystemChooseCloneList},
      {"labelSystemSelectCloneList", "QLabel", ui.labelSystemSelectCloneList},
      {"labelSystemCloneList", "ElisionLabel", ui.labelSystemCloneList},
      {"buttonSystemClearMetadataFile", "QPushButton", ui.buttonSystemClearMetadataFile},
      {"buttonSystemChooseMetadataFile", "QPushButton", ui.buttonSystemChooseMetadataFile},
      {"labelSystemSelectMetadataFile", "QLabel", ui.labelSystemSelectMetadataFile},
      {"labelSystemMetadataFile", "ElisionLabel", ui.labelSystemMetadataFile},
      {"buttonSystemClearMIAFile", "QPushButton", ui.buttonSystemClearMIAFile},
      {"buttonSystemChooseMIAFile", "QPushButton", ui.buttonSystemChooseMIAFile},
      {"labelSystemSelectMIAFile", "QLabel", ui.labelSystemSelectMIAFile},
      {"labelSystemMIAFile", "ElisionLabel", ui.labelSystemMIAFile},
      {"buttonSystemClearRAFile", "QPushButton", ui.buttonSystemClearRAFile},
      {"buttonSystemChooseRAFile", "QPushButton", ui.buttonSystemChooseRAFile},
      {"labelSystemSelectRAFile", "QLabel", ui.labelSystemSelectRAFile},
      {"labelSystemRAFile", "ElisionLabel", ui.labelSystemRAFile},
      // Regions
      {"scrollArea%1Regions", "QScrollArea", ui.scrollAreaGlobalRegions, ui.scrollAreaSystemRegions},
      {"scrollAreaWidgetContents%1Regions", "QWidget", ui.scrollAreaWidgetContentsGlobalRegions,
       ui.scrollAreaWidgetContentsSystemRegions},
      {"tabContents%1Regions", "QFrame", ui.tabContentsGlobalRegions, ui.tabContentsSystemRegions},
      {"labelGlobalRegions", "QLabel", ui.labelGlobalRegions},
      {"labelSystemFilterByRegions", "QLabel", ui.labelSystemFilterByRegions},
      {"frameOverride%1Regions", "QFrame", ui.frameOverrideGlobalRegions, ui.frameOverrideSystemRegions},
      {"lineGlobalRegions", "QFrame", ui.lineGlobalRegions},
      {"lineSystemRegions", "QFrame", ui.lineSystemRegions},
      {"checkBoxSystemOverrideRegions", "QCheckBox", ui.checkBoxSystemOverrideRegions},
      {"frame%1Regions", "QFrame", ui.frameGlobalRegions, ui.frameSystemRegions},
      {"frame%1AvailableRegions", "QFrame", ui.frameGlobalAvailableRegions, ui.frameSystemAvailableRegions},
      {"label%1AvailableRegions", "QLabel", ui.labelGlobalAvailableRegions, ui.labelSystemAvailableRegions},
      {"listWidget%1AvailableRegions", "CustomList", ui.listWidgetGlobalAvailableRegions,
       ui.listWidgetSystemAvailableRegions},
      {"frame%1RegionLeftRight", "QFrame", ui.frameGlobalRegionLeftRight, ui.frameSystemRegionLeftRight},
      {"button%1RegionAllRight", "QPushButton", ui.buttonGlobalRegionAllRight, ui.buttonSystemRegionAllRight},
      {"button%1RegionRight", "QPushButton", ui.buttonGlobalRegionRight, ui.buttonSystemRegionRight},
      {"button%1RegionLeft", "QPushButton", ui.buttonGlobalRegionLeft, ui.buttonSystemRegionLeft},
      {"button%1RegionAllLeft", "QPushButton", ui.buttonGlobalRegionAllLeft, ui.buttonSystemRegionAllLeft},
      {"frame%1SelectedRegions", "QFrame", ui.frameGlobalSelectedRegions, ui.frameSystemSelectedRegions},
      {"label%1SelectedRegions", "QLabel", ui.labelGlobalSelectedRegions, ui.labelSystemSelectedRegions},
      {"listWidget%1SelectedRegions", "CustomListSelfDrag", ui.listWidgetGlobalSelectedRegions,
       ui.listWidgetSystemSelectedRegions},
      {"frame%1RegionUpDown", "QFrame", ui.frameGlobalRegionUpDown, ui.frameSystemRegionUpDown},
      {"button%1RegionUp", "QPushButton", ui.buttonGlobalRegionUp, ui.buttonSystemRegionUp},
      {"button%1RegionDown", "QPushButton", ui.buttonGlobalRegionDown, ui.buttonSystemRegionDown},
      {"button%1DefaultRegionOrder", "QPushButton", ui.buttonGlobalDefaultRegionOrder,
       ui.buttonSystemDefaultRegionOrder},
      // Languages
      {"scrollArea%1Languages", "QScrollArea", ui.scrollAreaGlobalLanguages, ui.scrollAreaSystemLanguages},
      {"scrollAreaWidgetContents%1Languages", "QWidget", ui.scrollAreaWidgetContentsGlobalLanguages,
       ui.scrollAreaWidgetContentsSystemLanguages},
      {"tabContents%1Languages", "QFrame", ui.tabContentsGlobalLanguages, ui.tabContentsSystemLanguages},
      {"labelGlobalFilterByLanguages", "QLabel", ui.labelGlobalFilterByLanguages},
      {"labelSystemFilterByLanguages", "QLabel", ui.labelSystemFilterByLanguages},
      {"frameOverride%1Languages", "QFrame", ui.frameOverrideGlobalLanguages, ui.frameOverrideSystemLanguages},
      {"lineGlobalLanguages", "QFrame", ui.lineGlobalLanguages},
      {"lineSystemLanguages", "QFrame", ui.lineSystemLanguages},
      {"checkBoxSystemOverrideLanguages", "QCheckBox", ui.checkBoxSystemOverrideLanguages},
      {"frame%1Languages", "QFrame", ui.frameGlobalLanguages, ui.frameSystemLanguages},
      {"frame%1AvailableLanguages", "QFrame", ui.frameGlobalAvailableLanguages, ui.frameSystemAvailableLanguages},
      {"label%1AvailableLanguages", "QLabel", ui.labelGlobalAvailableLanguages, ui.labelSystemAvailableLanguages},
      {"listWidget%1AvailableLanguages", "CustomList", ui.listWidgetGlobalAvailableLanguages,
       ui.listWidgetSystemAvailableLanguages},
      {"frame%1LanguageLeftRight", "QFrame", ui.frameGlobalLanguageLeftRight, ui.frameSystemLanguageLeftRight},
      {"button%1LanguageAllRight", "QPushButton", ui.buttonGlobalLanguageAllRight, ui.buttonSystemLanguageAllRight},
      {"button%1LanguageRight", "QPushButton", ui.buttonGlobalLanguageRight, ui.buttonSystemLanguageRight},
      {"button%1LanguageLeft", "QPushButton", ui.buttonGlobalLanguageLeft, ui.buttonSystemLanguageLeft},
      {"button%1LanguageAllLeft", "QPushButton", ui.buttonGlobalLanguageAllLeft, ui.buttonSystemLanguageAllLeft},
      {"frame%1SelectedLanguages", "QFrame", ui.frameGlobalSelectedLanguages, ui.frameSystemSelectedLanguages},
      {"label%1SelectedLanguages", "QLabel", ui.labelGlobalSelectedLanguages, ui.labelSystemSelectedLanguages},
      {"listWidget%1SelectedLanguages", "CustomListSelfDrag", ui.listWidgetGlobalSelectedLanguages,
       ui.listWidgetSystemSelectedLanguages},
      {"frame%1LanguageUpDown", "QFrame", ui.frameGlobalLanguageUpDown, ui.frameSystemLanguageUpDown},
      {"button%1LanguageUp", "QPushButton", ui.buttonGlobalLanguageUp, ui.buttonSystemLanguageUp},
      {"button%1LanguageDown", "QPushButton", ui.buttonGlobalLanguageDown, ui.buttonSystemLanguageDown},
      // Video
      {"scrollArea%1Video", "QScrollArea", ui.scrollAreaGlobalVideo, ui.scrollAreaSystemVideo},
      {"scrollAreaWidgetContents%1Video", "QWidget", ui.scrollAreaWidgetContentsGlobalVideo,
       ui.scrollAreaWidgetContentsSystemVideo},
      {"tabContents%1Video", "QFrame", ui.tabContentsGlobalVideo, ui.tabContentsSystemVideo},
      {"labelGlobalFilterByVideo", "QLabel", ui.labelGlobalFilterByVideo},
      {"labelSystemFilterByVideo", "QLabel", ui.labelSystemFilterByVideo},
      {"frameOverride%1Video", "QFrame", ui.frameOverrideGlobalVideo, ui.frameOverrideSystemVideo},
      {"lineGlobalVideoStandards", "QFrame", ui.lineGlobalVideoStandards},
      {"lineSystemVideoStandards", "QFrame", ui.lineSystemVideoStandards},
      {"checkBoxSystemOverrideVideo", "QCheckBox", ui.checkBoxSystemOverrideVideo},
      {"frame%1Video", "QFrame", ui.frameGlobalVideo, ui.frameSystemVideo},
      {"frame%1VideoOrder", "QFrame", ui.frameGlobalVideoOrder, ui.frameSystemVideoOrder},
      {"label%1VideoStandardsOrder", "QLabel", ui.labelGlobalVideoStandardsOrder, ui.labelSystemVideoStandardsOrder},
      {"listWidget%1VideoStandards", "CustomListSelfDrag", ui.listWidgetGlobalVideoStandards,
       ui.listWidgetSystemVideoStandards},
      {"frame%1VideoStandardUpDown", "QFrame", ui.frameGlobalVideoStandardUpDown, ui.frameSystemVideoStandardUpDown},
      {"button%1VideoStandardUp", "QPushButton", ui.buttonGlobalVideoStandardUp, ui.buttonSystemVideoStandardUp},
      {"button%1VideoStandardDown", "QPushButton", ui.buttonGlobalVideoStandardDown, ui.buttonSystemVideoStandardDown},
      // Exclusions
      {"scrollArea%1Exclusions", "QScrollArea", ui.scrollAreaGlobalExclusions, ui.scrollAreaSystemExclusions},
      {"scrollAreaWidgetContents%1Exclusions", "QWidget", ui.scrollAreaWidgetContentsGlobalExclusions,
       ui.scrollAreaWidgetContentsSystemExclusions},
      {"tabContents%1Exclusions", "QFrame", ui.tabContentsGlobalExclusions, ui.tabContentsSystemExclusions},
      {"labelGlobalExclusions", "QLabel", ui.labelGlobalExclusions},
      {"labelSystemExclusions", "QLabel", ui.labelSystemExclusions},
      {"frameOverride%1Exclusions", "QFrame", ui.frameOverrideGlobalExclusions, ui.frameOverrideSystemExclusions},
      {"lineGlobalExclusions", "QFrame", ui.lineGlobalExclusions},
      {"lineSystemExclusions", "QFrame", ui.lineSystemExclusions},
      {"checkBoxSystemOverrideExclusions", "QCheckBox", ui.checkBoxSystemOverrideExclusions},
      {"checkBox%1ExcludeAddOns", "QCheckBox", ui.checkBoxGlobalExcludeAddOns, ui.checkBoxSystemExcludeAddOns},
      {"checkBox%1ExcludeApplications", "QCheckBox", ui.checkBoxGlobalExcludeApplications,
       ui.checkBoxSystemExcludeApplications},
      {"checkBox%1ExcludeAudio", "QCheckBox", ui.checkBoxGlobalExcludeAudio, ui.checkBoxSystemExcludeAudio},
      {"checkBox%1ExcludeBadDumps", "QCheckBox", ui.checkBoxGlobalExcludeBadDumps, ui.checkBoxSystemExcludeBadDumps},
      {"checkBox%1ExcludeBIOS", "QCheckBox", ui.checkBoxGlobalExcludeBIOS, ui.checkBoxSystemExcludeBIOS},
      {"checkBox%1ExcludeBonusDiscs", "QCheckBox", ui.checkBoxGlobalExcludeBonusDiscs,
       ui.checkBoxSystemExcludeBonusDiscs},
      {"checkBox%1ExcludeCoverdiscs", "QCheckBox", ui.checkBoxGlobalExcludeCoverdiscs,
       ui.checkBoxSystemExcludeCoverdiscs},
      {"checkBox%1ExcludeDemos", "QCheckBox", ui.checkBoxGlobalExcludeDemos, ui.checkBoxSystemExcludeDemos},
      {"checkBox%1ExcludeEducational", "QCheckBox", ui.checkBoxGlobalExcludeEducational,
       ui.checkBoxSystemExcludeEducational},
      {"checkBox%1ExcludeGames", "QCheckBox", ui.checkBoxGlobalExcludeGames, ui.checkBoxSystemExcludeGames},
      {"checkBox%1ExcludeManuals", "QCheckBox", ui.checkBoxGlobalExcludeManuals, ui.checkBoxSystemExcludeManuals},
      {"checkBox%1ExcludeMIA", "QCheckBox", ui.checkBoxGlobalExcludeMIA, ui.checkBoxSystemExcludeMIA},
      {"checkBox%1ExcludeMultimedia", "QCheckBox", ui.checkBoxGlobalExcludeMultimedia,
       ui.checkBoxSystemExcludeMultimedia},
      {"checkBox%1ExcludePreproduction", "QCheckBox", ui.checkBoxGlobalExcludePreproduction,
       ui.checkBoxSystemExcludePreproduction},
      {"checkBox%1ExcludePromotional", "QCheckBox", ui.checkBoxGlobalExcludePromotional,
       ui.checkBoxSystemExcludePromotional},
      {"checkBox%1ExcludeUnlicensedAll", "QCheckBox", ui.checkBoxGlobalExcludeUnlicensedAll,
       ui.checkBoxSystemExcludeUnlicensedAll},
      {"frameUnlicensedSubOptions%1Exclusions", "QFrame", ui.frameUnlicensedSubOptionsGlobalExclusions,
       ui.frameUnlicensedSubOptionsSystemExclusions},
      {"checkBox%1ExcludeAftermarket", "QCheckBox", ui.checkBoxGlobalExcludeAftermarket,
       ui.checkBoxSystemExcludeAftermarket},
      {"checkBox%1ExcludePirate", "QCheckBox", ui.checkBoxGlobalExcludePirate, ui.checkBoxSystemExcludePirate},
      {"checkBox%1ExcludeUnlicensed", "QCheckBox", ui.checkBoxGlobalExcludeUnlicensed,
       ui.checkBoxSystemExcludeUnlicensed},
      {"checkBox%1ExcludeVideo", "QCheckBox", ui.checkBoxGlobalExcludeVideo, ui.checkBoxSystemExcludeVideo},
      {"frame%1ExclusionsSelectDeselect", "QFrame", ui.frameGlobalExclusionsSelectDeselect,
       ui.frameSystemExclusionsSelectDeselect},
      {"button%1SelectAllExclude", "QPushButton", ui.buttonGlobalSelectAllExclude, ui.buttonSystemSelectAllExclude},
      {"button%1DeselectAllExclude", "QPushButton", ui.buttonGlobalDeselectAllExclude,
       ui.buttonSystemDeselectAllExclude},
      // Localization
      {"scrollArea%1Localization", "QScrollArea", ui.scrollAreaGlobalLocalization, ui.scrollAreaSystemLocalization},
      {"scrollAreaWidgetContents%1Localization", "QWidget", ui.scrollAreaWidgetContentsGlobalLocalization,
       ui.scrollAreaWidgetContentsSystemLocalization},
      {"tabContents%1Localization", "QFrame", ui.tabContentsGlobalLocalization, ui.tabContentsSystemLocalization},
      {"labelGlobalUseLocalNames", "QLabel", ui.labelGlobalUseLocalNames},
      {"labelSystemUseLocalNames", "QLabel", ui.labelSystemUseLocalNames},
      {"frameOverride%1Localization", "QFrame", ui.frameOverrideGlobalLocalization, ui.frameOverrideSystemLocalization},
      {"lineGlobalLocalization", "QFrame", ui.lineGlobalLocalization},
      {"lineSystemLocalizations", "QFrame", ui.lineSystemLocalizations},
      {"checkBoxSystemOverrideLocalization", "QCheckBox", ui.checkBoxSystemOverrideLocalization},
      {"label%1LocalizeNames", "QLabel", ui.labelGlobalLocalizeNames, ui.labelSystemLocalizeNames},
      {"frame%1Localization", "QFrame", ui.frameGlobalLocalization, ui.frameSystemLocalization},
      {"frame%1AvailableLocalization", "QFrame", ui.frameGlobalAvailableLocalization,
       ui.frameSystemAvailableLocalization},
      {"label%1LocalizationAvailableLanguages", "QLabel", ui.labelGlobalLocalizationAvailableLanguages,
       ui.labelSystemLocalizationAvailableLanguages},
      {"listWidget%1LocalizationAvailableLanguages", "CustomList", ui.listWidgetGlobalLocalizationAvailableLanguages,
       ui.listWidgetSystemLocalizationAvailableLanguages},
      {"frame%1LocalizationLeftRight", "QFrame", ui.frameGlobalLocalizationLeftRight,
       ui.frameSystemLocalizationLeftRight},
      {"button%1LocalizationAllRight", "QPushButton", ui.buttonGlobalLocalizationAllRight,
       ui.buttonSystemLocalizationAllRight},
      {"button%1LocalizationRight", "QPushButton", ui.buttonGlobalLocalizationRight, ui.buttonSystemLocalizationRight},
      {"button%1LocalizationLeft", "QPushButton", ui.buttonGlobalLocalizationLeft, ui.buttonSystemLocalizationLeft},
      {"button%1LocalizationAllLeft", "QPushButton", ui.buttonGlobalLocalizationAllLeft,
       ui.buttonSystemLocalizationAllLeft},
      {"frame%1SelectedLocalization", "QFrame", ui.frameGlobalSelectedLocalization, ui.frameSystemSelectedLocalization},
      {"label%1LocalizationSelectedLanguages", "QLabel", ui.labelGlobalLocalizationSelectedLanguages,
       ui.labelSystemLocalizationSelectedLanguages},
      {"listWidget%1LocalizationSelectedLanguages", "CustomListSelfDrag",
       ui.listWidgetGlobalLocalizationSelectedLanguages, ui.listWidgetSystemLocalizationSelectedLanguages},
      {"frame%1LocalizationUpDown", "QFrame", ui.frameGlobalLocalizationUpDown, ui.frameSystemLocalizationUpDown},
      {"button%1LocalizationUp", "QPushButton", ui.buttonGlobalLocalizationUp, ui.buttonSystemLocalizationUp},
      {"button%1LocalizationDown", "QPushButton", ui.buttonGlobalLocalizationDown, ui.buttonSystemLocalizationDown},
      // Overrides
      {"scrollArea%1Overrides", "QScrollArea", ui.scrollAreaGlobalOverrides, ui.scrollAreaSystemOverrides},
      {"scrollAreaWidgetContents%1Overrides", "QWidget", ui.scrollAreaWidgetContentsGlobalOverrides,
       ui.scrollAreaWidgetContentsSystemOverrides},
      {"tabContents%1Overrides", "QFrame", ui.tabContentsGlobalOverrides, ui.tabContentsSystemOverrides},
      {"labelGlobalOverrideByText", "QLabel", ui.labelGlobalOverrideByText},
      {"labelSystemOverrideByText", "QLabel", ui.labelSystemOverrideByText},
      {"frameOverride%1Overrides", "QFrame", ui.frameOverrideGlobalOverrides, ui.frameOverrideSystemOverrides},
      {"lineGlobalOverrides", "QFrame", ui.lineGlobalOverrides},
      {"lineSystemOverrides", "QFrame", ui.lineSystemOverrides},
      {"label%1Override", "QLabel", ui.labelGlobalOverride, ui.labelSystemOverride},
      {"frame%1Overrides", "QFrame", ui.frameGlobalOverrides, ui.frameSystemOverrides},
      {"frame%1OverridesInclude", "QFrame", ui.frameGlobalOverridesInclude, ui.frameSystemOverridesInclude},
      {"label%1OverrideInclude", "QLabel", ui.labelGlobalOverrideInclude, ui.labelSystemOverrideInclude},
      {"textEdit%1Include", "CustomTextEdit", ui.textEditGlobalInclude, ui.textEditSystemInclude},
      {"frame%1OverridesExclude", "QFrame", ui.frameGlobalOverridesExclude, ui.frameSystemOverridesExclude},
      {"label%1OverrideExclude", "QLabel", ui.labelGlobalOverrideExclude, ui.labelSystemOverrideExclude},
      {"textEdit%1Exclude", "CustomTextEdit", ui.textEditGlobalExclude, ui.textEditSystemExclude},
      // PostFilter
      {"scrollArea%1PostFilter", "QScrollArea", ui.scrollAreaGlobalPostFilter, ui.scrollAreaSystemPostFilter},
      {"scrollAreaWidgetContents%1Filter", "QWidget", ui.scrollAreaWidgetContentsGlobalFilter,
       ui.scrollAreaWidgetContentsSystemFilter},
      {"tabContents%1Filter", "QFrame", ui.tabContentsGlobalFilter, ui.tabContentsSystemFilter},
      {"labelGlobalFilterByText", "QLabel", ui.labelGlobalFilterByText},
      {"labelSystemFilterByText", "QLabel", ui.labelSystemFilterByText},
      {"frameOverride%1Filter", "QFrame", ui.frameOverrideGlobalFilter, ui.frameOverrideSystemFilter},
      {"lineGlobalFilterByText", "QFrame", ui.lineGlobalFilterByText},
      {"lineSystemFilterByText", "QFrame", ui.lineSystemFilterByText},
      {"checkBoxSystemOverridePostFilter", "QCheckBox", ui.checkBoxSystemOverridePostFilter},
      {"label%1Filters", "QLabel", ui.labelGlobalFilters, ui.labelSystemFilters},
      {"frame%1Filter", "QFrame", ui.frameGlobalFilter, ui.frameSystemFilter},
      {"frame%1FilterContents", "QFrame", ui.frameGlobalFilterContents, ui.frameSystemFilterContents},
      {"label%1FilterInclude", "QLabel", ui.labelGlobalFilterInclude, ui.labelSystemFilterInclude},
      {"textEdit%1FilterInclude", "CustomTextEdit", ui.textEditGlobalFilterInclude, ui.textEditSystemFilterInclude},
      // Options
      {"scrollArea%1Options", "QScrollArea", ui.scrollAreaGlobalOptions, ui.scrollAreaSystemOptions},
      {"scrollAreaWidgetContents%1Options", "QWidget", ui.scrollAreaWidgetContentsGlobalOptions,
       ui.scrollAreaWidgetContentsSystemOptions},
      {"tabContents%1Options", "QFrame", ui.tabContentsGlobalOptions, ui.tabContentsSystemOptions},
      {"labelGlobalOptions", "QLabel", ui.labelGlobalOptions},
      {"labelSystemOptions", "QLabel", ui.labelSystemOptions},
      {"frameOverride%1Options", "QFrame", ui.frameOverrideGlobalOptions, ui.frameOverrideSystemOptions},
      {"lineGlobalOptions", "QFrame", ui.lineGlobalOptions},
      {"lineSystemOptions", "QFrame", ui.lineSystemOptions},
      {"checkBoxSystemOverrideOptions", "QCheckBox", ui.checkBoxSystemOverrideOptions},
      {"label%1OptionsTitle", "QLabel", ui.labelGlobalOptionsTitle, ui.labelSystemOptionsTitle},
      {"checkBox%1OptionsDisable1G1R", "QCheckBox", ui.checkBoxGlobalOptionsDisable1G1R,
       ui.checkBoxSystemOptionsDisable1G1R},
      {"checkBox%1OptionsPreferRegions", "QCheckBox", ui.checkBoxGlobalOptionsPreferRegions,
       ui.checkBoxSystemOptionsPreferRegions},
      {"checkBox%1OptionsModernPlatforms", "QCheckBox", ui.checkBoxGlobalOptionsModernPlatforms,
       ui.checkBoxSystemOptionsModernPlatforms},
      {"checkBox%1OptionsPreferOldest", "QCheckBox", ui.checkBoxGlobalOptionsPreferOldest,
       ui.checkBoxSystemOptionsPreferOldest},
      {"checkBox%1OptionsDemoteUnlicensed", "QCheckBox", ui.checkBoxGlobalOptionsDemoteUnlicensed,
       ui.checkBoxSystemOptionsDemoteUnlicensed},
      {"checkBox%1OptionsDisableOverrides", "QCheckBox", ui.checkBoxGlobalOptionsDisableOverrides,
       ui.checkBoxSystemOptionsDisableOverrides},
      {"label%1ChooseCompilationsMode", "QLabel", ui.labelGlobalChooseCompilationsMode,
       ui.labelSystemChooseCompilationsMode},
      {"comboBox%1ChooseCompilationsMode", "CustomComboBox", ui.comboBoxGlobalChooseCompilationsMode,
       ui.comboBoxSystemChooseCompilationsMode},
      {"label%1CompilationsExplanation", "QLabel", ui.labelGlobalCompilationsExplanation,
       ui.labelSystemCompilationsExplanation},
      {"label%1OptionsOutput", "QLabel", ui.labelGlobalOptionsOutput, ui.labelSystemOptionsOutput},
      {"checkBox%1OptionsAlreadyProcessed", "QCheckBox", ui.checkBoxGlobalOptionsAlreadyProcessed,
       ui.checkBoxSystemOptionsAlreadyProcessed},
      {"checkBox%1OptionsOriginalHeader", "QCheckBox", ui.checkBoxGlobalOptionsOriginalHeader,
       ui.checkBoxSystemOptionsOriginalHeader},
      {"checkBox%1OptionsUseMachine", "QCheckBox", ui.checkBoxGlobalOptionsUseMachine,
       ui.checkBoxSystemOptionsUseMachine},
      {"checkBox%1OptionsSplitRegions", "QCheckBox", ui.checkBoxGlobalOptionsSplitRegions,
       ui.checkBoxSystemOptionsSplitRegions},
      {"checkBox%1OptionsRemovesDat", "QCheckBox", ui.checkBoxGlobalOptionsRemovesDat,
       ui.checkBoxSystemOptionsRemovesDat},
      {"checkBox%1OptionsKeepRemove", "QCheckBox", ui.checkBoxGlobalOptionsKeepRemove,
       ui.checkBoxSystemOptionsKeepRemove},
      {"checkBox%1Options1G1RNames", "QCheckBox", ui.checkBoxGlobalOptions1G1RNames, ui.checkBoxSystemOptions1G1RNames},
      {"frame%1Options1G1RPrefix", "QFrame", ui.frameGlobalOptions1G1RPrefix, ui.frameSystemOptions1G1RPrefix},
      {"label%1Options1G1RPrefix", "QLabel", ui.labelGlobalOptions1G1RPrefix, ui.labelSystemOptions1G1RPrefix},
      {"lineEdit%1Options1G1RPrefix", "CustomLineEdit", ui.lineEditGlobalOptions1G1RPrefix,
       ui.lineEditSystemOptions1G1RPrefix},
      {"label%1Options1G1RSuffix", "QLabel", ui.labelGlobalOptions1G1RSuffix, ui.labelSystemOptions1G1RSuffix},
      {"lineEdit%1Options1G1RSuffix", "CustomLineEdit", ui.lineEditGlobalOptions1G1RSuffix,
       ui.lineEditSystemOptions1G1RSuffix},
      {"label%1OptionsOnline", "QLabel", ui.labelGlobalOptionsOnline, ui.labelSystemOptionsOnline},
      {"label%1OnlineExplanation", "QLabel", ui.labelGlobalOnlineExplanation, ui.labelSystemOnlineExplanation},
      {"checkBox%1OptionsMIA", "QCheckBox", ui.checkBoxGlobalOptionsMIA, ui.checkBoxSystemOptionsMIA},
      {"checkBox%1OptionsRetroAchievements", "QCheckBox", ui.checkBoxGlobalOptionsRetroAchievements,
       ui.checkBoxSystemOptionsRetroAchievements},
      {"checkBox%1OptionsPreferRetro", "QCheckBox", ui.checkBoxGlobalOptionsPreferRetro,
       ui.checkBoxSystemOptionsPreferRetro},
      {"label%1OptionsDebug", "QLabel", ui.labelGlobalOptionsDebug, ui.labelSystemOptionsDebug},
      {"checkBox%1OptionsReportWarnings", "QCheckBox", ui.checkBoxGlobalOptionsReportWarnings,
       ui.checkBoxSystemOptionsReportWarnings},
      {"checkBox%1OptionsPauseWarnings", "QCheckBox", ui.checkBoxGlobalOptionsPauseWarnings,
       ui.checkBoxSystemOptionsPauseWarnings},
      {"checkBox%1OptionsLegacy", "QCheckBox", ui.checkBoxGlobalOptionsLegacy, ui.checkBoxSystemOptionsLegacy},
      {"checkBox%1OptionsDisableMultiCPU", "QCheckBox", ui.checkBoxGlobalOptionsDisableMultiCPU,
       ui.checkBoxSystemOptionsDisableMultiCPU},
      {"checkBox%1OptionsTrace", "QCheckBox", ui.checkBoxGlobalOptionsTrace, ui.checkBoxSystemOptionsTrace},
      {"frame%1OptionsTrace", "QFrame", ui.frameGlobalOptionsTrace, ui.frameSystemOptionsTrace},
      {"label%1OptionsTrace", "QLabel", ui.labelGlobalOptionsTrace, ui.labelSystemOptionsTrace},
      {"lineEdit%1OptionsTrace", "CustomLineEdit", ui.lineEditGlobalOptionsTrace, ui.lineEditSystemOptionsTrace},
  };
  // Holds the full names, after the scope word has been filled in, of everything checked in the
  // first pass. The second pass uses it to tell real counterparts from unexpected ones.
  QSet<QString> listed;
  for (const Case& c : cases) {
    const QString pattern = QString::fromLatin1(c.name);
    const bool both = pattern.contains(QLatin1String("%1"));
    // A row with %1 is checked twice, once for each scope. "frameOverride%1Paths" gives
    // frameOverrideGlobalPaths with the first field and frameOverrideSystemPaths with the second.
    for (const bool system_scope : SCOPES) {
      const QString name = scoped(pattern, system_scope);
      // A name without %1 is handled once, in the scope that it names itself.
      // labelSystemPathsOutput is skipped in the Global round, and lineGlobalPaths, which lacks
      // the word System, in the System round.
      if (!both && name.contains(QLatin1String("System")) != system_scope) continue;
      const QObject* field = both && system_scope ? c.second : c.first;
      listed.insert(name);
      const QList<QObject*> found = form->window->findChildren<QObject*>(name);
      // The search asks for plain QObjects, so an object of any other class with the same name
      // would raise the count to 2 and fail the row. Searches by name in the application depend on
      // this uniqueness.
      QVERIFY2(found.size() == 1, qPrintable(name));
      // Finding one object of that name is not enough. The field must point to that same object,
      // otherwise code that uses the field and code that searches by name would work on different
      // widgets.
      QVERIFY2(found.front() == field, qPrintable(name));
      QVERIFY2(QByteArray(field->metaObject()->className()) == c.class_name, qPrintable(name));
      // Every object of a scope lies on that scope's tab widget.
      const QWidget* holder = qobject_cast<const QWidget*>(field);
      if (holder == nullptr) holder = qobject_cast<const QLayout*>(field)->parentWidget();
      // This catches a widget that has the right name but was created on the other scope's page.
      // isAncestorOf looks through all levels, so the depth of the widget on its page does not
      // matter.
      QVERIFY2(scope_tabs(ui, system_scope)->isAncestorOf(holder), qPrintable(name));
    }
  }
  // Objects that only one scope has, or that the scopes name apart, have no twin named by the
  // scope word alone.
  for (const Case& c : cases) {
    // Takes each name without %1 and swaps the scope word. checkBoxSystemOverridePaths gives
    // checkBoxGlobalOverridePaths, which must not exist, because the Global pages have nothing to
    // override. The rows with %1 have had both their forms checked above and are passed over.
    const QString name = QString::fromLatin1(c.name);
    if (name.contains(QLatin1String("%1"))) continue;
    QString twin = name;
    if (name.contains(QLatin1String("System"))) {
      twin.replace(QLatin1String("System"), QLatin1String("Global"));
    } else {
      twin.replace(QLatin1String("Global"), QLatin1String("System"));
    }
    // Some pairs are written as two rows, such as labelGlobalFilterByVideo and
    // labelSystemFilterByVideo, and their twins do exist. They are in the set, which therefore has
    // to be complete before this loop starts.
    if (listed.contains(twin)) continue;
    QVERIFY2(form->window->findChild<QObject*>(twin) == nullptr, qPrintable(twin));
  }
  QVERIFY(ui.checkBoxSystemOverridePaths != nullptr);
  // The Overrides page is the one page without an override box in the System scope. page_skeletons
  // says the same with a false in its table, so a box added there means a change in both tests.
  QVERIFY(form->window->findChild<QObject*>(QStringLiteral("checkBoxSystemOverrideOverrides")) == nullptr);
}

// Guards against objects that appear or vanish without a table row of their own. It compares
// totals over the window, then the name patterns that other code searches by, and at last the
// scope word inside every name. Adding or removing a named widget or layout calls for new totals
// here.
void SettingsPagesTest::object_counts_and_scope_words() {
  const auto form = build_form();
  const QMainWindow* window = form->window.get();
  const QWidget* central = form->ui.centralwidget;

  // findChildren returns descendants only, so the window that the search starts from is added by
  // hand.
  int named = 1;  // the window itself
  int layouts = 0;
  for (const QObject* object : window->findChildren<QObject*>()) {
    if (!named_by_form(object)) continue;
    ++named;
    // Layouts are QObjects and appear in the same search. They are part of the total above and are
    // counted here once more by themselves.
    if (qobject_cast<const QLayout*>(object) != nullptr) ++layouts;
  }
  // The two totals cover the whole main window and not just the settings pages. A change elsewhere
  // in the form that adds a named object moves them too.
  QCOMPARE(named, 631);
  QCOMPARE(layouts, 175);

  // Comparing the meta object pointers counts one exact class and leaves out its subclasses. That
  // is why the CustomPushButton has a count of its own and does not raise the one of QPushButton.
  // An inherits or qobject_cast test would mix them.
  const auto count_named = [window](const QMetaObject& type) {
    int count = 0;
    for (const QObject* object : window->findChildren<QObject*>()) {
      if (object->metaObject() == &type && named_by_form(object)) ++count;
    }
    return count;
  };
  // The sum of the settings pages: 42 boxes in the Global scope and 50 in the System scope. The
  // difference is the eight boxes that override a page. The searches by pattern further down
  // arrive at the same 92.
  QCOMPARE(count_named(QCheckBox::staticMetaObject), 92);
  QCOMPARE(count_named(QPushButton::staticMetaObject), 63);
  QCOMPARE(count_named(CustomPushButton::staticMetaObject), 1);
  // The sum of the three list classes is one more than the 14 lists that the scope pattern finds
  // below. That one list lies outside the naming of the two scopes.
  QCOMPARE(count_named(CustomList::staticMetaObject) + count_named(CustomListSelfDrag::staticMetaObject) +
               count_named(CustomListDropFiles::staticMetaObject),
           15);
  QCOMPARE(count_named(CustomTextEdit::staticMetaObject), 6);
  QCOMPARE(count_named(CustomLineEdit::staticMetaObject), 6);
  QCOMPARE(count_named(CustomComboBox::staticMetaObject), 2);
  QCOMPARE(count_named(ElisionLabel::staticMetaObject), 6);
  QCOMPARE(count_named(QScrollArea::staticMetaObject), 18);
  // These are the tab widgets of the two scopes and the one whose index every_widget_is_placed
  // sets to switch between them.
  QCOMPARE(count_named(QTabWidget::staticMetaObject), 3);

  // The searches by which the window application attaches its automatic saving.
  const auto matches = [central](auto* type_tag, const char* pattern) {
    using Type = std::remove_pointer_t<decltype(type_tag)>;
    // The first argument is a null pointer that only carries the class to search for, since a
    // lambda with auto parameters takes no explicit template argument here. This search accepts
    // subclasses, so a CustomTextEdit is found as a QTextEdit. The pattern is not anchored and may
    // match anywhere in a name.
    return central->findChildren<Type*>(QRegularExpression(QLatin1String(pattern))).size();
  };
  // The 57 are 24 Global and 33 System buttons. The System pages have nine more: on the Paths
  // page, a clear button for the output folder, and a choose and a clear button for each of the
  // four support files. A button whose name falls outside these words would not be found by this
  // search.
  QCOMPARE(matches(static_cast<QPushButton*>(nullptr),
                   "button(Global|System)(Choose|Clear|Language|Region|Localization|Video|"
                   "Deselect|Select|Default).*"),
           57);
  // For each scope there are 20 exclusion boxes, 21 option boxes and the one for replacing input
  // files, which makes 42. The eight override boxes of the System scope bring 84 to 92. The result
  // equals the count by class above, so no check box of the window falls outside the pattern.
  QCOMPARE(matches(static_cast<QCheckBox*>(nullptr), "checkBox(Global|System)(Exclude|Options|Replace|Override).*"),
           92);
  // Three editors for each scope: the include and exclude texts of the Overrides page and the
  // filter text of the PostFilter page.
  QCOMPARE(matches(static_cast<QTextEdit*>(nullptr), "textEdit(Global|System)(Exclude|Include|Filter).*"), 6);
  QCOMPARE(matches(static_cast<QLineEdit*>(nullptr), "lineEdit(Global|System)Options.*"), 6);
  // Seven lists for each scope: two each for regions, languages and local names, and a single one
  // for the video standards, which has no list of available entries.
  QCOMPARE(matches(static_cast<QListWidget*>(nullptr), "listWidget(Global|System).*"), 14);
  QCOMPARE(matches(static_cast<QComboBox*>(nullptr), "comboBox(Global|System).*"), 2);
  QCOMPARE(central->findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("checkBoxGlobal"))).size(), 42);
  // The two prefixes split the same 92 boxes, 42 and 50, so each box carries exactly one scope.
  // Code that picks the boxes of one scope by prefix therefore gets neither too many nor too few.
  QCOMPARE(central->findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("checkBoxSystem"))).size(), 50);

  // Every named object of a scope's pages carries that scope's word and not the other's.
  for (const bool system_scope : SCOPES) {
    // Both directions are checked: a name without any scope word fails as well as one with the
    // wrong word. The second case is the likely slip when a widget is copied from one scope to the
    // other.
    const QString own = scope_word(system_scope);
    const QString other = scope_word(!system_scope);
    for (const QObject* object : scope_tabs(form->ui, system_scope)->findChildren<QObject*>()) {
      if (!named_by_form(object)) continue;
      const QString name = object->objectName();
      QVERIFY2(name.contains(own) && !name.contains(other), qPrintable(name));
    }
  }
}

// Describes the form before any program logic has run. Nothing is checked, filled in or switched
// off, so whatever a user sees at the start beyond this has been put there by other code. Values
// placed in the form itself would make this test fail.
void SettingsPagesTest::initial_state() {
  const auto form = build_form();
  const Ui_MainWindow& ui = form->ui;
  for (const bool system_scope : SCOPES) {
    QWidget* tabs = scope_tabs(ui, system_scope);
    for (const QCheckBox* box : tabs->findChildren<QCheckBox*>()) {
      // A box that allowed the third state would step through it on a click, so none may start
      // that way. isEnabled also takes the ancestors into account, so a page or frame that is
      // switched off would show up here as well.
      QVERIFY2(!box->isChecked() && !box->isTristate() && box->isEnabled(), qPrintable(box->objectName()));
      QCOMPARE(box->checkState(), Qt::Unchecked);
    }
    // The lists start empty because the form knows no regions, languages or video standards.
    // Entries have to be added after the build.
    for (const QListWidget* list : tabs->findChildren<QListWidget*>()) {
      QVERIFY2(list->count() == 0, qPrintable(list->objectName()));
    }
    // The placeholder counts too: a hint in the form would be shown to the user as long as the
    // editor is empty, although toPlainText still returns nothing.
    for (const QTextEdit* edit : tabs->findChildren<QTextEdit*>()) {
      QVERIFY2(edit->toPlainText().isEmpty() && edit->placeholderText().isEmpty(), qPrintable(edit->objectName()));
    }
    // The line edits carry no tooltip of their own. The labels beside them explain the prefix, the
    // suffix and the trace text.
    for (const QLineEdit* edit : tabs->findChildren<QLineEdit*>()) {
      QVERIFY2(edit->text().isEmpty() && edit->placeholderText().isEmpty() && edit->toolTip().isEmpty(),
               qPrintable(edit->objectName()));
    }
    for (const QWidget* widget : tabs->findChildren<QWidget*>()) {
      if (!named_by_form(widget)) continue;
      QVERIFY2(widget->isEnabled(), qPrintable(widget->objectName()));
    }
    // The prefix and trace frames start shown; the window logic hides them later.
    QVERIFY(!find<QFrame>(form->window.get(), scoped("frame%1Options1G1RPrefix", system_scope))->isHidden());
    // isHidden is used because the window has not been shown, and isVisible would be false for
    // everything. isHidden is true only for a widget that has itself been hidden, whatever state
    // its ancestors are in.
    QVERIFY(!find<QFrame>(form->window.get(), scoped("frame%1OptionsTrace", system_scope))->isHidden());
  }
}

// Compares the text and the tooltip of each label, check box and button with a table, and then
// goes the other way to find widgets that the table forgot. The marker translator puts
// "[MainWindow]" before whatever passes the translation call, so a text that skipped it, or that
// used another context, fails.
void SettingsPagesTest::texts_and_tooltips() {
  ContextMarker marker;
  // The marker must be in place while the form is built, because the widgets store the finished
  // strings then. It comes off right afterwards, so that the other tests in the same application
  // see plain texts. No check lies between the two calls, as a failing one would leave the slot
  // with the marker still installed.
  QCoreApplication::installTranslator(&marker);
  const auto form = build_form();
  QCoreApplication::removeTranslator(&marker);

  enum Scope { BOTH, GLOBAL, SYSTEM };
  // `text` "" is an icon-only button's empty text, set without the translation call; a null
  // `tooltip` means the widget has none.
  struct Case {
    // Written as in the table of objects: with %1 the row is meant for both scopes, without it for
    // the one scope given at its end.
    const char* name;
    const char* text;
    const char* tooltip = nullptr;
    // The scope comes last and has a default, so rows for both scopes leave it out. A row for one
    // scope without a tooltip has to write the null tooltip in full to reach this field.
    Scope scope = BOTH;
  };
  const char* const replace_tooltip =
      "Deletes input DAT files and replaces them with Pellix versions in the same folder.\n"
      "Only use this if you can recover the original DAT files from elsewhere. Useful\n"
      "for RomVault or DatVault users operating directly on their DatRoot files.";
  // The list is not const, because the rows for the override boxes are added below it. Texts are
  // written without the marker, as the loop puts it in front. The length limit for tooltips is
  // therefore measured on the text that a user sees.
  std::vector<Case> cases = {
      // Paths
      {"labelGlobalPaths", "Set folders to use when processing DAT files", nullptr, GLOBAL},
      {"labelSystemCustomFilesAndFolders", "Set files and folders to use when processing this DAT file", nullptr,
       SYSTEM},
      {"button%1ChooseOutput", "", "Choose an output folder."},
      {"label%1SelectOutput", "Select an output folder"},
      {"labelGlobalOutputFolder", "No output folder selected", nullptr, GLOBAL},
      {"labelSystemOutputFolder", "No output folder selected, using global settings", nullptr, SYSTEM},
      {"checkBox%1ReplaceInputDats", "Replace input DAT files", replace_tooltip},
      {"labelSystemPathsOutput", "Output", nullptr, SYSTEM},
      {"buttonSystemClearOutput", "", "Use global output folder.", SYSTEM},
      {"labelSystemPathsSupportFiles", "Support files", nullptr, SYSTEM},
      {"buttonSystemClearCloneList", "", "Use default clone list.", SYSTEM},
      {"buttonSystemChooseCloneList", "", "Choose a custom clone list.", SYSTEM},
      {"labelSystemSelectCloneList", "Select a custom clone list", nullptr, SYSTEM},
      {"labelSystemCloneList", "No custom clone list selected, using default location", nullptr, SYSTEM},
      {"buttonSystemClearMetadataFile", "", "Use default metadata file.", SYSTEM},
      {"buttonSystemChooseMetadataFile", "", "Choose a custom metadata file.", SYSTEM},
      {"labelSystemSelectMetadataFile", "Select a custom metadata file", nullptr, SYSTEM},
      {"labelSystemMetadataFile", "No custom metadata file selected, using default location", nullptr, SYSTEM},
      {"buttonSystemClearMIAFile", "", "Use default MIA file.", SYSTEM},
      {"buttonSystemChooseMIAFile", "", "Choose a custom MIA file.", SYSTEM},
      {"labelSystemSelectMIAFile", "Select a custom MIA file", nullptr, SYSTEM},
      {"labelSystemMIAFile", "No custom MIA file selected, using default location", nullptr, SYSTEM},
      {"buttonSystemClearRAFile", "", "Use default RetroAchievements file.", SYSTEM},
      {"buttonSystemChooseRAFile", "", "Choose a custom RetroAchievements file.", SYSTEM},
      {"labelSystemSelectRAFile", "Select a custom RetroAchievements file", nullptr, SYSTEM},
      {"labelSystemRAFile", "No custom RetroAchievements file selected, using default location", nullptr, SYSTEM},
      // Regions, Languages, Video and Local names
      {"labelGlobalRegions", "Filter by regions (you must add at least one)", nullptr, GLOBAL},
      {"labelSystemFilterByRegions", "Filter by regions (you must add at least one)", nullptr, SYSTEM},
      {"label%1AvailableRegions", "Available regions"},
      {"label%1SelectedRegions", "Filter by this region order"},
      {"label%1FilterByLanguages", "Filter by languages (an empty filter list includes all languages)"},
      {"label%1AvailableLanguages", "Available languages"},
      {"label%1SelectedLanguages", "Filter by this language order"},
      {"label%1FilterByVideo", "Set a video priority for titles with a video tag in their name"},
      {"label%1VideoStandardsOrder", "Video order"},
      {"label%1UseLocalNames", "Use local title names for these languages"},
      {"label%1LocalizationAvailableLanguages", "Available languages"},
      {"label%1LocalizationSelectedLanguages", "Localize in this language order"},
      {"button%1RegionAllRight", "", "Move the remaining available regions to the end of the filter list."},
      {"button%1RegionRight", "", "Move the selected regions to the filter list."},
      {"button%1RegionLeft", "", "Move the selected regions to the available list."},
      {"button%1RegionAllLeft", "", "Move all regions in the filter list to the available list."},
      {"button%1RegionUp", "", "Move the selected regions up in priority."},
      {"button%1RegionDown", "", "Move the selected regions down in priority."},
      {"button%1DefaultRegionOrder", "Use default order for English speakers",
       "Set a region order that prioritizes\nEnglish-speaking regions and 60Hz titles."},
      {"button%1LanguageAllRight", "", "Move the remaining available languages to the end of the filter list."},
      {"button%1LanguageRight", "", "Move the selected languages to the filter list."},
      {"button%1LanguageLeft", "", "Move the selected languages to the available list."},
      {"button%1LanguageAllLeft", "", "Move all languages in the filter list to the available list."},
      {"button%1LanguageUp", "", "Move the selected languages up in priority."},
      {"button%1LanguageDown", "", "Move the selected languages down in priority."},
      {"button%1LocalizationAllRight", "", "Move the remaining available languages to the end of the filter list."},
      {"button%1LocalizationRight", "", "Move the selected languages to the filter list."},
      {"button%1LocalizationLeft", "", "Move the selected languages to the available list."},
      {"button%1LocalizationAllLeft", "", "Move all languages in the filter list to the available list."},
      {"button%1LocalizationUp", "", "Move the selected languages up in priority."},
      {"button%1LocalizationDown", "", "Move the selected languages down in priority."},
      {"button%1VideoStandardUp", "", "Move the selected video standards up in priority."},
      {"button%1VideoStandardDown", "", "Move the selected video standards down in priority."},
      // Overrides and Post filters
      {"label%1OverrideByText", "Override by text"},
      {"label%1OverrideInclude", "Include"},
      {"label%1OverrideExclude", "Exclude"},
      {"label%1FilterByText", "Filter after Pellix has finished processing"},
      {"label%1FilterInclude", "Filters"},
      // Exclusions and Options: headings and labels
      {"label%1Exclusions", "Exclude these types of titles"},
      {"labelGlobalOptions", "Global options", nullptr, GLOBAL},
      {"labelSystemOptions", "System options", nullptr, SYSTEM},
      {"label%1OptionsTitle", "Title options"},
      {"label%1ChooseCompilationsMode", "Compilations handling"},
      {"label%1CompilationsExplanation",
       "Chooses individual titles most of the time. Only chooses compilations when they have a\n"
       "higher region, language, or clone list priority, or contain unique titles. When "
       "choosing\n"
       "a compilation for unique titles, if other titles in the compilation have individual\n"
       "equivalents, the individual titles are also included, leading to some title "
       "duplication."},
      {"label%1OptionsOutput", "Output options"},
      {"label%1Options1G1RPrefix",
       "Add text to the start of each title (start with http://, https://, or ftp:// to URL "
       "encode)"},
      {"label%1Options1G1RSuffix", "Add text to the end of each title"},
      {"label%1OptionsOnline", "Online features"},
      {"label%1OnlineExplanation",
       "These features use data supplied by third parties. When those third parties stop "
       "updating,\nPellix might make choices that are out-of-date."},
      {"label%1OptionsDebug", "Debug options"},
      {"label%1OptionsTrace", "Enter a regex string to trace (case insensitive)"},
      // Exclusion and option check boxes, and the two selection buttons
      {"checkBox%1ExcludeAddOns", "Add-ons",
       "Exclude titles with the DAT category \"Add-Ons\", or with the following\n"
       "text in the name:\n"
       "\n"
       "•  (Addon)\n"
       "•  (Addon for XBLA)\n"
       "•  (Avatar)\n"
       "•  (DLC)\n"
       "•  (Theme)\n"
       "\n"
       "These include expansion packs and additional materials for titles."},
      {"checkBox%1ExcludeApplications", "Applications",
       "Exclude titles with the DAT category \"Applications\" or with the following\n"
       "text in the name:\n"
       "\n"
       "•  (Program)\n"
       "•  (Test Program)\n"
       "•  Check Program\n"
       "•  Sample Program"},
      {"checkBox%1ExcludeAudio", "Audio",
       "Exclude titles with the DAT category \"Audio\", or with \"(Soundtrack)\" in the name.\n"
       "\n"
       "These might be used as soundtracks by games."},
      {"checkBox%1ExcludeBadDumps", "Bad dumps", "Exclude titles marked as bad dumps with a [b] in the name."},
      {"checkBox%1ExcludeBIOS", "BIOS and other chips",
       "Exclude titles with the DAT category \"Console\" or with the following text\n"
       "in the name:\n"
       "\n"
       "• [BIOS]\n"
       "• (Enhancement Chip)"},
      {"checkBox%1ExcludeBonusDiscs", "Bonus discs",
       "Exclude titles with the DAT category \"Bonus Discs\". These could\n"
       "be anything other than the main title content, like patches,\n"
       "manuals, collector discs, or otherwise"},
      {"checkBox%1ExcludeCoverdiscs", "Coverdiscs",
       "Exclude titles with the DAT category \"Coverdiscs\". These were\n"
       "discs that were attached to the front of magazines, and\n"
       "could contain demos, or rarely, full games."},
      {"checkBox%1ExcludeDemos", "Demos, kiosks, and samples",
       "Exclude titles with the DAT category \"Demos\" or with the following\n"
       "text in the name:\n"
       "\n"
       "• (@barai)\n"
       "• (Demo [1-9])\n"
       "• (Demo-CD)\n"
       "• (GameCube Preview)\n"
       "• (Kiosk *|* Kiosk)\n"
       "• (Preview)\n"
       "• Kiosk Demo Disc\n"
       "• PS2 Kiosk\n"
       "• PSP System Kiosk\n"
       "• Sample\n"
       "• Taikenban\n"
       "• Trial Edition"},
      {"checkBox%1ExcludeEducational", "Educational", "Exclude titles with the DAT category \"Educational\"."},
      {"checkBox%1ExcludeGames", "Games",
       "Exclude titles with the DAT category \"Games\". Pellix assumes\n"
       "uncategorized titles are games."},
      {"checkBox%1ExcludeManuals", "Manuals", "Exclude titles with \"(Manual)\" in the name."},
      {"checkBox%1ExcludeMIA", "MIA", "Titles with ROMs declared as missing in action in the DAT files."},
      {"checkBox%1ExcludeMultimedia", "Multimedia",
       "Exclude titles with the DAT category \"Multimedia\". These might include\n"
       "games."},
      {"checkBox%1ExcludePreproduction", "Preproduction",
       "Exclude titles with the DAT category \"Preproduction\" or with the\n"
       "following text in the name:\n"
       "\n"
       "• (Alpha [0-99])\n"
       "• (Beta [0-99])\n"
       "• (Pre-Production)\n"
       "• (Possible Proto)\n"
       "• (Proto [0-99])"},
      {"checkBox%1ExcludePromotional", "Promotional",
       "Exclude titles with the DAT category \"Promotional\" or with the\n"
       "following text in the name:\n"
       "\n"
       "• (Promo)\n"
       "• EPK\n"
       "• Press Kit"},
      {"checkBox%1ExcludeUnlicensedAll", "Unlicensed (all)",
       "Exclude titles unauthorized by console manufacturers, marked by the\n"
       "following text in the name:\n"
       "\n"
       "• (Aftermarket)\n"
       "• (Pirate)\n"
       "• (Unl)"},
      {"checkBox%1ExcludeAftermarket", "Aftermarket", "Exclude titles with \"(Aftermarket)\" in the name."},
      {"checkBox%1ExcludePirate", "Pirate", "Exclude titles with \"(Pirate)\" in the name."},
      {"checkBox%1ExcludeUnlicensed", "Unlicensed", "Exclude titles with \"(Unl)\" in the name."},
      {"checkBox%1ExcludeVideo", "Video",
       "Exclude titles with the DAT category \"Video\" or with the following\n"
       "text in the name:\n"
       "\n"
       "• (Game Boy Advance Video)\n"
       "• (Preview Trailer)\n"
       "• (Movie Trailer)\n"
       "• (Trailer)"},
      {"button%1SelectAllExclude", "Select all", "Select all title types."},
      {"button%1DeselectAllExclude", "Deselect all", "Deselect all title types."},
      {"checkBox%1OptionsDisable1G1R", "Disable 1G1R filtering",
       "Ignore clone lists, and treat each title as unique. Useful if you\n"
       "want to keep everything from a specific set of regions and/or\n"
       "languages.\n"
       "\n"
       "If this is disabled, it's because you've enabled \"Output DAT file in legacy\n"
       "parent/clone format\", which isn't compatible with this option."},
      {"checkBox%1OptionsPreferRegions", "Prefer regions over languages",
       "By default, region priority is treated as lower than language priority. This is so you "
       "get\n"
       "titles you can understand, along with region-exclusive supersets that contain more\n"
       "content.\n"
       "\n"
       "This option forces strict adherence to region priority regardless of language support and\n"
       "superset status. You might get titles with languages you don't understand, or that have\n"
       "less content."},
      {"checkBox%1OptionsModernPlatforms", "Prefer titles ripped from modern rereleases over original system releases",
       "For the sake of emulator compatibility, Pellix prefers versions of\n"
       "games released on the original system instead of those ripped from\n"
       "rereleases on platforms like Virtual Console and Steam. This option\n"
       "reverses that behavior."},
      {"checkBox%1OptionsPreferOldest", "Prefer oldest production versions instead of newest",
       "Useful for speedrunners and those concerned about censorship, who often want unpatched\n"
       "versions of games."},
      {"checkBox%1OptionsDemoteUnlicensed", "Prefer licensed over unlicensed titles",
       "Sometimes games are rereleased long after the lifespan of a console,\n"
       "in regions they weren't originally available in. By default Pellix\n"
       "selects these titles if they match your preferred region/language\n"
       "priorities.\n"
       "\n"
       "Enable this option to choose a production version of a title over\n"
       "the unlicensed or aftermarket title if possible. This might\n"
       "select titles from a lower priority region, or with lower priority\n"
       "languages, or with less features."},
      {"checkBox%1OptionsDisableOverrides", "Disable global and system overrides",
       "Ignore both global and system overrides."},
      {"checkBox%1OptionsAlreadyProcessed", "Allow processing of already processed files",
       "Let DAT files be processed even if Pellix has already processed them."},
      {"checkBox%1OptionsOriginalHeader", "Don't modify input DAT file's existing header fields",
       "By default Pellix changes header fields so you can tell in ROM managers if DAT files have\n"
       "been modified. Enable this if you want to load Pellix DAT files as updates to original\n"
       "Redump and No-Intro DAT files already loaded in your ROM manager."},
      {"checkBox%1OptionsUseMachine", "Use <machine> instead of <game> in output DAT files",
       "Exports each title node using the MAME standard of <machine>\n"
       "instead of <game>."},
      {"checkBox%1OptionsSplitRegions", "Split the output into multiple DAT files based on region",
       "Instead of one output DAT file containing all the filtered results, split\n"
       "the output into multiple DAT files based on the regions you've selected.\n"
       "\n"
       "If this is disabled, it's because you've enabled \"Output DAT file in legacy\n"
       "parent/clone format\", which isn't compatible with this option."},
      {"checkBox%1OptionsRemovesDat", "Also output DAT files of all the removed titles",
       "In addition to the output DAT file, create another\n"
       "DAT file containing the titles Pellix removed."},
      {"checkBox%1OptionsKeepRemove", "Also output reports of what titles have been kept and removed",
       "In addition to the output DAT file, produce a TXT file\n"
       "that lists what titles have been kept, and what\n"
       "titles have been removed."},
      {"checkBox%1Options1G1RNames", "Also output lists of title names from output DAT files",
       "In addition to the output DAT file, produce a TXT file that lists only\n"
       "the name of each title in the output DAT file, and optionally add a prefix\n"
       "and suffix to each name."},
      {"checkBox%1OptionsMIA", "Add MIA attributes to DAT files (DatVault users should leave this disabled)",
       "For files that no one has (missing in action), add mia=\"yes\" to rom/file tags."},
      {"checkBox%1OptionsRetroAchievements",
       "Add RetroAchievements attributes to DAT files (Requires CHD or RVZ DAT files for Redump)",
       "For titles that support RetroAchievements, add retroachievements=\"yes\"\n"
       "to game/machine tags.\n"
       "\n"
       "For Redump, you need to use alternative DAT files that use either CHD\n"
       "or RVZ image formats, like the MAME Redump DAT files."},
      {"checkBox%1OptionsPreferRetro",
       "Prefer titles with RetroAchievements (Requires CHD or RVZ DAT files for Redump)",
       "Prioritizes titles that support RetroAchievements.\n"
       "\n"
       "For Redump, you need to use alternative DAT files that use either CHD\n"
       "or RVZ image formats, like the MAME Redump DAT files."},
      {"checkBox%1OptionsReportWarnings", "Report clone list warnings during processing",
       "Turn on warnings when there are mismatches\n"
       "between the clone list and the DAT file."},
      {"checkBox%1OptionsPauseWarnings", "Pause on clone list warnings",
       "Pause Pellix each time a clone list warning is issued."},
      {"checkBox%1OptionsLegacy", "Output DAT files in legacy parent/clone format",
       "Not recommended unless you're debugging or comparing outputs between\n"
       "DAT file versions.\n"
       "\n"
       "If this is disabled, it's because you've disabled 1G1R filtering or\n"
       "chosen to split by region, which isn't compatible with this option."},
      {"checkBox%1OptionsDisableMultiCPU", "Disable multiprocessor usage",
       "Forces Pellix to use only a single CPU\n"
       "core, at the cost of performance."},
      {"checkBox%1OptionsTrace", "Trace a title through Pellix's process (no DAT files are created)",
       "Follows a title through Pellix's selection process for debugging."},
  };
  // The eight override boxes share one text and have no tooltip. There is no box for the Overrides
  // page in this list, since that page has none.
  for (const char* name :
       {"checkBoxSystemOverridePaths", "checkBoxSystemOverrideRegions", "checkBoxSystemOverrideLanguages",
        "checkBoxSystemOverrideVideo", "checkBoxSystemOverrideExclusions", "checkBoxSystemOverrideLocalization",
        "checkBoxSystemOverridePostFilter", "checkBoxSystemOverrideOptions"}) {
    // The row keeps the bare pointer. That works because the names are string literals, which live
    // as long as the program. A pointer into a temporary string would not do.
    cases.push_back({name, "Override global settings", nullptr, SYSTEM});
  }

  // Collects the names that the table accounts for. The last loop of this test compares the
  // widgets of the pages with this set.
  QSet<QString> covered;
  for (const Case& c : cases) {
    for (const bool system_scope : SCOPES) {
      // A row for one scope is skipped in the round of the other. For such rows the name holds no
      // %1, so without this line the same object would be checked twice.
      if ((c.scope == GLOBAL && system_scope) || (c.scope == SYSTEM && !system_scope)) continue;
      const QString name = scoped(QString::fromLatin1(c.name), system_scope);
      covered.insert(name);
      // The lookup is by name alone, without a class, so a second object of that name, even a
      // layout, makes it fail.
      const QObject* object = find(form->window.get(), name);
      QVERIFY2(object != nullptr, qPrintable(name));
      const QString text = QString::fromUtf8(c.text);
      // An empty text expects no marker at all. Had an icon-only button been given an empty text
      // through the translation call, the marker would have turned it into "[MainWindow]" and the
      // comparison would fail. For "Output" the expected text is "[MainWindow]Output".
      const QString expected_text = text.isEmpty() ? QString() : QStringLiteral("[MainWindow]") + text;
      QVERIFY2(text_of(object) == expected_text,
               qPrintable(QStringLiteral("%1: got \"%2\"").arg(name, text_of(object))));
      // A null pointer and an empty string are treated alike from here on. The texts are read as
      // UTF-8 because the tooltips contain bullet characters. The plain-text check below matters
      // because Qt guesses whether a tooltip is markup, and some of these mention tags such as
      // <machine> and <game>.
      const QString tooltip = QString::fromUtf8(c.tooltip != nullptr ? c.tooltip : "");
      const QString expected_tooltip = tooltip.isEmpty() ? QString() : QStringLiteral("[MainWindow]") + tooltip;
      QVERIFY2(tooltip_of(object) == expected_tooltip,
               qPrintable(QStringLiteral("%1 tooltip: got \"%2\"").arg(name, tooltip_of(object))));
      // Tooltips are plain text, never wrapped, and no line of them is longer than 90.
      QVERIFY2(!Qt::mightBeRichText(tooltip), qPrintable(name));
      // A plain tooltip is broken only where the text has a newline, so each piece between two
      // newlines becomes one line on the screen. The length counts characters of the decoded text,
      // so a bullet counts as 1 although it takes several bytes in UTF-8.
      for (const QString& line : tooltip.split(QLatin1Char('\n'))) {
        QVERIFY2(line.size() <= 90, qPrintable(name));
      }
    }
  }
  // Every label, check box and push button of the pages is in the table, but the help labels.
  for (const char* help : HELP_LABELS) {
    // The three help labels are declared as covered here without a row, since
    // rich_text_help_labels compares their contents. A fourth such label needs an entry in
    // HELP_LABELS and a row in that test.
    for (const bool system_scope : SCOPES) covered.insert(scoped(QString::fromLatin1(help), system_scope));
  }
  for (const bool system_scope : SCOPES) {
    // This is the opposite direction of the table: it starts from the widgets that exist. A new
    // label or button without a row fails here with its name. Other widgets, such as lists and
    // editors, show no fixed text and are passed over.
    for (const QWidget* widget : scope_tabs(form->ui, system_scope)->findChildren<QWidget*>()) {
      if (qobject_cast<const QLabel*>(widget) == nullptr && qobject_cast<const QAbstractButton*>(widget) == nullptr)
        continue;
      // Keeps out the helper buttons that Qt creates inside its own widgets, which are abstract
      // buttons too but have no text from the form.
      if (!named_by_form(widget)) continue;
      QVERIFY2(covered.contains(widget->objectName()), qPrintable(widget->objectName()));
    }
  }
}

// Checks the three labels that hold HTML in two ways: a few exact pieces of the markup that other
// code depends on, and then the result after parsing, which is what a reader sees. The markup may
// thus be laid out differently as long as the visible text, the link and the italics stay the
// same. No marker is installed, so the source texts appear unchanged.
void SettingsPagesTest::rich_text_help_labels() {
  const auto form = build_form();
  // The leading space and the order of the two properties are part of the comparison, as the whole
  // style attribute is looked for as one piece of text.
  const QString link_style = QStringLiteral(" text-decoration: underline; color:#0000ff;");
  // The three lines are common to the labels on overrides and on filters. The overrides label adds
  // a fourth about related clones, which its row appends.
  const QString bullets = QStringLiteral(
      "• Plain text indicates a partial string match.\n"
      "• A prefix of / indicates a regular expression match.\n"
      "• A prefix of | indicates a full string match.");
  struct Case {
    const char* name;
    QString visible;
    std::string address;
    QStringList italics;
  };
  // The visible texts use \n where the label starts a new line or paragraph. The labels for
  // overrides and for filters lead to the same documentation address, and neither has italic text.
  const std::vector<Case> cases = {
      {"label%1LocalizeNames",
       QStringLiteral("Use local names if they are available in metadata files or clone lists. "
                      "For example, シャイニング·フォースⅡ 『古の封印』 instead of Shining Force II "
                      "- Inishie no Fuuin. See the documentation for more information.\n"
                      "Add the languages you want local names for to the following list. Some "
                      "titles are multi-region, and have multiple local names — if English is "
                      "your preferred language, make sure to put it at the top of the order."),
       DOCUMENTATION_LOCAL_NAMES_URL,
       {QStringLiteral("シャイニング·フォースⅡ 『古の封印』"), QStringLiteral("Shining Force II - Inishie no Fuuin")}},
      {"label%1Override",
       QStringLiteral("Override Pellix and force exclude or include specific titles by adding "
                      "your own text to match against. Each match must be on its own line, and "
                      "is case insensitive. See the documentation for more information.\n\n") +
           bullets +
           QStringLiteral("\n• Additionally, wrap a string in <> to also exclude/include any "
                          "match's related clones."),
       DOCUMENTATION_OVERRIDES_URL,
       {}},
      {"label%1Filters",
       QStringLiteral("After Pellix has finished processing, only include titles that match the "
                      "text listed here. Each match must be on its own line, and is case "
                      "insensitive. See the documentation for more information.\n\n") +
           bullets,
       DOCUMENTATION_OVERRIDES_URL,
       {}},
  };
  for (const Case& c : cases) {
    for (const bool system_scope : SCOPES) {
      const QString name = scoped(QString::fromLatin1(c.name), system_scope);
      const QLabel* label = find<QLabel>(form->window.get(), name);
      QVERIFY2(label != nullptr, qPrintable(name));
      // The format is fixed, so Qt does not have to guess from the text whether it is HTML.
      QCOMPARE(label->textFormat(), Qt::RichText);
      QVERIFY(label->wordWrap());
      QVERIFY(label->openExternalLinks());
      // The flags are compared as a whole. Links can be reached by mouse and by keyboard, and the
      // text cannot be selected, because the selection flags are absent.
      QCOMPARE(label->textInteractionFlags(), Qt::LinksAccessibleByKeyboard | Qt::LinksAccessibleByMouse);
      // Both sides are limited to the two bits of interest, so further alignment flags would not
      // disturb the comparison. A label is centred vertically by default, so the top alignment has
      // to be set by the form.
      QCOMPARE(label->alignment() & (Qt::AlignLeft | Qt::AlignTop), Qt::AlignLeft | Qt::AlignTop);

      // One occurrence is required, neither zero nor two. With none, a replacement by text would
      // leave the link in its original blue, and a second would mean some other text carries the
      // link colour.
      const QString html = label->text();
      // The window recolours links on a dark desktop by this exact text.
      QCOMPARE(html.count(QStringLiteral("color:#0000ff")), 1);
      QVERIFY2(html.contains(QStringLiteral("<span style=\"%1\">documentation</span>").arg(link_style)),
               qPrintable(name));
      // The markup goes through Qt's own HTML parser, which removes tags, decodes entities and
      // folds white space. The comparison is then with readable text, where paragraphs are
      // separated by \n.
      QTextDocument document;
      document.setHtml(html);
      QCOMPARE(document.toPlainText(), c.visible);

      QStringList anchors;
      QStringList italics;
      // A fragment is a run of characters with one format inside a block. Walking through the
      // fragments of all blocks finds every link and every italic phrase in reading order. A
      // phrase whose format changed in the middle would arrive as two entries and fail the
      // comparison.
      for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
          const QTextCharFormat format = fragment.fragment().charFormat();
          // The target and the visible word are joined in one string, so a single comparison
          // covers both.
          if (format.isAnchor()) anchors.append(format.anchorHref() + " " + fragment.fragment().text());
          if (format.fontItalic()) italics.append(fragment.fragment().text());
        }
      }
      // Comparing the whole list also fixes the number of links: exactly one, on the word
      // "documentation", leading to the address in the row.
      QCOMPARE(anchors, QStringList{QString::fromStdString(c.address) + " documentation"});
      QCOMPARE(italics, c.italics);
    }
  }
  // Both documentation pages lie under the documentation address.
  QVERIFY(QString::fromStdString(DOCUMENTATION_LOCAL_NAMES_URL).startsWith(QString::fromStdString(DOCUMENTATION_URL)));
  // The addresses are compared by prefix, so the page names behind the common part may change
  // without a change here.
  QVERIFY(QString::fromStdString(DOCUMENTATION_OVERRIDES_URL).startsWith(QString::fromStdString(DOCUMENTATION_URL)));
  QVERIFY(DOCUMENTATION_LOCAL_NAMES_URL != DOCUMENTATION_OVERRIDES_URL);
}

// The items are checked by position, because the index is what selects a mode. They pass the
// translation call like the labels, hence the marker, which is installed for the build alone.
// Reordering the items would change the meaning of an index, even if all four texts stayed.
void SettingsPagesTest::compilations_mode_items() {
  ContextMarker marker;
  QCoreApplication::installTranslator(&marker);
  const auto form = build_form();
  QCoreApplication::removeTranslator(&marker);
  const QStringList items = {"Default", "Prefer individual titles", "Keep individual titles and compilations",
                             "Optimize for least possible title duplication"};
  for (const bool system_scope : SCOPES) {
    const auto* combo =
        find<CustomComboBox>(form->window.get(), scoped("comboBox%1ChooseCompilationsMode", system_scope));
    QVERIFY(combo != nullptr);
    QCOMPARE(combo->count(), 4);
    // "[MainWindow]" is the context that the marker adds, so the first item must read
    // "[MainWindow]Default". The count was checked just before, so index 3 is the last valid one.
    for (int i = 0; i < 4; ++i) QCOMPARE(combo->itemText(i), "[MainWindow]" + items[i]);
    // The first item is selected after the build, which has to agree with the explanation below
    // it: the label starts with the text for the default mode.
    QCOMPARE(combo->currentIndex(), 0);
    QVERIFY(combo->toolTip().isEmpty());
  }
  // The form's explanation is the default mode's, the text the window logic shows for item 0.
  QCOMPARE(form->ui.labelGlobalCompilationsExplanation->text(),
           "[MainWindow]" + QString::fromStdString(COMPILATIONS_DEFAULT));
}

// Checks what the nine pages have in common: a scroll area that fills the page, a content frame in
// it, a header with a bold heading and an override frame, and a line below. The table holds the
// names that break the pattern. The Options page shares the parts but places its header elsewhere,
// so that piece has its own test.
void SettingsPagesTest::page_skeletons() {
  const auto form = build_form();
  const QMainWindow* window = form->window.get();
  struct Case {
    // Builds the names of the tab page, of the scroll area and of the override box: "tab" +
    // "System" + "PostFilter" gives tabSystemPostFilter.
    const char* word;
    const char* inner_word;  // of the scroll contents, the content frame and the override frame
    // Index 0 is the Global name and index 1 the System name. The two are written out because they
    // do not always differ by the scope word alone, as in labelGlobalPaths and
    // labelSystemCustomFilesAndFolders.
    const char* heading[2];
    const char* line[2];
    // Whether the System page has a box that overrides the global settings. The Global page never
    // has one, so the flag says nothing about it.
    bool override_box;
  };
  const std::vector<Case> cases = {
      {"Paths",
       "Paths",
       {"labelGlobalPaths", "labelSystemCustomFilesAndFolders"},
       {"lineGlobalPaths", "lineSystemCustomFilesAndFolders"},
       true},
      {"Regions",
       "Regions",
       {"labelGlobalRegions", "labelSystemFilterByRegions"},
       {"lineGlobalRegions", "lineSystemRegions"},
       true},
      {"Languages",
       "Languages",
       {"labelGlobalFilterByLanguages", "labelSystemFilterByLanguages"},
       {"lineGlobalLanguages", "lineSystemLanguages"},
       true},
      {"Video",
       "Video",
       {"labelGlobalFilterByVideo", "labelSystemFilterByVideo"},
       {"lineGlobalVideoStandards", "lineSystemVideoStandards"},
       true},
      {"Exclusions",
       "Exclusions",
       {"labelGlobalExclusions", "labelSystemExclusions"},
       {"lineGlobalExclusions", "lineSystemExclusions"},
       true},
      {"Localization",
       "Localization",
       {"labelGlobalUseLocalNames", "labelSystemUseLocalNames"},
       {"lineGlobalLocalization", "lineSystemLocalizations"},
       true},
      {"Overrides",
       "Overrides",
       {"labelGlobalOverrideByText", "labelSystemOverrideByText"},
       {"lineGlobalOverrides", "lineSystemOverrides"},
       false},
      {"PostFilter",
       "Filter",
       {"labelGlobalFilterByText", "labelSystemFilterByText"},
       {"lineGlobalFilterByText", "lineSystemFilterByText"},
       true},
      {"Options",
       "Options",
       {"labelGlobalOptions", "labelSystemOptions"},
       {"lineGlobalOptions", "lineSystemOptions"},
       true},
  };
  for (const Case& c : cases) {
    for (const bool system_scope : SCOPES) {
      const QString scope = scope_word(system_scope);
      const QString what = scope + c.word;
      auto* page = find<QWidget>(window, "tab" + scope + c.word);
      auto* scroll_area = find<QScrollArea>(window, "scrollArea" + scope + c.word);
      auto* scroll_contents = find<QWidget>(window, "scrollAreaWidgetContents" + scope + c.inner_word);
      auto* contents = find<QFrame>(window, "tabContents" + scope + c.inner_word);
      auto* override_frame = find<QFrame>(window, "frameOverride" + scope + c.inner_word);
      auto* heading = find<QLabel>(window, QString::fromLatin1(c.heading[system_scope]));
      auto* line = find<QFrame>(window, QString::fromLatin1(c.line[system_scope]));
      // All lookups are checked together before any pointer is used, so a missing part fails with
      // the name of the page, such as "SystemVideo", and does not crash the run.
      QVERIFY2(page && scroll_area && scroll_contents && contents && override_frame && heading && line,
               qPrintable(what));

      QVERIFY(qobject_cast<QGridLayout*>(page->layout()) != nullptr);
      QCOMPARE(scroll_area->parentWidget(), page);
      QCOMPARE(scroll_area->frameShape(), QFrame::NoFrame);
      QCOMPARE(scroll_area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
      // With this set, the scroll area stretches its contents to its own width and height when
      // they are smaller. Together with the horizontal bar being off, the page scrolls vertically
      // only.
      QVERIFY(scroll_area->widgetResizable());
      QCOMPARE(scroll_area->widget(), scroll_contents);
      QCOMPARE(scroll_contents->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
      QCOMPARE(scroll_contents->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
      // The contents of the scroll area hold one single frame, so the description is just its
      // name, without commas. For the System PostFilter page it is tabContentsSystemFilter, with
      // the shorter word.
      QCOMPARE(describe(scroll_contents), "tabContents" + scope + c.inner_word);
      QCOMPARE(scroll_contents->layout()->contentsMargins(), QMargins());
      QCOMPARE(contents->frameShape(), QFrame::NoFrame);
      QCOMPARE(contents->lineWidth(), 0);
      QCOMPARE(contents->layout()->contentsMargins(), QMargins());

      // The header: the bold heading takes the spare width, then the override frame.
      const QString header = heading->objectName() + ", " + override_frame->objectName();
      // On the Options page heading, override frame and line are not in the content frame, so the
      // frame does not begin with them. options_header_stays_outside_the_scroll_area checks where
      // they are.
      if (QLatin1String(c.word) != QLatin1String("Options")) {
        // Only the start is compared, as the rest differs from page to page. The parentheses show
        // that heading and override frame share a nested row, while the line is an item of the
        // page's own layout.
        QVERIFY2(describe(contents).startsWith("(" + header + "), " + line->objectName()),
                 qPrintable(describe(contents)));
        const auto* header_layout = qobject_cast<QHBoxLayout*>(contents->layout()->itemAt(0)->layout());
        // All spare width goes to the first item, the heading. With 0 the override frame keeps its
        // own width and stays at the right edge.
        QCOMPARE(header_layout->stretch(0), 1);
        QCOMPARE(header_layout->stretch(1), 0);
      }
      QVERIFY(heading->font().bold());
      QCOMPARE(heading->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
      QCOMPARE(heading->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
      // The size is required in both scopes, also where the frame is empty. The header therefore
      // keeps at least this height and this room on the right without a box in it.
      QCOMPARE(override_frame->minimumSize(), QSize(200, 24));
      QCOMPARE(override_frame->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
      QCOMPARE(override_frame->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
      QCOMPARE(override_frame->frameShape(), QFrame::NoFrame);
      QCOMPARE(override_frame->layout()->contentsMargins(), QMargins());

      // The box exists only if both the scope and the page allow it. For Global pages and for the
      // System Overrides page the frame must be there with an empty layout, which describe gives
      // as an empty string and not as "no layout".
      const bool has_box = system_scope && c.override_box;
      const QString box_name = QStringLiteral("checkBoxSystemOverride") + c.word;
      QCOMPARE(describe(override_frame), has_box ? box_name : QString());
      if (has_box) {
        const auto* box = find<QCheckBox>(window, box_name);
        // The alignment belongs to the layout item and not to the box itself, so it is read from
        // the layout that holds the box.
        QCOMPARE(override_frame->layout()->itemAt(0)->alignment(), Qt::AlignRight);
        QCOMPARE(box->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(box->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
      }

      // A plain line is drawn in the WindowText colour of the palette, so the three colours below
      // are the colours of the line. Active and inactive windows share the dark grey, and a
      // disabled line is lighter.
      QCOMPARE(line->frameShape(), QFrame::HLine);
      QCOMPARE(line->frameShadow(), QFrame::Plain);
      const QPalette palette = line->palette();
      QCOMPARE(palette.color(QPalette::Active, QPalette::WindowText), QColor(85, 85, 85));
      QCOMPARE(palette.color(QPalette::Inactive, QPalette::WindowText), QColor(85, 85, 85));
      QCOMPARE(palette.color(QPalette::Disabled, QPalette::WindowText), QColor(120, 120, 120));
    }
  }
}

// The Options page differs from the other eight: its header sits in the grid of the page above the
// scroll area. The scroll area can then be switched off as a whole while the override box, which
// would switch it on again, stays within reach.
void SettingsPagesTest::options_header_stays_outside_the_scroll_area() {
  const auto form = build_form();
  const Ui_MainWindow& ui = form->ui;
  for (const bool system_scope : SCOPES) {
    QWidget* page = system_scope ? ui.tabSystemOptions : ui.tabGlobalOptions;
    QScrollArea* scroll_area = system_scope ? ui.scrollAreaSystemOptions : ui.scrollAreaGlobalOptions;
    QLabel* heading = system_scope ? ui.labelSystemOptions : ui.labelGlobalOptions;
    QFrame* line = system_scope ? ui.lineSystemOptions : ui.lineGlobalOptions;
    QFrame* override_frame = system_scope ? ui.frameOverrideSystemOptions : ui.frameOverrideGlobalOptions;
    auto* grid = qobject_cast<QGridLayout*>(page->layout());
    QVERIFY(grid != nullptr);
    // getItemPosition writes through its pointers only for a valid index. For an item that is not
    // in the grid, indexOf returns -1 and the row keeps its starting value of -1, which fails the
    // comparison with a real row.
    const auto row_of = [grid](QLayoutItem* item) {
      int row = -1, column = -1, rows = 0, columns = 0;
      grid->getItemPosition(grid->indexOf(item), &row, &column, &rows, &columns);
      return row;
    };
    QLayoutItem* header = nullptr;
    // The header is the only item of the grid that is itself a layout, so it can be found without
    // a name. If there were several, the last one would be taken and its description would have to
    // match.
    for (int i = 0; i < grid->count(); ++i) {
      if (grid->itemAt(i)->layout() != nullptr) header = grid->itemAt(i);
    }
    QVERIFY(header != nullptr);
    QCOMPARE(describe(header->layout()), heading->objectName() + ", " + override_frame->objectName());
    QCOMPARE(row_of(header), 1);
    int row = -1, column = -1, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(line), &row, &column, &rows, &columns);
    QCOMPARE(row, 2);
    grid->getItemPosition(grid->indexOf(scroll_area), &row, &column, &rows, &columns);
    QCOMPARE(row, 3);
    for (QWidget* widget :
         {static_cast<QWidget*>(heading), static_cast<QWidget*>(line), static_cast<QWidget*>(override_frame)}) {
      QVERIFY2(!scroll_area->isAncestorOf(widget), qPrintable(widget->objectName()));
    }
  }
  // Switching the options off as a whole leaves their override box usable.
  ui.scrollAreaSystemOptions->setEnabled(false);
  QVERIFY(ui.checkBoxSystemOverrideOptions->isEnabled());
  QVERIFY(!ui.checkBoxSystemOptionsTrace->isEnabled());
  // Every other page scrolls its header with its content.
  QVERIFY(ui.scrollAreaSystemExclusions->isAncestorOf(ui.checkBoxSystemOverrideExclusions));
}

// The two Paths pages differ the most between the scopes. The Global page has a single row for the
// output folder, and the System page has two headed sections, one for output and one for four
// support files, with a clear button in each row. The test compares the order of the items first,
// then the spacing, the buttons and their icons, and the path labels.
void SettingsPagesTest::paths_pages() {
  const auto form = build_form();
  const Ui_MainWindow& ui = form->ui;
  // The page layout has three items: the header row, the line and a column. The column holds the
  // folder row, the check box and a spacer that takes the remaining height. The inner parentheses
  // are the caption placed above the path.
  QCOMPARE(describe(ui.tabContentsGlobalPaths),
           "(labelGlobalPaths, frameOverrideGlobalPaths), lineGlobalPaths, "
           "((buttonGlobalChooseOutput, (labelGlobalSelectOutput, labelGlobalOutputFolder)), "
           "checkBoxGlobalReplaceInputDats, ~20x40)");
  // The four support files have the same row, so the text is built from one pattern. For MIAFile
  // it gives "(buttonSystemClearMIAFile, buttonSystemChooseMIAFile, (labelSystemSelectMIAFile,
  // labelSystemMIAFile)), ". The order in the list is the order on the page.
  QString system_rows;
  for (const char* file : {"CloneList", "MetadataFile", "MIAFile", "RAFile"}) {
    system_rows += QStringLiteral(
                       "(buttonSystemClear%1, buttonSystemChoose%1, "
                       "(labelSystemSelect%1, labelSystem%1)), ")
                       .arg(QLatin1String(file));
  }
  // Each generated row ends with a comma and a space, so the closing spacer can follow directly.
  // The heading for output stands outside the column, and the heading for the support files is
  // inside it.
  QCOMPARE(describe(ui.tabContentsSystemPaths),
           "(labelSystemCustomFilesAndFolders, frameOverrideSystemPaths), "
           "lineSystemCustomFilesAndFolders, labelSystemPathsOutput, "
           "((buttonSystemClearOutput, buttonSystemChooseOutput, (labelSystemSelectOutput, "
           "labelSystemOutputFolder)), checkBoxSystemReplaceInputDats, "
           "labelSystemPathsSupportFiles, " +
               system_rows + "~20x40)");
  for (QFrame* contents : {ui.tabContentsGlobalPaths, ui.tabContentsSystemPaths}) {
    auto* layout = qobject_cast<QVBoxLayout*>(contents->layout());
    // The column is the last item on both pages, at index 2 on the Global page and at index 3 on
    // the System page, which has a heading before it. Taking the last index lets one loop check
    // both.
    const int last = layout->count() - 1;
    // Only the column may grow, so spare height does not spread the header, the line and the
    // heading apart.
    QCOMPARE(layout->stretch(last), 1);
    for (int i = 0; i < last; ++i) QCOMPARE(layout->stretch(i), 0);
    QCOMPARE(layout->itemAt(last)->layout()->spacing(), 10);
    const auto* first_row = qobject_cast<QHBoxLayout*>(layout->itemAt(last)->layout()->itemAt(0)->layout());
    QCOMPARE(first_row->spacing(), 6);
    QCOMPARE(first_row->contentsMargins().left(), 0);
  }
  QCOMPARE(ui.tabContentsSystemPaths->minimumHeight(), 20);
  for (QLabel* heading : {ui.labelSystemPathsOutput, ui.labelSystemPathsSupportFiles}) {
    QVERIFY(heading->font().bold());
    QCOMPARE(heading->minimumHeight(), 20);
    // The headings react neither to the mouse nor to the keyboard, so their text cannot be
    // selected.
    QCOMPARE(heading->textInteractionFlags(), Qt::NoTextInteraction);
  }

  struct ButtonCase {
    QPushButton* button;
    const char* icon;
  };
  const char* const folder = ":/pellixFiles/images/icons8-live-folder-80.png";
  const char* const file = ":/pellixFiles/images/icons8-diff-files-80.png";
  const char* const clear = ":/pellixFiles/images/icons8-multiply-80.png";
  // The three icons follow the kind of action: a folder for choosing an output folder, a file for
  // choosing a support file and the cross for clearing. A new row of the System page needs two
  // entries here.
  const std::vector<ButtonCase> buttons = {
      {ui.buttonGlobalChooseOutput, folder},     {ui.buttonSystemChooseOutput, folder},
      {ui.buttonSystemClearOutput, clear},       {ui.buttonSystemChooseCloneList, file},
      {ui.buttonSystemClearCloneList, clear},    {ui.buttonSystemChooseMetadataFile, file},
      {ui.buttonSystemClearMetadataFile, clear}, {ui.buttonSystemChooseMIAFile, file},
      {ui.buttonSystemClearMIAFile, clear},      {ui.buttonSystemChooseRAFile, file},
      {ui.buttonSystemClearRAFile, clear},
  };
  for (const ButtonCase& c : buttons) {
    const char* name = qPrintable(c.button->objectName());
    // An equal minimum and maximum make the size fixed in any layout, so the rows line up below
    // each other whatever style is in use.
    QVERIFY2(c.button->minimumSize() == QSize(44, 48) && c.button->maximumSize() == QSize(44, 48), name);
    QVERIFY2(c.button->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed &&
                 c.button->sizePolicy().verticalPolicy() == QSizePolicy::Fixed,
             name);
    QVERIFY2(c.button->font().pointSize() == 10, name);
    QVERIFY2(c.button->iconSize() == QSize(32, 32) && !c.button->isFlat(), name);
    // The icon is the resource image: compare pixels at the button's size.
    const QImage expected = QIcon(QString::fromLatin1(c.icon)).pixmap(32, 32).toImage();
    // Two icons loaded separately cannot be compared as objects, so both are drawn at 32 by 32 and
    // the pixels are compared. The icon size of the button is the same, so this is the picture
    // that the user sees.
    QVERIFY2(c.button->icon().pixmap(32, 32).toImage() == expected, name);
  }

  // Each caption is paired with the label that shows the chosen path below it. There is one pair
  // on the Global page and five on the System page.
  const std::vector<std::pair<QLabel*, ElisionLabel*>> rows = {
      {ui.labelGlobalSelectOutput, ui.labelGlobalOutputFolder},
      {ui.labelSystemSelectOutput, ui.labelSystemOutputFolder},
      {ui.labelSystemSelectCloneList, ui.labelSystemCloneList},
      {ui.labelSystemSelectMetadataFile, ui.labelSystemMetadataFile},
      {ui.labelSystemSelectMIAFile, ui.labelSystemMIAFile},
      {ui.labelSystemSelectRAFile, ui.labelSystemRAFile},
  };
  for (const auto& [caption, path] : rows) {
    const char* name = qPrintable(path->objectName());
    QVERIFY2(caption->minimumWidth() == 400 && caption->font().pointSize() == 8 && !caption->font().bold(), name);
    QVERIFY2(path->minimumWidth() == 400 && path->font().pointSize() == 8, name);
    // The path takes the spare width of the row, which leaves the eliding label as much room as
    // possible for a long path. Its height follows the text.
    QVERIFY2(path->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding &&
                 path->sizePolicy().verticalPolicy() == QSizePolicy::Preferred,
             name);
    const QFrame* contents =
        path->objectName().contains(QLatin1String("Global")) ? ui.tabContentsGlobalPaths : ui.tabContentsSystemPaths;
    // Although the label sits several layouts deep, its parent is the content frame, since layouts
    // are not widgets and do not become parents. laid_out depends on the same rule.
    QVERIFY2(path->parentWidget() == contents, name);
    const QPalette palette = path->palette();
    // The expected grey is computed from the application's palette and not written as a number, so
    // the check holds on light and on dark desktops alike.
    QVERIFY2(palette.color(QPalette::Active, QPalette::WindowText) == secondary_text_colour(QApplication::palette()),
             name);
    QVERIFY2(palette.color(QPalette::Inactive, QPalette::WindowText) == secondary_text_colour(QApplication::palette()),
             name);
    // Disabled, the grey goes fainter, so that a path switched off reads as off.
    QVERIFY2(palette.color(QPalette::Disabled, QPalette::WindowText) == disabled_secondary_text_colour(palette), name);
    QVERIFY2(palette.color(QPalette::Active, QPalette::Text) == QColor(0, 0, 0), name);
    // The Text role is checked next to WindowText, because the two serve different kinds of
    // drawing. In the active state Text is black, and when disabled both roles share the fainter
    // grey.
    QVERIFY2(palette.color(QPalette::Disabled, QPalette::Text) == disabled_secondary_text_colour(palette), name);
  }
  QCOMPARE(ui.checkBoxGlobalReplaceInputDats->font().pointSize(), 8);
  QCOMPARE(ui.checkBoxSystemReplaceInputDats->font().pointSize(), 8);
  QCOMPARE(ui.checkBoxGlobalReplaceInputDats->iconSize(), QSize(16, 16));
}

// The pages for regions, languages, video standards and local names share one design: panes with a
// caption and a list, each followed by a narrow column of buttons. The table describes the four
// areas, and the loops check every part of them in both scopes. What a single page adds around its
// area is checked at the end of each round.
void SettingsPagesTest::selection_areas() {
  const auto form = build_form();
  const QMainWindow* window = form->window.get();
  // Each area: its frame word, its panes and columns; each pane: frame, caption, list, sorted;
  // each column: frame, buttons, whether it ends with the 20 x 53 buffer.
  struct Pane {
    const char* frame;
    const char* caption;
    const char* list;
    // The class decides more than the type check below: CustomList marks the lists of available
    // entries, which are sorted, and CustomListSelfDrag those with an order chosen by the user.
    const char* list_class;
  };
  struct Column {
    const char* frame;
    // These are name patterns that still contain %1, from top to bottom in the column.
    QStringList buttons;
    // Only the columns on the Languages and Video pages have this buffer. It is the spacer whose
    // height bottom_buffers_follow_the_platform checks.
    bool buffer;
  };
  struct Area {
    const char* frame;
    std::vector<Pane> panes;
    std::vector<Column> columns;
  };
  const QStringList move = {"AllRight", "Right", "Left", "AllLeft"};
  const QStringList order = {"Up", "Down"};
  // Joins a prefix with each word and leaves %1 in place for scoped to fill in later.
  // "button%1Region" and "AllRight" give "button%1RegionAllRight".
  const auto prefixed = [](const char* prefix, const QStringList& words) {
    QStringList names;
    for (const QString& word : words) names.append(QLatin1String(prefix) + word);
    return names;
  };
  const std::vector<Area> areas = {
      {"frame%1Regions",
       {{"frame%1AvailableRegions", "label%1AvailableRegions", "listWidget%1AvailableRegions", "CustomList"},
        {"frame%1SelectedRegions", "label%1SelectedRegions", "listWidget%1SelectedRegions", "CustomListSelfDrag"}},
       {{"frame%1RegionLeftRight", prefixed("button%1Region", move), false},
        {"frame%1RegionUpDown", prefixed("button%1Region", order), false}}},
      {"frame%1Languages",
       {{"frame%1AvailableLanguages", "label%1AvailableLanguages", "listWidget%1AvailableLanguages", "CustomList"},
        {"frame%1SelectedLanguages", "label%1SelectedLanguages", "listWidget%1SelectedLanguages",
         "CustomListSelfDrag"}},
       {{"frame%1LanguageLeftRight", prefixed("button%1Language", move), true},
        {"frame%1LanguageUpDown", prefixed("button%1Language", order), true}}},
      {"frame%1Video",
       {{"frame%1VideoOrder", "label%1VideoStandardsOrder", "listWidget%1VideoStandards", "CustomListSelfDrag"}},
       {{"frame%1VideoStandardUpDown", prefixed("button%1VideoStandard", order), true}}},
      {"frame%1Localization",
       {{"frame%1AvailableLocalization", "label%1LocalizationAvailableLanguages",
         "listWidget%1LocalizationAvailableLanguages", "CustomList"},
        {"frame%1SelectedLocalization", "label%1LocalizationSelectedLanguages",
         "listWidget%1LocalizationSelectedLanguages", "CustomListSelfDrag"}},
       {{"frame%1LocalizationLeftRight", prefixed("button%1Localization", move), false},
        {"frame%1LocalizationUpDown", prefixed("button%1Localization", order), false}}},
  };
  // The keys are the ends of the button names, so the same six pictures serve all four areas. The
  // word is cut out of the name in the loop below.
  const QMap<QString, QString> icons = {
      {"AllRight", ":/arrows/images/icons8-end-100.png"},   {"Right", ":/arrows/images/icons8-sort-right-100.png"},
      {"Left", ":/arrows/images/icons8-sort-left-100.png"}, {"AllLeft", ":/arrows/images/icons8-skip-to-start-100.png"},
      {"Up", ":/arrows/images/icons8-sort-up-100.png"},     {"Down", ":/arrows/images/icons8-sort-down-100.png"},
  };
  for (const bool system_scope : SCOPES) {
    for (const Area& area : areas) {
      const auto* frame = find<QFrame>(window, scoped(area.frame, system_scope));
      QVERIFY(frame != nullptr);
      QCOMPARE(frame->minimumHeight(), 64);
      QCOMPARE(frame->frameShape(), QFrame::NoFrame);
      QCOMPARE(frame->layout()->spacing(), 0);
      QCOMPARE(frame->layout()->contentsMargins(), QMargins());
      QStringList expected;
      expected.append(scoped(area.panes[0].frame, system_scope));
      expected.append(scoped(area.columns[0].frame, system_scope));
      // Panes and columns alternate: available list, move buttons, selected list, order buttons.
      // The Video area has one pane and one column, so it ends after the first pair:
      // "frameGlobalVideoOrder, frameGlobalVideoStandardUpDown, ~10x20".
      if (area.panes.size() == 2) {
        expected.append(scoped(area.panes[1].frame, system_scope));
        expected.append(scoped(area.columns[1].frame, system_scope));
      }
      expected.append(QStringLiteral("~10x20"));
      QCOMPARE(describe(frame), expected.join(", "));

      for (const Pane& pane : area.panes) {
        const auto* pane_frame = find<QFrame>(window, scoped(pane.frame, system_scope));
        QCOMPARE(describe(pane_frame), scoped(pane.caption, system_scope) + ", " + scoped(pane.list, system_scope));
        // The pane keeps its own width, while the expanding spacer at the end of the area takes
        // the rest of the row. The list and its buttons therefore stay together at the left when
        // the window is widened.
        QCOMPARE(pane_frame->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(pane_frame->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(pane_frame->frameShape(), QFrame::NoFrame);
        QCOMPARE(pane_frame->lineWidth(), 0);
        QCOMPARE(pane_frame->layout()->spacing(), 10);
        QCOMPARE(pane_frame->layout()->contentsMargins(), QMargins());
        const auto* caption = find<QLabel>(window, scoped(pane.caption, system_scope));
        QCOMPARE(caption->textInteractionFlags(), Qt::NoTextInteraction);
        QCOMPARE(caption->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(caption->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);

        // The search uses the common base class, so both custom list classes are found by one
        // call, and the exact class is compared after that.
        const auto* list = find<QListWidget>(window, scoped(pane.list, system_scope));
        const QString name = list->objectName();
        QVERIFY2(QByteArray(list->metaObject()->className()) == pane.list_class, qPrintable(name));
        const bool available = QByteArray(pane.list_class) == "CustomList";
        // A sorted list puts each entry in its place by itself, which suits the available entries.
        // The selected lists must not sort, because the position of an entry is its priority and
        // sorting would undo the order that the user chose.
        QVERIFY2(list->isSortingEnabled() == available, qPrintable(name));
        QVERIFY2(list->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed &&
                     list->sizePolicy().verticalPolicy() == QSizePolicy::Expanding,
                 qPrintable(name));
        QVERIFY2(list->minimumWidth() == 220 && list->frameShape() == QFrame::Box, qPrintable(name));
        QVERIFY2(list->tabKeyNavigation() && list->showDropIndicator(), qPrintable(name));
        // A drop moves the entry and does not copy it, so a region or language dragged to the
        // other list leaves the first one and does not stand in both.
        QVERIFY2(list->dragDropMode() == QAbstractItemView::DragDrop && list->defaultDropAction() == Qt::MoveAction,
                 qPrintable(name));
        QVERIFY2(!list->alternatingRowColors(), qPrintable(name));
        // Several entries can be picked with the usual modifier keys, which fits the button
        // tooltips that speak of the selected regions and languages in the plural.
        QVERIFY2(list->selectionMode() == QAbstractItemView::ExtendedSelection, qPrintable(name));
      }

      for (const Column& column : area.columns) {
        const auto* column_frame = find<QFrame>(window, scoped(column.frame, system_scope));
        // One expanding spacer above the buttons and one below keep the group in the middle of the
        // column. The buffer, where there is one, comes after the second spacer. It has a fixed
        // height and so shifts the middle upwards.
        QStringList items = {QStringLiteral("~20x40")};
        for (const QString& button : column.buttons) items.append(scoped(button, system_scope));
        items.append(QStringLiteral("~20x40"));
        if (column.buffer) items.append(QStringLiteral("20x53"));
        QCOMPARE(describe(column_frame), items.join(", "));
        // With minimum and maximum at 64 the column cannot be squeezed or stretched, so the
        // 40-pixel buttons have the same room on every page.
        QCOMPARE(column_frame->minimumWidth(), 64);
        QCOMPARE(column_frame->maximumWidth(), 64);
        QCOMPARE(column_frame->frameShape(), QFrame::NoFrame);
        QCOMPARE(column_frame->lineWidth(), 0);
        for (const QString& pattern : column.buttons) {
          const auto* button = find<QPushButton>(window, scoped(pattern, system_scope));
          // Cuts the pattern at the name of the subject and keeps what follows.
          // "button%1LanguageAllLeft" splits into "button%1" and "AllLeft", and the second part is
          // the key for the icon table. A new kind of area needs its word in this expression.
          const QString word =
              pattern.section(QRegularExpression(QStringLiteral("(Region|Language|Localization|VideoStandard)")), 1);
          const char* name = qPrintable(button->objectName());
          QVERIFY2(button->minimumSize() == QSize(40, 41) && button->maximumSize() == QSize(40, 41), name);
          QVERIFY2(button->font().families().contains(QStringLiteral("Arial")) && button->font().pointSize() == 10 &&
                       button->font().bold(),
                   name);
          QVERIFY2(button->text().isEmpty(), name);
          // Three of the six icons have a size set by the form. The others keep the default, which
          // depends on the widget style, so the expected value is asked from the style of the
          // button and not written as a number.
          const bool small_icon = word == "AllRight" || word == "Right" || word == "AllLeft";
          const int style_size = button->style()->pixelMetric(QStyle::PM_ButtonIconSize, nullptr, button);
          QVERIFY2(button->iconSize() == (small_icon ? QSize(16, 16) : QSize(style_size, style_size)), name);
          const QImage expected = QIcon(icons.value(word)).pixmap(16, 16).toImage();
          // The picture is compared at 16 by 16 for all six words, also where the button draws it
          // at the size of the style.
          QVERIFY2(button->icon().pixmap(16, 16).toImage() == expected, name);
        }
      }
    }
    // The Regions page ends with the default-order button below a 6-pixel gap.
    const auto* regions = find<QFrame>(window, scoped("tabContents%1Regions", system_scope));
    QVERIFY(describe(regions).endsWith(scoped("frame%1Regions, (20x6, button%1DefaultRegionOrder)", system_scope)));
    auto* regions_layout = qobject_cast<QVBoxLayout*>(regions->layout());
    // The last item, the row with the button, gets the spare height. The area above it keeps the
    // height that it asks for.
    QCOMPARE(regions_layout->stretch(regions_layout->count() - 1), 1);
    QCOMPARE(regions_layout->itemAt(regions_layout->count() - 1)->layout()->spacing(), 10);
    const auto* default_order = find<QPushButton>(window, scoped("button%1DefaultRegionOrder", system_scope));
    QCOMPARE(default_order->minimumSize(), QSize(286, 41));
    QCOMPARE(default_order->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // The Languages and Video pages hold their area alone, without stretch factors.
    for (const char* page : {"tabContents%1Languages", "tabContents%1Video"}) {
      auto* layout = find<QFrame>(window, scoped(page, system_scope))->layout();
      // Three items are the header, the line and the area. Nothing may follow the area on these
      // two pages, unlike on the Regions page with its extra button.
      QCOMPARE(layout->count(), 3);
      for (int i = 0; i < 3; ++i) QCOMPARE(qobject_cast<QBoxLayout*>(layout)->stretch(i), 0);
    }
    QCOMPARE(find<QFrame>(window, scoped("frame%1Languages", system_scope))->lineWidth(), 0);
    QCOMPARE(find<QFrame>(window, scoped("frame%1Video", system_scope))->lineWidth(), 0);
    // The Local names page: help text, an 8-pixel gap, then the area.
    QVERIFY(describe(find<QFrame>(window, scoped("tabContents%1Localization", system_scope)))
                .endsWith(scoped("label%1LocalizeNames, 10x8, frame%1Localization", system_scope)));
  }
}

// The form is built with buffers of 20 by 53, and custom_widgets adapts them to the platform that
// it is given. Passing the platform as an argument lets both results be tested on any machine. The
// columns for regions and local names have no buffer and are not part of this.
void SettingsPagesTest::bottom_buffers_follow_the_platform() {
  // A new form is built for each platform, because custom_widgets changes the spacers of the form
  // that it receives. Reusing one form would let the result of the first round carry over to the
  // second.
  for (const GuiPlatform platform : {GuiPlatform::LINUX, GuiPlatform::MACOS}) {
    const auto form = build_form();
    Ui_MainWindow& ui = form->ui;
    custom_widgets(form->window.get(), ui, platform);
    // The column needs 6 pixels more on macOS, 59 in place of 53, and the width stays the same.
    const QSize expected = platform == GuiPlatform::MACOS ? QSize(20, 59) : QSize(20, 53);
    // Spacers are layout items and not QObjects, so they have no object name and cannot be
    // searched for. The form's fields are the only way to reach them. There are three for each
    // scope: two on the Languages page and one on the Video page.
    for (QSpacerItem* buffer :
         {ui.verticalSpacerGlobalLanguageLeftRightBottomBuffer, ui.verticalSpacerGlobalLanguageUpDownBottomBuffer,
          ui.verticalSpacerGlobalVideoUpDownBottomBuffer, ui.verticalSpacerSystemLanguageLeftRightBottomBuffer,
          ui.verticalSpacerSystemLanguageUpDownBottomBuffer, ui.verticalSpacerSystemVideoUpDownBottomBuffer}) {
      QVERIFY(buffer != nullptr);
      QCOMPARE(buffer->sizeHint(), expected);
    }
    // Each buffer is the last item of its column.
    QCOMPARE(ui.frameGlobalLanguageUpDown->layout()
                 ->itemAt(ui.frameGlobalLanguageUpDown->layout()->count() - 1)
                 ->spacerItem(),
             ui.verticalSpacerGlobalLanguageUpDownBottomBuffer);
    // The field must be the very item at the end of the column. A spacer of the right size that is
    // not in the layout, or that stands above the buttons, would pass the size check and fail
    // here.
    QCOMPARE(ui.frameSystemVideoStandardUpDown->layout()
                 ->itemAt(ui.frameSystemVideoStandardUpDown->layout()->count() - 1)
                 ->spacerItem(),
             ui.verticalSpacerSystemVideoUpDownBottomBuffer);
  }
}

// The page puts its boxes in two columns with a third for the two selection buttons. The test
// compares the full order once as text, then the distances, the indented group below "Unlicensed
// (all)" and the buttons.
void SettingsPagesTest::exclusions_pages() {
  const auto form = build_form();
  const QMainWindow* window = form->window.get();
  for (const bool system_scope : SCOPES) {
    const auto* contents = find<QFrame>(window, scoped("tabContents%1Exclusions", system_scope));
    // Ten boxes fill the left column. The names keep %1 until the whole description is scoped in
    // one go, and each ends with a comma and a space so that the next part can follow directly.
    QString left;
    for (const char* word : {"AddOns", "Applications", "Audio", "BadDumps", "BIOS", "BonusDiscs", "Coverdiscs", "Demos",
                             "Educational", "Games"}) {
      left += QStringLiteral("checkBox%1Exclude") + word + ", ";
    }
    QString middle;
    // The middle column has these six boxes, then the frame with the three kinds of unlicensed
    // titles, then the box for video. The last two are written out in the expected text below.
    for (const char* word : {"Manuals", "MIA", "Multimedia", "Preproduction", "Promotional", "UnlicensedAll"}) {
      middle += QStringLiteral("checkBox%1Exclude") + word + ", ";
    }
    // Read from outside in: header row, line, a row with three columns and a trailing spacer, and
    // at last the spacer that fills the page. Each column ends with its own expanding spacer, so
    // the boxes stay at the top even though the columns differ in length.
    const QString expected = QStringLiteral(
                                 "(label%1Exclusions, frameOverride%1Exclusions), "
                                 "line%1Exclusions, ((") +
                             left + "~20x5), (" + middle +
                             "frameUnlicensedSubOptions%1Exclusions, checkBox%1ExcludeVideo, "
                             "~20x5), (frame%1ExclusionsSelectDeselect, ~20x20), ~40x20), ~20x40";
    QCOMPARE(describe(contents), scoped(expected, system_scope));

    // Item 0 is the header, item 1 the line and item 2 the row of columns. The comparison above
    // has confirmed this order, so the casts find the layouts that they expect.
    auto* columns = qobject_cast<QHBoxLayout*>(contents->layout()->itemAt(2)->layout());
    QCOMPARE(columns->spacing(), 24);
    QCOMPARE(columns->itemAt(0)->layout()->spacing(), 8);
    QCOMPARE(columns->itemAt(1)->layout()->spacing(), 8);
    auto* right = qobject_cast<QVBoxLayout*>(columns->itemAt(2)->layout());
    QCOMPARE(right->stretch(0), 0);
    // In the third column the stretch belongs to the spacer, and the frame with the buttons gets
    // none, so the buttons remain at the top.
    QCOMPARE(right->stretch(1), 4);

    const auto* sub_options = find<QFrame>(window, scoped("frameUnlicensedSubOptions%1Exclusions", system_scope));
    // The spacer of 8 pixels before the nested column indents the three boxes, which shows that
    // they belong to the box above them.
    QCOMPARE(describe(sub_options), scoped("8x20, (checkBox%1ExcludeAftermarket, checkBox%1ExcludePirate, "
                                           "checkBox%1ExcludeUnlicensed)",
                                           system_scope));
    QCOMPARE(sub_options->minimumHeight(), 40);
    QCOMPARE(sub_options->frameShape(), QFrame::NoFrame);
    QCOMPARE(sub_options->lineWidth(), 0);
    QCOMPARE(sub_options->layout()->contentsMargins(), QMargins());
    QCOMPARE(sub_options->layout()->itemAt(1)->layout()->spacing(), 8);

    const auto* select = find<QFrame>(window, scoped("frame%1ExclusionsSelectDeselect", system_scope));
    QCOMPARE(describe(select), scoped("button%1SelectAllExclude, button%1DeselectAllExclude", system_scope));
    QCOMPARE(select->minimumHeight(), 20);
    QCOMPARE(select->frameShape(), QFrame::NoFrame);
    QCOMPARE(select->lineWidth(), 0);
    QCOMPARE(select->layout()->contentsMargins(), QMargins());
    for (const char* name : {"button%1SelectAllExclude", "button%1DeselectAllExclude"}) {
      const auto* button = find<QPushButton>(window, scoped(name, system_scope));
      // The size is a minimum with a fixed policy, so the two buttons have the same width whatever
      // the length of their labels, as long as the text fits.
      QCOMPARE(button->minimumSize(), QSize(120, 30));
      QCOMPARE(button->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
      QCOMPARE(button->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }
    // Only the window logic gives "Unlicensed (all)" its partial state.
    auto* all = find<QCheckBox>(window, scoped("checkBox%1ExcludeUnlicensedAll", system_scope));
    QVERIFY(!all->isTristate());
    // Setting the partial state also turns the tristate mode on in Qt, so the check that the mode
    // is off has to come before this line. The test shows that a box that starts with two states
    // can still take the third from code.
    all->setCheckState(Qt::PartiallyChecked);
    QCOMPARE(all->checkState(), Qt::PartiallyChecked);
  }
}

// The pages for overrides and for filters are built alike: a help label, a gap of 8 pixels and a
// frame with editors. The first has two editors side by side, and the second has one. The order of
// the items is checked first, then the common settings of the frames and editors.
void SettingsPagesTest::override_and_filter_pages() {
  const auto form = build_form();
  const QMainWindow* window = form->window.get();
  for (const bool system_scope : SCOPES) {
    QVERIFY(describe(find<QFrame>(window, scoped("tabContents%1Overrides", system_scope)))
                .endsWith(scoped("label%1Override, 10x8, frame%1Overrides", system_scope)));
    QVERIFY(describe(find<QFrame>(window, scoped("tabContents%1Filter", system_scope)))
                .endsWith(scoped("label%1Filters, 10x8, frame%1Filter", system_scope)));
    // The fixed spacer between the panes keeps the two editors 10 pixels apart, because the layout
    // itself has a spacing of 0. The one at the end is a single pixel wide.
    QCOMPARE(describe(find<QFrame>(window, scoped("frame%1Overrides", system_scope))),
             scoped("frame%1OverridesInclude, 10x20, frame%1OverridesExclude, 1x20", system_scope));
    QCOMPARE(describe(find<QFrame>(window, scoped("frame%1Filter", system_scope))),
             scoped("frame%1FilterContents, 1x20", system_scope));
    for (const char* outer : {"frame%1Overrides", "frame%1Filter"}) {
      const auto* frame = find<QFrame>(window, scoped(outer, system_scope));
      QCOMPARE(frame->minimumHeight(), 64);
      QCOMPARE(frame->frameShape(), QFrame::NoFrame);
      QCOMPARE(frame->layout()->spacing(), 0);
      QCOMPARE(frame->layout()->contentsMargins(), QMargins());
    }
    struct Pane {
      const char* frame;
      const char* caption;
      const char* edit;
    };
    for (const Pane& pane : {Pane{"frame%1OverridesInclude", "label%1OverrideInclude", "textEdit%1Include"},
                             Pane{"frame%1OverridesExclude", "label%1OverrideExclude", "textEdit%1Exclude"},
                             Pane{"frame%1FilterContents", "label%1FilterInclude", "textEdit%1FilterInclude"}}) {
      const auto* frame = find<QFrame>(window, scoped(pane.frame, system_scope));
      QCOMPARE(describe(frame), scoped(pane.caption, system_scope) + ", " + scoped(pane.edit, system_scope));
      // Both panes expand, so the include and exclude editors share the width of the page, unlike
      // the lists of the selection pages, which keep a fixed width.
      QCOMPARE(frame->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
      QCOMPARE(frame->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
      QCOMPARE(frame->lineWidth(), 0);
      QCOMPARE(frame->layout()->spacing(), 10);
      QCOMPARE(find<QLabel>(window, scoped(pane.caption, system_scope))->textInteractionFlags(), Qt::NoTextInteraction);
      const auto* edit = find<CustomTextEdit>(window, scoped(pane.edit, system_scope));
      QVERIFY(edit != nullptr);
      QCOMPARE(edit->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
      // The editor takes any spare height but never goes below its size hint, and the minimum of
      // 100 holds in addition. On a low window the page scrolls before the editor becomes too
      // small to use.
      QCOMPARE(edit->sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);
      QCOMPARE(edit->minimumHeight(), 100);
      QCOMPARE(edit->frameShape(), QFrame::Box);
      // The Tab key moves to the next widget and does not enter a tab character. Tabs therefore do
      // not get into the match texts by typing.
      QVERIFY(edit->tabChangesFocus());
      // Pasted text loses its formatting, so what the user sees is the plain text that toPlainText
      // returns.
      QVERIFY(!edit->acceptRichText());
    }
  }
}

// Checks the long column of options: the order of the items, the headings, the two explanations,
// the mode box and the two frames with text fields. Those frames have no layout, so their children
// are compared by exact coordinates.
void SettingsPagesTest::options_pages() {
  const auto form = build_form();
  const QMainWindow* window = form->window.get();
  for (const bool system_scope : SCOPES) {
    const auto* contents = find<QFrame>(window, scoped("tabContents%1Options", system_scope));
    // The fixed spacers mark the groups. 20x6 separates the parts within a group, and 20x12 or
    // 20x13 comes before the next heading. The order is part of the look of the page, so moving an
    // option means changing this text.
    const QString expected =
        "label%1OptionsTitle, checkBox%1OptionsDisable1G1R, checkBox%1OptionsPreferRegions, "
        "checkBox%1OptionsModernPlatforms, checkBox%1OptionsPreferOldest, "
        "checkBox%1OptionsDemoteUnlicensed, checkBox%1OptionsDisableOverrides, 20x6, "
        "label%1ChooseCompilationsMode, comboBox%1ChooseCompilationsMode, 20x6, "
        "label%1CompilationsExplanation, 20x13, label%1OptionsOutput, "
        "checkBox%1OptionsAlreadyProcessed, checkBox%1OptionsOriginalHeader, "
        "checkBox%1OptionsUseMachine, checkBox%1OptionsSplitRegions, checkBox%1OptionsRemovesDat, "
        "checkBox%1OptionsKeepRemove, checkBox%1Options1G1RNames, frame%1Options1G1RPrefix, "
        "20x12, label%1OptionsOnline, label%1OnlineExplanation, 20x6, checkBox%1OptionsMIA, "
        "checkBox%1OptionsRetroAchievements, checkBox%1OptionsPreferRetro, 20x13, "
        "label%1OptionsDebug, checkBox%1OptionsReportWarnings, checkBox%1OptionsPauseWarnings, "
        "checkBox%1OptionsLegacy, checkBox%1OptionsDisableMultiCPU, checkBox%1OptionsTrace, "
        "frame%1OptionsTrace, ~20x40";
    QCOMPARE(describe(contents), scoped(expected, system_scope));

    // These four headings divide the column into its sections. The label above the mode box is
    // bold as well, but it has no minimum height in this test and is checked by itself below.
    for (const char* name :
         {"label%1OptionsTitle", "label%1OptionsOutput", "label%1OptionsOnline", "label%1OptionsDebug"}) {
      const auto* label = find<QLabel>(window, scoped(name, system_scope));
      QVERIFY(label->font().bold());
      QCOMPARE(label->minimumHeight(), 20);
      QCOMPARE(label->textInteractionFlags(), Qt::NoTextInteraction);
    }
    QVERIFY(find<QLabel>(window, scoped("label%1ChooseCompilationsMode", system_scope))->font().bold());
    for (const char* name : {"label%1CompilationsExplanation", "label%1OnlineExplanation"}) {
      const auto* label = find<QLabel>(window, scoped(name, system_scope));
      // The explanations contain line breaks that plain text keeps, while HTML would fold them
      // into spaces. Word wrap adds further breaks when the page is narrow.
      QCOMPARE(label->textFormat(), Qt::PlainText);
      QVERIFY(label->wordWrap());
      QVERIFY(!label->font().bold());
    }

    const auto* combo = find<CustomComboBox>(window, scoped("comboBox%1ChooseCompilationsMode", system_scope));
    // A fixed size keeps the box from changing its width with the length of the selected item.
    QCOMPARE(combo->minimumSize(), QSize(256, 24));
    QCOMPARE(combo->maximumSize(), QSize(256, 24));
    QCOMPARE(combo->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(combo->focusPolicy(), Qt::WheelFocus);

    // The four boxes with long labels shrink no further than their text.
    for (const char* name : {"checkBox%1OptionsModernPlatforms", "checkBox%1OptionsDisableOverrides",
                             "checkBox%1OptionsMIA", "checkBox%1OptionsRetroAchievements"}) {
      const auto* box = find<QCheckBox>(window, scoped(name, system_scope));
      QCOMPARE(box->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
      QCOMPARE(box->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }
    // A new check box supplies the default, because the default policy is a matter of Qt and of
    // the style. One ordinary option stands for the boxes whose policy the form leaves alone.
    const QSizePolicy box_default = QCheckBox().sizePolicy();
    QCOMPARE(find<QCheckBox>(window, scoped("checkBox%1OptionsPreferRegions", system_scope))->sizePolicy(),
             box_default);

    struct Placed {
      const char* name;
      // Relative to the frame that holds the child, as x, y, width and height.
      QRect geometry;
    };
    struct FieldFrame {
      const char* frame;
      // Without a layout the frame cannot work out its height from its children, so this minimum
      // is what reserves their room on the page. It has to grow if a child is added or moved down.
      int minimum_height;
      std::vector<Placed> children;
    };
    // The heights follow from the last field in each frame. The suffix field starts at 83 and is
    // 24 high, so it ends at 107, within 109. The trace field starts at 30 and ends at 54, within
    // 55. A smaller minimum would cut off the lower edge.
    for (const FieldFrame& c :
         {FieldFrame{"frame%1Options1G1RPrefix",
                     109,
                     {{"label%1Options1G1RPrefix", {22, 5, 521, 20}},
                      {"lineEdit%1Options1G1RPrefix", {20, 30, 521, 24}},
                      {"label%1Options1G1RSuffix", {19, 58, 521, 20}},
                      {"lineEdit%1Options1G1RSuffix", {20, 83, 521, 24}}}},
          FieldFrame{"frame%1OptionsTrace",
                     55,
                     {{"label%1OptionsTrace", {22, 5, 521, 20}}, {"lineEdit%1OptionsTrace", {20, 30, 521, 24}}}}}) {
      const auto* frame = find<QFrame>(window, scoped(c.frame, system_scope));
      QCOMPARE(frame->minimumHeight(), c.minimum_height);
      QCOMPARE(frame->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
      QCOMPARE(frame->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
      QVERIFY(frame->layout() == nullptr);
      const QPalette palette = frame->palette();
      // An alpha of 0 makes a colour fully transparent. With these eight roles transparent in all
      // three states, the frame and what inherits its palette show the background of the page, on
      // a light as on a dark desktop.
      for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const QPalette::ColorRole role :
             {QPalette::Window, QPalette::Button, QPalette::AlternateBase, QPalette::Light, QPalette::Midlight,
              QPalette::Dark, QPalette::Mid, QPalette::Shadow}) {
          QCOMPARE(palette.color(group, role).alpha(), 0);
        }
      }
      // Text roles are opaque black and the base of the fields is opaque white in the active
      // state. When the frame is disabled, Text and Base are transparent too.
      QCOMPARE(palette.color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 0));
      QCOMPARE(palette.color(QPalette::Inactive, QPalette::Text), QColor(0, 0, 0));
      QCOMPARE(palette.color(QPalette::Active, QPalette::ButtonText), QColor(0, 0, 0));
      QCOMPARE(palette.color(QPalette::Active, QPalette::Base), QColor(255, 255, 255));
      QCOMPARE(palette.color(QPalette::Disabled, QPalette::Text).alpha(), 0);
      QCOMPARE(palette.color(QPalette::Disabled, QPalette::Base).alpha(), 0);
      for (const Placed& child : c.children) {
        const auto* widget = find<QWidget>(window, scoped(child.name, system_scope));
        QCOMPARE(widget->parentWidget(), frame);
        // The geometry is exactly what the form set, since no layout moves these children. It can
        // be compared without showing the window.
        QCOMPARE(widget->geometry(), child.geometry);
        if (const auto* edit = qobject_cast<const CustomLineEdit*>(widget)) {
          QCOMPARE(edit->minimumHeight(), 24);
        }
      }
    }
  }
}

// The other tests look at a form that is never shown. This one prepares the form with
// custom_widgets as on the current platform, shows the window, visits each page of both scopes and
// makes sure that each named widget is managed by a layout and visible. A widget that was created
// but not added to a layout would lie at the top left corner of its parent, which no comparison of
// names notices.
void SettingsPagesTest::every_widget_is_placed() {
  const auto form = build_form();
  Ui_MainWindow& ui = form->ui;
  custom_widgets(form->window.get(), ui, current_platform());
  // The window has to be shown before anything can be exposed or given its real size.
  // custom_widgets comes first, so its changes are in place at the first layout.
  form->window->show();
  // Without the variable the string is empty and the test runs its checks without writing files. A
  // folder that does not exist is created together with its parents.
  const QString shots = qEnvironmentVariable("PELLIX_GUI_SCREENSHOT_DIR");
  if (!shots.isEmpty()) QDir().mkpath(shots);

  for (const bool system_scope : SCOPES) {
    // The outer tab has to be switched first: index 0 holds the Global pages and index 1 the
    // System pages. Otherwise the pages of the second scope would stay behind the first and the
    // pictures would show the wrong side.
    ui.tabWidgetSettings->setCurrentIndex(system_scope ? 1 : 0);
    QTabWidget* tabs = scope_tabs(ui, system_scope);
    for (int page = 0; page < tabs->count(); ++page) {
      tabs->setCurrentIndex(page);
      QWidget* current = tabs->widget(page);
      QVERIFY(QTest::qWaitForWindowExposed(form->window.get()));
      // Switching the tab only queues the new layout and the painting. Handling the events here
      // lets both finish before the widgets are checked and the picture is taken.
      QCoreApplication::processEvents();
      const QString page_name = current->objectName();
      // Every widget is managed by a layout, but for those that the option frames place by
      // geometry and the internals of Qt's own widgets.
      for (QWidget* widget : current->findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        // Unnamed and "qt_" widgets are parts of Qt's own controls, such as the viewport of a
        // list, and Qt places them itself without a layout of the parent.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue;
        // The contents widget of a scroll area is positioned by the scroll area and is in no
        // layout. Its name uses the page word, except on page 7, PostFilter, where it ends in
        // "Filter". The System page 7 therefore skips scrollAreaWidgetContentsSystemFilter.
        if (name == "scrollAreaWidgetContents" + scope_word(system_scope) +
                        (page == 7 ? QStringLiteral("Filter") : QLatin1String(PAGE_WORDS[page])))
          continue;
        const QString parent = widget->parentWidget()->objectName();
        // The parent's name tells that a widget is a child of one of the two option frames without
        // a layout. For these only visibility is checked here, as options_pages compares their
        // coordinates.
        if (parent.contains(QLatin1String("Options1G1RPrefix")) || parent.contains(QLatin1String("OptionsTrace"))) {
          QVERIFY2(widget->isVisibleTo(current), qPrintable(name));
          continue;
        }
        QVERIFY2(laid_out(widget), qPrintable(name));
        // Visibility is judged relative to the page, so a widget that must be scrolled to still
        // counts as visible. One that was hidden itself, or whose parent below the page was
        // hidden, does not.
        QVERIFY2(widget->isVisibleTo(current), qPrintable(name));
      }
      if (!shots.isEmpty()) {
        // The number keeps the files in page order: the page index, plus 10 for the System scope,
        // always with two digits. The first Global page gives "00-tabGlobalPaths.png" and the
        // System page for video, at index 3, gives "13-tabSystemVideo.png".
        const QString file = QDir(shots).filePath(
            QStringLiteral("%1-%2.png").arg(page + (system_scope ? 10 : 0), 2, 10, QLatin1Char('0')).arg(page_name));
        QVERIFY(form->window->grab().save(file));
        // The options page also from the bottom of its scroll area.
        if (auto* scroll_area = current->findChild<QScrollArea*>();
            scroll_area != nullptr && scroll_area->verticalScrollBar()->maximum() > 0) {
          // The scroll range decides and not the page name, so any page that is higher than its
          // scroll area gets two more pictures. A maximum of 0 means that the whole page was
          // already in the first one.
          QScrollBar* bar = scroll_area->verticalScrollBar();
          // The number divides the maximum of the scroll bar: 2 gives the middle and 1 the end.
          // With a maximum of 300 the bar goes to 150 and then to 300.
          for (const auto& [position, suffix] : {std::pair{2, "-middle.png"}, std::pair{1, "-end.png"}}) {
            bar->setValue(bar->maximum() / position);
            QCoreApplication::processEvents();
            // The name is changed on a copy, so both suffixes start from the same base.
            // "18-tabSystemOptions.png" gives "18-tabSystemOptions-middle.png" and
            // "18-tabSystemOptions-end.png". Events are handled before the grab, so that the
            // picture shows the new position.
            QVERIFY(form->window->grab().save(QString(file).replace(".png", suffix)));
          }
        }
      }
    }
  }
}

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated
// meta-object code has to be included here, after the definition. Without that include the slots
// could not be called by name and the program would not link.
PELLIX_GUI_TEST(SettingsPagesTest)
#include "settings_pages_test.moc"
