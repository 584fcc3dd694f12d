/*
 * Builds the settings dialog: a line with the reset button, five folder rows under one heading and
 * a download URL field under another. A grid of one column stacks these from top to bottom, while
 * the contents of a folder row sit at fixed pixel positions inside its frame. make_folder_row
 * creates a row and returns its widgets, which setupUi copies into the form's fields before it
 * places the frame in the grid. retranslateUi then needs those fields to fill in the texts and
 * tooltips. No setting is read or stored here; that is left to the code that uses the form.
 */
#include "modules/gui/pellix_settings.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtGui/QFont>
#include <QtGui/QIcon>
#include <QtGui/QPalette>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QWidget>

#include "modules/gui/gui_dark_mode.hpp"
#include "modules/gui/gui_widgets.hpp"

namespace {

const char* const RESET_ICON = ":/pellixFiles/images/icons8-restart-80.png";
const char* const FOLDER_ICON = ":/pellixFiles/images/icons8-live-folder-80.png";

// Fixes a widget's height while leaving its width free.
void fix_height(QWidget* widget, int height) {
  // The width limits are reset as well, to 0 and Qt's largest value, so call this before setting a
  // width limit of your own. A widget whose current height differs is resized at once.
  widget->setMinimumSize(QSize(0, height));
  widget->setMaximumSize(QSize(QWIDGETSIZE_MAX, height));
}

QFont weighted_font(bool bold) {
  QFont font;
  font.setBold(bold);
  return font;
}

// Sets the size only. Points follow the logical DPI of the screen, whereas the row geometry is in
// pixels, so a larger size may be cut off in a label 20 pixels high.
QFont sized_font(int point_size) {
  QFont font;
  font.setPointSize(point_size);
  return font;
}

// A heading of the dialog: bold, 18 pixels high, not selectable.
void make_heading(QLabel* label) {
  fix_height(label, 18);
  label->setFont(weighted_font(true));
  label->setTextInteractionFlags(Qt::NoTextInteraction);
}

// The dark grey rule under a heading.
void make_rule(QFrame* line) {
  QPalette palette;
  const QBrush active(QColor(85, 85, 85));
  const QBrush disabled(QColor(120, 120, 120));
  // A plain horizontal line is painted in the WindowText colour, so that is the role to set.
  // Active and inactive share a brush, which keeps the rule unchanged when the dialog loses focus.
  palette.setBrush(QPalette::Active, QPalette::WindowText, active);
  palette.setBrush(QPalette::Inactive, QPalette::WindowText, active);
  palette.setBrush(QPalette::Disabled, QPalette::WindowText, disabled);
  line->setPalette(palette);
  line->setFrameShadow(QFrame::Plain);
  line->setFrameShape(QFrame::HLine);
}

// Grey text for the folder a row shows, fainter while disabled.
QPalette folder_label_palette() {
  QPalette palette;
  // Both greys are worked out before any role of the palette is changed. They are stored as fixed
  // brushes, so a later change of the desktop's colours doesn't reach them until the palette is
  // built and set again.
  const QBrush grey(secondary_text_colour(palette));
  const QBrush black(QColor(0, 0, 0));
  const QBrush disabled(disabled_secondary_text_colour(palette));
  palette.setBrush(QPalette::Active, QPalette::WindowText, grey);
  palette.setBrush(QPalette::Active, QPalette::Text, black);
  palette.setBrush(QPalette::Inactive, QPalette::WindowText, grey);
  palette.setBrush(QPalette::Inactive, QPalette::Text, black);
  palette.setBrush(QPalette::Disabled, QPalette::WindowText, disabled);
  palette.setBrush(QPalette::Disabled, QPalette::Text, disabled);
  return palette;
}

// Red when the dialog is active, so the error stands out only while the user works in it.
QPalette error_label_palette() {
  QPalette palette;
  palette.setBrush(QPalette::Active, QPalette::WindowText, QBrush(QColor(255, 0, 0)));
  palette.setBrush(QPalette::Inactive, QPalette::WindowText, QBrush(QColor(0, 0, 0)));
  palette.setBrush(QPalette::Disabled, QPalette::WindowText, QBrush(QColor(120, 120, 120)));
  return palette;
}

// The widgets of one folder row, named after its key (such as "CloneLists").
struct FolderRow {
  // Plain pointers without ownership: the frame belongs to the parent passed in and the other
  // three widgets to the frame, so the struct may go out of scope once they are copied.
  QFrame* frame;
  QPushButton* button;
  QLabel* caption;
  ElisionLabel* folder;
};

// Builds one row without a layout, so the frame's children stay where setGeometry puts them. The
// key becomes part of four object names: "CloneLists" gives frameCloneListsLocation,
// buttonChooseCloneListsLocation, labelSelectCloneListsLocation and labelCloneListsLocation. These
// equal the names of the form's fields, so change key and fields together.
FolderRow make_folder_row(QWidget* parent, const QString& key, int caption_height) {
  FolderRow row{};
  row.frame = new QFrame(parent);
  row.frame->setObjectName(QStringLiteral("frame%1Location").arg(key));
  QSizePolicy frame_policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  frame_policy.setHeightForWidth(row.frame->sizePolicy().hasHeightForWidth());
  row.frame->setSizePolicy(frame_policy);
  fix_height(row.frame, 48);
  row.frame->setFrameShape(QFrame::NoFrame);
  row.frame->setLineWidth(0);

  row.button = new QPushButton(row.frame);
  row.button->setObjectName(QStringLiteral("buttonChoose%1Location").arg(key));
  // As high as the frame. The labels start 12 pixels to its right, at 56, and end at 56 + 510 =
  // 566, inside the 571 the grid leaves for a row.
  row.button->setGeometry(QRect(0, 0, 44, 48));
  QSizePolicy button_policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  button_policy.setHeightForWidth(row.button->sizePolicy().hasHeightForWidth());
  row.button->setSizePolicy(button_policy);
  row.button->setFont(sized_font(10));
  QIcon icon;
  icon.addFile(QString::fromLatin1(FOLDER_ICON), QSize(), QIcon::Normal, QIcon::Off);
  row.button->setIcon(icon);
  row.button->setIconSize(QSize(32, 32));
  // A push button in a QDialog is auto-default unless told otherwise, and Enter pressed elsewhere
  // in the dialog could then click it.
  row.button->setAutoDefault(false);

  row.caption = new QLabel(row.frame);
  row.caption->setObjectName(QStringLiteral("labelSelect%1Location").arg(key));
  // The folder label starts at 20, so a caption 22 high reaches 2 pixels into it, while one of 16
  // ends 4 above it. The folder label is created later and thus lies on top where they overlap.
  row.caption->setGeometry(QRect(56, 0, 510, caption_height));
  row.caption->setFont(weighted_font(false));

  // ElideLeft puts the ellipsis at the start of a text that is too long, so the end of a path,
  // with the chosen folder's own name, stays readable.
  row.folder = new ElisionLabel(QString(), Qt::ElideLeft, row.frame);
  row.folder->setObjectName(QStringLiteral("label%1Location").arg(key));
  row.folder->setGeometry(QRect(56, 20, 510, 20));
  row.folder->setPalette(folder_label_palette());
  row.folder->setFont(sized_font(8));
  return row;
}

}  // namespace

