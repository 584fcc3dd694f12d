#include "modules/gui/gui_dark_mode.hpp"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

bool is_dark_palette(const QPalette& palette) {
  return palette.color(QPalette::Window).lightness() <
         palette.color(QPalette::WindowText).lightness();
}

bool dark_mode() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  return is_dark_palette(QGuiApplication::palette());
}

QString dark_mode_links(QString rich_text) {
  return rich_text.replace(QStringLiteral("color:#0000ff"), QStringLiteral("color:#47aae9"));
}
