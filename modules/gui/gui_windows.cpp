/*
 * Builds three secondary windows and joins their widgets to the main window's settings and the
 * title naming rules. In the settings dialog, folder labels hold display text while the fields are
 * references to the main window's strings, so a chooser, a valid address or a reset must bring
 * both up to date before the save callback runs. Folder paths pass through one helper that makes
 * them absolute before a label shows them. The title tool stores nothing between keys: it derives
 * all three results again from the typed text and its own config copy.
 */
#include "modules/gui/gui_windows.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "modules/base/text.hpp"
#include "modules/constants.hpp"
#include "modules/gui/gui_dark_mode.hpp"
#include "modules/gui/gui_utils.hpp"
#include "modules/gui/gui_widgets.hpp"
#include "modules/titletools.hpp"

namespace {

// A Config path as the main window's fields hold it: UTF-8, in the platform's own form.
std::string from_path(const std::filesystem::path& path) {
  // Goes through UTF-16 because the narrow string of a path on Windows need not be UTF-8.
  return QDir::toNativeSeparators(QString::fromStdU16String(path.u16string())).toStdString();
}

// Looks the text up in the translation context "Settings"; with no translation installed it comes
// back unchanged.
QString settings_text(const char* text) { return QCoreApplication::translate("Settings", text); }

// The folder a data folder row shows: the main window's folder, or the row's default when the
// field holds none. An empty field must not read as the working folder, or the next save would
// store the working folder as the data folder.
QString data_folder_display(const std::string& field, const std::filesystem::path& default_folder) {
  return absolute_display_path(names_a_path(field) ? field : from_path(default_folder));
}

}  // namespace

// Makes the path absolute first, then resolves links in the part that exists and appends the rest
// in normal form, so a folder not yet created still shows. If the file system reports an error,
// the unresolved absolute text is used. With working folder /home/u and no links, "lists/../dats/"
// shows as /home/u/dats.
QString absolute_display_path(const std::string& path) {
  namespace fs = std::filesystem;
  const QString absolute =
      QDir::current().absoluteFilePath(path.empty() ? QStringLiteral(".") : QString::fromStdString(path));
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(fs::path(absolute.toStdU16String()), error);
  // A folder written with a trailing separator shows without it, as a chooser gives it.
  const QString text = error ? absolute : QString::fromStdU16String(resolved.u16string());
  return QDir::toNativeSeparators(QDir::cleanPath(text));
}

// ---- Settings dialog ----

