/*
 * Builds the main window of the title tool as one column: an introduction, the entry field, then
 * three captions, each followed by a read-only field. Two helpers give the captions and the result
 * fields a common look, and setupUi adds the widgets to the vertical layout in the order they have
 * on screen. retranslateUi then fills in the texts through the fields setupUi has set, so it must
 * not run first. Nothing here computes a name: the result fields stay empty until other code
 * writes to them. The widgets belong to their Qt parents; the form only keeps pointers.
 */
#include "modules/gui/pellix_clone_list_name.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtGui/QFont>
#include <QtGui/QIcon>
#include <QtGui/QPalette>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include "modules/gui/gui_widgets.hpp"

namespace {

// Sets nothing but the weight; family and size still come from the parent or the application font.
// Passing false also marks the weight as set, so a bold parent font isn't inherited.
QFont weighted_font(bool bold) {
  QFont font;
  font.setBold(bold);
  return font;
}

// A caption above a field: its height follows the text, its width the window.
QLabel* make_caption(QWidget* parent, const char* name, bool bold, bool fixed_height) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  // QLabel's own policy is Preferred in both directions, which lets a layout stretch it; Fixed
  // holds the height at the size hint. The height-for-width flag is copied because a new
  // QSizePolicy starts with it off.
  if (fixed_height) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
    label->setSizePolicy(policy);
  }
  label->setFont(weighted_font(bold));
  return label;
}

// A read-only result field on a light grey base in every colour group.
QLineEdit* make_result_field(QWidget* parent, const char* name) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromLatin1(name));
  field->setMinimumSize(QSize(320, 24));
  QPalette palette;
  const QBrush base(QColor(240, 240, 240));
  // A palette keeps a separate brush for each colour group, hence one call per group: with Active
  // alone, the grey would be lost as soon as the window loses focus.
  palette.setBrush(QPalette::Active, QPalette::Base, base);
  palette.setBrush(QPalette::Inactive, QPalette::Base, base);
  palette.setBrush(QPalette::Disabled, QPalette::Base, base);
  field->setPalette(palette);
  // Blocks typing only: the user can still select and copy the name, and setText works from code.
  field->setReadOnly(true);
  return field;
}

}  // namespace