void Ui_Settings::setupUi(QDialog* Settings) {
  // Keep this ahead of the icons, which are loaded below from resource paths.
  init_gui_resources();
  if (Settings->objectName().isEmpty()) {
    Settings->setObjectName(QStringLiteral("Settings"));
  }
  Settings->resize(604, 520);
  QSizePolicy window_policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  window_policy.setHeightForWidth(Settings->sizePolicy().hasHeightForWidth());
  Settings->setSizePolicy(window_policy);
  Settings->setMinimumSize(QSize(604, 520));
  Settings->setMaximumSize(QSize(604, 520));
  Settings->setAutoFillBackground(false);
  Settings->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));

  gridLayoutWidget = new QWidget(Settings);
  gridLayoutWidget->setObjectName(QStringLiteral("gridLayoutWidget"));
  // Less the side margins of 15, a row is 601 - 30 = 571 wide. Positions inside the frames count
  // on this: the reset button ends at 546 + 25 = 571 and the URL field is 571 wide. Change these
  // together.
  gridLayoutWidget->setGeometry(QRect(-1, -1, 601, 524));
  gridLayout = new QGridLayout(gridLayoutWidget);
  gridLayout->setObjectName(QStringLiteral("gridLayout"));
  gridLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
  gridLayout->setVerticalSpacing(10);
  gridLayout->setContentsMargins(15, 15, 15, 0);

  frameResetButton = new QFrame(gridLayoutWidget);
  frameResetButton->setObjectName(QStringLiteral("frameResetButton"));
  fix_height(frameResetButton, 25);
  frameResetButton->setFrameShape(QFrame::NoFrame);

  labelSettingsSaved = new QLabel(frameResetButton);
  labelSettingsSaved->setObjectName(QStringLiteral("labelSettingsSaved"));
  labelSettingsSaved->setGeometry(QRect(0, 0, 381, 18));
  fix_height(labelSettingsSaved, 18);
  labelSettingsSaved->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
  labelSettingsSaved->setWordWrap(true);
  labelSettingsSaved->setOpenExternalLinks(true);
  labelSettingsSaved->setTextInteractionFlags(Qt::LinksAccessibleByKeyboard | Qt::LinksAccessibleByMouse);

  pushButtonReset = new QPushButton(frameResetButton);
  pushButtonReset->setObjectName(QStringLiteral("pushButtonReset"));
  // Taller than its frame: it runs from -2 to 26 in a frame of 25, and Qt clips a child to its
  // parent, so its top and bottom edges are not drawn.
  pushButtonReset->setGeometry(QRect(546, -2, 25, 28));
  QSizePolicy reset_policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  reset_policy.setHeightForWidth(pushButtonReset->sizePolicy().hasHeightForWidth());
  pushButtonReset->setSizePolicy(reset_policy);
  pushButtonReset->setMinimumSize(QSize(25, 28));
  pushButtonReset->setMaximumSize(QSize(25, 28));
  pushButtonReset->setLayoutDirection(Qt::LeftToRight);
  QIcon reset_icon;
  reset_icon.addFile(QString::fromLatin1(RESET_ICON), QSize(), QIcon::Normal, QIcon::Off);
  pushButtonReset->setIcon(reset_icon);
  // Without this, Enter typed in the URL field could trigger the reset, since the dialog picks an
  // auto-default button as its default.
  pushButtonReset->setAutoDefault(false);
  gridLayout->addWidget(frameResetButton, 0, 0, 1, 1);

  labelPaths = new QLabel(gridLayoutWidget);
  labelPaths->setObjectName(QStringLiteral("labelPaths"));
  make_heading(labelPaths);
  gridLayout->addWidget(labelPaths, 1, 0, 1, 1);

  linePaths = new QFrame(gridLayoutWidget);
  linePaths->setObjectName(QStringLiteral("linePaths"));
  make_rule(linePaths);
  gridLayout->addWidget(linePaths, 2, 0, 1, 1);

  // The same steps serve each of the five rows: build it, copy its pointers into the fields and
  // place its frame in the next grid row, from 3 to 7. A new row also needs its texts in
  // retranslateUi.
  const FolderRow quick_import = make_folder_row(gridLayoutWidget, QStringLiteral("QuickImport"), 22);
  frameQuickImportLocation = quick_import.frame;
  buttonChooseQuickImportLocation = quick_import.button;
  labelSelectQuickImportLocation = quick_import.caption;
  labelQuickImportLocation = quick_import.folder;
  gridLayout->addWidget(frameQuickImportLocation, 3, 0, 1, 1);

  const FolderRow clone_lists = make_folder_row(gridLayoutWidget, QStringLiteral("CloneLists"), 16);
  frameCloneListsLocation = clone_lists.frame;
  buttonChooseCloneListsLocation = clone_lists.button;
  labelSelectCloneListsLocation = clone_lists.caption;
  labelCloneListsLocation = clone_lists.folder;
  gridLayout->addWidget(frameCloneListsLocation, 4, 0, 1, 1);

  const FolderRow metadata = make_folder_row(gridLayoutWidget, QStringLiteral("Metadata"), 22);
  frameMetadataLocation = metadata.frame;
  buttonChooseMetadataLocation = metadata.button;
  labelSelectMetadataLocation = metadata.caption;
  labelMetadataLocation = metadata.folder;
  gridLayout->addWidget(frameMetadataLocation, 5, 0, 1, 1);

  const FolderRow mia = make_folder_row(gridLayoutWidget, QStringLiteral("MIA"), 22);
  frameMIALocation = mia.frame;
  buttonChooseMIALocation = mia.button;
  labelSelectMIALocation = mia.caption;
  labelMIALocation = mia.folder;
  gridLayout->addWidget(frameMIALocation, 6, 0, 1, 1);

  const FolderRow ra = make_folder_row(gridLayoutWidget, QStringLiteral("RA"), 22);
  frameRALocation = ra.frame;
  buttonChooseRALocation = ra.button;
  labelSelectRALocation = ra.caption;
  labelRALocation = ra.folder;
  gridLayout->addWidget(frameRALocation, 7, 0, 1, 1);

  verticalSpacerDownloadLocations = new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed);
  gridLayout->addItem(verticalSpacerDownloadLocations, 10, 0, 1, 1);

  labelDownloadLocations = new QLabel(gridLayoutWidget);
  labelDownloadLocations->setObjectName(QStringLiteral("labelDownloadLocations"));
  make_heading(labelDownloadLocations);
  gridLayout->addWidget(labelDownloadLocations, 11, 0, 1, 1);

  lineDownloadLocations = new QFrame(gridLayoutWidget);
  lineDownloadLocations->setObjectName(QStringLiteral("lineDownloadLocations"));
  make_rule(lineDownloadLocations);
  gridLayout->addWidget(lineDownloadLocations, 12, 0, 1, 1);

  // Made without a parent, as addLayout below hands it to the grid. The labels get
  // gridLayoutWidget as their parent directly, because that is the widget whose layout arranges
  // them.
  horizontalLayoutDownloadURL = new QHBoxLayout();
  horizontalLayoutDownloadURL->setSpacing(0);
  horizontalLayoutDownloadURL->setObjectName(QStringLiteral("horizontalLayoutDownloadURL"));
  labelCloneListMetadataDownloadURL = new QLabel(gridLayoutWidget);
  labelCloneListMetadataDownloadURL->setObjectName(QStringLiteral("labelCloneListMetadataDownloadURL"));
  fix_height(labelCloneListMetadataDownloadURL, 18);
  labelCloneListMetadataDownloadURL->setFont(weighted_font(false));
  horizontalLayoutDownloadURL->addWidget(labelCloneListMetadataDownloadURL);

  // Shares the line with the caption, at its right end. It isn't hidden here, so the code that
  // checks the URL decides when it shows.
  labelURLError = new QLabel(gridLayoutWidget);
  labelURLError->setObjectName(QStringLiteral("labelURLError"));
  fix_height(labelURLError, 18);
  labelURLError->setPalette(error_label_palette());
  labelURLError->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
  horizontalLayoutDownloadURL->addWidget(labelURLError);
  gridLayout->addLayout(horizontalLayoutDownloadURL, 14, 0, 1, 1);

  frameCloneListMetadataDownloadLocation = new QFrame(gridLayoutWidget);
  frameCloneListMetadataDownloadLocation->setObjectName(QStringLiteral("frameCloneListMetadataDownloadLocation"));
  fix_height(frameCloneListMetadataDownloadLocation, 24);
  frameCloneListMetadataDownloadLocation->setFrameShape(QFrame::StyledPanel);
  frameCloneListMetadataDownloadLocation->setFrameShadow(QFrame::Raised);
  lineEditCloneListDownloadLocation = new CustomLineEdit(frameCloneListMetadataDownloadLocation);
  lineEditCloneListDownloadLocation->setObjectName(QStringLiteral("lineEditCloneListDownloadLocation"));
  lineEditCloneListDownloadLocation->setGeometry(QRect(0, 0, 571, 24));
  fix_height(lineEditCloneListDownloadLocation, 24);
  gridLayout->addWidget(frameCloneListMetadataDownloadLocation, 16, 0, 1, 1);

  // Each call moves its second widget directly behind its first in the focus chain, so the calls
  // have to run from the start of the chain to its end. Without them the order is that of
  // creation.
  QWidget::setTabOrder(pushButtonReset, buttonChooseCloneListsLocation);
  QWidget::setTabOrder(buttonChooseCloneListsLocation, buttonChooseMetadataLocation);
  QWidget::setTabOrder(buttonChooseMetadataLocation, lineEditCloneListDownloadLocation);

  retranslateUi(Settings);

  // Connects slots of the dialog named after its children, such as on_pushButtonReset_clicked, so
  // all objects must exist and be named by now.
  QMetaObject::connectSlotsByName(Settings);
}

