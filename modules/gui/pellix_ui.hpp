/*
 * Gathers one pointer for each object of the main window form, grouped by the area of the window
 * it belongs to, together with the stages that create the objects and write their texts. The
 * pointers start out null; setupUi fills them by running the private setup stages in a fixed
 * order, and retranslateUi then reads them. Settings pages exist twice, as Global and System
 * fields of matching types, so one function with a scope flag can serve both. The objects belong
 * to Qt's parent tree or to their layouts, not to this struct.
 */
#pragma once

// The main window form: builds the widget tree of the main window and sets its visible texts.
// The window application finds the widgets through these fields and by object name, so every
// field is named exactly as its object.

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "modules/gui/gui_widgets.hpp"

// Holds plain pointers without ownership: destroying this struct deletes no widget, and a copy
// refers to the same widgets. Nothing resets the fields when the window is destroyed, so they must
// not be used after that. Before setupUi they are all null.
struct Ui_MainWindow {
  // Actions of the File and Help menus.
  QAction* actionGitHub = nullptr;
  // Its menu role is switched off, so on macOS it stays in the Help menu instead of moving to the
  // application menu.
  QAction* actionAbout = nullptr;
  // Stands first in the Help menu, before the issue report and the About entry. The order in the
  // menus comes from the addAction calls at the end of setupUi and not from the order of these
  // fields.
  QAction* actionDocs = nullptr;
  QAction* actionCloneListUpdates = nullptr;
  // Last entry of the File menu, set apart by a separator.
  QAction* actionExit = nullptr;
  // Shown to the user as "Title tool"; the object name and the visible text differ, so search for
  // the right one when tracing a menu entry.
  QAction* actionCloneListNameTool = nullptr;
  // Has the same text for label, icon text and tooltip. Like actionAbout it opts out of the macOS
  // application menu.
  QAction* actionSettings = nullptr;

  // The central widget and the frame around the DAT list and the settings.
  QWidget* centralwidget = nullptr;
  // Puts the main frame in row 0 and the bottom row in row 2. Its bottom margin is 0 while the
  // other margins follow the style.
  QGridLayout* gridLayoutCentral = nullptr;
  QFrame* frame = nullptr;
  // Has no margins and no spacing, so the grid inside it fills the frame completely.
  QVBoxLayout* verticalLayoutFrame = nullptr;
  // The button column takes column 0 and the splitter column 1, both in row 2. Just the splitter
  // has a horizontal stretch, so it receives the extra width.
  QGridLayout* gridLayoutFrame = nullptr;

  // The column of DAT-list buttons, placed by geometry.
  QFrame* frameAddFiles = nullptr;
  // First of the buttons of fixed size 44 x 48, at y 0. There is no layout behind this column:
  // inserting a button means choosing a free y value and moving the ones below by hand.
  QPushButton* buttonAddDats = nullptr;
  QPushButton* buttonAddFolder = nullptr;
  QPushButton* buttonAddFolderRecursive = nullptr;
  // Sits at y 150 and ends at 198, just above the separator that starts at 200.
  QPushButton* buttonQuickImport = nullptr;
  // A frame drawn as a sunken horizontal line, covering y 200 to 220. It separates the adding
  // buttons from the removing ones.
  QFrame* lineAddRemoveSeparator = nullptr;
  QPushButton* buttonDeleteDats = nullptr;
  // The lowest button, from y 270 to 318, which stays well within the surrounding frame's minimum
  // height of 481.
  QPushButton* buttonClearDats = nullptr;

  // The splitter: the DAT list on the left, the settings on the right.
  QSplitter* splitter = nullptr;
  // A widget, although its name begins with gridLayout: it is the left pane of the splitter. The
  // layout on it is the field below with the suffix Inner.
  QWidget* gridLayoutLeftFiles = nullptr;
  // Places the heading in row 0 and the list in row 1, both in column 2. Code that adds something
  // to this pane has to go through this field, not through the widget of the similar name.
  QGridLayout* gridLayoutLeftFilesInner = nullptr;
  QLabel* labelSelectInput = nullptr;
  // Starts with one placeholder row whose text retranslateUi sets at row 0. It keeps its rows
  // sorted, so a row number is not a lasting handle to an entry; hold on to the item instead.
  CustomListDropFiles* listWidgetOpenFiles = nullptr;
  // The right pane of the splitter and again a widget in spite of its name. Its minimum width of
  // 740 limits how far the handle can be dragged to the right.
  QWidget* gridLayoutRightSettings = nullptr;
  // Row 1 holds the heading and the saved hint next to each other, and row 3 holds the tabs across
  // both columns.
  QGridLayout* gridLayoutRightSettingsInner = nullptr;
  QLabel* labelChooseYourSettings = nullptr;
  // Carries its own palette with a secondary grey, worked out once while the pane is built, so it
  // does not simply follow the palette of its parent.
  QLabel* labelSettingsSaved = nullptr;
  // The outer tabs: index 0 is Global settings and index 1 System settings. Titles are assigned by
  // looking up the page pointer, so they do not depend on these numbers.
  QTabWidget* tabWidgetSettings = nullptr;

  // The Global settings tab and its nine pages.
  QWidget* tabGlobalSettings = nullptr;
  // A vertical layout, where the System tab uses a grid. Code shared between the two scopes cannot
  // treat the outer layouts as one type.
  QVBoxLayout* verticalLayoutGlobalSettings = nullptr;
  QLabel* labelGlobalSettings = nullptr;
  // The inner tabs of the Global scope. Titles are shown unshortened, with scroll buttons for
  // those that do not fit.
  QTabWidget* tabWidgetGlobalSettings = nullptr;
  // Created as an empty page at index 0, which is the page setupUi shows first.
  // setup_settings_tabs makes the bare pages, and the page builders run right after it, so they
  // can rely on these pointers.
  QWidget* tabGlobalPaths = nullptr;
  QWidget* tabGlobalRegions = nullptr;
  QWidget* tabGlobalLanguages = nullptr;
  QWidget* tabGlobalVideo = nullptr;
  QWidget* tabGlobalExclusions = nullptr;
  QWidget* tabGlobalLocalization = nullptr;
  QWidget* tabGlobalOverrides = nullptr;
  QWidget* tabGlobalPostFilter = nullptr;
  // The last Global page, at index 8. A new page has to be added in setup_settings_tabs, and its
  // position among the add_page calls there decides its index.
  QWidget* tabGlobalOptions = nullptr;

  // The System settings tab and its nine pages.
  QWidget* tabSystemSettings = nullptr;
  QGridLayout* gridLayoutSystemSettings = nullptr;
  // Tells the user to add a DAT file and select it before system-specific settings can be reached.
  // It wraps, unlike its Global counterpart.
  QLabel* labelSystemSettings = nullptr;
  // The final stop of the chain in set_tab_order. It sits inside tabSystemSettings and joins the
  // window when that page is added to the outer tabs.
  QTabWidget* tabWidgetSystemSettings = nullptr;
  // The System pages are created in the same order as the Global ones, so the same index stands
  // for the same topic in both inner tab widgets. Keep the two lists in step when adding or moving
  // a page.
  QWidget* tabSystemPaths = nullptr;
  QWidget* tabSystemRegions = nullptr;
  QWidget* tabSystemLanguages = nullptr;
  QWidget* tabSystemVideo = nullptr;
  QWidget* tabSystemExclusions = nullptr;
  QWidget* tabSystemLocalization = nullptr;
  QWidget* tabSystemOverrides = nullptr;
  QWidget* tabSystemPostFilter = nullptr;
  QWidget* tabSystemOptions = nullptr;

