// Tests of the main window form and of the adjustments made to it: the objects the window
// application finds by object name, their settings, the texts set through the "MainWindow"
// translation context, the Stop button and styles of custom_widgets, the compiled images and the
// platform fonts.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTranslator>
#include <QtTest/QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "gui_test_registry.hpp"
#include "modules/gui/gui_dark_mode.hpp"
#include "modules/gui/gui_utils.hpp"
#include "modules/gui/gui_widgets.hpp"
#include "modules/gui/pellix_ui.hpp"

namespace {

// Marks every text that goes through the translation call with its context.
class ContextMarker : public QTranslator {
 public:
  // Exit in the MainWindow context comes back as "[MainWindow]Exit", so a text set without the
  // translation call, or with another context, is recognisable by its missing or different prefix.
  // The disambiguation and the plural count are ignored. Both values go into one arg() call, so a
  // "%1" inside a source text would not be replaced a second time.
  QString translate(const char* context, const char* source, const char*, int) const override {
    return QStringLiteral("[%1]%2").arg(QString::fromLatin1(context), QString::fromUtf8(source));
  }
  // No translation file is loaded, so the base class would report this translator as empty, and
  // installTranslator() would then return false without sending the language change event.
  bool isEmpty() const override { return false; }
};

// A main window with its form built, and adjusted unless asked not to.
struct BuiltForm {
  // The window owns the widgets, actions and layouts through Qt's parent links, while `ui` only
  // points at them. The pointers are good for as long as the window lives, which is why the two
  // travel together.
  std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
  Ui_MainWindow ui;
};

// Tests that add widgets of their own, or look at the form before the adjustments, pass false and
// call custom_widgets() themselves later; `platform` has no effect then. The form is passed by
// reference because custom_widgets() also fills in a field of it, buttonStop.
std::unique_ptr<BuiltForm> build_form(bool adjust, GuiPlatform platform = current_platform()) {
  auto form = std::make_unique<BuiltForm>();
  form->ui.setupUi(form->window.get());
  if (adjust) custom_widgets(form->window.get(), form->ui, platform);
  return form;
}

// Qt puts helper objects between a container and its content, such as the stacked widget named
// with a "qt_" prefix inside a QTabWidget. Skipping those and the unnamed ones makes
// tabGlobalPaths report tabWidgetGlobalSettings as its parent. The result is null when no ancestor
// qualifies.
QObject* nearest_named_ancestor(const QObject* object) {
  for (QObject* parent = object->parent(); parent != nullptr; parent = parent->parent()) {
    if (!parent->objectName().isEmpty() && !parent->objectName().startsWith("qt_")) return parent;
  }
  return nullptr;
}

// The relative luminance of a colour, and the contrast ratio of two, as the web's accessibility
// guidelines define them; 3 is their least contrast for the parts of a control.
double luminance(const QColor& colour) {
  // Turns one gamma-encoded channel between 0 and 1 into linear light: the darkest values by a
  // plain division, the rest by a power curve. Black gives 0 and white gives 1.
  const auto channel = [](double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  // The weights add up to 1, so the luminance stays between 0 for black and 1 for white.
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The order of the arguments does not matter, since the lighter colour is put on top. Equal
// colours give 1, and black on white gives 1.05 / 0.05 = 21, the largest possible value.
double contrast(const QColor& one, const QColor& other) {
  const double a = luminance(one);
  const double b = luminance(other);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// A light or a dark desktop palette, as a platform theme gives one.
QPalette desktop_palette(bool dark) {
  // This QPalette constructor takes the button and the window colour and derives the other roles
  // from them; a light window gets black text.
  if (!dark) return QPalette(QColor(0xef, 0xef, 0xef), QColor(0xef, 0xef, 0xef));
  QPalette palette(QColor(0x35, 0x35, 0x35), QColor(0x35, 0x35, 0x35));
  // These roles are set for the active, inactive and disabled groups alike, so disabled text in
  // this palette is no fainter by itself. The text 0xee on the window 0x35 has a contrast of about
  // 10.6.
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
    palette.setColor(role, QColor(0xee, 0xee, 0xee));
  palette.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
  return palette;
}

// The highest contrast between any pixel of `rect` in `image` and `background`, or between any
// two of its pixels when no background is given.
double highest_contrast(const QImage& image, const QRect& rect, const QColor& background = QColor()) {
  std::vector<QColor> colours;
  // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
  // inclusive comparisons. An empty rectangle collects no pixels, and the result stays at 1.
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) colours.push_back(image.pixelColor(x, y));
  double highest = 1;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // A default-constructed QColor is invalid, which is how a call without the third argument is
    // told apart from one that gives a colour.
    if (background.isValid()) {
      highest = std::max(highest, contrast(colours[i], background));
      continue;
    }
    // contrast() is symmetric, so starting after `i` covers each pair once and leaves out the
    // comparison of a pixel with itself.
    for (std::size_t j = i + 1; j < colours.size(); ++j) highest = std::max(highest, contrast(colours[i], colours[j]));
  }
  return highest;
}

// The colour at the middle of `rect` in a picture of `widget`.
QColor colour_at(QWidget* widget, const QRect& rect) {
  const QImage image = widget->grab().toImage();
  return image.pixelColor(rect.center());
}

}  // namespace

// Qt Test runs the private slots one by one in the order of their declaration. There are no init
// or cleanup slots, so each test builds the widgets it needs, and what it changes for the whole
// application, the palette or a translator, it has to put back itself.
class MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void objects_are_found_by_name();
  void window_frame_and_dat_list_settings();
  void settings_side_and_bottom_row();
  void menus_and_actions();
  void tab_order_and_current_pages();
  void texts_go_through_the_main_window_context();
  void placeholder_item_and_sorting();
  void stop_button_comes_from_custom_widgets();
  void styles_follow_unanchored_object_names();
  void macos_adjustments();
  void compiled_images_load();
  void partial_check_box_is_drawn_like_a_check_box();
  void scroll_bar_handles_stand_out();
  void dropdown_arrow_stands_out();
  void secondary_texts_are_readable_and_fainter_when_disabled();
  void path_labels_are_readable_on_the_page_they_sit_on();
  void fonts_by_platform();
  void fonts_of_the_main_window_on_linux();
};

