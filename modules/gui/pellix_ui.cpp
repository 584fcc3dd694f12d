/*
 * Builds the widget tree of a main window in stages, then fills in its texts through the
 * translation lookup. setupUi drives it: the frame comes first because it makes the splitter and
 * the button column, then come the two splitter panes, the settings tabs and their pages, the
 * buttons, the bottom row, the menus and the status bar. Stages hang their widgets on objects that
 * earlier stages stored in the fields, so they cannot be reordered freely. Tab titles stay empty
 * while building; retranslateUi runs once the tree is complete. Qt's parent tree owns the objects,
 * and the fields merely point at them.
 */
#include "modules/gui/pellix_ui.hpp"

#include <QAbstractItemView>
#include <QBrush>
#include <QCoreApplication>
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QListWidgetItem>
#include <QLocale>
#include <QMargins>
#include <QMetaObject>
#include <QPalette>
#include <QSize>
#include <QSizePolicy>

#include "modules/gui/gui_dark_mode.hpp"

namespace {

// Looks the text up again at each call, so running retranslateUi after a translator change picks
// up the new language. If no translation is found Qt returns the source text, which makes the
// English string both the key and the fallback.
QString tr(const char* text) { return QCoreApplication::translate("MainWindow", text); }

// A locale set explicitly on a widget replaces the inherited one, and children without a locale of
// their own take it over. Number and date formatting there stays the same on a machine with other
// regional settings.
QLocale english_united_states() { return QLocale(QLocale::English, QLocale::UnitedStates); }

// Starts from the application's default font, so the family is kept and just size and weight are
// fixed. Points must be above zero. Setting bold to false still counts as an explicit weight, so a
// widget given this font does not inherit bold from its parent.
QFont font_with_size(int points, bool bold = false) {
  QFont font;
  font.setPointSize(points);
  font.setBold(bold);
  return font;
}

// Leaves the point size unset, so the size still follows the parent or application font;
// font_with_size would pin it.
QFont bold_font() {
  QFont font;
  font.setBold(true);
  return font;
}

// Builds a complete replacement policy for a widget that already exists. Stretch values must lie
// within 0 to 255 and matter relative to the neighbours: the splitter's 80 against the button
// column's 0 gives the splitter the extra width.
QSizePolicy size_policy(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical, const QWidget* widget,
                        int horizontal_stretch = 0, int vertical_stretch = 0) {
  QSizePolicy policy(horizontal, vertical);
  policy.setHorizontalStretch(horizontal_stretch);
  policy.setVerticalStretch(vertical_stretch);
  // A newly constructed policy has height-for-width switched off. Copying the flag from the
  // widget's current policy keeps that behaviour when the caller installs this one in its place.
  policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
  return policy;
}

// Paths starting with ":/" are looked up in the compiled-in resources, so init_gui_resources must
// have run before. A path that is not found raises no error; the icon simply has no picture to
// show.
QIcon icon_from(const char* resource) {
  QIcon icon;
  // The image is registered for the normal, unchecked state alone. Qt derives the greyed look of a
  // disabled button from it.
  icon.addFile(QString::fromLatin1(resource), QSize(), QIcon::Normal, QIcon::Off);
  return icon;
}

// Sets the margins that are given and keeps the layout's default for the others (-1).
void set_margins(QLayout* layout, int left, int top, int right, int bottom) {
  // setContentsMargins replaces all four values at once, so the current ones are read first. With
  // (3, 0, -1, -1) the left becomes 3, the top 0, and right and bottom are written back as read.
  // The layout must already sit on a widget, because a layout without a parent reports 0 instead
  // of the style's default.
  const QMargins current = layout->contentsMargins();
  layout->setContentsMargins(left < 0 ? current.left() : left, top < 0 ? current.top() : top,
                             right < 0 ? current.right() : right, bottom < 0 ? current.bottom() : bottom);
}

// One of the icon-only DAT-list buttons: fixed at 44 x 48, 10 points, a 32 x 32 icon.
QPushButton* dat_list_button(QWidget* parent, const char* name, int y, const char* icon) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  // The parent frame has no layout, so this rectangle is what positions the button. At x 2 and 44
  // wide it ends at 46, inside the frame's minimum width of 54.
  button->setGeometry(2, y, 44, 48);
  button->setSizePolicy(size_policy(QSizePolicy::Fixed, QSizePolicy::Fixed, button));
  // Equal minimum and maximum sizes lock the button at 44 x 48, whatever size its font, icon or
  // style would ask for.
  button->setMinimumSize(QSize(44, 48));
  button->setMaximumSize(QSize(44, 48));
  button->setFont(font_with_size(10));
  button->setIcon(icon_from(icon));
  button->setIconSize(QSize(32, 32));
  return button;
}