  // The pages of both settings tab widgets. Every object carries its scope word, Global or
  // System, right after its kind prefix; the layouts are fields too.
  // Global page "Paths".
  QGridLayout* gridLayoutGlobalPaths = nullptr;
  // A scroll area shows a single content widget and scrolls it as a whole. Controls that should
  // scroll belong on the contents widget declared next, not on the scroll area itself.
  QScrollArea* scrollAreaGlobalPaths = nullptr;
  QWidget* scrollAreaWidgetContentsGlobalPaths = nullptr;
  QVBoxLayout* verticalLayoutGlobalPathsScrollArea = nullptr;
  QFrame* tabContentsGlobalPaths = nullptr;
  QVBoxLayout* verticalLayoutGlobalPathsContents = nullptr;
  QHBoxLayout* horizontalLayoutGlobalPathsHeader = nullptr;
  QLabel* labelGlobalPaths = nullptr;
  // In this family of frames the scope word comes after Override instead of straight after frame.
  // Code that composes object names from a prefix and a scope has to allow for that; the same
  // holds for the frameOverride fields of the other pages.
  QFrame* frameOverrideGlobalPaths = nullptr;
  QVBoxLayout* verticalLayoutGlobalPathsOverride = nullptr;
  QFrame* lineGlobalPaths = nullptr;
  QVBoxLayout* verticalLayoutGlobalPathsFolders = nullptr;
  QHBoxLayout* horizontalLayoutGlobalOutput = nullptr;
  QVBoxLayout* verticalLayoutGlobalOutput = nullptr;
  // The Global scope has a choose button for the output folder but no clear button, whereas the
  // System page declares both.
  QPushButton* buttonGlobalChooseOutput = nullptr;
  QLabel* labelGlobalSelectOutput = nullptr;
  // Of type ElisionLabel, which comes in through gui_widgets.hpp, while the label before it is a
  // plain QLabel. The System twin has the same type, so shared code can select either with one
  // expression.
  ElisionLabel* labelGlobalOutputFolder = nullptr;
  QCheckBox* checkBoxGlobalReplaceInputDats = nullptr;

  // Global page "Regions".
  QGridLayout* gridLayoutGlobalRegions = nullptr;
  QScrollArea* scrollAreaGlobalRegions = nullptr;
  // Parent of the page's scrolling content. Once a scroll area has been given its content widget
  // it owns it, so this pointer is valid just as long as the scroll area lives.
  QWidget* scrollAreaWidgetContentsGlobalRegions = nullptr;
  QVBoxLayout* verticalLayoutGlobalRegionsScrollArea = nullptr;
  QFrame* tabContentsGlobalRegions = nullptr;
  QVBoxLayout* verticalLayoutGlobalRegionsContents = nullptr;
  QHBoxLayout* horizontalLayoutGlobalRegionsHeader = nullptr;
  QLabel* labelGlobalRegions = nullptr;
  QFrame* frameOverrideGlobalRegions = nullptr;
  QVBoxLayout* verticalLayoutGlobalRegionsOverride = nullptr;
  QFrame* lineGlobalRegions = nullptr;
  QFrame* frameGlobalRegions = nullptr;
  QHBoxLayout* horizontalLayoutGlobalRegions = nullptr;
  QFrame* frameGlobalAvailableRegions = nullptr;
  QVBoxLayout* verticalLayoutGlobalAvailableRegions = nullptr;
  QLabel* labelGlobalAvailableRegions = nullptr;
  // The available side uses CustomList and the selected side CustomListSelfDrag. The two are
  // different types, so a helper that handles both lists needs a common base type.
  CustomList* listWidgetGlobalAvailableRegions = nullptr;
  QFrame* frameGlobalRegionLeftRight = nullptr;
  QVBoxLayout* verticalLayoutGlobalRegionLeftRight = nullptr;
  // The buttons of this column are declared in the order all right, right, left, all left. The
  // Languages and Local names pages repeat the same set, which makes a helper shared by the three
  // pages possible.
  QPushButton* buttonGlobalRegionAllRight = nullptr;
  QPushButton* buttonGlobalRegionRight = nullptr;
  QPushButton* buttonGlobalRegionLeft = nullptr;
  QPushButton* buttonGlobalRegionAllLeft = nullptr;
  QFrame* frameGlobalSelectedRegions = nullptr;
  QVBoxLayout* verticalLayoutGlobalSelectedRegions = nullptr;
  QLabel* labelGlobalSelectedRegions = nullptr;
  // The selected list has a separate column of up and down buttons, so the order of its rows
  // matters and not just which rows it holds.
  CustomListSelfDrag* listWidgetGlobalSelectedRegions = nullptr;
  QFrame* frameGlobalRegionUpDown = nullptr;
  QVBoxLayout* verticalLayoutGlobalRegionUpDown = nullptr;
  QPushButton* buttonGlobalRegionUp = nullptr;
  QPushButton* buttonGlobalRegionDown = nullptr;
  QVBoxLayout* verticalLayoutGlobalDefaultRegionOrder = nullptr;
  // Found on the Regions pages alone: Languages, Video and Local names have ordered lists too but
  // no default order button. Its layout is a field of its own just above.
  QPushButton* buttonGlobalDefaultRegionOrder = nullptr;

  // Global page "Languages".
  QGridLayout* gridLayoutGlobalLanguages = nullptr;
  QScrollArea* scrollAreaGlobalLanguages = nullptr;
  QWidget* scrollAreaWidgetContentsGlobalLanguages = nullptr;
  QVBoxLayout* verticalLayoutGlobalLanguagesScrollArea = nullptr;
  QFrame* tabContentsGlobalLanguages = nullptr;
  QVBoxLayout* verticalLayoutGlobalLanguagesContents = nullptr;
  QHBoxLayout* horizontalLayoutGlobalLanguagesHeader = nullptr;
  // The heading's name contains FilterBy here, while the Regions page of the same scope uses plain
  // labelGlobalRegions. The names of headings do not follow one pattern across pages, so look them
  // up instead of deriving them.
  QLabel* labelGlobalFilterByLanguages = nullptr;
  QFrame* frameOverrideGlobalLanguages = nullptr;
  QVBoxLayout* verticalLayoutGlobalLanguagesOverride = nullptr;
  QFrame* lineGlobalLanguages = nullptr;
  QFrame* frameGlobalLanguages = nullptr;
  QHBoxLayout* horizontalLayoutGlobalLanguages = nullptr;
  QFrame* frameGlobalAvailableLanguages = nullptr;
  QVBoxLayout* verticalLayoutGlobalAvailableLanguages = nullptr;
  QLabel* labelGlobalAvailableLanguages = nullptr;
  // Belongs to the language filter. The Local names page has its own pair of language lists with
  // Localization in their names, and the two pairs are separate objects.
  CustomList* listWidgetGlobalAvailableLanguages = nullptr;
  QFrame* frameGlobalLanguageLeftRight = nullptr;
  QVBoxLayout* verticalLayoutGlobalLanguageLeftRight = nullptr;
  QPushButton* buttonGlobalLanguageAllRight = nullptr;
  QPushButton* buttonGlobalLanguageRight = nullptr;
  QPushButton* buttonGlobalLanguageLeft = nullptr;
  QPushButton* buttonGlobalLanguageAllLeft = nullptr;
  QFrame* frameGlobalSelectedLanguages = nullptr;
  QVBoxLayout* verticalLayoutGlobalSelectedLanguages = nullptr;
  QLabel* labelGlobalSelectedLanguages = nullptr;
  CustomListSelfDrag* listWidgetGlobalSelectedLanguages = nullptr;
  // Holds the up and down buttons. The fixed spacer at the bottom of this column is declared
  // further below among the spacers, away from the rest of the page.
  QFrame* frameGlobalLanguageUpDown = nullptr;
  QVBoxLayout* verticalLayoutGlobalLanguageUpDown = nullptr;
  QPushButton* buttonGlobalLanguageUp = nullptr;
  QPushButton* buttonGlobalLanguageDown = nullptr;