// Works on the unadjusted form, as the last check needs a window that custom_widgets() has not
// touched. Each row ties four facts together: the object name, the exact class, the nearest named
// ancestor and the field of Ui_MainWindow.
void MainFormTest::objects_are_found_by_name() {
  const auto form = build_form(false);
  const Ui_MainWindow& ui = form->ui;
  struct Case {
    const char* name;
    const char* class_name;
    const char* parent_name;
    // Held as QObject because the table mixes widgets, actions and one layout.
    const QObject* field;
  };
  // Some names say layout where the object is a plain QWidget that carries one:
  // gridLayoutLeftFiles, gridLayoutRightSettings and horizontalLayoutBottom. Only
  // horizontalLayoutOutputGo is a real layout object. The list and the Go button must be the
  // project's own classes.
  const std::vector<Case> cases = {
      {"actionGitHub", "QAction", "MainWindow", ui.actionGitHub},
      {"actionAbout", "QAction", "MainWindow", ui.actionAbout},
      {"actionDocs", "QAction", "MainWindow", ui.actionDocs},
      {"actionCloneListUpdates", "QAction", "MainWindow", ui.actionCloneListUpdates},
      {"actionExit", "QAction", "MainWindow", ui.actionExit},
      {"actionCloneListNameTool", "QAction", "MainWindow", ui.actionCloneListNameTool},
      {"actionSettings", "QAction", "MainWindow", ui.actionSettings},
      {"centralwidget", "QWidget", "MainWindow", ui.centralwidget},
      {"frame", "QFrame", "centralwidget", ui.frame},
      {"frameAddFiles", "QFrame", "frame", ui.frameAddFiles},
      {"buttonAddDats", "QPushButton", "frameAddFiles", ui.buttonAddDats},
      {"buttonAddFolder", "QPushButton", "frameAddFiles", ui.buttonAddFolder},
      {"buttonAddFolderRecursive", "QPushButton", "frameAddFiles", ui.buttonAddFolderRecursive},
      {"buttonQuickImport", "QPushButton", "frameAddFiles", ui.buttonQuickImport},
      {"lineAddRemoveSeparator", "QFrame", "frameAddFiles", ui.lineAddRemoveSeparator},
      {"buttonDeleteDats", "QPushButton", "frameAddFiles", ui.buttonDeleteDats},
      {"buttonClearDats", "QPushButton", "frameAddFiles", ui.buttonClearDats},
      {"splitter", "QSplitter", "frame", ui.splitter},
      {"gridLayoutLeftFiles", "QWidget", "splitter", ui.gridLayoutLeftFiles},
      {"labelSelectInput", "QLabel", "gridLayoutLeftFiles", ui.labelSelectInput},
      {"listWidgetOpenFiles", "CustomListDropFiles", "gridLayoutLeftFiles", ui.listWidgetOpenFiles},
      {"gridLayoutRightSettings", "QWidget", "splitter", ui.gridLayoutRightSettings},
      {"labelChooseYourSettings", "QLabel", "gridLayoutRightSettings", ui.labelChooseYourSettings},
      {"labelSettingsSaved", "QLabel", "gridLayoutRightSettings", ui.labelSettingsSaved},
      {"tabWidgetSettings", "QTabWidget", "gridLayoutRightSettings", ui.tabWidgetSettings},
      {"tabGlobalSettings", "QWidget", "tabWidgetSettings", ui.tabGlobalSettings},
      {"labelGlobalSettings", "QLabel", "tabGlobalSettings", ui.labelGlobalSettings},
      {"tabWidgetGlobalSettings", "QTabWidget", "tabGlobalSettings", ui.tabWidgetGlobalSettings},
      {"tabGlobalPaths", "QWidget", "tabWidgetGlobalSettings", ui.tabGlobalPaths},
      {"tabGlobalRegions", "QWidget", "tabWidgetGlobalSettings", ui.tabGlobalRegions},
      {"tabGlobalLanguages", "QWidget", "tabWidgetGlobalSettings", ui.tabGlobalLanguages},
      {"tabGlobalVideo", "QWidget", "tabWidgetGlobalSettings", ui.tabGlobalVideo},
      {"tabGlobalExclusions", "QWidget", "tabWidgetGlobalSettings", ui.tabGlobalExclusions},
      {"tabGlobalLocalization", "QWidget", "tabWidgetGlobalSettings", ui.tabGlobalLocalization},
      {"tabGlobalOverrides", "QWidget", "tabWidgetGlobalSettings", ui.tabGlobalOverrides},
      {"tabGlobalPostFilter", "QWidget", "tabWidgetGlobalSettings", ui.tabGlobalPostFilter},
      {"tabGlobalOptions", "QWidget", "tabWidgetGlobalSettings", ui.tabGlobalOptions},
      {"tabSystemSettings", "QWidget", "tabWidgetSettings", ui.tabSystemSettings},
      {"labelSystemSettings", "QLabel", "tabSystemSettings", ui.labelSystemSettings},
      {"tabWidgetSystemSettings", "QTabWidget", "tabSystemSettings", ui.tabWidgetSystemSettings},
      {"tabSystemPaths", "QWidget", "tabWidgetSystemSettings", ui.tabSystemPaths},
      {"tabSystemRegions", "QWidget", "tabWidgetSystemSettings", ui.tabSystemRegions},
      {"tabSystemLanguages", "QWidget", "tabWidgetSystemSettings", ui.tabSystemLanguages},
      {"tabSystemVideo", "QWidget", "tabWidgetSystemSettings", ui.tabSystemVideo},
      {"tabSystemExclusions", "QWidget", "tabWidgetSystemSettings", ui.tabSystemExclusions},
      {"tabSystemLocalization", "QWidget", "tabWidgetSystemSettings", ui.tabSystemLocalization},
      {"tabSystemOverrides", "QWidget", "tabWidgetSystemSettings", ui.tabSystemOverrides},
      {"tabSystemPostFilter", "QWidget", "tabWidgetSystemSettings", ui.tabSystemPostFilter},
      {"tabSystemOptions", "QWidget", "tabWidgetSystemSettings", ui.tabSystemOptions},
      {"frameProcessDatFile", "QFrame", "centralwidget", ui.frameProcessDatFile},
      {"horizontalLayoutBottom", "QWidget", "frameProcessDatFile", ui.horizontalLayoutBottom},
      {"horizontalLayoutOutputGo", "QHBoxLayout", "horizontalLayoutBottom", ui.horizontalLayoutOutputGo},
      {"buttonGo", "CustomPushButton", "horizontalLayoutBottom", ui.buttonGo},
      {"menubar", "QMenuBar", "MainWindow", ui.menubar},
      {"menuFile", "QMenu", "menubar", ui.menuFile},
      {"menuHelp", "QMenu", "menubar", ui.menuHelp},
      {"statusBar", "QStatusBar", "MainWindow", ui.statusBar},
  };
  for (const Case& c : cases) {
    // The search goes through the whole tree below the window, so a second object of the same name
    // on any page makes the count 2 and fails the row. A lookup by name could otherwise return
    // either of them.
    const QList<QObject*> found = form->window->findChildren<QObject*>(QLatin1String(c.name));
    QVERIFY2(found.size() == 1, c.name);
    // Finding the name is not enough: the field must point at that same object, or code using the
    // field and code searching by name would work on different ones.
    QVERIFY2(found.front() == c.field, c.name);
    // className() gives the most derived class that has its own meta-object, so a plain
    // QPushButton in the place of buttonGo fails here, while a cast to a base class would accept
    // both.
    QVERIFY2(QByteArray(found.front()->metaObject()->className()) == c.class_name, c.name);
    // The ancestor need not be the direct parent. The name is compared only after the null check.
    const QObject* ancestor = nearest_named_ancestor(found.front());
    QVERIFY2(ancestor != nullptr && ancestor->objectName() == QLatin1String(c.parent_name), c.name);
  }
  // Every named widget starts enabled, and nothing is called buttonStop yet.
  for (const Case& c : cases) {
    // The cast gives null for the actions and the layout, which skips them. isEnabled() is also
    // false when an ancestor is disabled, so a container switched off in the form would show up
    // through its children.
    if (const auto* widget = qobject_cast<const QWidget*>(c.field)) {
      QVERIFY2(widget->isEnabled(), c.name);
    }
  }
  QVERIFY(form->window->findChild<QObject*>(QStringLiteral("buttonStop")) == nullptr);
}