// A plain page of an inner settings tab widget, added with an empty title.
QWidget* add_page(QTabWidget* tab_widget, const char* name) {
  // The page is made without a parent because addTab hands it over to the tab widget, which then
  // owns it. Call order decides the tab index, and the empty title is a placeholder that the
  // retranslate step fills.
  auto* page = new QWidget();
  page->setObjectName(QString::fromLatin1(name));
  tab_widget->addTab(page, QString());
  return page;
}

}  // namespace

void Ui_MainWindow::setupUi(QMainWindow* MainWindow) {
  // Must come before the first icon_from call, since the window icon and the button icons are read
  // from these resources.
  init_gui_resources();
  // A name that the caller has already given the window is kept; the default is used just for an
  // unnamed one.
  if (MainWindow->objectName().isEmpty()) {
    MainWindow->setObjectName(QStringLiteral("MainWindow"));
  }
  // The start size equals the minimum size set below, so the window opens as small as it can get
  // and can only be enlarged.
  MainWindow->resize(1080, 715);
  MainWindow->setSizePolicy(size_policy(QSizePolicy::Expanding, QSizePolicy::Expanding, MainWindow));
  MainWindow->setMinimumSize(QSize(1080, 715));
  // The window itself refuses drops. The DAT list switches them on for itself through its DropOnly
  // mode.
  MainWindow->setAcceptDrops(false);
  MainWindow->setWindowIcon(icon_from(":/pellixIcon/images/pellix.ico"));
  MainWindow->setLocale(english_united_states());

  // The actions have to exist before the menus are filled further down, and retranslateUi
  // dereferences them too.
  setup_actions(MainWindow);

  centralwidget = new QWidget(MainWindow);
  centralwidget->setObjectName(QStringLiteral("centralwidget"));
  centralwidget->setSizePolicy(size_policy(QSizePolicy::Expanding, QSizePolicy::Expanding, centralwidget));
  centralwidget->setLocale(english_united_states());
  gridLayoutCentral = new QGridLayout(centralwidget);
  gridLayoutCentral->setObjectName(QStringLiteral("gridLayoutCentral"));
  // Removes just the bottom margin, so the bottom row reaches down to the status bar; the other
  // three keep the style's values.
  set_margins(gridLayoutCentral, -1, -1, -1, 0);

  // Creates splitter and frameAddFiles. The next two stages use the splitter as a parent, and
  // setup_dat_list_buttons uses the frame.
  setup_frame();
  // Must stay ahead of setup_settings_side: panes appear in the splitter in the order they are
  // added, so this one ends up on the left.
  setup_dat_list_side();
  setup_settings_side();
  setup_settings_tabs();
  // Needs the empty pages that setup_settings_tabs has just stored in the tabGlobal and tabSystem
  // fields.
  setup_settings_pages();
  setup_dat_list_buttons();
  setup_bottom_row();
  MainWindow->setCentralWidget(centralwidget);
  setup_menus(MainWindow);

  statusBar = new QStatusBar(MainWindow);
  statusBar->setObjectName(QStringLiteral("statusBar"));
  statusBar->setEnabled(true);
  statusBar->setStyleSheet(QStringLiteral("border: None;"));
  MainWindow->setStatusBar(statusBar);

  // Runs after all building stages because both widgets of a pair must exist and belong to the
  // same window. A settings page made without a parent joins the window only once its tab has been
  // added.
  set_tab_order();

  // Being a child of the menu bar does not make a menu appear there; adding its menuAction does.
  // File is added first and so stands before Help.
  menubar->addAction(menuFile->menuAction());
  menubar->addAction(menuHelp->menuAction());
  // Entries appear in the order of these calls, with the separator setting Exit apart from the
  // rest.
  menuFile->addAction(actionSettings);
  menuFile->addAction(actionCloneListNameTool);
  menuFile->addAction(actionCloneListUpdates);
  menuFile->addSeparator();
  menuFile->addAction(actionExit);
  menuHelp->addAction(actionDocs);
  menuHelp->addAction(actionGitHub);
  menuHelp->addAction(actionAbout);

  // Comes after the whole tree is built, since it dereferences widgets from every stage, and
  // before the slots are connected, so setting texts cannot trigger a slot connected by name.
  retranslateUi(MainWindow);

  // Starts all three tab widgets on their first page, whatever the page builders left selected.
  // Doing this before the connection step keeps the index change away from slots connected by
  // name.
  tabWidgetSettings->setCurrentIndex(0);
  tabWidgetGlobalSettings->setCurrentIndex(0);
  tabWidgetSystemSettings->setCurrentIndex(0);

  // Connects slots of the window named on_object_signal to child objects with the matching object
  // name. It can find just those children that exist and are named by now, hence its place at the
  // very end.
  QMetaObject::connectSlotsByName(MainWindow);
}