  // Global page "Video".
  QGridLayout* gridLayoutGlobalVideo = nullptr;
  QScrollArea* scrollAreaGlobalVideo = nullptr;
  QWidget* scrollAreaWidgetContentsGlobalVideo = nullptr;
  QVBoxLayout* verticalLayoutGlobalVideoScrollArea = nullptr;
  QFrame* tabContentsGlobalVideo = nullptr;
  QVBoxLayout* verticalLayoutGlobalVideoContents = nullptr;
  QHBoxLayout* horizontalLayoutGlobalVideoHeader = nullptr;
  QLabel* labelGlobalFilterByVideo = nullptr;
  QFrame* frameOverrideGlobalVideo = nullptr;
  QVBoxLayout* verticalLayoutGlobalVideoOverride = nullptr;
  QFrame* lineGlobalVideoStandards = nullptr;
  QFrame* frameGlobalVideo = nullptr;
  QHBoxLayout* horizontalLayoutGlobalVideo = nullptr;
  QFrame* frameGlobalVideoOrder = nullptr;
  QVBoxLayout* verticalLayoutGlobalVideoOrder = nullptr;
  QLabel* labelGlobalVideoStandardsOrder = nullptr;
  // The one list of this page. There is no available and selected pair and therefore no left and
  // right buttons; just the order can be changed, not the set of entries by moving them between
  // lists.
  CustomListSelfDrag* listWidgetGlobalVideoStandards = nullptr;
  // The only button column of the Video page, which is why the Video pages have one bottom spacer
  // per scope where the Languages pages have two.
  QFrame* frameGlobalVideoStandardUpDown = nullptr;
  QVBoxLayout* verticalLayoutGlobalVideoStandardUpDown = nullptr;
  QPushButton* buttonGlobalVideoStandardUp = nullptr;
  QPushButton* buttonGlobalVideoStandardDown = nullptr;

  // Global page "Exclusions".
  QGridLayout* gridLayoutGlobalExclusions = nullptr;
  QScrollArea* scrollAreaGlobalExclusions = nullptr;
  QWidget* scrollAreaWidgetContentsGlobalExclusions = nullptr;
  QVBoxLayout* verticalLayoutGlobalExclusionsScrollArea = nullptr;
  QFrame* tabContentsGlobalExclusions = nullptr;
  QVBoxLayout* verticalLayoutGlobalExclusionsContents = nullptr;
  QHBoxLayout* horizontalLayoutGlobalExclusionsHeader = nullptr;
  QLabel* labelGlobalExclusions = nullptr;
  QFrame* frameOverrideGlobalExclusions = nullptr;
  QVBoxLayout* verticalLayoutGlobalExclusionsOverride = nullptr;
  QFrame* lineGlobalExclusions = nullptr;
  // The check boxes are spread over the three column layouts that follow. The fields below are
  // declared in alphabetical order and do not tell which column a box is in.
  QHBoxLayout* horizontalLayoutGlobalExclusionsColumns = nullptr;
  QVBoxLayout* verticalLayoutGlobalExclusionsLeft = nullptr;
  QVBoxLayout* verticalLayoutGlobalExclusionsMiddle = nullptr;
  QVBoxLayout* verticalLayoutGlobalExclusionsRight = nullptr;
  // First of twenty exclusion boxes: sixteen up to checkBoxGlobalExcludeUnlicensedAll, three
  // sub-options and finally checkBoxGlobalExcludeVideo. A new exclusion needs a field in both
  // scopes.
  QCheckBox* checkBoxGlobalExcludeAddOns = nullptr;
  QCheckBox* checkBoxGlobalExcludeApplications = nullptr;
  QCheckBox* checkBoxGlobalExcludeAudio = nullptr;
  QCheckBox* checkBoxGlobalExcludeBadDumps = nullptr;
  QCheckBox* checkBoxGlobalExcludeBIOS = nullptr;
  QCheckBox* checkBoxGlobalExcludeBonusDiscs = nullptr;
  QCheckBox* checkBoxGlobalExcludeCoverdiscs = nullptr;
  QCheckBox* checkBoxGlobalExcludeDemos = nullptr;
  QCheckBox* checkBoxGlobalExcludeEducational = nullptr;
  QCheckBox* checkBoxGlobalExcludeGames = nullptr;
  QCheckBox* checkBoxGlobalExcludeManuals = nullptr;
  QCheckBox* checkBoxGlobalExcludeMIA = nullptr;
  QCheckBox* checkBoxGlobalExcludeMultimedia = nullptr;
  QCheckBox* checkBoxGlobalExcludePreproduction = nullptr;
  QCheckBox* checkBoxGlobalExcludePromotional = nullptr;
  // The parent option of the three boxes Aftermarket, Pirate and Unlicensed. Mind the similar
  // name: checkBoxGlobalExcludeUnlicensed without All is one of those sub-options.
  QCheckBox* checkBoxGlobalExcludeUnlicensedAll = nullptr;
  // The scope word stands near the end of this name, not after the kind prefix, and the System
  // twin follows the same pattern. A name composed as frame plus scope would not match it.
  QFrame* frameUnlicensedSubOptionsGlobalExclusions = nullptr;
  QHBoxLayout* horizontalLayoutGlobalUnlicensedSubOptions = nullptr;
  QVBoxLayout* verticalLayoutGlobalUnlicensedSubOptions = nullptr;
  QCheckBox* checkBoxGlobalExcludeAftermarket = nullptr;
  QCheckBox* checkBoxGlobalExcludePirate = nullptr;
  QCheckBox* checkBoxGlobalExcludeUnlicensed = nullptr;
  QCheckBox* checkBoxGlobalExcludeVideo = nullptr;
  QFrame* frameGlobalExclusionsSelectDeselect = nullptr;
  QVBoxLayout* verticalLayoutGlobalExclusionsSelectDeselect = nullptr;
  // Together with the deselect button this covers the page as a whole, so a newly added exclusion
  // box also has to be included wherever these buttons are handled.
  QPushButton* buttonGlobalSelectAllExclude = nullptr;
  QPushButton* buttonGlobalDeselectAllExclude = nullptr;

  // Global page "Local names".
  QGridLayout* gridLayoutGlobalLocalization = nullptr;
  QScrollArea* scrollAreaGlobalLocalization = nullptr;
  QWidget* scrollAreaWidgetContentsGlobalLocalization = nullptr;
  QVBoxLayout* verticalLayoutGlobalLocalizationScrollArea = nullptr;
  QFrame* tabContentsGlobalLocalization = nullptr;
  QVBoxLayout* verticalLayoutGlobalLocalizationContents = nullptr;
  QHBoxLayout* horizontalLayoutGlobalLocalizationHeader = nullptr;
  // The page is titled "Local names", but its objects are mostly named after Localization. This
  // heading and labelGlobalLocalizeNames are two different labels with nearly the same wording.
  QLabel* labelGlobalUseLocalNames = nullptr;
  QFrame* frameOverrideGlobalLocalization = nullptr;
  QVBoxLayout* verticalLayoutGlobalLocalizationOverride = nullptr;
  QFrame* lineGlobalLocalization = nullptr;
  QLabel* labelGlobalLocalizeNames = nullptr;
  QFrame* frameGlobalLocalization = nullptr;
  QHBoxLayout* horizontalLayoutGlobalLocalization = nullptr;
  QFrame* frameGlobalAvailableLocalization = nullptr;
  QVBoxLayout* verticalLayoutGlobalAvailableLocalization = nullptr;
  QLabel* labelGlobalLocalizationAvailableLanguages = nullptr;
  // In these two lists the word Localization stands before Available and Selected, while the
  // surrounding frames are named frameGlobalAvailableLocalization and
  // frameGlobalSelectedLocalization. The word order is swapped between frame and list.
  CustomList* listWidgetGlobalLocalizationAvailableLanguages = nullptr;
  QFrame* frameGlobalLocalizationLeftRight = nullptr;
  QVBoxLayout* verticalLayoutGlobalLocalizationLeftRight = nullptr;
  QPushButton* buttonGlobalLocalizationAllRight = nullptr;
  QPushButton* buttonGlobalLocalizationRight = nullptr;
  QPushButton* buttonGlobalLocalizationLeft = nullptr;
  QPushButton* buttonGlobalLocalizationAllLeft = nullptr;
  QFrame* frameGlobalSelectedLocalization = nullptr;
  QVBoxLayout* verticalLayoutGlobalSelectedLocalization = nullptr;
  QLabel* labelGlobalLocalizationSelectedLanguages = nullptr;
  CustomListSelfDrag* listWidgetGlobalLocalizationSelectedLanguages = nullptr;
  // Like the selected list of the other list pages, this one can be reordered through its own up
  // and down buttons. No spacer field belongs to this column.
  QFrame* frameGlobalLocalizationUpDown = nullptr;
  QVBoxLayout* verticalLayoutGlobalLocalizationUpDown = nullptr;
  QPushButton* buttonGlobalLocalizationUp = nullptr;
  QPushButton* buttonGlobalLocalizationDown = nullptr;

