/*
 * Builds the About dialog in code, with labels at fixed pixel positions rather than in a layout.
 * setupUi creates the labels as children of the given dialog, which deletes them with itself; the
 * fields of the form are plain pointers and dangle once the dialog is gone. It then hands over to
 * retranslateUi, which fills in the texts and can be called again after a language change, but not
 * before setupUi, when the fields are still null.
 */
#include "modules/gui/pellix_about.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>

#include "modules/gui/gui_widgets.hpp"

void Ui_AboutWindow::setupUi(QDialog* AboutWindow) {
  init_gui_resources();
  if (AboutWindow->objectName().isEmpty()) {
    AboutWindow->setObjectName(QStringLiteral("AboutWindow"));
  }
  // The minimum and maximum below equal this size, so the window can't be resized. Change all
  // three together, as the label positions assume 362 by 312.
  AboutWindow->resize(362, 312);
  QSizePolicy window_policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  window_policy.setHeightForWidth(AboutWindow->sizePolicy().hasHeightForWidth());
  AboutWindow->setSizePolicy(window_policy);
  AboutWindow->setMinimumSize(QSize(362, 312));
  AboutWindow->setMaximumSize(QSize(362, 312));
  AboutWindow->setContextMenuPolicy(Qt::NoContextMenu);
  QIcon icon;
  icon.addFile(QStringLiteral(":/pellixIcon/images/pellix.ico"), QSize(), QIcon::Normal, QIcon::Off);
  AboutWindow->setWindowIcon(icon);
  AboutWindow->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  AboutWindow->setModal(true);

  aboutLogo = new QLabel(AboutWindow);
  aboutLogo->setObjectName(QStringLiteral("aboutLogo"));
  // Half the 302 by 302 pixels the logo image is rendered at, so the scaled contents keep full
  // detail on a display with twice the pixel density. Centred to within a pixel: 362 - 105 - 151
  // leaves 106 on the right.
  aboutLogo->setGeometry(QRect(105, 15, 151, 151));
  aboutLogo->setPixmap(QPixmap(QStringLiteral(":/pellixAbout/images/pellix-about.png")));
  aboutLogo->setScaledContents(true);
  aboutLogo->setAlignment(Qt::AlignCenter);

  labelName = new QLabel(AboutWindow);
  labelName->setObjectName(QStringLiteral("labelName"));
  labelName->setGeometry(QRect(10, 172, 341, 51));
  labelName->setTextFormat(Qt::RichText);
  labelName->setScaledContents(false);
  labelName->setAlignment(Qt::AlignCenter);
  labelName->setOpenExternalLinks(true);
  labelName->setTextInteractionFlags(Qt::LinksAccessibleByKeyboard | Qt::LinksAccessibleByMouse);

  labelVersion = new QLabel(AboutWindow);
  labelVersion->setObjectName(QStringLiteral("labelVersion"));
  labelVersion->setGeometry(QRect(15, 232, 331, 20));
  labelVersion->setAlignment(Qt::AlignCenter);

  labelCreditIcons8 = new QLabel(AboutWindow);
  labelCreditIcons8->setObjectName(QStringLiteral("labelCreditIcons8"));
  labelCreditIcons8->setGeometry(QRect(9, 270, 341, 20));
  labelCreditIcons8->setTextFormat(Qt::RichText);
  labelCreditIcons8->setAlignment(Qt::AlignCenter);
  labelCreditIcons8->setOpenExternalLinks(true);
  labelCreditIcons8->setTextInteractionFlags(Qt::LinksAccessibleByKeyboard | Qt::LinksAccessibleByMouse);

  retranslateUi(AboutWindow);

  QMetaObject::connectSlotsByName(AboutWindow);
}

void Ui_AboutWindow::retranslateUi(QDialog* AboutWindow) {
  AboutWindow->setWindowTitle(QCoreApplication::translate("AboutWindow", "About Pellix", nullptr));
  // The link spans carry the colour #0000ff on purpose: the About window swaps exactly that
  // colour for a lighter blue on a dark desktop.
  labelName->setText(QCoreApplication::translate(
      "AboutWindow",
      "<html><head/><body><p align=\"center\"><span style=\" font-weight:600;\">Pellix</span>"
      "<br/><a href=\"https://pellix-project.github.io/pellix/\"><span style=\" "
      "text-decoration: underline; color:#0000ff;\">https://pellix-project.github.io/pellix/"
      "</span></a></p></body></html>",
      nullptr));
  // Puts back the bare caption, so a version number added to it by other code has to be set again
  // after each call.
  labelVersion->setText(QCoreApplication::translate("AboutWindow", "Pellix version:", nullptr));
  aboutLogo->setText(QString());
  labelCreditIcons8->setText(QCoreApplication::translate(
      "AboutWindow",
      "<html><head/><body><p align=\"center\">Icons by the <a "
      "href=\"https://github.com/pellix-project\"><span style=\" text-decoration: underline; "
      "color:#0000ff;\">Pellix project</span></a></p></body></html>",
      nullptr));
}
