#pragma once

// The title tool window form: an introduction, the field for a title's full name and the three
// read-only fields for the names derived from it. Built on a QMainWindow by setupUi; every
// visible text is set by retranslateUi in the translation context "CloneListNameTool".

class QLabel;
class QLineEdit;
class QMainWindow;
class QSpacerItem;
class QVBoxLayout;
class QWidget;
class CustomLineEdit;

class Ui_CloneListNameTool {
 public:
  QWidget* centralwidget = nullptr;
  QVBoxLayout* verticalLayout = nullptr;
  QLabel* labelContribute = nullptr;
  QSpacerItem* verticalSpacerContribute = nullptr;
  QLabel* labelEnterName = nullptr;
  CustomLineEdit* lineEditEnterName = nullptr;
  QSpacerItem* verticalSpacerEnterName = nullptr;
  QLabel* labelShortName = nullptr;
  QLineEdit* lineEditShortName = nullptr;
  QSpacerItem* verticalSpacerShortName = nullptr;
  QLabel* labelGroupName = nullptr;
  QLineEdit* lineEditGroupName = nullptr;
  QSpacerItem* verticalSpacerGroupName = nullptr;
  QLabel* labelRegionFreeName = nullptr;
  QLineEdit* lineEditRegionFreeName = nullptr;
  QSpacerItem* verticalSpacerBottom = nullptr;

  // Builds the fixed-size form on CloneListNameTool, names every object and ends by calling
  // retranslateUi.
  void setupUi(QMainWindow* CloneListNameTool);

  // Sets every visible text of the form (window title and labels); nothing else.
  void retranslateUi(QMainWindow* CloneListNameTool);
};

namespace Ui {
class CloneListNameTool : public Ui_CloneListNameTool {};
}  // namespace Ui