SettingsWindow::SettingsWindow(const Config& config, SettingsFields fields, SettingsSave save, QWidget* parent)
    : QDialog(parent), config(config), fields(fields), save(std::move(save)) {
  ui.setupUi(this);
  ui.labelURLError->hide();

  // The replacements come before everything below that uses the labels: the rows table copies
  // these pointers, and an earlier copy would keep the form's discarded label.
  replace_folder_label(ui.labelCloneListsLocation, settings_text("No clone list folder selected"));
  replace_folder_label(ui.labelMetadataLocation, settings_text("No metadata folder selected"));
  replace_folder_label(ui.labelMIALocation, settings_text("No MIA folder selected"));
  replace_folder_label(ui.labelRALocation, settings_text("No RetroAchievements folder selected"));
  replace_folder_label(ui.labelQuickImportLocation, settings_text("No quick import folder selected"));

  set_fonts(this);

  ui.labelCloneListsLocation->setText(data_folder_display(this->fields.clone_lists_folder, config.path_clone_list));
  ui.labelMetadataLocation->setText(data_folder_display(this->fields.metadata_folder, config.path_metadata));
  ui.labelMIALocation->setText(data_folder_display(this->fields.mia_folder, config.path_mia));
  ui.labelRALocation->setText(data_folder_display(this->fields.ra_folder, config.path_ra));
  // Without a chosen folder the label keeps its placeholder text, as this row shows no default.
  if (names_a_path(this->fields.quick_import_folder)) {
    ui.labelQuickImportLocation->setText(absolute_display_path(this->fields.quick_import_folder));
  }

  // Setting the text from code emits no keyPressed, so opening the dialog neither checks nor saves
  // the address.
  ui.lineEditCloneListDownloadLocation->setText(QString::fromStdString(this->fields.clone_list_metadata_url));

  QWidget* main_window = parent;
  // Each field pointer is the address of the main window's own string, since the members of
  // SettingsFields are references. The table ends with the constructor, so the handlers copy the
  // pointers out of it.
  const struct {
    QPushButton* button;
    ElisionLabel* label;
    std::string* field;
  } rows[] = {
      {ui.buttonChooseCloneListsLocation, ui.labelCloneListsLocation, &this->fields.clone_lists_folder},
      {ui.buttonChooseMetadataLocation, ui.labelMetadataLocation, &this->fields.metadata_folder},
      {ui.buttonChooseMIALocation, ui.labelMIALocation, &this->fields.mia_folder},
      {ui.buttonChooseRALocation, ui.labelRALocation, &this->fields.ra_folder},
      {ui.buttonChooseQuickImportLocation, ui.labelQuickImportLocation, &this->fields.quick_import_folder},
  };
  for (const auto& row : rows) {
    std::string* field = row.field;
    ElisionLabel* label = row.label;
    connect(row.button, &QPushButton::clicked, this,
            [main_window, field, label] { set_path(main_window, *field, label, *field); });
  }
  connect(ui.lineEditCloneListDownloadLocation, &CustomLineEdit::keyPressed, this,
          [this] { url_entry(ui.lineEditCloneListDownloadLocation->text()); });
  // Connected after the choosers, so each save runs once the chooser has closed and its label
  // shows the choice.
  for (const auto& row : rows) {
    // Runs after every click, whether or not the chooser changed the folder.
    connect(row.button, &QPushButton::clicked, this, [this] {
      if (this->save) this->save(*this);
    });
  }
  connect(ui.pushButtonReset, &QPushButton::clicked, this, [this] { reset_config(); });
}

// Takes the pointer by reference so that the form's member ends up naming the new label. The
// parent frame and object name must be read before the old label loses its name; the frame owns
// the new label.
ElisionLabel* SettingsWindow::replace_folder_label(ElisionLabel*& form_label, const QString& no_folder_text) {
  QWidget* frame = form_label->parentWidget();
  const QString name = form_label->objectName();
  form_label->hide();
  // Nameless until it is gone, so a search by object name finds only the dialog's label.
  form_label->setObjectName(QString());
  // Deletion waits for the event loop, and a nested modal loop does not carry out deletions
  // requested before it began, so the old label may outlast the opening of the dialog.
  form_label->deleteLater();
  auto* label = new ElisionLabel(no_folder_text, Qt::ElideLeft, frame);
  label->setObjectName(name);
  label->setGeometry(QRect(56, 20, 520, 20));
  label->setStyleSheet(QStringLiteral("color: %1").arg(secondary_text_colour(label->palette()).name()));
  label->setText(no_folder_text);
  form_label = label;
  return label;
}

bool SettingsWindow::is_valid_download_address(const QString& url) {
  // Surrounding white space is refused, not trimmed, so the stored address is exactly the text in
  // the field.
  if (url.isEmpty() || url.trimmed() != url) return false;
  const QUrl address(url, QUrl::StrictMode);
  // Text without a scheme parses as a relative URL and stops here.
  if (!address.isValid() || address.isRelative()) return false;
  // QUrl gives the scheme in lower case, so "HTTPS" passes the comparison too.
  const QString scheme = address.scheme();
  if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) return false;
  return !address.host().isEmpty();
}

// Runs on partial text as well: while an https address is typed, the error shows until the first
// character of the host, and from then on each key stores and saves. During the invalid stage the
// field keeps its last value.
void SettingsWindow::url_entry(const QString& url) {
  if (url.isEmpty()) {
    fields.clone_list_metadata_url = config.clone_list_metadata_download_location;
    return;
  }
  if (!is_valid_download_address(url)) {
    ui.labelURLError->show();
    return;
  }
  ui.labelURLError->hide();
  fields.clone_list_metadata_url = url.toStdString();
  // Calling an empty std::function would throw, so a dialog made without a save only updates the
  // fields.
  if (save) save(*this);
}

