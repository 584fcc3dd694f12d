/*
 * Sets widget fonts for a platform, lets the user pick paths through a replaceable chooser, and
 * does small lookups over names, language codes and check boxes. set_path asks the chooser that
 * set_path_chooser installed, or the standard dialogs when there is none, and writes the result
 * into a label and a string of the caller. The installed chooser is shared by the whole program
 * and has no lock, so keep its use to the GUI thread.
 */
#include "modules/gui/gui_utils.hpp"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>

#include "modules/config/config.hpp"
#include "modules/gui/gui_widgets.hpp"

GuiPlatform current_platform() {
#if defined(Q_OS_WIN)
  return GuiPlatform::WINDOWS;
#elif defined(Q_OS_MACOS)
  return GuiPlatform::MACOS;
#elif defined(Q_OS_LINUX)
  return GuiPlatform::LINUX;
#else
  return GuiPlatform::OTHER;
#endif
}

namespace {

// Listed by preference: Qt falls back to a later family when an earlier one is missing. An empty
// list makes set_fonts leave the application's default family in place.
QStringList font_families(GuiPlatform platform) {
  switch (platform) {
    case GuiPlatform::WINDOWS: return {QStringLiteral("Segoe UI"), QStringLiteral("Tahoma"), QStringLiteral("Arial")};
    case GuiPlatform::MACOS:
      return {QStringLiteral(".AppleSystemUIFont"), QStringLiteral("Helvetica Neue"), QStringLiteral("Tahoma"),
              QStringLiteral("Arial")};
    case GuiPlatform::LINUX:
      return {QStringLiteral("Ubuntu"), QStringLiteral("DejaVu Sans"), QStringLiteral("FreeSans")};
    case GuiPlatform::OTHER: break;
  }
  return {};
}

void set_point_size(QWidget* widget, int points) {
  QFont font = widget->font();
  font.setPointSize(points);
  widget->setFont(font);
}

}  // namespace

void set_fonts(QWidget* parent) { set_fonts(parent, current_platform()); }

void set_fonts(QWidget* parent, GuiPlatform platform) {
  const QList<QWidget*> widgets = parent->findChildren<QWidget*>();

  // Must come before the general pass below, which reads each widget's size back from its font.
  if (platform == GuiPlatform::LINUX) {
    // The menu bar and the menus are descendants of the main window too, so this reaches them.
    for (QWidget* widget : widgets) set_point_size(widget, 10);
    const char* const small_widgets[] = {"labelGlobalSelectOutput", "labelGlobalOutputFolder",
                                         "buttonGlobalDefaultRegionOrder"};
    QList<QWidget*> found;
    for (const char* name : small_widgets) {
      if (auto* widget = parent->findChild<QWidget*>(QLatin1String(name))) found.append(widget);
    }
    // All or nothing: a window that has only one or two of these widgets keeps them at 10 points.
    // The 8 points must follow the 10-point loop, which would overwrite them.
    if (found.size() == static_cast<qsizetype>(std::size(small_widgets))) {
      for (QWidget* widget : found) set_point_size(widget, 8);
    }
  }

  const QStringList families = font_families(platform);
  for (QWidget* widget : widgets) {
    const QFont old_font = widget->font();
    // Starts from the application's default font, so only size and weight carry over; italics or
    // underlining set on the old font are dropped.
    QFont font;
    if (!families.isEmpty()) font.setFamilies(families);
    // pointSize() is -1 for a font sized in pixels, hence the check for a positive value below. On
    // macOS 8 becomes 12, while 13 stays 13.
    int points = old_font.pointSize();
    if (platform == GuiPlatform::MACOS && points == 8) points = 12;
    if (points > 0) {
      font.setPointSize(points);
    } else if (old_font.pixelSize() > 0) {
      // A font sized in pixels (by a style sheet) keeps its pixel size.
      font.setPixelSize(old_font.pixelSize());
    }
    font.setWeight(old_font.weight());
    widget->setFont(font);
  }
}

// ---- Path choosers ----

namespace {

// Empty until set_path_chooser fills it, and set_path takes empty to mean the standard dialogs.
PathChooser& active_path_chooser() {
  static PathChooser chooser;
  return chooser;
}

}  // namespace

