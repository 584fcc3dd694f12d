#pragma once

// The Settings dialog form: the data folder rows, the quick import folder row and the clone list
// and metadata download address. Built on a QDialog by setupUi; every visible text is set by
// retranslateUi in the translation context "Settings".

class QDialog;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QWidget;
class CustomLineEdit;
class ElisionLabel;

class Ui_Settings {
 public:
  QWidget* gridLayoutWidget = nullptr;
  QGridLayout* gridLayout = nullptr;

  QFrame* frameResetButton = nullptr;
  QLabel* labelSettingsSaved = nullptr;
  QPushButton* pushButtonReset = nullptr;

  QLabel* labelPaths = nullptr;
  QFrame* linePaths = nullptr;

  QFrame* frameQuickImportLocation = nullptr;
  QPushButton* buttonChooseQuickImportLocation = nullptr;
  QLabel* labelSelectQuickImportLocation = nullptr;
  ElisionLabel* labelQuickImportLocation = nullptr;

  QFrame* frameCloneListsLocation = nullptr;
  QPushButton* buttonChooseCloneListsLocation = nullptr;
  QLabel* labelSelectCloneListsLocation = nullptr;
  ElisionLabel* labelCloneListsLocation = nullptr;

  QFrame* frameMetadataLocation = nullptr;
  QPushButton* buttonChooseMetadataLocation = nullptr;
  QLabel* labelSelectMetadataLocation = nullptr;
  ElisionLabel* labelMetadataLocation = nullptr;

  QFrame* frameMIALocation = nullptr;
  QPushButton* buttonChooseMIALocation = nullptr;
  QLabel* labelSelectMIALocation = nullptr;
  ElisionLabel* labelMIALocation = nullptr;

  QFrame* frameRALocation = nullptr;
  QPushButton* buttonChooseRALocation = nullptr;
  QLabel* labelSelectRALocation = nullptr;
  ElisionLabel* labelRALocation = nullptr;

  QSpacerItem* verticalSpacerDownloadLocations = nullptr;
  QLabel* labelDownloadLocations = nullptr;
  QFrame* lineDownloadLocations = nullptr;
  QHBoxLayout* horizontalLayoutDownloadURL = nullptr;
  QLabel* labelCloneListMetadataDownloadURL = nullptr;
  QLabel* labelURLError = nullptr;
  QFrame* frameCloneListMetadataDownloadLocation = nullptr;
  CustomLineEdit* lineEditCloneListDownloadLocation = nullptr;

  // Builds the whole form on Settings, names every object and ends by calling retranslateUi.
  void setupUi(QDialog* Settings);

  // Sets every visible text of the form (window title, labels, tooltips); nothing else.
  void retranslateUi(QDialog* Settings);
};

namespace Ui {
class Settings : public Ui_Settings {};
}  // namespace Ui