void SettingsWindow::reset_config() {
  const std::string clone_lists = from_path(config.path_clone_list);
  const std::string metadata = from_path(config.path_metadata);
  const std::string mia = from_path(config.path_mia);
  const std::string ra = from_path(config.path_ra);
  const std::string& address = config.clone_list_metadata_download_location;

  ui.labelCloneListsLocation->setText(absolute_display_path(clone_lists));
  ui.labelMetadataLocation->setText(absolute_display_path(metadata));
  ui.labelMIALocation->setText(absolute_display_path(mia));
  ui.labelRALocation->setText(absolute_display_path(ra));
  ui.labelQuickImportLocation->setText(settings_text("No quick import folder selected"));
  ui.lineEditCloneListDownloadLocation->setText(QString::fromStdString(address));

  // The fields take the paths as config holds them; the absolute form is for the labels alone.
  fields.clone_lists_folder = clone_lists;
  fields.metadata_folder = metadata;
  fields.mia_folder = mia;
  fields.ra_folder = ra;
  fields.quick_import_folder = from_path(config.path_quick_import);
  fields.clone_list_metadata_url = address;

  ui.labelURLError->hide();
  // Comes last because the save reads folders from the labels and the address from the main
  // window.
  if (save) save(*this);
}

// ---- About dialog ----

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
  ui.setupUi(this);
  if (dark_mode()) {
    ui.labelName->setText(dark_mode_links(ui.labelName->text()));
    ui.labelCreditIcons8->setText(dark_mode_links(ui.labelCreditIcons8->text()));
  }
  set_fonts(this);
  ui.labelVersion->setText(QStringLiteral("Version: %1").arg(QString::fromStdString(PROGRAM_VERSION)));
}

// ---- Title tool ----

TitleToolWindow::TitleToolWindow(const Config& config) : QMainWindow(nullptr), config(config) {
  ui.setupUi(this);
  if (dark_mode()) {
    ui.labelContribute->setText(dark_mode_links(ui.labelContribute->text()));
    const QString dark_field = QStringLiteral("QLineEdit {background-color: #4a4a4a;}");
    ui.lineEditShortName->setStyleSheet(dark_field);
    ui.lineEditGroupName->setStyleSheet(dark_field);
    ui.lineEditRegionFreeName->setStyleSheet(dark_field);
  }
  set_fonts(this);
  connect(ui.lineEditEnterName, &CustomLineEdit::keyPressed, this, [this] { update_names(); });
}

// Each search starts past the previous " (", and a tag runs to the next one or to the end of the
// name. "Game (USA) (Rev 1) (USA)" gives "(USA)" and "(Rev 1)", while "Game (USA) [b]" gives the
// single tag "(USA) [b]". A name without " (" gives none.
std::vector<std::string> TitleToolWindow::name_tags(const std::string& name) {
  std::vector<std::string> tags;
  std::size_t at = name.find(" (");
  while (at != std::string::npos) {
    const std::size_t next = name.find(" (", at + 2);
    std::string tag = "(" + name.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
    // A linear search keeps the tags in name order, which a sorted set would lose.
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
    at = next;
  }
  return tags;
}

void TitleToolWindow::update_names() {
  // Decoding comes before the tags are cut, so the tags and the name given to the rules hold the
  // same characters.
  const std::string name = Text::html_unescape(ui.lineEditEnterName->text().toStdString());
  const std::vector<std::string> tags = name_tags(name);
  ui.lineEditShortName->setText(QString::fromStdString(TitleTools::get_short_name(name, tags, config)));
  ui.lineEditGroupName->setText(QString::fromStdString(TitleTools::get_group_name(name, config)));
  ui.lineEditRegionFreeName->setText(QString::fromStdString(TitleTools::get_region_free_name(name, tags, config)));
}