QString choose_path_with_dialog(QWidget* parent, PathInput input_type, const QString& start_path,
                                const QString& caption) {
  QString filter;
  switch (input_type) {
    case PathInput::FOLDER: return QFileDialog::getExistingDirectory(nullptr, caption, start_path);
    case PathInput::CLONE: filter = QStringLiteral("Clone list (*.json)"); break;
    case PathInput::METADATA: filter = QStringLiteral("Metadata file (*.json)"); break;
    case PathInput::MIA: filter = QStringLiteral("MIA file (*.json)"); break;
    case PathInput::RA: filter = QStringLiteral("RetroAchievements file (*.json)"); break;
  }
  return QFileDialog::getOpenFileName(parent, caption, start_path, filter);
}

// Pass the returned chooser back in to restore it. The move leaves the stored function in an
// unspecified state, so the assignment has to follow at once.
PathChooser set_path_chooser(PathChooser chooser) {
  PathChooser previous = std::move(active_path_chooser());
  active_path_chooser() = std::move(chooser);
  return previous;
}

// current_path is taken by value, so a caller may pass the same string as parent_attr: the copy
// keeps the old path while parent_attr is rewritten.
void set_path(QWidget* parent, std::string current_path, ElisionLabel* label, std::string& parent_attr,
              PathInput input_type, const QString& caption) {
  const bool had_path = names_a_path(current_path);
  if (current_path.empty()) current_path = ".";
  const QString start = QString::fromStdString(current_path);

  const PathChooser& chooser = active_path_chooser();
  const QString chosen = chooser ? chooser(parent, input_type, start, caption)
                                 : choose_path_with_dialog(parent, input_type, start, caption);

  // On Windows "C:/dats/" is stored as "C:\dats", while "C:/" becomes "C:\". An empty result means
  // cancelled, and then an earlier path goes back exactly as it came, without this tidying.
  if (!chosen.isEmpty()) {
    // cleanPath drops a trailing separator (a root folder keeps its own).
    const QString path = QDir::toNativeSeparators(QDir::cleanPath(chosen));
    label->setText(path);
    parent_attr = path.toStdString();
  } else if (had_path) {
    label->setText(start);
    parent_attr = current_path;
  } else {
    parent_attr = ".";
  }
}

bool names_a_path(const std::string& field) { return !field.empty() && field != "."; }

QStringList to_qt(const std::vector<std::string>& texts) {
  QStringList out;
  out.reserve(static_cast<qsizetype>(texts.size()));
  for (const std::string& text : texts) out.push_back(QString::fromStdString(text));
  return out;
}

// The comparison is exact, case included, and repeats in `all` survive: {A, B, A, C} without {B}
// gives {A, A, C}.
std::vector<std::string> names_not_in(const std::vector<std::string>& all, const std::vector<std::string>& taken) {
  std::vector<std::string> out;
  for (const std::string& name : all)
    if (std::find(taken.begin(), taken.end(), name) == taken.end()) out.push_back(name);
  return out;
}

// Patterns are compared as plain text, not as expressions, and one that no language has adds
// nothing. The order of `patterns` wins over that of the languages: for patterns {x, y} and
// languages iterated as A=y, B=x, C=x the result is B, C, A.
std::vector<std::string> language_names_of(const Config& config, const std::vector<std::string>& patterns) {
  std::vector<std::string> names;
  for (const std::string& pattern : patterns)
    for (const auto& [name, code] : config.languages)
      if (code == pattern && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  return names;
}

// Anchoring matters because match() accepts a hit anywhere in the name: unanchored, "checkBox1"
// would also find "checkBox10". An invalid pattern finds nothing. The boxes still belong to their
// parents, so the pointers last only as long as the form's widgets.
std::vector<QCheckBox*> checkboxes_matching(QWidget* page, const QString& pattern) {
  const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
  std::vector<QCheckBox*> found;
  for (QCheckBox* box : page->findChildren<QCheckBox*>())
    if (expression.match(box->objectName()).hasMatch()) found.push_back(box);
  return found;
}