void Ui_MainWindow::setup_actions(QMainWindow* MainWindow) {
  // Making the window the parent ties the lifetime of each action to it. The pointer is captured
  // by value, and the lambda is used only within this function.
  const auto make_action = [MainWindow](const char* name) {
    auto* action = new QAction(MainWindow);
    action->setObjectName(QString::fromLatin1(name));
    return action;
  };
  actionGitHub = make_action("actionGitHub");
  actionAbout = make_action("actionAbout");
  // By default Qt on macOS guesses a role from the action's text and moves entries such as About
  // or Settings into the application menu. NoRole keeps this one in the Help menu, and the same
  // setting below keeps actionSettings in File.
  actionAbout->setMenuRole(QAction::NoRole);
  actionDocs = make_action("actionDocs");
  actionCloneListUpdates = make_action("actionCloneListUpdates");
  actionCloneListUpdates->setVisible(true);
  // Keeps the menu entry free of an icon even if the action is given one for use elsewhere.
  actionCloneListUpdates->setIconVisibleInMenu(false);
  actionExit = make_action("actionExit");
  actionExit->setIconVisibleInMenu(false);
  actionCloneListNameTool = make_action("actionCloneListNameTool");
  actionSettings = make_action("actionSettings");
  actionSettings->setMenuRole(QAction::NoRole);
}

void Ui_MainWindow::setup_frame() {
  frame = new QFrame(centralwidget);
  frame->setObjectName(QStringLiteral("frame"));
  frame->setMinimumSize(QSize(0, 481));
  frame->setFrameShape(QFrame::NoFrame);
  verticalLayoutFrame = new QVBoxLayout(frame);
  verticalLayoutFrame->setSpacing(0);
  verticalLayoutFrame->setObjectName(QStringLiteral("verticalLayoutFrame"));
  verticalLayoutFrame->setContentsMargins(0, 0, 0, 0);
  // Made without a parent and handed to verticalLayoutFrame by addLayout at the end of this
  // function. The widgets put into it before then already have frame as their parent.
  gridLayoutFrame = new QGridLayout();
  gridLayoutFrame->setObjectName(QStringLiteral("gridLayoutFrame"));
  gridLayoutFrame->setVerticalSpacing(9);

  frameAddFiles = new QFrame(frame);
  frameAddFiles->setObjectName(QStringLiteral("frameAddFiles"));
  // Buttons placed by geometry do not contribute to the frame's size hint, so without this minimum
  // the grid could squeeze the column below the 46 pixels they need.
  frameAddFiles->setMinimumSize(QSize(54, 0));
  frameAddFiles->setFrameShape(QFrame::NoFrame);
  gridLayoutFrame->addWidget(frameAddFiles, 2, 0, 1, 1);

  splitter = new QSplitter(frame);
  splitter->setObjectName(QStringLiteral("splitter"));
  // The horizontal stretch of 80 lets the splitter take the width gained when the window grows,
  // while the button column beside it has stretch 0.
  splitter->setSizePolicy(size_policy(QSizePolicy::Preferred, QSizePolicy::Preferred, splitter, 80, 0));
  splitter->setOrientation(Qt::Horizontal);
  splitter->setOpaqueResize(true);
  splitter->setHandleWidth(10);
  // Dragging the handle stops at a pane's minimum size instead of hiding the pane, so neither the
  // list nor the settings can vanish.
  splitter->setChildrenCollapsible(false);
  gridLayoutFrame->addWidget(splitter, 2, 1, 1, 1);

  verticalLayoutFrame->addLayout(gridLayoutFrame);
  gridLayoutCentral->addWidget(frame, 0, 0, 1, 1);
}