// The window is never shown here, so these are the values as setupUi() leaves them, before a
// layout pass or the adjustments of custom_widgets() can change them.
void MainFormTest::window_frame_and_dat_list_settings() {
  const auto form = build_form(false);
  const Ui_MainWindow& ui = form->ui;
  // Start size and minimum size are equal: the user can enlarge the window but not shrink it below
  // its first size.
  QCOMPARE(form->window->size(), QSize(1080, 715));
  QCOMPARE(form->window->minimumSize(), QSize(1080, 715));
  QCOMPARE(form->window->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  QCOMPARE(form->window->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  // Drops are taken by the list widget alone, as checked further down; the window itself refuses
  // them.
  QVERIFY(!form->window->acceptDrops());
  QVERIFY(!form->window->windowIcon().isNull());
  QCOMPARE(form->window->locale(), QLocale(QLocale::English, QLocale::UnitedStates));
  QCOMPARE(ui.frame->minimumHeight(), 481);
  QCOMPARE(ui.frameAddFiles->minimumWidth(), 54);

  struct ButtonCase {
    QPushButton* button;
    QRect geometry;
  };
  // The buttons stand at fixed places, 50 pixels apart: 48 of height and a gap of 2. The first
  // four end at 198, the separator takes 200 to 219, and the last two begin at 220 and 270. With x
  // at 2 and a width of 44 they fit into the frame's minimum width of 54.
  for (const ButtonCase& c :
       {ButtonCase{ui.buttonAddDats, {2, 0, 44, 48}}, ButtonCase{ui.buttonAddFolder, {2, 50, 44, 48}},
        ButtonCase{ui.buttonAddFolderRecursive, {2, 100, 44, 48}}, ButtonCase{ui.buttonQuickImport, {2, 150, 44, 48}},
        ButtonCase{ui.buttonDeleteDats, {2, 220, 44, 48}}, ButtonCase{ui.buttonClearDats, {2, 270, 44, 48}}}) {
    const char* name = qPrintable(c.button->objectName());
    QVERIFY2(c.button->geometry() == c.geometry, name);
    // Equal minimum and maximum sizes pin the button to 44 x 48, whatever the icon or the font
    // would ask for.
    QVERIFY2(c.button->minimumSize() == QSize(44, 48), name);
    QVERIFY2(c.button->maximumSize() == QSize(44, 48), name);
    QVERIFY2(c.button->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed, name);
    QVERIFY2(c.button->iconSize() == QSize(32, 32), name);
    QVERIFY2(!c.button->icon().isNull(), name);
    QVERIFY2(c.button->font().pointSize() == 10, name);
  }
  QCOMPARE(ui.lineAddRemoveSeparator->geometry(), QRect(8, 200, 31, 20));
  QCOMPARE(ui.lineAddRemoveSeparator->frameShape(), QFrame::HLine);
  QCOMPARE(ui.lineAddRemoveSeparator->frameShadow(), QFrame::Sunken);

  QCOMPARE(ui.splitter->orientation(), Qt::Horizontal);
  QCOMPARE(ui.splitter->handleWidth(), 10);
  QVERIFY(ui.splitter->opaqueResize());
  // Neither side can be dragged down to nothing; each keeps at least its minimum width.
  QVERIFY(!ui.splitter->childrenCollapsible());
  QCOMPARE(ui.splitter->sizePolicy().horizontalStretch(), 80);
  QCOMPARE(ui.splitter->count(), 2);
  // The order in the splitter is the order on the screen: the file list left, the settings right.
  QCOMPARE(ui.splitter->widget(0), ui.gridLayoutLeftFiles);
  QCOMPARE(ui.splitter->widget(1), ui.gridLayoutRightSettings);
  QCOMPARE(ui.gridLayoutLeftFiles->layout()->contentsMargins(), QMargins(6, 0, 3, 9));

  const CustomListDropFiles* list = ui.listWidgetOpenFiles;
  QCOMPARE(list->minimumSize(), QSize(187, 392));
  // MinimumExpanding treats the size hint as the least width and takes extra room when there is
  // some.
  QCOMPARE(list->sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
  QCOMPARE(list->font().pointSize(), 8);
  QCOMPARE(list->frameShape(), QFrame::Box);
  QVERIFY(!list->showDropIndicator());
  QCOMPARE(list->dragDropMode(), QAbstractItemView::DropOnly);
  QVERIFY(list->acceptDrops());
  // This is the state before the adjustments. custom_widgets() changes the drop action to
  // IgnoreAction, which placeholder_item_and_sorting() checks, so the two tests expect different
  // values on purpose.
  QCOMPARE(list->defaultDropAction(), Qt::MoveAction);
  // Several files can be selected at once with Shift and Ctrl.
  QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
  QVERIFY(ui.labelSelectInput->font().bold());
}

void MainFormTest::settings_side_and_bottom_row() {
  const auto form = build_form(false);
  const Ui_MainWindow& ui = form->ui;
  QCOMPARE(ui.gridLayoutRightSettings->minimumWidth(), 740);
  QCOMPARE(ui.gridLayoutRightSettings->cursor().shape(), Qt::ArrowCursor);
  const QMargins right_margins = ui.gridLayoutRightSettings->layout()->contentsMargins();
  QCOMPARE(right_margins.left(), 3);
  QCOMPARE(right_margins.top(), 0);
  // Only the presence of a right margin is tested, not its size, so a default margin taken from
  // the style passes whatever its width. The top margin of the central widget is treated the same
  // way below.
  QVERIFY(right_margins.right() > 0);
  QCOMPARE(ui.centralwidget->layout()->contentsMargins().bottom(), 0);
  QVERIFY(ui.centralwidget->layout()->contentsMargins().top() > 0);

  QVERIFY(ui.labelChooseYourSettings->font().bold());
  QCOMPARE(ui.labelSettingsSaved->font().pointSize(), 9);
  // The mask leaves the two flags of interest, so further alignment flags on the label do not make
  // the comparison fail.
  QCOMPARE(ui.labelSettingsSaved->alignment() & (Qt::AlignRight | Qt::AlignVCenter), Qt::AlignRight | Qt::AlignVCenter);
  const QPalette palette = ui.labelSettingsSaved->palette();
  // The expected colours come from the same helper functions that other tests measure for
  // contrast, applied to the palette in force, and not from a fixed grey. This keeps the test
  // valid under a light and a dark desktop.
  QCOMPARE(palette.color(QPalette::Active, QPalette::WindowText), secondary_text_colour(QApplication::palette()));
  QCOMPARE(palette.color(QPalette::Inactive, QPalette::WindowText), secondary_text_colour(QApplication::palette()));
  // A disabled label is drawn from the Disabled group, so this group needs its own, fainter
  // colour; sharing the active one would make a switched-off label look live.
  QCOMPARE(palette.color(QPalette::Disabled, QPalette::WindowText), disabled_secondary_text_colour(palette));
  // QLabel draws its text with WindowText by default, so the secondary colour belongs in that
  // role. The Text role is expected to be plain black.
  QCOMPARE(palette.color(QPalette::Active, QPalette::Text), QColor(0, 0, 0));

  QCOMPARE(ui.tabWidgetSettings->minimumSize(), QSize(611, 481));
  QCOMPARE(ui.tabGlobalSettings->minimumSize(), QSize(605, 452));
  QCOMPARE(ui.tabGlobalSettings->sizePolicy().horizontalStretch(), 100);
  QCOMPARE(ui.tabGlobalSettings->sizePolicy().verticalStretch(), 100);
  // Tab titles are shown in full, and scroll buttons appear when the nine tabs do not fit. On
  // macOS custom_widgets() switches to shortened titles, see macos_adjustments().
  QCOMPARE(ui.tabWidgetGlobalSettings->elideMode(), Qt::ElideNone);
  QVERIFY(ui.tabWidgetGlobalSettings->usesScrollButtons());
  QVERIFY(ui.labelSystemSettings->wordWrap());
  QCOMPARE(ui.labelSystemSettings->alignment() & (Qt::AlignLeft | Qt::AlignTop), Qt::AlignLeft | Qt::AlignTop);
  // The two explanatory labels are plain text: nothing in them can be selected or followed with
  // the mouse or keyboard.
  QCOMPARE(ui.labelSystemSettings->textInteractionFlags(), Qt::NoTextInteraction);
  QCOMPARE(ui.labelGlobalSettings->textInteractionFlags(), Qt::NoTextInteraction);

  QCOMPARE(ui.frameProcessDatFile->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
  QCOMPARE(ui.horizontalLayoutOutputGo->contentsMargins(), QMargins(0, 0, 9, 0));
  // Before the adjustments the row holds a spacer and the Go button. The spacer comes first and
  // takes the free width, which pushes the button to the right edge. custom_widgets() later adds
  // Stop directly after Go.
  QCOMPARE(ui.horizontalLayoutOutputGo->count(), 2);
  // spacerItem() returns null for an item that holds a widget or a layout, so this also tells what
  // kind of item comes first.
  QVERIFY(ui.horizontalLayoutOutputGo->itemAt(0)->spacerItem() != nullptr);
  QCOMPARE(ui.horizontalLayoutOutputGo->itemAt(1)->widget(), ui.buttonGo);
  QCOMPARE(ui.horizontalLayoutOutputGo->itemAt(1)->alignment(), Qt::AlignBottom);
  QCOMPARE(ui.buttonGo->minimumSize(), QSize(130, 41));
  QCOMPARE(ui.buttonGo->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
  // The button's own style sheet sets its text size in pixels, over the form's 10 points.
  QCOMPARE(ui.buttonGo->font().pixelSize(), 13);
  // The weight must stay normal both here and after the fonts are set, which
  // fonts_of_the_main_window_on_linux() checks again.
  QVERIFY(!ui.buttonGo->font().bold());
  QCOMPARE(ui.statusBar->styleSheet(), QStringLiteral("border: None;"));
}

void MainFormTest::menus_and_actions() {
  const auto form = build_form(false);
  const Ui_MainWindow& ui = form->ui;
  QCOMPARE(ui.menubar->geometry(), QRect(0, 0, 1080, 22));
  // The list is put in parentheses because the macro would otherwise read the comma between the
  // braces as the start of another argument.
  QCOMPARE(ui.menubar->actions(), (QList<QAction*>{ui.menuFile->menuAction(), ui.menuHelp->menuAction()}));
  const QList<QAction*> file = ui.menuFile->actions();
  // QCOMPARE leaves the function when it fails, so the indexing below is reached only with five
  // entries present.
  QCOMPARE(file.size(), 5);
  QCOMPARE(file[0], ui.actionSettings);
  QCOMPARE(file[1], ui.actionCloneListNameTool);
  QCOMPARE(file[2], ui.actionCloneListUpdates);
  // The separator has no field in Ui_MainWindow, so it is recognised by its kind and place.
  QVERIFY(file[3]->isSeparator());
  QCOMPARE(file[4], ui.actionExit);
  QCOMPARE(ui.menuHelp->actions(), (QList<QAction*>{ui.actionDocs, ui.actionGitHub, ui.actionAbout}));
  // Without NoRole, Qt on macOS goes by the text of an action and moves entries such as settings
  // or about into the application menu. NoRole keeps them in File and Help on each platform.
  QCOMPARE(ui.actionSettings->menuRole(), QAction::NoRole);
  QCOMPARE(ui.actionAbout->menuRole(), QAction::NoRole);
  QVERIFY(!ui.actionExit->isIconVisibleInMenu());
  QVERIFY(!ui.actionCloneListUpdates->isIconVisibleInMenu());
  QVERIFY(ui.actionCloneListUpdates->isVisible());
  // Creation order of the actions.
  QList<QAction*> actions;
  // children() lists direct children in the order they were added. The separator and the menus'
  // own actions belong to the menus, not to the window, so only the seven actions of the form are
  // collected.
  for (QObject* child : form->window->children()) {
    if (auto* action = qobject_cast<QAction*>(child)) actions.append(action);
  }
  QCOMPARE(actions, (QList<QAction*>{ui.actionGitHub, ui.actionAbout, ui.actionDocs, ui.actionCloneListUpdates,
                                     ui.actionExit, ui.actionCloneListNameTool, ui.actionSettings}));
}

// Covers two things a user meets first: where the Tab key goes, and which page of each tab widget
// is in front.
void MainFormTest::tab_order_and_current_pages() {
  const auto form = build_form(false);
  const Ui_MainWindow& ui = form->ui;
  // These are the widgets whose relative order matters. Other widgets, including ones that take no
  // focus, may stand between some of them in the real chain.
  const QList<QWidget*> chain = {ui.buttonAddDats,     ui.buttonAddFolder,        ui.buttonAddFolderRecursive,
                                 ui.buttonDeleteDats,  ui.buttonClearDats,        ui.listWidgetOpenFiles,
                                 ui.tabWidgetSettings, ui.tabWidgetSystemSettings};
  // The focus chain from the first DAT button, once round.
  QList<QWidget*> walk;
  // The focus chain is a ring, so the walk ends when it is back at its start. The limit of 5000
  // ends it too if the chain should never lead back there.
  for (QWidget* widget = ui.buttonAddDats; walk.size() < 5000; widget = widget->nextInFocusChain()) {
    // The start widget is also the stop sign. The check for an empty list lets it through once, at
    // the first step.
    if (!walk.isEmpty() && widget == ui.buttonAddDats) break;
    walk.append(widget);
  }
  qsizetype previous = -1;
  for (QWidget* widget : chain) {
    // indexOf() gives -1 for a widget that is not in the walk. As `previous` is never below -1, a
    // missing widget fails the same check as one in the wrong place.
    const qsizetype at = walk.indexOf(widget);
    QVERIFY2(at > previous, qPrintable(widget->objectName()));
    previous = at;
  }
  // The DAT buttons follow each other directly, skipping the quick import button.
  for (qsizetype i = 0; i < 5; ++i) {
    QCOMPARE(walk.indexOf(chain[i + 1]), walk.indexOf(chain[i]) + 1);
  }
  // The quick import button sits fourth in the column on the screen but comes after the list in
  // the tab order.
  QVERIFY(walk.indexOf(ui.buttonQuickImport) > walk.indexOf(ui.listWidgetOpenFiles));

  struct PagesCase {
    QTabWidget* tab_widget;
    QStringList page_names;
  };
  // The global and the system tab widget have the same nine pages in the same order, and their
  // object names differ only in the prefix: "PostFilter" gives tabGlobalPostFilter and
  // tabSystemPostFilter.
  const QStringList words = {"Paths",        "Regions",   "Languages",  "Video",  "Exclusions",
                             "Localization", "Overrides", "PostFilter", "Options"};
  QStringList global_pages;
  QStringList system_pages;
  for (const QString& word : words) {
    global_pages.append("tabGlobal" + word);
    system_pages.append("tabSystem" + word);
  }
  for (const PagesCase& c :
       {PagesCase{ui.tabWidgetSettings, {"tabGlobalSettings", "tabSystemSettings"}},
        PagesCase{ui.tabWidgetGlobalSettings, global_pages}, PagesCase{ui.tabWidgetSystemSettings, system_pages}}) {
    QStringList names;
    // The names are gathered in tab order and compared as one list, so a swapped, missing or extra
    // page fails.
    for (int i = 0; i < c.tab_widget->count(); ++i) names.append(c.tab_widget->widget(i)->objectName());
    QCOMPARE(names, c.page_names);
    // The first page has to be in front after setupUi(), whichever page was open when the form was
    // last designed.
    QCOMPARE(c.tab_widget->currentIndex(), 0);
  }
}

void MainFormTest::texts_go_through_the_main_window_context() {
  ContextMarker marker;
  // The translator has to be in place before the form is built, because the texts are fetched
  // while setupUi() and custom_widgets() run. Afterwards the widgets hold plain strings, so it can
  // be removed before anything is compared and before `marker` goes out of scope.
  QCoreApplication::installTranslator(&marker);
  // The adjusted form is needed, since buttonStop and its text come from custom_widgets().
  const auto form = build_form(true);
  QCoreApplication::removeTranslator(&marker);
  const Ui_MainWindow& ui = form->ui;

  struct Case {
    const char* what;
    // Reading is put off until the loop at the end. The lambdas refer to `form` and `ui`, which
    // both outlive the table.
    std::function<QString()> read;
    QString expected;  // as given to the translation call; empty texts are set directly
  };
  // The title belongs to the tab widget and not to the page, so it has to be looked up by the
  // page's index. The inner lambda copies both pointers, as the parameters are gone by the time it
  // runs.
  const auto tab_title = [](QTabWidget* tabs, QWidget* page) {
    return [tabs, page] { return tabs->tabText(tabs->indexOf(page)); };
  };
  // Settings appears three times because QAction derives its icon text and tooltip from the text
  // when they are not set, so those two must carry the marker as well.
  std::vector<Case> cases = {
      {"window title", [&] { return form->window->windowTitle(); }, "Pellix"},
      {"actionSettings", [&] { return ui.actionSettings->text(); }, "Settings"},
      {"actionSettings icon text", [&] { return ui.actionSettings->iconText(); }, "Settings"},
      {"actionSettings tooltip", [&] { return ui.actionSettings->toolTip(); }, "Settings"},
      {"actionCloneListNameTool", [&] { return ui.actionCloneListNameTool->text(); }, "Title tool"},
      {"actionCloneListUpdates", [&] { return ui.actionCloneListUpdates->text(); }, "Update clone lists"},
      {"actionExit", [&] { return ui.actionExit->text(); }, "Exit"},
      {"actionDocs", [&] { return ui.actionDocs->text(); }, "Documentation"},
      {"actionGitHub", [&] { return ui.actionGitHub->text(); }, "Report an issue"},
      {"actionAbout", [&] { return ui.actionAbout->text(); }, "About Pellix"},
      {"menuFile", [&] { return ui.menuFile->title(); }, "File"},
      {"menuHelp", [&] { return ui.menuHelp->title(); }, "Help"},
      {"labelSelectInput", [&] { return ui.labelSelectInput->text(); }, "Add DAT files that you want to filter"},
      {"buttonAddDats tooltip", [&] { return ui.buttonAddDats->toolTip(); }, "Add DAT files to the list."},
      {"buttonAddFolder tooltip", [&] { return ui.buttonAddFolder->toolTip(); },
       "Add a folder of DAT files to the list."},
      {"buttonAddFolderRecursive tooltip", [&] { return ui.buttonAddFolderRecursive->toolTip(); },
       "Add a folder of DAT files recursively to the list."},
      {"buttonQuickImport tooltip", [&] { return ui.buttonQuickImport->toolTip(); },
       "Add DAT files recursively from your quick import folder."},
      {"buttonDeleteDats tooltip", [&] { return ui.buttonDeleteDats->toolTip(); },
       "Remove selected DAT files from the list. You can also\n"
       "do this by pressing DEL on the keyboard."},
      {"buttonClearDats tooltip", [&] { return ui.buttonClearDats->toolTip(); }, "Remove all DAT files from the list."},
      {"labelChooseYourSettings", [&] { return ui.labelChooseYourSettings->text(); }, "Choose your settings"},
      {"labelSettingsSaved", [&] { return ui.labelSettingsSaved->text(); }, "Settings are saved automatically"},
      {"labelGlobalSettings", [&] { return ui.labelGlobalSettings->text(); },
       "These settings are applied to every DAT file that Pellix processes."},
      {"labelSystemSettings", [&] { return ui.labelSystemSettings->text(); },
       "Add a DAT file, and then select it in the list to access its system-specific settings."},
      {"buttonGo", [&] { return ui.buttonGo->text(); }, "Process DAT files"},
      {"buttonStop", [&] { return ui.buttonStop->text(); }, "Stop"},
      {"Global tab", tab_title(ui.tabWidgetSettings, ui.tabGlobalSettings), "Global settings"},
      {"System tab", tab_title(ui.tabWidgetSettings, ui.tabSystemSettings), "System settings"},
      {"tabWidgetSettings tooltip", [&] { return ui.tabWidgetSettings->toolTip(); }, ""},
      {"buttonGo tooltip", [&] { return ui.buttonGo->toolTip(); }, ""},
  };
  // These buttons show only an icon, and what they do is told by the tooltip; any text would
  // appear beside the icon. The lambda takes `button` by value because the loop variable changes.
  for (QPushButton* button : {ui.buttonAddDats, ui.buttonAddFolder, ui.buttonAddFolderRecursive, ui.buttonQuickImport,
                              ui.buttonDeleteDats, ui.buttonClearDats}) {
    cases.push_back({"icon-only button text", [button] { return button->text(); }, ""});
  }
  // Each pair is a global page and its system counterpart, which must carry the same title. The
  // order has to match `page_titles`, since both arrays are read with the same index.
  const std::pair<QWidget*, QWidget*> twins[] = {
      {ui.tabGlobalPaths, ui.tabSystemPaths},           {ui.tabGlobalRegions, ui.tabSystemRegions},
      {ui.tabGlobalLanguages, ui.tabSystemLanguages},   {ui.tabGlobalVideo, ui.tabSystemVideo},
      {ui.tabGlobalExclusions, ui.tabSystemExclusions}, {ui.tabGlobalLocalization, ui.tabSystemLocalization},
      {ui.tabGlobalOverrides, ui.tabSystemOverrides},   {ui.tabGlobalPostFilter, ui.tabSystemPostFilter},
      {ui.tabGlobalOptions, ui.tabSystemOptions},
  };
  // These are the visible titles, which are not always the words in the object names: the
  // Localization pages are titled "Local names" and the PostFilter pages "Post filters".
  const char* const page_titles[] = {"Paths",       "Regions",   "Languages",    "Video",  "Exclusions",
                                     "Local names", "Overrides", "Post filters", "Options"};
  // Nine pairs add eighteen rows to the table.
  for (size_t i = 0; i < std::size(twins); ++i) {
    cases.push_back({"Global page title", tab_title(ui.tabWidgetGlobalSettings, twins[i].first), page_titles[i]});
    cases.push_back({"System page title", tab_title(ui.tabWidgetSystemSettings, twins[i].second), page_titles[i]});
  }

  for (const Case& c : cases) {
    // An empty text must not have gone through the translation call, because the marker would have
    // turned it into "[MainWindow]". A filled one gets the prefix, so "Stop" is expected as
    // "[MainWindow]Stop". QString compares a null and an empty string as equal.
    const QString expected = c.expected.isEmpty() ? QString() : QStringLiteral("[MainWindow]") + c.expected;
    const QString actual = c.read();
    // Several rows share a description, so the text that was found is printed too, to tell which
    // one failed.
    QVERIFY2(actual == expected, qPrintable(QStringLiteral("%1: got \"%2\"").arg(QLatin1String(c.what), actual)));
  }
}

void MainFormTest::placeholder_item_and_sorting() {
  const auto form = build_form(true);
  const CustomListDropFiles* list = form->ui.listWidgetOpenFiles;
  // The placeholder is an ordinary item, so a list without files counts one row and not zero. Code
  // that counts or reads the files has to allow for that.
  QCOMPARE(list->count(), 1);
  QCOMPARE(list->item(0)->text(), QStringLiteral("No DAT files added yet"));
  QVERIFY(list->isSortingEnabled());
  // setupUi() leaves MoveAction here, so this value shows that the adjustment took place.
  QCOMPARE(list->defaultDropAction(), Qt::IgnoreAction);
}

void MainFormTest::stop_button_comes_from_custom_widgets() {
  // Built without the adjustments so that custom_widgets() is called here once and its return
  // value can be checked.
  const auto form = build_form(false);
  QMainWindow* returned = custom_widgets(form->window.get(), form->ui);
  // The same window comes back, not a new one, so a caller may go on with either pointer.
  QCOMPARE(returned, form->window.get());
  const Ui_MainWindow& ui = form->ui;
  QVERIFY(ui.buttonStop != nullptr);
  // The button must be found by name and class, and be the same object as the field that
  // custom_widgets() filled in.
  QCOMPARE(form->window->findChild<CustomPushButton*>(QStringLiteral("buttonStop")), ui.buttonStop);
  QCOMPARE(ui.buttonStop->text(), QStringLiteral("Stop"));
  // isVisible() would be false for both buttons because the window is not shown. isHidden() tells
  // whether a widget was hidden itself, so it separates Stop, which waits out of sight, from Go.
  QVERIFY(ui.buttonStop->isHidden());
  QVERIFY(!ui.buttonGo->isHidden());
  // Stop has the same size and policy as Go, so exchanging one for the other does not shift the
  // row.
  QCOMPARE(ui.buttonStop->minimumSize(), QSize(130, 41));
  QCOMPARE(ui.buttonStop->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
  QCOMPARE(ui.buttonStop->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
  // Stop must come directly after Go in the row.
  QCOMPARE(ui.horizontalLayoutOutputGo->indexOf(ui.buttonGo) + 1, ui.horizontalLayoutOutputGo->indexOf(ui.buttonStop));
  QVERIFY(ui.centralwidget->isAncestorOf(ui.buttonStop));
  // Outside the settings pages: the six DAT buttons, Go and Stop.
  qsizetype frame_buttons = 0;
  // The search also returns subclasses of QPushButton, which brings in Go and Stop. Buttons on the
  // settings pages are left out, so adding one there does not change the count.
  for (const QPushButton* button : form->window->findChildren<QPushButton*>()) {
    if (!ui.tabWidgetSettings->isAncestorOf(button)) ++frame_buttons;
  }
  QCOMPARE(frame_buttons, 8);
  // The drag handle between the two sides gets its grip picture through the style sheet and a
  // compiled resource path.
  QVERIFY(ui.splitter->styleSheet().contains(QStringLiteral("url(:/arrows/images/vertical-grip.png)")));
}

void MainFormTest::styles_follow_unanchored_object_names() {
  // Widgets of the settings pages are found by patterns that may match anywhere in the name.
  const auto form = build_form(false);
  // The probes are put on a real settings page, and before custom_widgets() runs, because it
  // styles the widgets it finds at that moment.
  QWidget* page = form->ui.tabGlobalOptions;
  // The name has "checkBox" in its middle, after "probe". A pattern tied to the start of the name
  // would miss it.
  auto* named_inside = new QCheckBox(page);
  named_inside->setObjectName(QStringLiteral("probecheckBoxInside"));
  // The counterexample: it is a check box too, but its name does not contain "checkBox", so it
  // must stay unstyled. This shows that the name decides and not the class.
  auto* other_box = new QCheckBox(page);
  other_box->setObjectName(QStringLiteral("probeBox"));
  auto* combo = new CustomComboBox(page);
  combo->setObjectName(QStringLiteral("probecomboBoxInside"));
  // It has no object name, so its style can only reach it by its class.
  auto* scroll_area = new QScrollArea(page);
  // The platform is fixed because check boxes get no style sheet on macOS, and this test would
  // fail there with the current platform.
  custom_widgets(form->window.get(), form->ui, GuiPlatform::LINUX);

  const QString box_sheet = named_inside->styleSheet();
  // The order is part of the test. Among style sheet rules of equal weight the later one wins, so
  // moving a state to another place could change which picture a box shows.
  const char* const images[] = {"checkbox.svg",
                                "checkbox-disabled.svg",
                                "checkbox-hover.svg",
                                "checkbox-pressed.svg",
                                "checkbox-checked.svg",
                                "checkbox-checked-disabled.svg",
                                "checkbox-checked-hover.svg",
                                "checkbox-checked-pressed.svg",
                                "checkbox-partial.svg",
                                "checkbox-partial-disabled.svg",
                                "checkbox-partial-hover.svg",
                                "checkbox-partial-pressed.svg"};
  qsizetype last = -1;
  for (const char* image : images) {
    // Each address must begin after the one before it. A missing picture gives -1, which is not
    // greater than `last` even in the first round, so it fails as well.
    const qsizetype at = box_sheet.indexOf(QStringLiteral("url(:/checkboxes/images/%1)").arg(QLatin1String(image)));
    QVERIFY2(at > last, image);
    last = at;
  }
  // The pixel test of the partial state relies on this indicator width.
  QVERIFY(box_sheet.contains(QStringLiteral("width: 16px")));
  QVERIFY(other_box->styleSheet().isEmpty());
  QVERIFY(combo->styleSheet().contains(QStringLiteral("url(:/dropdowns/images/dropdown-arrow-down.svg)")));
  QVERIFY(combo->styleSheet().contains(QStringLiteral("url(:/dropdowns/images/dropdown-arrow-up.svg)")));
  QVERIFY(scroll_area->styleSheet().contains(QStringLiteral("transparent")));
}

void MainFormTest::macos_adjustments() {
  struct Case {
    GuiPlatform platform;
    bool check_boxes_styled;
    Qt::TextElideMode elide;
  };
  // Both rows start from the form's ElideNone. On macOS the titles of both inner tab widgets are
  // shortened and check boxes keep their native look; on Windows the setting stays and the boxes
  // are styled.
  for (const Case& c :
       {Case{GuiPlatform::MACOS, false, Qt::ElideRight}, Case{GuiPlatform::WINDOWS, true, Qt::ElideNone}}) {
    const auto form = build_form(false);
    // A fresh form and a fresh probe for each platform, as a style sheet left from the first round
    // would hide a wrong result in the second.
    auto* box = new QCheckBox(form->ui.tabSystemExclusions);
    box->setObjectName(QStringLiteral("probecheckBoxSystem"));
    custom_widgets(form->window.get(), form->ui, c.platform);
    QCOMPARE(!box->styleSheet().isEmpty(), c.check_boxes_styled);
    QCOMPARE(form->ui.tabWidgetGlobalSettings->elideMode(), c.elide);
    if (c.platform == GuiPlatform::MACOS) {
      QCOMPARE(form->ui.tabWidgetSystemSettings->elideMode(), Qt::ElideRight);
    }
  }
}

void MainFormTest::compiled_images_load() {
  // This test builds no form, so it calls this itself before it reads a ":/" path.
  init_gui_resources();
  // Each picture is listed by its full resource path, prefix included, because the style sheets
  // and icons refer to it by exactly this text.
  const char* const paths[] = {
      ":/pellixIcon/images/pellix.ico",
      ":/pellixIcon/images/pellix.icns",
      ":/pellixAbout/images/pellix-about.png",
      ":/pellixFiles/images/icons8-add-list-80.png",
      ":/pellixFiles/images/icons8-add-folder-80.png",
      ":/pellixFiles/images/icons8-recursive-folder-80.png",
      ":/pellixFiles/images/icons8-add-quick-folder-80.png",
      ":/pellixFiles/images/icons8-delete-file-80.png",
      ":/pellixFiles/images/icons8-multiply-80.png",
      ":/pellixFiles/images/icons8-live-folder-80.png",
      ":/pellixFiles/images/icons8-diff-files-80.png",
      ":/pellixFiles/images/icons8-restart-80.png",
      ":/arrows/images/icons8-end-100.png",
      ":/arrows/images/icons8-sort-right-100.png",
      ":/arrows/images/icons8-sort-left-100.png",
      ":/arrows/images/icons8-skip-to-start-100.png",
      ":/arrows/images/icons8-sort-up-100.png",
      ":/arrows/images/icons8-sort-down-100.png",
      ":/arrows/images/vertical-grip.png",
      ":/checkboxes/images/checkbox.svg",
      ":/checkboxes/images/checkbox-hover.svg",
      ":/checkboxes/images/checkbox-pressed.svg",
      ":/checkboxes/images/checkbox-disabled.svg",
      ":/checkboxes/images/checkbox-checked.svg",
      ":/checkboxes/images/checkbox-checked-hover.svg",
      ":/checkboxes/images/checkbox-checked-pressed.svg",
      ":/checkboxes/images/checkbox-checked-disabled.svg",
      ":/checkboxes/images/checkbox-partial.svg",
      ":/checkboxes/images/checkbox-partial-hover.svg",
      ":/checkboxes/images/checkbox-partial-pressed.svg",
      ":/checkboxes/images/checkbox-partial-disabled.svg",
      ":/dropdowns/images/dropdown-arrow-down.svg",
      ":/dropdowns/images/dropdown-arrow-up.svg",
      ":/dropdowns/images/dropdown-arrow-down-dark.svg",
      ":/dropdowns/images/dropdown-arrow-up-dark.svg",
  };
  for (const char* path : paths) {
    // The pictures are really decoded, not just looked up. SVG, ICO and ICNS files are read
    // through image format plugins, so a missing plugin fails here as a missing file does, and
    // errorString() tells the two apart.
    QImageReader reader{QString::fromLatin1(path)};
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(QStringLiteral("%1: %2").arg(path, reader.errorString())));
  }
  // The window icon carries several sizes, so small and large uses both look sharp.
  QImageReader icon(QStringLiteral(":/pellixIcon/images/pellix.ico"));
  QVERIFY(icon.imageCount() >= 4);
  // size() asks for the dimensions without decoding the whole picture.
  QCOMPARE(QImageReader(QStringLiteral(":/pellixFiles/images/icons8-add-list-80.png")).size(), QSize(80, 80));
  QCOMPARE(QImageReader(QStringLiteral(":/arrows/images/icons8-sort-up-100.png")).size(), QSize(100, 100));
}

// The partial state of Unlicensed (all) is drawn in the style of the other check boxes: the
// filled square of a checked box with a mark of its own, not a plain square of another colour,
// enabled and disabled.
void MainFormTest::partial_check_box_is_drawn_like_a_check_box() {
  // Linux is named explicitly so that the check boxes have their style sheet on whatever system
  // the test runs.
  const auto form = build_form(true, GuiPlatform::LINUX);
  QCheckBox* box = form->ui.checkBoxGlobalExcludeUnlicensedAll;
  form->window->show();
  QVERIFY(QTest::qWaitForWindowExposed(form->window.get()));
  // The box lies on a page that is not in front at the start. Its page has to be the current one
  // for the layout to give the box its final size.
  form->ui.tabWidgetGlobalSettings->setCurrentWidget(form->ui.tabGlobalExclusions);
  // Changing the page posts layout requests. They are delivered here, or the indicator could be
  // measured in a box that has not been laid out yet.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QStyleOptionButton option;
  option.initFrom(box);
  // The square is asked from the box's own style, which takes the style sheet into account, so the
  // test needs no fixed position for it.
  const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
  QVERIFY(indicator.width() >= 16);
  // Inside the frame of the square, and on the middle line where the marks differ.
  const QRect inside(indicator.topLeft() + QPoint(3, 3), QSize(1, 1));
  // For a square of 16 pixels this is the point 8 to the right and 8 down, where the mark is
  // drawn.
  const QRect middle(indicator.topLeft() + QPoint(indicator.width() / 2, indicator.height() / 2), QSize(1, 1));
  for (const bool enabled : {true, false}) {
    // Set before the three pictures are taken, so they all show the same enabled state and differ
    // only in the check state.
    box->setEnabled(enabled);
    box->setCheckState(Qt::Checked);
    const QImage checked = box->grab().toImage();
    // Setting this state also makes the box tristate, so no separate call is needed.
    box->setCheckState(Qt::PartiallyChecked);
    const QImage partial = box->grab().toImage();
    box->setCheckState(Qt::Unchecked);
    const QImage unchecked = box->grab().toImage();
    const QString state = enabled ? QStringLiteral("enabled") : QStringLiteral("disabled");
    // The fill must be that of a checked box and not that of an empty one. The mark must then
    // stand out from the fill, and the whole square must differ from the checked one, or the two
    // states would look alike.
    QVERIFY2(partial.pixelColor(inside.center()) == checked.pixelColor(inside.center()), qPrintable(state));
    QVERIFY2(partial.pixelColor(inside.center()) != unchecked.pixelColor(inside.center()), qPrintable(state));
    QVERIFY2(partial.pixelColor(middle.center()) != partial.pixelColor(inside.center()), qPrintable(state));
    QVERIFY2(partial.copy(indicator) != checked.copy(indicator), qPrintable(state));
  }
}

// The handle of a scroll bar stands out from its track, with a light and with a dark palette.
void MainFormTest::scroll_bar_handles_stand_out() {
  // The palette belongs to the whole application, so the one in force is kept here and put back
  // after the loop for the tests that follow.
  const QPalette saved = QApplication::palette();
  for (const bool dark : {false, true}) {
    QPalette palette = saved;
    if (dark) {
      palette = QPalette(QColor(0x35, 0x35, 0x35), QColor(0x35, 0x35, 0x35));
      palette.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    } else {
      palette = QPalette(QColor(0xef, 0xef, 0xef), QColor(0xef, 0xef, 0xef));
    }
    // Set before the form is built, so that colours worked out from the palette while building
    // match it.
    QApplication::setPalette(palette);
    const auto form = build_form(true, GuiPlatform::LINUX);
    QListWidget* list = form->ui.listWidgetGlobalAvailableLanguages;
    // 200 entries are far more than the list can show, which makes the vertical scroll bar appear.
    for (int item = 0; item < 200; ++item) list->addItem(QStringLiteral("Language %1").arg(item));
    form->ui.tabWidgetGlobalSettings->setCurrentWidget(form->ui.tabGlobalLanguages);
    form->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(form->window.get()));
    QScrollBar* bar = list->verticalScrollBar();
    QVERIFY(bar->isVisible());

    // QScrollBar's own initStyleOption() is protected, so the option is filled by hand from the
    // bar's public getters. The style computes the handle's size and place from these values, so a
    // missing one would give wrong rectangles.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    // Both rectangles come from the style. The list stands at its top, so the part after the
    // handle, the "add page" area, is the stretch of track that has room to measure; the part
    // before it is empty.
    const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    const QRect track = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddPage, bar);
    // The colour is taken at the middle of each part, so a part of a few pixels would give the
    // colour of an edge.
    QVERIFY(handle.height() > 4 && track.height() > 4);
    // One pixel from the middle of the handle is compared with one from the middle of the track,
    // so borders and rounded corners play no part.
    const double ratio = contrast(colour_at(bar, handle), colour_at(bar, track));
    QVERIFY2(ratio >= 3.0,
             qPrintable(QStringLiteral("%1 palette: contrast %2").arg(dark ? "dark" : "light").arg(ratio)));
  }
  QApplication::setPalette(saved);
}

// The compilations boxes' drop-down arrow stands out from the box as a control's parts must,
// on a light and on a dark palette.
void MainFormTest::dropdown_arrow_stands_out() {
  const QPalette saved = QApplication::palette();
  for (const bool dark : {false, true}) {
    // The palette goes in before the form is built, as in the scroll bar test, since the form's
    // colours and pictures may depend on it at that point.
    QApplication::setPalette(desktop_palette(dark));
    const auto form = build_form(true, GuiPlatform::LINUX);
    form->ui.tabWidgetGlobalSettings->setCurrentWidget(form->ui.tabGlobalOptions);
    form->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(form->window.get()));
    // grab() can render a widget whose page is not in front, so both boxes are measured without
    // changing pages between them.
    for (QComboBox* combo :
         {form->ui.comboBoxGlobalChooseCompilationsMode, form->ui.comboBoxSystemChooseCompilationsMode}) {
      const QImage image = combo->grab().toImage();
      // The arrow's 10 x 10 pixels sit in the middle of the 16 pixels wide drop-down at the right.
      const QRect arrow(image.width() - 13, image.height() / 2 - 5, 10, 10);
      // No background is given, so the lightest and the darkest pixel of the arrow's square are
      // what counts. The colour of the box itself need not be known.
      const double ratio = highest_contrast(image, arrow);
      QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1, %2 palette: contrast %3")
                                            .arg(combo->objectName(), dark ? "dark" : "light")
                                            .arg(ratio)));
    }
  }
  QApplication::setPalette(saved);
}

// The grey secondary texts (the path labels, "Settings are saved automatically") keep at least
// 4.5:1 against the window on a light palette and on a dark one; while disabled they are clearly
// fainter, so a path that is switched off reads as off.
void MainFormTest::secondary_texts_are_readable_and_fainter_when_disabled() {
  const QPalette saved = QApplication::palette();
  for (const bool dark : {false, true}) {
    const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
    QApplication::setPalette(desktop_palette(dark));
    // Read after the palette is set, so it is the window colour of this round.
    const QColor window = QApplication::palette().color(QPalette::Window);
    const auto form = build_form(true, GuiPlatform::LINUX);
    Ui_MainWindow& ui = form->ui;
    for (const QLabel* label :
         std::initializer_list<const QLabel*>{ui.labelGlobalOutputFolder, ui.labelSystemOutputFolder,
                                              ui.labelSystemCloneList, ui.labelSystemRAFile, ui.labelSettingsSaved}) {
      const QString what = mode + QStringLiteral(" ") + label->objectName();
      const QColor enabled = label->palette().color(QPalette::Active, QPalette::WindowText);
      const QColor disabled = label->palette().color(QPalette::Disabled, QPalette::WindowText);
      // First the colours themselves are checked, which needs no drawing and covers labels on
      // pages that are not in front.
      QVERIFY2(contrast(enabled, window) >= 4.5,
               qPrintable(QStringLiteral("%1: %2").arg(what).arg(contrast(enabled, window))));
      // Fainter is given a measure: the enabled text must have at least one and a half times the
      // contrast of the disabled one. With 6:1 enabled, the disabled text may reach 4:1 at most.
      QVERIFY2(contrast(disabled, window) * 1.5 <= contrast(enabled, window),
               qPrintable(QStringLiteral("%1: %2 against %3").arg(what, disabled.name(), enabled.name())));
    }

    // As drawn: the output folder of the Paths page, switched on and off.
    ui.tabWidgetGlobalSettings->setCurrentWidget(ui.tabGlobalPaths);
    // A sample path makes sure there are glyphs to measure, whatever the label shows by default.
    ui.labelGlobalOutputFolder->setText(QStringLiteral("/home/someone/Output DATs"));
    form->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(form->window.get()));
    const QImage on = ui.labelGlobalOutputFolder->grab().toImage();
    // Disabling makes the label draw from the Disabled group of its palette, which is the only
    // thing that differs between the two pictures.
    ui.labelGlobalOutputFolder->setEnabled(false);
    const QImage off = ui.labelGlobalOutputFolder->grab().toImage();
    // The edges of glyphs are blended with the background, so the highest contrast in the picture
    // is the nearest to the real text colour. The same measure is used for both pictures, which
    // keeps the comparison fair.
    const double on_contrast = highest_contrast(on, on.rect(), window);
    const double off_contrast = highest_contrast(off, off.rect(), window);
    QVERIFY2(off_contrast * 1.5 <= on_contrast,
             qPrintable(QStringLiteral("%1: drawn %2 on, %3 off").arg(mode).arg(on_contrast).arg(off_contrast)));
  }
  QApplication::setPalette(saved);
}

