#include "modules/gui/gui_dark_mode.hpp"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

// The relative luminance of a colour (0 for black, 1 for white).
double luminance(const QColor& colour) {
  const auto channel = [](double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

constexpr int LIGHT_PALETTE_GREY = 0x77;
constexpr double SECONDARY_TEXT_CONTRAST = 4.5;

}  // namespace

bool is_dark_palette(const QPalette& palette) {
  return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

bool dark_mode() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  return is_dark_palette(QGuiApplication::palette());
}

QString dark_mode_links(QString rich_text) {
  return rich_text.replace(QStringLiteral("color:#0000ff"), QStringLiteral("color:#47aae9"));
}

double contrast_ratio(const QColor& first, const QColor& second) {
  const double a = luminance(first);
  const double b = luminance(second);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor secondary_text_colour(const QPalette& palette) {
  int level = LIGHT_PALETTE_GREY;
  if (!is_dark_palette(palette)) return QColor(level, level, level);
  // The grey the light palette uses, lightened only as far as a dark window needs.
  const QColor window = palette.color(QPalette::Window);
  while (level < 0xff && contrast_ratio(QColor(level, level, level), window) < SECONDARY_TEXT_CONTRAST) ++level;
  return QColor(level, level, level);
}

QColor disabled_secondary_text_colour(const QPalette& palette) {
  const QColor text = secondary_text_colour(palette);
  const QColor window = palette.color(QPalette::Window);
  return QColor((text.red() + window.red()) / 2, (text.green() + window.green()) / 2,
                (text.blue() + window.blue()) / 2);
}

QString dropdown_arrow_down_image(bool dark) {
  return dark ? QStringLiteral(":/dropdowns/images/dropdown-arrow-down-dark.svg")
              : QStringLiteral(":/dropdowns/images/dropdown-arrow-down.svg");
}

QString dropdown_arrow_up_image(bool dark) {
  return dark ? QStringLiteral(":/dropdowns/images/dropdown-arrow-up-dark.svg")
              : QStringLiteral(":/dropdowns/images/dropdown-arrow-up.svg");
}