  // Global page "Overrides".
  QGridLayout* gridLayoutGlobalOverrides = nullptr;
  QScrollArea* scrollAreaGlobalOverrides = nullptr;
  QWidget* scrollAreaWidgetContentsGlobalOverrides = nullptr;
  QVBoxLayout* verticalLayoutGlobalOverridesScrollArea = nullptr;
  QFrame* tabContentsGlobalOverrides = nullptr;
  QVBoxLayout* verticalLayoutGlobalOverridesContents = nullptr;
  QHBoxLayout* horizontalLayoutGlobalOverridesHeader = nullptr;
  QLabel* labelGlobalOverrideByText = nullptr;
  // Easily confused with frameGlobalOverrides a few fields below. This one belongs to the
  // frameOverride family that exists on every settings page; the other is specific to the
  // Overrides page.
  QFrame* frameOverrideGlobalOverrides = nullptr;
  QVBoxLayout* verticalLayoutGlobalOverridesOverride = nullptr;
  QFrame* lineGlobalOverrides = nullptr;
  QLabel* labelGlobalOverride = nullptr;
  QFrame* frameGlobalOverrides = nullptr;
  QHBoxLayout* horizontalLayoutGlobalOverrides = nullptr;
  QFrame* frameGlobalOverridesInclude = nullptr;
  QVBoxLayout* verticalLayoutGlobalOverridesInclude = nullptr;
  QLabel* labelGlobalOverrideInclude = nullptr;
  // One of the page's two text fields, for the include side; textEditGlobalExclude is its
  // counterpart. The Post filters page has a separate field called textEditGlobalFilterInclude.
  CustomTextEdit* textEditGlobalInclude = nullptr;
  QFrame* frameGlobalOverridesExclude = nullptr;
  QVBoxLayout* verticalLayoutGlobalOverridesExclude = nullptr;
  QLabel* labelGlobalOverrideExclude = nullptr;
  CustomTextEdit* textEditGlobalExclude = nullptr;

  // Global page "Post filters".
  QGridLayout* gridLayoutGlobalPostFilter = nullptr;
  QScrollArea* scrollAreaGlobalPostFilter = nullptr;
  // From here on the page mixes two stems: most layouts and the scroll area say PostFilter, while
  // the contents widget and the frames say just Filter. Both refer to this same page.
  QWidget* scrollAreaWidgetContentsGlobalFilter = nullptr;
  QVBoxLayout* verticalLayoutGlobalPostFilterScrollArea = nullptr;
  QFrame* tabContentsGlobalFilter = nullptr;
  QVBoxLayout* verticalLayoutGlobalPostFilterContents = nullptr;
  QHBoxLayout* horizontalLayoutGlobalPostFilterHeader = nullptr;
  QLabel* labelGlobalFilterByText = nullptr;
  QFrame* frameOverrideGlobalFilter = nullptr;
  QVBoxLayout* verticalLayoutGlobalPostFilterOverride = nullptr;
  QFrame* lineGlobalFilterByText = nullptr;
  QLabel* labelGlobalFilters = nullptr;
  QFrame* frameGlobalFilter = nullptr;
  QHBoxLayout* horizontalLayoutGlobalFilter = nullptr;
  QFrame* frameGlobalFilterContents = nullptr;
  QVBoxLayout* verticalLayoutGlobalFilterContents = nullptr;
  QLabel* labelGlobalFilterInclude = nullptr;
  // The page has an include field alone, without an exclude counterpart, unlike the Overrides
  // page.
  CustomTextEdit* textEditGlobalFilterInclude = nullptr;

  // Global page "Options".
  QGridLayout* gridLayoutGlobalOptions = nullptr;
  QScrollArea* scrollAreaGlobalOptions = nullptr;
  QWidget* scrollAreaWidgetContentsGlobalOptions = nullptr;
  QVBoxLayout* verticalLayoutGlobalOptionsScrollArea = nullptr;
  QFrame* tabContentsGlobalOptions = nullptr;
  QVBoxLayout* verticalLayoutGlobalOptionsContents = nullptr;
  QHBoxLayout* horizontalLayoutGlobalOptionsHeader = nullptr;
  // The page heading, not to be confused with labelGlobalOptionsTitle, which is a separate label
  // declared after the line.
  QLabel* labelGlobalOptions = nullptr;
  QFrame* frameOverrideGlobalOptions = nullptr;
  QVBoxLayout* verticalLayoutGlobalOptionsOverride = nullptr;
  QFrame* lineGlobalOptions = nullptr;
  QLabel* labelGlobalOptionsTitle = nullptr;
  // The option boxes from here on come in groups that are introduced by labels such as
  // labelGlobalOptionsOutput, labelGlobalOptionsOnline and labelGlobalOptionsDebug. The
  // declaration order follows these groups.
  QCheckBox* checkBoxGlobalOptionsDisable1G1R = nullptr;
  QCheckBox* checkBoxGlobalOptionsPreferRegions = nullptr;
  QCheckBox* checkBoxGlobalOptionsModernPlatforms = nullptr;
  QCheckBox* checkBoxGlobalOptionsPreferOldest = nullptr;
  QCheckBox* checkBoxGlobalOptionsDemoteUnlicensed = nullptr;
  QCheckBox* checkBoxGlobalOptionsDisableOverrides = nullptr;
  QLabel* labelGlobalChooseCompilationsMode = nullptr;
  // The only combo box in this scope, with a label before it and an explanatory one after it. All
  // other options are check boxes or line edits.
  CustomComboBox* comboBoxGlobalChooseCompilationsMode = nullptr;
  QLabel* labelGlobalCompilationsExplanation = nullptr;
  QLabel* labelGlobalOptionsOutput = nullptr;
  QCheckBox* checkBoxGlobalOptionsAlreadyProcessed = nullptr;
  QCheckBox* checkBoxGlobalOptionsOriginalHeader = nullptr;
  QCheckBox* checkBoxGlobalOptionsUseMachine = nullptr;
  QCheckBox* checkBoxGlobalOptionsSplitRegions = nullptr;
  QCheckBox* checkBoxGlobalOptionsRemovesDat = nullptr;
  QCheckBox* checkBoxGlobalOptionsKeepRemove = nullptr;
  QCheckBox* checkBoxGlobalOptions1G1RNames = nullptr;
  // Named after the prefix, yet there is no matching frame field for the suffix: the suffix label
  // and line edit are declared after the prefix ones with no frame of their own.
  QFrame* frameGlobalOptions1G1RPrefix = nullptr;
  QLabel* labelGlobalOptions1G1RPrefix = nullptr;
  CustomLineEdit* lineEditGlobalOptions1G1RPrefix = nullptr;
  QLabel* labelGlobalOptions1G1RSuffix = nullptr;
  CustomLineEdit* lineEditGlobalOptions1G1RSuffix = nullptr;
  QLabel* labelGlobalOptionsOnline = nullptr;
  QLabel* labelGlobalOnlineExplanation = nullptr;
  QCheckBox* checkBoxGlobalOptionsMIA = nullptr;
  QCheckBox* checkBoxGlobalOptionsRetroAchievements = nullptr;
  QCheckBox* checkBoxGlobalOptionsPreferRetro = nullptr;
  QLabel* labelGlobalOptionsDebug = nullptr;
  QCheckBox* checkBoxGlobalOptionsReportWarnings = nullptr;
  QCheckBox* checkBoxGlobalOptionsPauseWarnings = nullptr;
  QCheckBox* checkBoxGlobalOptionsLegacy = nullptr;
  QCheckBox* checkBoxGlobalOptionsDisableMultiCPU = nullptr;
  QCheckBox* checkBoxGlobalOptionsTrace = nullptr;
  // The trace option has a frame, a label and a line edit next to its check box, so it takes a
  // text as well as an on or off state.
  QFrame* frameGlobalOptionsTrace = nullptr;
  QLabel* labelGlobalOptionsTrace = nullptr;
  CustomLineEdit* lineEditGlobalOptionsTrace = nullptr;