// Measured as drawn, on a light desktop and on a dark one: the path labels of the Paths pages
// against the colour right behind their text (the tab page, which the style may draw lighter
// than the window), and "Settings are saved automatically" against the window it stands on.
void MainFormTest::path_labels_are_readable_on_the_page_they_sit_on() {
  const QPalette saved = QApplication::palette();
  for (const bool dark : {false, true}) {
    // A dark desktop scheme whose buttons are lighter than its windows, as the common ones are;
    // the style draws a tab page from the button colour.
    QPalette palette = desktop_palette(dark);
    if (dark) palette.setColor(QPalette::Button, QColor(0x4a, 0x4a, 0x4a));
    QApplication::setPalette(palette);
    const auto form = build_form(true, GuiPlatform::LINUX);
    Ui_MainWindow& ui = form->ui;
    ui.tabWidgetGlobalSettings->setCurrentWidget(ui.tabGlobalPaths);
    ui.labelGlobalOutputFolder->setText(QStringLiteral("/home/someone/Output DATs"));
    form->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(form->window.get()));
    // The window as drawn (a grab of the label alone fills in its own palette's window colour):
    // the background is the pixel at the label's top left corner, where no glyph reaches.
    const QImage image = form->window->grab().toImage();
    for (const QLabel* label :
         std::initializer_list<const QLabel*>{ui.labelGlobalOutputFolder, ui.labelSettingsSaved}) {
      // The picture shows the whole window, so the label's corner is converted from its own
      // coordinates to those of the window.
      const QPoint corner = label->mapTo(form->window.get(), QPoint(0, 0));
      const QColor background = image.pixelColor(corner);
      // The text colour is read from the palette, because drawn glyphs are blended at their edges
      // and thin strokes may never reach the full colour. The background is read from the picture,
      // because the style decides how a page is painted.
      const QColor text = label->palette().color(QPalette::Active, QPalette::WindowText);
      const double ratio = contrast(text, background);
      QVERIFY2(ratio >= 4.5,
               qPrintable(QStringLiteral("%1, %2: %3 on %4, %5:1")
                              .arg(dark ? "dark" : "light", label->objectName(), text.name(), background.name())
                              .arg(ratio)));
    }
    // And against a bare tab page as the style draws it with this scheme.
    const QColor page = tab_page_colour(palette);
    QVERIFY2(contrast(secondary_text_colour(palette), page) >= 4.5,
             qPrintable(QStringLiteral("%1 on a page of %2").arg(secondary_text_colour(palette).name(), page.name())));
  }
  QApplication::setPalette(saved);
}

