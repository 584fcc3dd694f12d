#pragma once

// The main window form: builds the widget tree of the main window and sets its visible texts.
// The window application finds the widgets through these fields and by object name, so every
// field is named exactly as its object.

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "modules/gui/gui_widgets.hpp"

struct Ui_MainWindow {
  // Actions of the File and Help menus.
  QAction* actionGitHub = nullptr;
  QAction* actionAbout = nullptr;
  QAction* actionDocs = nullptr;
  QAction* actionCloneListUpdates = nullptr;
  QAction* actionExit = nullptr;
  QAction* actionCloneListNameTool = nullptr;
  QAction* actionSettings = nullptr;

  // The central widget and the frame around the DAT list and the settings.
  QWidget* centralwidget = nullptr;
  QGridLayout* gridLayoutCentral = nullptr;
  QFrame* frame = nullptr;
  QVBoxLayout* verticalLayoutFrame = nullptr;
  QGridLayout* gridLayoutFrame = nullptr;

  // The column of DAT-list buttons, placed by geometry.
  QFrame* frameAddFiles = nullptr;
  QPushButton* buttonAddDats = nullptr;
  QPushButton* buttonAddFolder = nullptr;
  QPushButton* buttonAddFolderRecursive = nullptr;
  QPushButton* buttonQuickImport = nullptr;
  QFrame* lineAddRemoveSeparator = nullptr;
  QPushButton* buttonDeleteDats = nullptr;
  QPushButton* buttonClearDats = nullptr;

  // The splitter: the DAT list on the left, the settings on the right.
  QSplitter* splitter = nullptr;
  QWidget* gridLayoutLeftFiles = nullptr;
  QGridLayout* gridLayoutLeftFilesInner = nullptr;
  QLabel* labelSelectInput = nullptr;
  CustomListDropFiles* listWidgetOpenFiles = nullptr;
  QWidget* gridLayoutRightSettings = nullptr;
  QGridLayout* gridLayoutRightSettingsInner = nullptr;
  QLabel* labelChooseYourSettings = nullptr;
  QLabel* labelSettingsSaved = nullptr;
  QTabWidget* tabWidgetSettings = nullptr;

  // The Global settings tab and its nine pages.
  QWidget* tabGlobalSettings = nullptr;
  QVBoxLayout* verticalLayoutGlobalSettings = nullptr;
  QLabel* labelGlobalSettings = nullptr;
  QTabWidget* tabWidgetGlobalSettings = nullptr;
  QWidget* tabGlobalPaths = nullptr;
  QWidget* tabGlobalRegions = nullptr;
  QWidget* tabGlobalLanguages = nullptr;
  QWidget* tabGlobalVideo = nullptr;
  QWidget* tabGlobalExclusions = nullptr;
  QWidget* tabGlobalLocalization = nullptr;
  QWidget* tabGlobalOverrides = nullptr;
  QWidget* tabGlobalPostFilter = nullptr;
  QWidget* tabGlobalOptions = nullptr;

  // The System settings tab and its nine pages.
  QWidget* tabSystemSettings = nullptr;
  QGridLayout* gridLayoutSystemSettings = nullptr;
  QLabel* labelSystemSettings = nullptr;
  QTabWidget* tabWidgetSystemSettings = nullptr;
  QWidget* tabSystemPaths = nullptr;
  QWidget* tabSystemRegions = nullptr;
  QWidget* tabSystemLanguages = nullptr;
  QWidget* tabSystemVideo = nullptr;
  QWidget* tabSystemExclusions = nullptr;
  QWidget* tabSystemLocalization = nullptr;
  QWidget* tabSystemOverrides = nullptr;
  QWidget* tabSystemPostFilter = nullptr;
  QWidget* tabSystemOptions = nullptr;

  // The fixed spacers at the bottom of the language and video button columns; the Languages and
  // Video pages create them, and custom_widgets resizes them on macOS.
  QSpacerItem* verticalSpacerGlobalLanguageLeftRightBottomBuffer = nullptr;
  QSpacerItem* verticalSpacerGlobalLanguageUpDownBottomBuffer = nullptr;
  QSpacerItem* verticalSpacerGlobalVideoUpDownBottomBuffer = nullptr;
  QSpacerItem* verticalSpacerSystemLanguageLeftRightBottomBuffer = nullptr;
  QSpacerItem* verticalSpacerSystemLanguageUpDownBottomBuffer = nullptr;
  QSpacerItem* verticalSpacerSystemVideoUpDownBottomBuffer = nullptr;

  // The bottom row with the Go button; custom_widgets adds buttonStop after it.
  QFrame* frameProcessDatFile = nullptr;
  QVBoxLayout* verticalLayoutProcessDatFile = nullptr;
  QWidget* horizontalLayoutBottom = nullptr;
  QHBoxLayout* horizontalLayoutOutputGo = nullptr;
  QSpacerItem* horizontalSpacerOutputGo = nullptr;
  CustomPushButton* buttonGo = nullptr;
  CustomPushButton* buttonStop = nullptr;

  // Menus and the status bar.
  QMenuBar* menubar = nullptr;
  QMenu* menuFile = nullptr;
  QMenu* menuHelp = nullptr;
  QStatusBar* statusBar = nullptr;

  // Builds the whole form on `MainWindow`, names every object, sets the texts through
  // retranslateUi and shows the first page of each tab widget. Call once, on a bare window.
  void setupUi(QMainWindow* MainWindow);

  // Sets every visible text of the form (translation context "MainWindow"), and nothing else.
  void retranslateUi(QMainWindow* MainWindow);

 private:
  void setup_actions(QMainWindow* MainWindow);
  void setup_frame();
  void setup_dat_list_side();
  void setup_settings_side();
  void setup_settings_tabs();
  void setup_dat_list_buttons();
  void setup_bottom_row();
  void setup_menus(QMainWindow* MainWindow);
  void set_tab_order();
};