void Ui_MainWindow::setup_dat_list_side() {
  gridLayoutLeftFiles = new QWidget(splitter);
  gridLayoutLeftFiles->setObjectName(QStringLiteral("gridLayoutLeftFiles"));
  gridLayoutLeftFilesInner = new QGridLayout(gridLayoutLeftFiles);
  gridLayoutLeftFilesInner->setObjectName(QStringLiteral("gridLayoutLeftFilesInner"));
  gridLayoutLeftFilesInner->setContentsMargins(6, 0, 3, 9);

  labelSelectInput = new QLabel(gridLayoutLeftFiles);
  labelSelectInput->setObjectName(QStringLiteral("labelSelectInput"));
  labelSelectInput->setSizePolicy(size_policy(QSizePolicy::Preferred, QSizePolicy::Fixed, labelSelectInput));
  labelSelectInput->setFont(bold_font());
  gridLayoutLeftFilesInner->addWidget(labelSelectInput, 0, 2, 1, 1);

  listWidgetOpenFiles = new CustomListDropFiles(gridLayoutLeftFiles);
  // The item adds itself to the list given as its parent and is owned by it. retranslateUi writes
  // the placeholder text into row 0, so this row must exist before that call.
  new QListWidgetItem(listWidgetOpenFiles);
  listWidgetOpenFiles->setObjectName(QStringLiteral("listWidgetOpenFiles"));
  listWidgetOpenFiles->setEnabled(true);
  listWidgetOpenFiles->setSizePolicy(
      size_policy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding, listWidgetOpenFiles));
  listWidgetOpenFiles->setMinimumSize(QSize(187, 392));
  listWidgetOpenFiles->setFont(font_with_size(8));
  listWidgetOpenFiles->setLocale(english_united_states());
  listWidgetOpenFiles->setFrameShape(QFrame::Box);
  listWidgetOpenFiles->setDropIndicatorShown(false);
  // Accepts drops but does not let rows be dragged out. This mode also turns on drop acceptance
  // for the list, independently of the window's setting.
  listWidgetOpenFiles->setDragDropMode(QAbstractItemView::DropOnly);
  listWidgetOpenFiles->setDefaultDropAction(Qt::MoveAction);
  // Allows several rows to be selected with Ctrl or Shift, which the delete button's tooltip about
  // selected files relies on.
  listWidgetOpenFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  listWidgetOpenFiles->setSortingEnabled(true);
  gridLayoutLeftFilesInner->addWidget(listWidgetOpenFiles, 1, 2, 1, 1);

  splitter->addWidget(gridLayoutLeftFiles);
}