// set_fonts() is tried on a bare QWidget with a few labels, apart from the form, which shows that
// the rule goes by the size and name of each widget and not by the real window.
void MainFormTest::fonts_by_platform() {
  struct Case {
    GuiPlatform platform;
    QStringList families;
    int small_after;   // a widget set to 8 points
    int normal_after;  // a widget set to 10 points
  };
  // Text of 10 points keeps its size on each platform, while 8 points becomes 10 on Linux and 12
  // on macOS. On macOS the small texts therefore end up larger than the normal ones.
  const std::vector<Case> cases = {
      {GuiPlatform::WINDOWS, {"Segoe UI", "Tahoma", "Arial"}, 8, 10},
      {GuiPlatform::MACOS, {".AppleSystemUIFont", "Helvetica Neue", "Tahoma", "Arial"}, 12, 10},
      {GuiPlatform::LINUX, {"Ubuntu", "DejaVu Sans", "FreeSans"}, 10, 10},
  };
  for (const Case& c : cases) {
    QWidget window;
    QFont window_font = window.font();
    // 15 points is neither of the two sizes being adjusted, so a change to the window's own font
    // would show at the end.
    window_font.setPointSize(15);
    window.setFont(window_font);
    auto* small = new QLabel(&window);
    QFont small_font;
    small_font.setPointSize(8);
    // Italic stands for a property that does not survive: the label gets a new font, and only
    // chosen parts of the old one are carried over. Bold on the heading is one that must survive.
    small_font.setItalic(true);
    small->setFont(small_font);
    auto* heading = new QLabel(&window);
    QFont heading_font;
    heading_font.setPointSize(10);
    heading_font.setBold(true);
    heading->setFont(heading_font);
    // Only two of the three main-window widgets that Linux keeps small: none is kept small.
    auto* caption = new QLabel(&window);
    caption->setObjectName(QStringLiteral("labelGlobalSelectOutput"));
    caption->setFont(small_font);
    auto* folder = new QLabel(&window);
    folder->setObjectName(QStringLiteral("labelGlobalOutputFolder"));
    folder->setFont(small_font);

    // The labels exist and have their sizes by now, as set_fonts() works on the children it finds
    // when it is called.
    set_fonts(&window, c.platform);
    QCOMPARE(small->font().pointSize(), c.small_after);
    QVERIFY(!small->font().italic());
    // The order of the families matters: Qt tries them from the first to the last.
    QCOMPARE(small->font().families(), c.families);
    QCOMPARE(heading->font().pointSize(), c.normal_after);
    QVERIFY(heading->font().bold());
    // Both labels have names that are kept small in the full Linux window. With the third name
    // missing they are treated like any other small text, so on Linux they grow from 8 to 10.
    QCOMPARE(caption->font().pointSize(), c.small_after);
    QCOMPARE(folder->font().pointSize(), c.small_after);
    // Only the children are adjusted; the window passed in keeps the font it had.
    QCOMPARE(window.font().pointSize(), 15);
  }
}