  // System page "Paths".
  QGridLayout* gridLayoutSystemPaths = nullptr;
  QScrollArea* scrollAreaSystemPaths = nullptr;
  QWidget* scrollAreaWidgetContentsSystemPaths = nullptr;
  QVBoxLayout* verticalLayoutSystemPathsScrollArea = nullptr;
  QFrame* tabContentsSystemPaths = nullptr;
  QVBoxLayout* verticalLayoutSystemPathsContents = nullptr;
  QHBoxLayout* horizontalLayoutSystemPathsHeader = nullptr;
  // The System heading is called labelSystemCustomFilesAndFolders where the Global one is
  // labelGlobalPaths, and the lines below them differ in the same way. Replacing the word Global
  // by System does not give the right name here.
  QLabel* labelSystemCustomFilesAndFolders = nullptr;
  QFrame* frameOverrideSystemPaths = nullptr;
  QVBoxLayout* verticalLayoutSystemPathsOverride = nullptr;
  QFrame* lineSystemCustomFilesAndFolders = nullptr;
  // Present just in the System scope. The other System pages have a matching
  // checkBoxSystemOverride field, except Overrides, which has none; code that loops over the pages
  // has to leave that one out.
  QCheckBox* checkBoxSystemOverridePaths = nullptr;
  QLabel* labelSystemPathsOutput = nullptr;
  // Ends in Files here and in Folders on the Global page, since the System page deals with single
  // support files as well as with the output folder.
  QVBoxLayout* verticalLayoutSystemPathsFiles = nullptr;
  QHBoxLayout* horizontalLayoutSystemOutput = nullptr;
  QVBoxLayout* verticalLayoutSystemOutput = nullptr;
  // Each row of this page has a clear button beside its choose button, so a choice made for one
  // system can be taken back.
  QPushButton* buttonSystemClearOutput = nullptr;
  QPushButton* buttonSystemChooseOutput = nullptr;
  QLabel* labelSystemSelectOutput = nullptr;
  ElisionLabel* labelSystemOutputFolder = nullptr;
  QCheckBox* checkBoxSystemReplaceInputDats = nullptr;
  QLabel* labelSystemPathsSupportFiles = nullptr;
  // First of four support file rows: clone list, metadata, MIA and RA. They share one set of
  // fields, namely a horizontal and a vertical layout, a clear and a choose button, a plain label
  // and an ElisionLabel.
  QHBoxLayout* horizontalLayoutSystemCloneList = nullptr;
  QVBoxLayout* verticalLayoutSystemCloneList = nullptr;
  QPushButton* buttonSystemClearCloneList = nullptr;
  QPushButton* buttonSystemChooseCloneList = nullptr;
  QLabel* labelSystemSelectCloneList = nullptr;
  ElisionLabel* labelSystemCloneList = nullptr;
  QHBoxLayout* horizontalLayoutSystemMetadataFile = nullptr;
  QVBoxLayout* verticalLayoutSystemMetadataFile = nullptr;
  QPushButton* buttonSystemClearMetadataFile = nullptr;
  QPushButton* buttonSystemChooseMetadataFile = nullptr;
  QLabel* labelSystemSelectMetadataFile = nullptr;
  ElisionLabel* labelSystemMetadataFile = nullptr;
  QHBoxLayout* horizontalLayoutSystemMIAFile = nullptr;
  QVBoxLayout* verticalLayoutSystemMIAFile = nullptr;
  // MIA and RA are in capitals in these names. Object names are compared case-sensitively, so a
  // lookup or a slot name has to match them exactly.
  QPushButton* buttonSystemClearMIAFile = nullptr;
  QPushButton* buttonSystemChooseMIAFile = nullptr;
  QLabel* labelSystemSelectMIAFile = nullptr;
  ElisionLabel* labelSystemMIAFile = nullptr;
  QHBoxLayout* horizontalLayoutSystemRAFile = nullptr;
  QVBoxLayout* verticalLayoutSystemRAFile = nullptr;
  QPushButton* buttonSystemClearRAFile = nullptr;
  QPushButton* buttonSystemChooseRAFile = nullptr;
  QLabel* labelSystemSelectRAFile = nullptr;
  ElisionLabel* labelSystemRAFile = nullptr;

  // System page "Regions".
  QGridLayout* gridLayoutSystemRegions = nullptr;
  QScrollArea* scrollAreaSystemRegions = nullptr;
  QWidget* scrollAreaWidgetContentsSystemRegions = nullptr;
  QVBoxLayout* verticalLayoutSystemRegionsScrollArea = nullptr;
  QFrame* tabContentsSystemRegions = nullptr;
  QVBoxLayout* verticalLayoutSystemRegionsContents = nullptr;
  QHBoxLayout* horizontalLayoutSystemRegionsHeader = nullptr;
  // Differs from the Global heading labelGlobalRegions by the added FilterBy. The field type is
  // the same, so shared code can choose between the two by scope but cannot compose the name.
  QLabel* labelSystemFilterByRegions = nullptr;
  QFrame* frameOverrideSystemRegions = nullptr;
  QVBoxLayout* verticalLayoutSystemRegionsOverride = nullptr;
  QFrame* lineSystemRegions = nullptr;
  // Stands between the line and the lists and has no Global twin, so code for this page must touch
  // it only when the scope is System.
  QCheckBox* checkBoxSystemOverrideRegions = nullptr;
  QFrame* frameSystemRegions = nullptr;
  QHBoxLayout* horizontalLayoutSystemRegions = nullptr;
  QFrame* frameSystemAvailableRegions = nullptr;
  QVBoxLayout* verticalLayoutSystemAvailableRegions = nullptr;
  QLabel* labelSystemAvailableRegions = nullptr;
  // From the region lists onwards the fields mirror the Global page one for one, with the same
  // types. That symmetry is what lets a single builder take a scope flag.
  CustomList* listWidgetSystemAvailableRegions = nullptr;
  QFrame* frameSystemRegionLeftRight = nullptr;
  QVBoxLayout* verticalLayoutSystemRegionLeftRight = nullptr;
  QPushButton* buttonSystemRegionAllRight = nullptr;
  QPushButton* buttonSystemRegionRight = nullptr;
  QPushButton* buttonSystemRegionLeft = nullptr;
  QPushButton* buttonSystemRegionAllLeft = nullptr;
  QFrame* frameSystemSelectedRegions = nullptr;
  QVBoxLayout* verticalLayoutSystemSelectedRegions = nullptr;
  QLabel* labelSystemSelectedRegions = nullptr;
  CustomListSelfDrag* listWidgetSystemSelectedRegions = nullptr;
  QFrame* frameSystemRegionUpDown = nullptr;
  QVBoxLayout* verticalLayoutSystemRegionUpDown = nullptr;
  QPushButton* buttonSystemRegionUp = nullptr;
  QPushButton* buttonSystemRegionDown = nullptr;
  QVBoxLayout* verticalLayoutSystemDefaultRegionOrder = nullptr;
  // The System scope has its own default order button, separate from the Global one; each needs
  // its own connection.
  QPushButton* buttonSystemDefaultRegionOrder = nullptr;