// Also puts the "selected" placeholders back into the folder labels, so after a further call, for
// instance for a new language, the chosen folders have to be shown again.
void Ui_Settings::retranslateUi(QDialog* Settings) {
  Settings->setWindowTitle(QCoreApplication::translate("Settings", "Settings", nullptr));
  labelSettingsSaved->setText(QCoreApplication::translate(
      "Settings", "<html><head/><body><p>Settings are saved automatically.</p></body></html>", nullptr));
#if QT_CONFIG(tooltip)
  // Qt can be built without the tooltip feature, and setToolTip doesn't exist then; hence the
  // guard around each of these calls.
  pushButtonReset->setToolTip(QCoreApplication::translate("Settings", "Reset all settings to default", nullptr));
#endif
  pushButtonReset->setText(QString());
  labelPaths->setText(QCoreApplication::translate("Settings", "Paths", nullptr));

#if QT_CONFIG(tooltip)
  buttonChooseQuickImportLocation->setToolTip(QCoreApplication::translate(
      "Settings", "Choose where to recursively import DAT files from when the quick import button is pressed",
      nullptr));
#endif
  buttonChooseQuickImportLocation->setText(QString());
  labelSelectQuickImportLocation->setText(
      QCoreApplication::translate("Settings", "Quick import folder location", nullptr));
  labelQuickImportLocation->setText(
      QCoreApplication::translate("Settings", "No quick import folder selected", nullptr));

#if QT_CONFIG(tooltip)
  buttonChooseCloneListsLocation->setToolTip(
      QCoreApplication::translate("Settings", "Choose where the clone list folder is located", nullptr));
#endif
  buttonChooseCloneListsLocation->setText(QString());
  labelSelectCloneListsLocation->setText(
      QCoreApplication::translate("Settings", "Clone list folder location", nullptr));
  labelCloneListsLocation->setText(QCoreApplication::translate("Settings", "No clone list folder selected", nullptr));

#if QT_CONFIG(tooltip)
  buttonChooseMetadataLocation->setToolTip(
      QCoreApplication::translate("Settings", "Choose where the metadata folder is located", nullptr));
#endif
  buttonChooseMetadataLocation->setText(QString());
  labelSelectMetadataLocation->setText(QCoreApplication::translate("Settings", "Metadata folder location", nullptr));
  labelMetadataLocation->setText(QCoreApplication::translate("Settings", "No metadata folder selected", nullptr));

#if QT_CONFIG(tooltip)
  buttonChooseMIALocation->setToolTip(
      QCoreApplication::translate("Settings", "Choose where the MIA folder is located", nullptr));
#endif
  buttonChooseMIALocation->setText(QString());
  labelSelectMIALocation->setText(QCoreApplication::translate("Settings", "MIA folder location", nullptr));
  labelMIALocation->setText(QCoreApplication::translate("Settings", "No MIA folder selected", nullptr));

#if QT_CONFIG(tooltip)
  buttonChooseRALocation->setToolTip(
      QCoreApplication::translate("Settings", "Choose where the RetroAchievements folder is located", nullptr));
#endif
  buttonChooseRALocation->setText(QString());
  labelSelectRALocation->setText(QCoreApplication::translate("Settings", "RetroAchievements folder location", nullptr));
  labelRALocation->setText(QCoreApplication::translate("Settings", "No RetroAchievements folder selected", nullptr));

  labelDownloadLocations->setText(QCoreApplication::translate("Settings", "Download locations", nullptr));
  labelCloneListMetadataDownloadURL->setText(
      QCoreApplication::translate("Settings", "Clone list and metadata download URL", nullptr));
  // Sets the wording only; whether the message is visible stays as it was.
  labelURLError->setText(QCoreApplication::translate("Settings", "URL isn't valid", nullptr));
}