void Ui_MainWindow::setup_settings_side() {
  gridLayoutRightSettings = new QWidget(splitter);
  gridLayoutRightSettings->setObjectName(QStringLiteral("gridLayoutRightSettings"));
  gridLayoutRightSettings->setMinimumSize(QSize(740, 0));
  gridLayoutRightSettings->setCursor(QCursor(Qt::ArrowCursor));
  gridLayoutRightSettingsInner = new QGridLayout(gridLayoutRightSettings);
  gridLayoutRightSettingsInner->setObjectName(QStringLiteral("gridLayoutRightSettingsInner"));
  // Left becomes 3 and top 0, while right and bottom keep the style's values. Together with the
  // list pane's right margin of 3 this leaves a narrow, even gap on both sides of the splitter
  // handle.
  set_margins(gridLayoutRightSettingsInner, 3, 0, -1, -1);

  labelChooseYourSettings = new QLabel(gridLayoutRightSettings);
  labelChooseYourSettings->setObjectName(QStringLiteral("labelChooseYourSettings"));
  labelChooseYourSettings->setFont(bold_font());
  gridLayoutRightSettingsInner->addWidget(labelChooseYourSettings, 1, 0, 1, 1);

  labelSettingsSaved = new QLabel(gridLayoutRightSettings);
  labelSettingsSaved->setObjectName(QStringLiteral("labelSettingsSaved"));
  QPalette palette;
  // A default palette carries the application's colours. Both greys are worked out while it is
  // still unchanged, because the calls below overwrite the WindowText role.
  const QBrush grey(secondary_text_colour(palette));
  const QBrush black(QColor(0, 0, 0));
  const QBrush disabled_grey(disabled_secondary_text_colour(palette));
  // WindowText is the role a label draws its text with. Active and inactive get the same grey so
  // that the hint does not change colour when the window loses focus.
  palette.setBrush(QPalette::Active, QPalette::WindowText, grey);
  palette.setBrush(QPalette::Active, QPalette::Text, black);
  palette.setBrush(QPalette::Inactive, QPalette::WindowText, grey);
  palette.setBrush(QPalette::Inactive, QPalette::Text, black);
  palette.setBrush(QPalette::Disabled, QPalette::WindowText, disabled_grey);
  labelSettingsSaved->setPalette(palette);
  labelSettingsSaved->setFont(font_with_size(9));
  // AlignTrailing has the same value as AlignRight, so the combination means right-aligned and
  // vertically centred.
  labelSettingsSaved->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
  gridLayoutRightSettingsInner->addWidget(labelSettingsSaved, 1, 1, 1, 1);

  tabWidgetSettings = new QTabWidget(gridLayoutRightSettings);
  tabWidgetSettings->setObjectName(QStringLiteral("tabWidgetSettings"));
  tabWidgetSettings->setSizePolicy(size_policy(QSizePolicy::Expanding, QSizePolicy::Expanding, tabWidgetSettings));
  tabWidgetSettings->setMinimumSize(QSize(611, 481));
  tabWidgetSettings->setLocale(english_united_states());
  // Spans two columns, so the tabs run beneath both the heading in column 0 and the saved hint in
  // column 1.
  gridLayoutRightSettingsInner->addWidget(tabWidgetSettings, 3, 0, 1, 2);

  splitter->addWidget(gridLayoutRightSettings);
}