  // System page "Languages".
  QGridLayout* gridLayoutSystemLanguages = nullptr;
  QScrollArea* scrollAreaSystemLanguages = nullptr;
  QWidget* scrollAreaWidgetContentsSystemLanguages = nullptr;
  QVBoxLayout* verticalLayoutSystemLanguagesScrollArea = nullptr;
  QFrame* tabContentsSystemLanguages = nullptr;
  QVBoxLayout* verticalLayoutSystemLanguagesContents = nullptr;
  QHBoxLayout* horizontalLayoutSystemLanguagesHeader = nullptr;
  QLabel* labelSystemFilterByLanguages = nullptr;
  QFrame* frameOverrideSystemLanguages = nullptr;
  QVBoxLayout* verticalLayoutSystemLanguagesOverride = nullptr;
  QFrame* lineSystemLanguages = nullptr;
  // The scope-specific extra of this page. Without it the field list would match the Global
  // Languages page exactly.
  QCheckBox* checkBoxSystemOverrideLanguages = nullptr;
  QFrame* frameSystemLanguages = nullptr;
  QHBoxLayout* horizontalLayoutSystemLanguages = nullptr;
  QFrame* frameSystemAvailableLanguages = nullptr;
  QVBoxLayout* verticalLayoutSystemAvailableLanguages = nullptr;
  QLabel* labelSystemAvailableLanguages = nullptr;
  CustomList* listWidgetSystemAvailableLanguages = nullptr;
  QFrame* frameSystemLanguageLeftRight = nullptr;
  QVBoxLayout* verticalLayoutSystemLanguageLeftRight = nullptr;
  QPushButton* buttonSystemLanguageAllRight = nullptr;
  QPushButton* buttonSystemLanguageRight = nullptr;
  QPushButton* buttonSystemLanguageLeft = nullptr;
  QPushButton* buttonSystemLanguageAllLeft = nullptr;
  QFrame* frameSystemSelectedLanguages = nullptr;
  QVBoxLayout* verticalLayoutSystemSelectedLanguages = nullptr;
  QLabel* labelSystemSelectedLanguages = nullptr;
  CustomListSelfDrag* listWidgetSystemSelectedLanguages = nullptr;
  // As on the Global page, the bottom spacer of this column is kept in the spacer group near the
  // end of the struct.
  QFrame* frameSystemLanguageUpDown = nullptr;
  QVBoxLayout* verticalLayoutSystemLanguageUpDown = nullptr;
  QPushButton* buttonSystemLanguageUp = nullptr;
  QPushButton* buttonSystemLanguageDown = nullptr;

  // System page "Video".
  QGridLayout* gridLayoutSystemVideo = nullptr;
  QScrollArea* scrollAreaSystemVideo = nullptr;
  QWidget* scrollAreaWidgetContentsSystemVideo = nullptr;
  QVBoxLayout* verticalLayoutSystemVideoScrollArea = nullptr;
  QFrame* tabContentsSystemVideo = nullptr;
  QVBoxLayout* verticalLayoutSystemVideoContents = nullptr;
  QHBoxLayout* horizontalLayoutSystemVideoHeader = nullptr;
  QLabel* labelSystemFilterByVideo = nullptr;
  QFrame* frameOverrideSystemVideo = nullptr;
  QVBoxLayout* verticalLayoutSystemVideoOverride = nullptr;
  QFrame* lineSystemVideoStandards = nullptr;
  // Sets this page apart from its Global twin; the single ordered list and its two buttons are the
  // same in both.
  QCheckBox* checkBoxSystemOverrideVideo = nullptr;
  QFrame* frameSystemVideo = nullptr;
  QHBoxLayout* horizontalLayoutSystemVideo = nullptr;
  QFrame* frameSystemVideoOrder = nullptr;
  QVBoxLayout* verticalLayoutSystemVideoOrder = nullptr;
  QLabel* labelSystemVideoStandardsOrder = nullptr;
  CustomListSelfDrag* listWidgetSystemVideoStandards = nullptr;
  QFrame* frameSystemVideoStandardUpDown = nullptr;
  QVBoxLayout* verticalLayoutSystemVideoStandardUpDown = nullptr;
  QPushButton* buttonSystemVideoStandardUp = nullptr;
  QPushButton* buttonSystemVideoStandardDown = nullptr;

  // System page "Exclusions".
  QGridLayout* gridLayoutSystemExclusions = nullptr;
  QScrollArea* scrollAreaSystemExclusions = nullptr;
  QWidget* scrollAreaWidgetContentsSystemExclusions = nullptr;
  QVBoxLayout* verticalLayoutSystemExclusionsScrollArea = nullptr;
  QFrame* tabContentsSystemExclusions = nullptr;
  QVBoxLayout* verticalLayoutSystemExclusionsContents = nullptr;
  QHBoxLayout* horizontalLayoutSystemExclusionsHeader = nullptr;
  QLabel* labelSystemExclusions = nullptr;
  QFrame* frameOverrideSystemExclusions = nullptr;
  QVBoxLayout* verticalLayoutSystemExclusionsOverride = nullptr;
  QFrame* lineSystemExclusions = nullptr;
  // Added for the System scope ahead of the three columns. It is not itself an exclusion, although
  // its name begins like the boxes below it.
  QCheckBox* checkBoxSystemOverrideExclusions = nullptr;
  QHBoxLayout* horizontalLayoutSystemExclusionsColumns = nullptr;
  QVBoxLayout* verticalLayoutSystemExclusionsLeft = nullptr;
  QVBoxLayout* verticalLayoutSystemExclusionsMiddle = nullptr;
  QVBoxLayout* verticalLayoutSystemExclusionsRight = nullptr;
  // Starts the same twenty boxes in the same order as in the Global scope. Keeping both runs
  // identical makes it easy to spot a box that was added to one scope alone.
  QCheckBox* checkBoxSystemExcludeAddOns = nullptr;
  QCheckBox* checkBoxSystemExcludeApplications = nullptr;
  QCheckBox* checkBoxSystemExcludeAudio = nullptr;
  QCheckBox* checkBoxSystemExcludeBadDumps = nullptr;
  QCheckBox* checkBoxSystemExcludeBIOS = nullptr;
  QCheckBox* checkBoxSystemExcludeBonusDiscs = nullptr;
  QCheckBox* checkBoxSystemExcludeCoverdiscs = nullptr;
  QCheckBox* checkBoxSystemExcludeDemos = nullptr;
  QCheckBox* checkBoxSystemExcludeEducational = nullptr;
  QCheckBox* checkBoxSystemExcludeGames = nullptr;
  QCheckBox* checkBoxSystemExcludeManuals = nullptr;
  QCheckBox* checkBoxSystemExcludeMIA = nullptr;
  QCheckBox* checkBoxSystemExcludeMultimedia = nullptr;
  QCheckBox* checkBoxSystemExcludePreproduction = nullptr;
  QCheckBox* checkBoxSystemExcludePromotional = nullptr;
  QCheckBox* checkBoxSystemExcludeUnlicensedAll = nullptr;
  // Again the scope word comes late in the name, as in the Global counterpart.
  QFrame* frameUnlicensedSubOptionsSystemExclusions = nullptr;
  QHBoxLayout* horizontalLayoutSystemUnlicensedSubOptions = nullptr;
  QVBoxLayout* verticalLayoutSystemUnlicensedSubOptions = nullptr;
  QCheckBox* checkBoxSystemExcludeAftermarket = nullptr;
  QCheckBox* checkBoxSystemExcludePirate = nullptr;
  QCheckBox* checkBoxSystemExcludeUnlicensed = nullptr;
  QCheckBox* checkBoxSystemExcludeVideo = nullptr;
  QFrame* frameSystemExclusionsSelectDeselect = nullptr;
  QVBoxLayout* verticalLayoutSystemExclusionsSelectDeselect = nullptr;
  QPushButton* buttonSystemSelectAllExclude = nullptr;
  QPushButton* buttonSystemDeselectAllExclude = nullptr;

