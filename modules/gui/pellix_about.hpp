#pragma once

// The About dialog form: the logo, the program's name with a link to its documentation, the
// version caption and the icon credit. Built on a QDialog by setupUi; every visible text is set
// by retranslateUi in the translation context "AboutWindow".

class QDialog;
class QLabel;

class Ui_AboutWindow {
 public:
  QLabel* aboutLogo = nullptr;
  QLabel* labelName = nullptr;
  QLabel* labelVersion = nullptr;
  QLabel* labelCreditIcons8 = nullptr;

  // Builds the fixed-size modal form on AboutWindow, names every object and ends by calling
  // retranslateUi.
  void setupUi(QDialog* AboutWindow);

  // Sets every visible text of the form (window title and the four labels); nothing else.
  void retranslateUi(QDialog* AboutWindow);
};

namespace Ui {
class AboutWindow : public Ui_AboutWindow {};
}  // namespace Ui