void Ui_MainWindow::setup_settings_tabs() {
  tabGlobalSettings = new QWidget();
  tabGlobalSettings->setObjectName(QStringLiteral("tabGlobalSettings"));
  tabGlobalSettings->setSizePolicy(
      size_policy(QSizePolicy::Expanding, QSizePolicy::Expanding, tabGlobalSettings, 100, 100));
  tabGlobalSettings->setMinimumSize(QSize(605, 452));
  verticalLayoutGlobalSettings = new QVBoxLayout(tabGlobalSettings);
  verticalLayoutGlobalSettings->setObjectName(QStringLiteral("verticalLayoutGlobalSettings"));
  labelGlobalSettings = new QLabel(tabGlobalSettings);
  labelGlobalSettings->setObjectName(QStringLiteral("labelGlobalSettings"));
  labelGlobalSettings->setTextInteractionFlags(Qt::NoTextInteraction);
  verticalLayoutGlobalSettings->addWidget(labelGlobalSettings);

  tabWidgetGlobalSettings = new QTabWidget(tabGlobalSettings);
  tabWidgetGlobalSettings->setObjectName(QStringLiteral("tabWidgetGlobalSettings"));
  tabWidgetGlobalSettings->setLocale(english_united_states());
  // Titles are shown in full. When the nine tabs do not fit side by side, the scroll buttons
  // enabled below reach the hidden ones.
  tabWidgetGlobalSettings->setElideMode(Qt::ElideNone);
  tabWidgetGlobalSettings->setUsesScrollButtons(true);
  // The order of these calls fixes the indexes from 0 for Paths to 8 for Options. The System pages
  // further down repeat it, so an index means the same topic in both tab widgets.
  tabGlobalPaths = add_page(tabWidgetGlobalSettings, "tabGlobalPaths");
  tabGlobalRegions = add_page(tabWidgetGlobalSettings, "tabGlobalRegions");
  tabGlobalLanguages = add_page(tabWidgetGlobalSettings, "tabGlobalLanguages");
  tabGlobalVideo = add_page(tabWidgetGlobalSettings, "tabGlobalVideo");
  tabGlobalExclusions = add_page(tabWidgetGlobalSettings, "tabGlobalExclusions");
  tabGlobalLocalization = add_page(tabWidgetGlobalSettings, "tabGlobalLocalization");
  tabGlobalOverrides = add_page(tabWidgetGlobalSettings, "tabGlobalOverrides");
  tabGlobalPostFilter = add_page(tabWidgetGlobalSettings, "tabGlobalPostFilter");
  tabGlobalOptions = add_page(tabWidgetGlobalSettings, "tabGlobalOptions");
  verticalLayoutGlobalSettings->addWidget(tabWidgetGlobalSettings);
  // Becomes index 0 of the outer tabs, with System settings following as 1. The titles are set
  // later by looking up the page pointer.
  tabWidgetSettings->addTab(tabGlobalSettings, QString());

  tabSystemSettings = new QWidget();
  tabSystemSettings->setObjectName(QStringLiteral("tabSystemSettings"));
  gridLayoutSystemSettings = new QGridLayout(tabSystemSettings);
  gridLayoutSystemSettings->setObjectName(QStringLiteral("gridLayoutSystemSettings"));
  labelSystemSettings = new QLabel(tabSystemSettings);
  labelSystemSettings->setObjectName(QStringLiteral("labelSystemSettings"));
  labelSystemSettings->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
  // The hint is a whole sentence; wrapping lets it break over several lines rather than force the
  // pane wider.
  labelSystemSettings->setWordWrap(true);
  labelSystemSettings->setTextInteractionFlags(Qt::NoTextInteraction);
  gridLayoutSystemSettings->addWidget(labelSystemSettings, 0, 0, 1, 1);

  tabWidgetSystemSettings = new QTabWidget(tabSystemSettings);
  tabWidgetSystemSettings->setObjectName(QStringLiteral("tabWidgetSystemSettings"));
  tabWidgetSystemSettings->setLocale(english_united_states());
  tabSystemPaths = add_page(tabWidgetSystemSettings, "tabSystemPaths");
  tabSystemRegions = add_page(tabWidgetSystemSettings, "tabSystemRegions");
  tabSystemLanguages = add_page(tabWidgetSystemSettings, "tabSystemLanguages");
  tabSystemVideo = add_page(tabWidgetSystemSettings, "tabSystemVideo");
  tabSystemExclusions = add_page(tabWidgetSystemSettings, "tabSystemExclusions");
  tabSystemLocalization = add_page(tabWidgetSystemSettings, "tabSystemLocalization");
  tabSystemOverrides = add_page(tabWidgetSystemSettings, "tabSystemOverrides");
  tabSystemPostFilter = add_page(tabWidgetSystemSettings, "tabSystemPostFilter");
  tabSystemOptions = add_page(tabWidgetSystemSettings, "tabSystemOptions");
  gridLayoutSystemSettings->addWidget(tabWidgetSystemSettings, 1, 0, 1, 1);
  tabWidgetSettings->addTab(tabSystemSettings, QString());
}