  // System page "Local names".
  QGridLayout* gridLayoutSystemLocalization = nullptr;
  QScrollArea* scrollAreaSystemLocalization = nullptr;
  QWidget* scrollAreaWidgetContentsSystemLocalization = nullptr;
  QVBoxLayout* verticalLayoutSystemLocalizationScrollArea = nullptr;
  QFrame* tabContentsSystemLocalization = nullptr;
  QVBoxLayout* verticalLayoutSystemLocalizationContents = nullptr;
  QHBoxLayout* horizontalLayoutSystemLocalizationHeader = nullptr;
  QLabel* labelSystemUseLocalNames = nullptr;
  QFrame* frameOverrideSystemLocalization = nullptr;
  QVBoxLayout* verticalLayoutSystemLocalizationOverride = nullptr;
  // Spelled with a plural s, whereas the Global field is lineGlobalLocalization. A name derived by
  // swapping the scope word would miss it.
  QFrame* lineSystemLocalizations = nullptr;
  // The name follows the page's Localization stem, although the page title reads "Local names".
  QCheckBox* checkBoxSystemOverrideLocalization = nullptr;
  QLabel* labelSystemLocalizeNames = nullptr;
  QFrame* frameSystemLocalization = nullptr;
  QHBoxLayout* horizontalLayoutSystemLocalization = nullptr;
  QFrame* frameSystemAvailableLocalization = nullptr;
  QVBoxLayout* verticalLayoutSystemAvailableLocalization = nullptr;
  QLabel* labelSystemLocalizationAvailableLanguages = nullptr;
  CustomList* listWidgetSystemLocalizationAvailableLanguages = nullptr;
  QFrame* frameSystemLocalizationLeftRight = nullptr;
  QVBoxLayout* verticalLayoutSystemLocalizationLeftRight = nullptr;
  QPushButton* buttonSystemLocalizationAllRight = nullptr;
  QPushButton* buttonSystemLocalizationRight = nullptr;
  QPushButton* buttonSystemLocalizationLeft = nullptr;
  QPushButton* buttonSystemLocalizationAllLeft = nullptr;
  QFrame* frameSystemSelectedLocalization = nullptr;
  QVBoxLayout* verticalLayoutSystemSelectedLocalization = nullptr;
  QLabel* labelSystemLocalizationSelectedLanguages = nullptr;
  CustomListSelfDrag* listWidgetSystemLocalizationSelectedLanguages = nullptr;
  QFrame* frameSystemLocalizationUpDown = nullptr;
  QVBoxLayout* verticalLayoutSystemLocalizationUpDown = nullptr;
  QPushButton* buttonSystemLocalizationUp = nullptr;
  QPushButton* buttonSystemLocalizationDown = nullptr;

  // System page "Overrides".
  QGridLayout* gridLayoutSystemOverrides = nullptr;
  QScrollArea* scrollAreaSystemOverrides = nullptr;
  QWidget* scrollAreaWidgetContentsSystemOverrides = nullptr;
  QVBoxLayout* verticalLayoutSystemOverridesScrollArea = nullptr;
  QFrame* tabContentsSystemOverrides = nullptr;
  QVBoxLayout* verticalLayoutSystemOverridesContents = nullptr;
  QHBoxLayout* horizontalLayoutSystemOverridesHeader = nullptr;
  QLabel* labelSystemOverrideByText = nullptr;
  QFrame* frameOverrideSystemOverrides = nullptr;
  QVBoxLayout* verticalLayoutSystemOverridesOverride = nullptr;
  QFrame* lineSystemOverrides = nullptr;
  // Follows the line directly: this is the one System page without an override check box, so its
  // fields match the Global Overrides page one for one.
  QLabel* labelSystemOverride = nullptr;
  QFrame* frameSystemOverrides = nullptr;
  QHBoxLayout* horizontalLayoutSystemOverrides = nullptr;
  QFrame* frameSystemOverridesInclude = nullptr;
  QVBoxLayout* verticalLayoutSystemOverridesInclude = nullptr;
  QLabel* labelSystemOverrideInclude = nullptr;
  // Separate from textEditSystemFilterInclude on the Post filters page; the shorter name belongs
  // to the Overrides page.
  CustomTextEdit* textEditSystemInclude = nullptr;
  QFrame* frameSystemOverridesExclude = nullptr;
  QVBoxLayout* verticalLayoutSystemOverridesExclude = nullptr;
  QLabel* labelSystemOverrideExclude = nullptr;
  CustomTextEdit* textEditSystemExclude = nullptr;

  // System page "Post filters".
  QGridLayout* gridLayoutSystemPostFilter = nullptr;
  QScrollArea* scrollAreaSystemPostFilter = nullptr;
  QWidget* scrollAreaWidgetContentsSystemFilter = nullptr;
  QVBoxLayout* verticalLayoutSystemPostFilterScrollArea = nullptr;
  QFrame* tabContentsSystemFilter = nullptr;
  QVBoxLayout* verticalLayoutSystemPostFilterContents = nullptr;
  QHBoxLayout* horizontalLayoutSystemPostFilterHeader = nullptr;
  QLabel* labelSystemFilterByText = nullptr;
  QFrame* frameOverrideSystemFilter = nullptr;
  QVBoxLayout* verticalLayoutSystemPostFilterOverride = nullptr;
  QFrame* lineSystemFilterByText = nullptr;
  // Uses the PostFilter stem, while the frame just above it is frameOverrideSystemFilter. Both
  // belong to this page.
  QCheckBox* checkBoxSystemOverridePostFilter = nullptr;
  QLabel* labelSystemFilters = nullptr;
  QFrame* frameSystemFilter = nullptr;
  QHBoxLayout* horizontalLayoutSystemFilter = nullptr;
  QFrame* frameSystemFilterContents = nullptr;
  QVBoxLayout* verticalLayoutSystemFilterContents = nullptr;
  QLabel* labelSystemFilterInclude = nullptr;
  CustomTextEdit* textEditSystemFilterInclude = nullptr;

