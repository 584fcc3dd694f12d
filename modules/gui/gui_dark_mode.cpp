#include "modules/gui/gui_dark_mode.hpp"

#include <QApplication>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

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

// The grey of the forms' secondary texts, the start of the search for a readable one.
constexpr int FORM_GREY = 0x77;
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

QColor tab_page_colour(const QPalette& palette) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return palette.color(QPalette::Window);
  // Drawn rather than worked out: how light a page is depends on the style, and a page inside
  // another tab widget's page (as the settings pages are) is drawn on that page.
  QTabWidget outer;
  outer.setPalette(palette);
  auto* outer_page = new QWidget;
  auto* layout = new QVBoxLayout(outer_page);
  auto* inner = new QTabWidget;
  inner->addTab(new QWidget, QStringLiteral("Page"));
  layout->addWidget(inner);
  outer.addTab(outer_page, QStringLiteral("Page"));
  outer.resize(200, 200);
  const QImage image = outer.grab().toImage();
  const QPoint middle = inner->mapTo(&outer, inner->rect().center() + QPoint(0, inner->height() / 4));
  return image.pixelColor(middle);
}

QColor secondary_text_colour(const QPalette& palette) {
  // The form's grey, darkened on a light palette and lightened on a dark one only as far as the
  // surfaces need.
  const bool dark = is_dark_palette(palette);
  const QColor window = palette.color(QPalette::Window);
  const QColor page = tab_page_colour(palette);
  // A page drawn nearer the text colour than the window's (a scheme with light buttons on dark
  // windows) is no surface a grey could stand out on; only the window counts then.
  const bool page_counts = contrast_ratio(page, palette.color(QPalette::WindowText)) > contrast_ratio(page, window);
  const auto readable = [&](int grey) {
    const QColor text(grey, grey, grey);
    return contrast_ratio(text, window) >= SECONDARY_TEXT_CONTRAST &&
           (!page_counts || contrast_ratio(text, page) >= SECONDARY_TEXT_CONTRAST);
  };
  int level = FORM_GREY;
  const int step = dark ? 1 : -1;
  while (level > 0 && level < 0xff && !readable(level)) level += step;
  return QColor(level, level, level);
}

PushButtonColours push_button_colours(bool dark) {
  if (!dark) {
    return {QColor(0xd3, 0xd3, 0xd3), QColor(0xc3, 0xf1, 0xd6), QColor(0, 0, 0),         QColor(0x99, 0x99, 0x99),
            QColor(0xcc, 0xcc, 0xcc), QColor(0x77, 0x77, 0x77), QColor(0xbf, 0xbf, 0xbf)};
  }
  return {QColor(0x4a, 0x4a, 0x4a), QColor(0x2d, 0x6a, 0x48), QColor(0xf2, 0xf2, 0xf2), QColor(0x80, 0x80, 0x80),
          QColor(0x38, 0x38, 0x38), QColor(0x8c, 0x8c, 0x8c), QColor(0x4a, 0x4a, 0x4a)};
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