void Ui_MainWindow::setup_dat_list_buttons() {
  // The rows are 50 apart, which leaves 2 pixels between buttons of height 48: the first covers 0
  // to 48 and the next starts at 50.
  buttonAddDats = dat_list_button(frameAddFiles, "buttonAddDats", 0, ":/pellixFiles/images/icons8-add-list-80.png");
  buttonAddFolder =
      dat_list_button(frameAddFiles, "buttonAddFolder", 50, ":/pellixFiles/images/icons8-add-folder-80.png");
  buttonAddFolderRecursive = dat_list_button(frameAddFiles, "buttonAddFolderRecursive", 100,
                                             ":/pellixFiles/images/icons8-recursive-folder-80.png");
  buttonQuickImport =
      dat_list_button(frameAddFiles, "buttonQuickImport", 150, ":/pellixFiles/images/icons8-add-quick-folder-80.png");

  lineAddRemoveSeparator = new QFrame(frameAddFiles);
  lineAddRemoveSeparator->setObjectName(QStringLiteral("lineAddRemoveSeparator"));
  // The last button above ends at 150 + 48 = 198. The line occupies 200 to 220, and the delete
  // button starts exactly at 220, so a change of one y value means shifting all those below it.
  lineAddRemoveSeparator->setGeometry(8, 200, 31, 20);
  lineAddRemoveSeparator->setFrameShape(QFrame::HLine);
  lineAddRemoveSeparator->setFrameShadow(QFrame::Sunken);

  buttonDeleteDats =
      dat_list_button(frameAddFiles, "buttonDeleteDats", 220, ":/pellixFiles/images/icons8-delete-file-80.png");
  buttonClearDats =
      dat_list_button(frameAddFiles, "buttonClearDats", 270, ":/pellixFiles/images/icons8-multiply-80.png");
}

void Ui_MainWindow::setup_bottom_row() {
  frameProcessDatFile = new QFrame(centralwidget);
  frameProcessDatFile->setObjectName(QStringLiteral("frameProcessDatFile"));
  frameProcessDatFile->setSizePolicy(size_policy(QSizePolicy::Expanding, QSizePolicy::Fixed, frameProcessDatFile));
  frameProcessDatFile->setFrameShape(QFrame::NoFrame);
  frameProcessDatFile->setLineWidth(0);
  verticalLayoutProcessDatFile = new QVBoxLayout(frameProcessDatFile);
  verticalLayoutProcessDatFile->setSpacing(0);
  verticalLayoutProcessDatFile->setObjectName(QStringLiteral("verticalLayoutProcessDatFile"));
  verticalLayoutProcessDatFile->setContentsMargins(0, 0, 0, 0);

  // Despite its name this is a widget; the layout that arranges its contents is
  // horizontalLayoutOutputGo.
  horizontalLayoutBottom = new QWidget(frameProcessDatFile);
  horizontalLayoutBottom->setObjectName(QStringLiteral("horizontalLayoutBottom"));
  horizontalLayoutOutputGo = new QHBoxLayout(horizontalLayoutBottom);
  horizontalLayoutOutputGo->setObjectName(QStringLiteral("horizontalLayoutOutputGo"));
  horizontalLayoutOutputGo->setContentsMargins(0, 0, 9, 0);
  // The expanding spacer takes up all spare width and so pushes the button to the right edge. The
  // layout owns it.
  horizontalSpacerOutputGo = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
  horizontalLayoutOutputGo->addItem(horizontalSpacerOutputGo);

  buttonGo = new CustomPushButton(horizontalLayoutBottom);
  buttonGo->setObjectName(QStringLiteral("buttonGo"));
  buttonGo->setSizePolicy(size_policy(QSizePolicy::Fixed, QSizePolicy::Fixed, buttonGo));
  // With a Fixed policy the button keeps its size hint, raised to 130 x 41 if the text needs less.
  buttonGo->setMinimumSize(QSize(130, 41));
  buttonGo->setFont(font_with_size(10, false));
  horizontalLayoutOutputGo->addWidget(buttonGo, 0, Qt::AlignBottom);

  verticalLayoutProcessDatFile->addWidget(horizontalLayoutBottom);
  gridLayoutCentral->addWidget(frameProcessDatFile, 2, 0, 1, 1);
}

void Ui_MainWindow::setup_menus(QMainWindow* MainWindow) {
  menubar = new QMenuBar(MainWindow);
  menubar->setObjectName(QStringLiteral("menubar"));
  // Just a starting rectangle: once installed as the menu bar, its position and width are managed
  // by the main window.
  menubar->setGeometry(QRect(0, 0, 1080, 22));
  menuFile = new QMenu(menubar);
  menuFile->setObjectName(QStringLiteral("menuFile"));
  menuFile->setLocale(english_united_states());
  menuHelp = new QMenu(menubar);
  menuHelp->setObjectName(QStringLiteral("menuHelp"));
  menuHelp->setLocale(english_united_states());
  MainWindow->setMenuBar(menubar);
}