  // System page "Options".
  QGridLayout* gridLayoutSystemOptions = nullptr;
  QScrollArea* scrollAreaSystemOptions = nullptr;
  QWidget* scrollAreaWidgetContentsSystemOptions = nullptr;
  QVBoxLayout* verticalLayoutSystemOptionsScrollArea = nullptr;
  QFrame* tabContentsSystemOptions = nullptr;
  QVBoxLayout* verticalLayoutSystemOptionsContents = nullptr;
  QHBoxLayout* horizontalLayoutSystemOptionsHeader = nullptr;
  QLabel* labelSystemOptions = nullptr;
  QFrame* frameOverrideSystemOptions = nullptr;
  QVBoxLayout* verticalLayoutSystemOptionsOverride = nullptr;
  QFrame* lineSystemOptions = nullptr;
  // The one field that the Global Options page lacks; all others below have a Global twin of the
  // same type.
  QCheckBox* checkBoxSystemOverrideOptions = nullptr;
  QLabel* labelSystemOptionsTitle = nullptr;
  QCheckBox* checkBoxSystemOptionsDisable1G1R = nullptr;
  QCheckBox* checkBoxSystemOptionsPreferRegions = nullptr;
  QCheckBox* checkBoxSystemOptionsModernPlatforms = nullptr;
  QCheckBox* checkBoxSystemOptionsPreferOldest = nullptr;
  QCheckBox* checkBoxSystemOptionsDemoteUnlicensed = nullptr;
  QCheckBox* checkBoxSystemOptionsDisableOverrides = nullptr;
  QLabel* labelSystemChooseCompilationsMode = nullptr;
  CustomComboBox* comboBoxSystemChooseCompilationsMode = nullptr;
  QLabel* labelSystemCompilationsExplanation = nullptr;
  QLabel* labelSystemOptionsOutput = nullptr;
  QCheckBox* checkBoxSystemOptionsAlreadyProcessed = nullptr;
  QCheckBox* checkBoxSystemOptionsOriginalHeader = nullptr;
  QCheckBox* checkBoxSystemOptionsUseMachine = nullptr;
  QCheckBox* checkBoxSystemOptionsSplitRegions = nullptr;
  QCheckBox* checkBoxSystemOptionsRemovesDat = nullptr;
  QCheckBox* checkBoxSystemOptionsKeepRemove = nullptr;
  // The prefix and suffix fields that follow carry the same 1G1R part in their names, which ties
  // them to this option.
  QCheckBox* checkBoxSystemOptions1G1RNames = nullptr;
  QFrame* frameSystemOptions1G1RPrefix = nullptr;
  QLabel* labelSystemOptions1G1RPrefix = nullptr;
  CustomLineEdit* lineEditSystemOptions1G1RPrefix = nullptr;
  QLabel* labelSystemOptions1G1RSuffix = nullptr;
  CustomLineEdit* lineEditSystemOptions1G1RSuffix = nullptr;
  QLabel* labelSystemOptionsOnline = nullptr;
  QLabel* labelSystemOnlineExplanation = nullptr;
  QCheckBox* checkBoxSystemOptionsMIA = nullptr;
  QCheckBox* checkBoxSystemOptionsRetroAchievements = nullptr;
  QCheckBox* checkBoxSystemOptionsPreferRetro = nullptr;
  QLabel* labelSystemOptionsDebug = nullptr;
  QCheckBox* checkBoxSystemOptionsReportWarnings = nullptr;
  QCheckBox* checkBoxSystemOptionsPauseWarnings = nullptr;
  QCheckBox* checkBoxSystemOptionsLegacy = nullptr;
  QCheckBox* checkBoxSystemOptionsDisableMultiCPU = nullptr;
  QCheckBox* checkBoxSystemOptionsTrace = nullptr;
  QFrame* frameSystemOptionsTrace = nullptr;
  QLabel* labelSystemOptionsTrace = nullptr;
  CustomLineEdit* lineEditSystemOptionsTrace = nullptr;

  // The fixed spacers at the bottom of the language and video button columns; the Languages and
  // Video pages create them, and custom_widgets resizes them on macOS.
  QSpacerItem* verticalSpacerGlobalLanguageLeftRightBottomBuffer = nullptr;
  // Spacers are not QObjects: they have no object name, cannot be found by searching the window
  // and belong to the layout that holds them. These fields are therefore the direct way to reach
  // them. After changing a spacer's size its layout has to be invalidated before the new size
  // takes effect.
  QSpacerItem* verticalSpacerGlobalLanguageUpDownBottomBuffer = nullptr;
  // Video has no left and right column, so there is just this one spacer per scope for it.
  QSpacerItem* verticalSpacerGlobalVideoUpDownBottomBuffer = nullptr;
  QSpacerItem* verticalSpacerSystemLanguageLeftRightBottomBuffer = nullptr;
  QSpacerItem* verticalSpacerSystemLanguageUpDownBottomBuffer = nullptr;
  QSpacerItem* verticalSpacerSystemVideoUpDownBottomBuffer = nullptr;

  // The bottom row with the Go button; custom_widgets adds buttonStop after it.
  QFrame* frameProcessDatFile = nullptr;
  // Has neither margins nor spacing, so the inner widget fills the frame.
  QVBoxLayout* verticalLayoutProcessDatFile = nullptr;
  // A plain widget in spite of the layout in its name; the real layout is the next field.
  QWidget* horizontalLayoutBottom = nullptr;
  // Holds the spacer first and then the Go button. Whatever is appended to it later appears to the
  // right of that button.
  QHBoxLayout* horizontalLayoutOutputGo = nullptr;
  // Takes up the free width, which keeps the button at the right edge when the window grows.
  QSpacerItem* horizontalSpacerOutputGo = nullptr;
  CustomPushButton* buttonGo = nullptr;
  // Stays null through setup_bottom_row, which creates just buttonGo. Code that may run before the
  // button has been added must check for null.
  CustomPushButton* buttonStop = nullptr;

  // Menus and the status bar.
  QMenuBar* menubar = nullptr;
  // A child of the menu bar, but visible there only once its menuAction has been added at the end
  // of setupUi.
  QMenu* menuFile = nullptr;
  QMenu* menuHelp = nullptr;
  // Installed before the texts are set and drawn without a border through its style sheet.
  QStatusBar* statusBar = nullptr;

  // Builds the whole form on `MainWindow`, names every object, sets the texts through
  // retranslateUi and shows the first page of each tab widget. Call once, on a bare window.
  void setupUi(QMainWindow* MainWindow);

  // Sets every visible text of the form (translation context "MainWindow"), and nothing else.
  void retranslateUi(QMainWindow* MainWindow);

 private:
  // The action fields must be set by this stage before setupUi fills the menus. The window becomes
  // the parent of the actions.
  void setup_actions(QMainWindow* MainWindow);
  // Needs centralwidget and its grid to exist. It makes the splitter and the empty button column,
  // on which the next stages build.
  void setup_frame();
  // Adds the first splitter pane. Running it after setup_settings_side would swap the two panes.
  void setup_dat_list_side();
  // Leaves tabWidgetSettings empty; setup_settings_tabs puts the two outer tabs into it.
  void setup_settings_side();
  // Creates both scopes' pages as bare widgets with empty titles. The page builders depend on
  // them, and retranslateUi supplies the titles.
  void setup_settings_tabs();
  // Depends on frameAddFiles from setup_frame and on nothing from the settings stages.
  void setup_dat_list_buttons();
  // Uses the central grid directly, placing its frame in row 2 beneath the main frame.
  void setup_bottom_row();
  // Creates the bar and its two empty menus; setupUi fills them afterwards from the action fields.
  void setup_menus(QMainWindow* MainWindow);
  // Dereferences widgets from several stages, so it has to follow all of them.
  void set_tab_order();

  // The pages of the two settings tab widgets (pellix_ui_pages.cpp). Each page builder serves
  // both scopes: `system_scope` chooses the System objects and names.
  void setup_settings_pages();
  // Used with false for Global and true for System. The System call also has to deal with the
  // support file rows and clear buttons that have no Global counterpart.
  void setup_paths_page(bool system_scope);
  void setup_regions_page(bool system_scope);
  void setup_languages_page(bool system_scope);
  void setup_video_page(bool system_scope);
  // A box added to this page needs its field in both scopes, its creation here and its text in
  // retranslate_exclusions_page.
  void setup_exclusions_page(bool system_scope);
  void setup_localization_page(bool system_scope);
  // The one page where both scopes have the same set of fields, since no override check box is
  // declared for System.
  void setup_overrides_page(bool system_scope);
  void setup_post_filter_page(bool system_scope);
  void setup_options_page(bool system_scope);

  // The texts of the nine pages of one scope (pellix_ui_texts.cpp), in page order, each page's
  // texts followed by its title.
  void retranslate_settings_pages(bool system_scope);
  // Pairs with setup_paths_page, as the other functions in this group pair with their builders.
  // The builder has to run first, because this one writes to objects that must already exist.
  void retranslate_paths_page(bool system_scope);
  void retranslate_regions_page(bool system_scope);
  void retranslate_languages_page(bool system_scope);
  void retranslate_video_page(bool system_scope);
  void retranslate_exclusions_page(bool system_scope);
  void retranslate_localization_page(bool system_scope);
  void retranslate_overrides_page(bool system_scope);
  void retranslate_post_filter_page(bool system_scope);
  // The last page of a scope. As with the others, its tab was added without a title, so leaving
  // out the call would show a blank tab.
  void retranslate_options_page(bool system_scope);
};
