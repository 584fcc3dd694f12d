#include "modules/gui/gui_utils.hpp"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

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

QStringList font_families(GuiPlatform platform) {
  switch (platform) {
    case GuiPlatform::WINDOWS:
      return {QStringLiteral("Segoe UI"), QStringLiteral("Tahoma"), QStringLiteral("Arial")};
    case GuiPlatform::MACOS:
      return {QStringLiteral(".AppleSystemUIFont"), QStringLiteral("Helvetica Neue"),
              QStringLiteral("Tahoma"), QStringLiteral("Arial")};
    case GuiPlatform::LINUX:
      return {QStringLiteral("Ubuntu"), QStringLiteral("DejaVu Sans"), QStringLiteral("FreeSans")};
    case GuiPlatform::OTHER:
      break;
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

  if (platform == GuiPlatform::LINUX) {
    // The menu bar and the menus are descendants of the main window too, so this reaches them.
    for (QWidget* widget : widgets) set_point_size(widget, 10);
    const char* const small_widgets[] = {"labelGlobalSelectOutput", "labelGlobalOutputFolder",
                                         "buttonGlobalDefaultRegionOrder"};
    QList<QWidget*> found;
    for (const char* name : small_widgets) {
      if (auto* widget = parent->findChild<QWidget*>(QLatin1String(name))) found.append(widget);
    }
    if (found.size() == static_cast<qsizetype>(std::size(small_widgets))) {
      for (QWidget* widget : found) set_point_size(widget, 8);
    }
  }

  const QStringList families = font_families(platform);
  for (QWidget* widget : widgets) {
    const QFont old_font = widget->font();
    QFont font;
    if (!families.isEmpty()) font.setFamilies(families);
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