void Ui_CloneListNameTool::setupUi(QMainWindow* CloneListNameTool) {
  init_gui_resources();
  if (CloneListNameTool->objectName().isEmpty()) {
    CloneListNameTool->setObjectName(QStringLiteral("CloneListNameTool"));
  }
  CloneListNameTool->resize(680, 345);
  QSizePolicy window_policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  window_policy.setHeightForWidth(CloneListNameTool->sizePolicy().hasHeightForWidth());
  CloneListNameTool->setSizePolicy(window_policy);
  CloneListNameTool->setMinimumSize(QSize(680, 345));
  CloneListNameTool->setMaximumSize(QSize(680, 345));
  QIcon icon;
  icon.addFile(QStringLiteral(":/pellixIcon/images/pellix.ico"), QSize(), QIcon::Normal, QIcon::Off);
  CloneListNameTool->setWindowIcon(icon);
  CloneListNameTool->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));

  centralwidget = new QWidget(CloneListNameTool);
  centralwidget->setObjectName(QStringLiteral("centralwidget"));
  QSizePolicy central_policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  central_policy.setHeightForWidth(centralwidget->sizePolicy().hasHeightForWidth());
  centralwidget->setSizePolicy(central_policy);
  verticalLayout = new QVBoxLayout(centralwidget);
  verticalLayout->setSpacing(8);
  verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
  // -1 leaves the bottom margin to the style. The sides take 10 each, so a row is 680 - 20 = 660
  // wide and the fields' minimum width of 320 is just a lower limit.
  verticalLayout->setContentsMargins(10, 10, 10, -1);

  labelContribute = new QLabel(centralwidget);
  labelContribute->setObjectName(QStringLiteral("labelContribute"));
  QSizePolicy contribute_policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  contribute_policy.setHeightForWidth(labelContribute->sizePolicy().hasHeightForWidth());
  labelContribute->setSizePolicy(contribute_policy);
  labelContribute->setMinimumSize(QSize(0, 36));
  labelContribute->setLineWidth(0);
  labelContribute->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
  labelContribute->setWordWrap(true);
  labelContribute->setOpenExternalLinks(true);
  labelContribute->setTextInteractionFlags(Qt::LinksAccessibleByKeyboard | Qt::LinksAccessibleByMouse);
  verticalLayout->addWidget(labelContribute);

  // A fixed gap on top of the layout's own spacing. Spacers are not QObjects, so they have no name
  // or parent; addItem passes them to the layout, which deletes them.
  verticalSpacerContribute = new QSpacerItem(20, 8, QSizePolicy::Minimum, QSizePolicy::Fixed);
  verticalLayout->addItem(verticalSpacerContribute);

  labelEnterName = make_caption(centralwidget, "labelEnterName", true, true);
  verticalLayout->addWidget(labelEnterName);

  lineEditEnterName = new CustomLineEdit(centralwidget);
  lineEditEnterName->setObjectName(QStringLiteral("lineEditEnterName"));
  lineEditEnterName->setMinimumSize(QSize(320, 24));
  verticalLayout->addWidget(lineEditEnterName);

  verticalSpacerEnterName = new QSpacerItem(13, 8, QSizePolicy::Minimum, QSizePolicy::Fixed);
  verticalLayout->addItem(verticalSpacerEnterName);

  labelShortName = make_caption(centralwidget, "labelShortName", false, true);
  verticalLayout->addWidget(labelShortName);
  lineEditShortName = make_result_field(centralwidget, "lineEditShortName");
  verticalLayout->addWidget(lineEditShortName);

  verticalSpacerShortName = new QSpacerItem(20, 5, QSizePolicy::Minimum, QSizePolicy::Fixed);
  verticalLayout->addItem(verticalSpacerShortName);

  labelGroupName = make_caption(centralwidget, "labelGroupName", false, false);
  verticalLayout->addWidget(labelGroupName);
  lineEditGroupName = make_result_field(centralwidget, "lineEditGroupName");
  verticalLayout->addWidget(lineEditGroupName);

  verticalSpacerGroupName = new QSpacerItem(20, 5, QSizePolicy::Minimum, QSizePolicy::Fixed);
  verticalLayout->addItem(verticalSpacerGroupName);

  labelRegionFreeName = make_caption(centralwidget, "labelRegionFreeName", false, false);
  verticalLayout->addWidget(labelRegionFreeName);
  lineEditRegionFreeName = make_result_field(centralwidget, "lineEditRegionFreeName");
  verticalLayout->addWidget(lineEditRegionFreeName);

  // The one spacer that expands vertically: it takes up the spare height of the 345 pixel window,
  // so the rows above stay packed at the top.
  verticalSpacerBottom = new QSpacerItem(20, 15, QSizePolicy::Minimum, QSizePolicy::Expanding);
  verticalLayout->addItem(verticalSpacerBottom);

  CloneListNameTool->setCentralWidget(centralwidget);

  retranslateUi(CloneListNameTool);

  // Must come after every widget exists and has its name, because it searches the children at this
  // moment for matching slots of the window, such as on_lineEditShortName_textChanged. Renaming an
  // object breaks such a connection without a compile error.
  QMetaObject::connectSlotsByName(CloneListNameTool);
}

void Ui_CloneListNameTool::retranslateUi(QMainWindow* CloneListNameTool) {
  CloneListNameTool->setWindowTitle(QCoreApplication::translate("CloneListNameTool", "Title tool", nullptr));
  // The link span carries the colour #0000ff on purpose: the title tool window swaps exactly
  // that colour for a lighter blue on a dark desktop.
  labelContribute->setText(QCoreApplication::translate(
      "CloneListNameTool",
      "<html><head/><body><p>This tool is useful for contributing to Pellix's clone lists or "
      "development. If you enter a title's full name, it shows you the other names Pellix "
      "assigns to it by default as part of its matching process. <a "
      "href=\"https://pellix-project.github.io/pellix/naming-system/\"><span style=\" "
      "text-decoration: underline; color:#0000ff;\">Read the documentation</span></a> to "
      "learn more.</p></body></html>",
      nullptr));
  labelEnterName->setText(
      QCoreApplication::translate("CloneListNameTool", "Enter the full name as it appears in the DAT file", nullptr));
  labelShortName->setText(QCoreApplication::translate("CloneListNameTool", "Default short name", nullptr));
  lineEditShortName->setText(QString());
  labelGroupName->setText(QCoreApplication::translate("CloneListNameTool", "Default group name", nullptr));
  labelRegionFreeName->setText(QCoreApplication::translate("CloneListNameTool", "Region-free name", nullptr));
}