void MainFormTest::fonts_of_the_main_window_on_linux() {
  const auto form = build_form(false);
  // The three widgets that stay small on Linux belong to the settings pages: stand-ins take
  // their place where the pages do not have them.
  QWidget* kept_small[3] = {};
  // The exception for small texts takes effect only when all three names are present, which
  // fonts_by_platform() shows from the other side.
  const char* const small_names[] = {"labelGlobalSelectOutput", "labelGlobalOutputFolder",
                                     "buttonGlobalDefaultRegionOrder"};
  for (int i = 0; i < 3; ++i) {
    kept_small[i] = form->window->findChild<QWidget*>(QLatin1String(small_names[i]));
    if (kept_small[i] == nullptr) {
      // A QLabel serves for the button's name as well, because the widgets are looked up as plain
      // QWidget by name.
      kept_small[i] = new QLabel(form->ui.tabGlobalPaths);
      kept_small[i]->setObjectName(QLatin1String(small_names[i]));
    }
  }
  custom_widgets(form->window.get(), form->ui, GuiPlatform::LINUX);

  const QStringList families = {"Ubuntu", "DejaVu Sans", "FreeSans"};
  // This goes through every widget below the window, including the ones Qt creates inside tab
  // widgets, lists and scroll areas, so a widget left with the desktop's own font is noticed.
  for (const QWidget* widget : form->window->findChildren<QWidget*>()) {
    // Compared by pointer, so only these three objects are excepted and not others that happen to
    // be small.
    const bool small = std::find(std::begin(kept_small), std::end(kept_small), widget) != std::end(kept_small);
    const QString name = widget->objectName() + " " + widget->metaObject()->className();
    // The Go and Stop buttons size their text in pixels through their style sheets.
    if (qobject_cast<const CustomPushButton*>(widget) != nullptr) {
      // A font has its size either in points or in pixels. With pixels set, pointSize() is -1, so
      // these buttons have to skip the check below.
      QVERIFY2(widget->font().pixelSize() == 13, qPrintable(name));
      continue;
    }
    QVERIFY2(widget->font().pointSize() == (small ? 8 : 10), qPrintable(name));
    QVERIFY2(widget->font().families() == families, qPrintable(name));
  }
  QCOMPARE(form->ui.menuFile->font().pointSize(), 10);
  QCOMPARE(form->ui.menubar->font().pointSize(), 10);
  // The form's bold label stays bold and the Go button stays normal, so replacing the fonts has
  // kept the weight of each.
  QVERIFY(form->ui.labelSelectInput->font().bold());
  QVERIFY(!form->ui.buttonGo->font().bold());
}

// The test class is declared in a .cpp file, so the code that moc generates for its Q_OBJECT has
// to be included here, after the class, or the program would not link.
PELLIX_GUI_TEST(MainFormTest)
#include "pellix_ui_test.moc"