void Ui_MainWindow::set_tab_order() {
  // Each call places its second widget right after its first in the focus order. The second widget
  // of one call is therefore the first of the next, and breaking that chain or changing its order
  // would scatter the sequence.
  QWidget::setTabOrder(buttonAddDats, buttonAddFolder);
  QWidget::setTabOrder(buttonAddFolder, buttonAddFolderRecursive);
  QWidget::setTabOrder(buttonAddFolderRecursive, buttonDeleteDats);
  QWidget::setTabOrder(buttonDeleteDats, buttonClearDats);
  QWidget::setTabOrder(buttonClearDats, listWidgetOpenFiles);
  QWidget::setTabOrder(listWidgetOpenFiles, tabWidgetSettings);
  QWidget::setTabOrder(tabWidgetSettings, tabWidgetSystemSettings);
}

// Can be called again at any time after setupUi, for example on a language change, because it
// creates nothing and just overwrites texts.
void Ui_MainWindow::retranslateUi(QMainWindow* MainWindow) {
  MainWindow->setWindowTitle(tr("Pellix"));

  actionGitHub->setText(tr("Report an issue"));
  actionAbout->setText(tr("About Pellix"));
  actionDocs->setText(tr("Documentation"));
  actionCloneListUpdates->setText(tr("Update clone lists"));
  actionExit->setText(tr("Exit"));
  actionCloneListNameTool->setText(tr("Title tool"));
  actionSettings->setText(tr("Settings"));
  actionSettings->setIconText(tr("Settings"));
  actionSettings->setToolTip(tr("Settings"));

  // The placeholder is addressed by row, so sorting must not move it while its text changes.
  const bool sorting = listWidgetOpenFiles->isSortingEnabled();
  // The previous state was saved above, so the restore below also respects a list whose sorting
  // was already off.
  listWidgetOpenFiles->setSortingEnabled(false);
  listWidgetOpenFiles->item(0)->setText(tr("No DAT files added yet"));
  listWidgetOpenFiles->setSortingEnabled(sorting);

  labelSelectInput->setText(tr("Add DAT files that you want to filter"));
  tabWidgetSettings->setToolTip(QString());

  labelGlobalSettings->setText(tr("These settings are applied to every DAT file that Pellix processes."));
  // The flag selects the scope: false fills the texts and page titles of the Global pages, true
  // those of the System pages.
  retranslate_settings_pages(false);
  // Looking the index up from the page pointer keeps the title on the right tab even if the order
  // of the tabs changes.
  tabWidgetSettings->setTabText(tabWidgetSettings->indexOf(tabGlobalSettings), tr("Global settings"));

  labelSystemSettings->setText(
      tr("Add a DAT file, and then select it in the list to access its "
         "system-specific settings."));
  retranslate_settings_pages(true);
  tabWidgetSettings->setTabText(tabWidgetSettings->indexOf(tabSystemSettings), tr("System settings"));

  labelSettingsSaved->setText(tr("Settings are saved automatically"));
  labelChooseYourSettings->setText(tr("Choose your settings"));

  buttonAddDats->setToolTip(tr("Add DAT files to the list."));
  // The empty text keeps the button icon-only; the tooltip is what explains it to the user.
  buttonAddDats->setText(QString());
  buttonAddFolder->setToolTip(tr("Add a folder of DAT files to the list."));
  buttonAddFolder->setText(QString());
  buttonAddFolderRecursive->setToolTip(tr("Add a folder of DAT files recursively to the list."));
  buttonAddFolderRecursive->setText(QString());
  buttonQuickImport->setToolTip(tr("Add DAT files recursively from your quick import folder."));
  buttonQuickImport->setText(QString());
  buttonDeleteDats->setToolTip(
      tr("Remove selected DAT files from the list. You can also\n"
         "do this by pressing DEL on the keyboard."));
  buttonDeleteDats->setText(QString());
  buttonClearDats->setToolTip(tr("Remove all DAT files from the list."));
  buttonClearDats->setText(QString());

  buttonGo->setText(tr("Process DAT files"));

  menuFile->setTitle(tr("File"));
  menuHelp->setTitle(tr("Help"));
}
