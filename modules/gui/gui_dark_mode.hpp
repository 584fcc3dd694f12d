#pragma once

// Whether the desktop uses a dark colour scheme, and the link colour that stays readable on it.

#include <QString>

class QPalette;

// True when the palette's window colour is darker than its text colour.
bool is_dark_palette(const QPalette& palette);

// Whether the desktop uses a dark colour scheme, read from the application palette that the
// platform theme gives (Qt 6.4 reports no colour scheme of its own). Without a GUI application
// the answer cannot be determined and counts as light (false).
bool dark_mode();

// The rich text with every "color:#0000ff" (the forms' link colour) replaced by "color:#47aae9".
QString dark_mode_links(QString rich_text);
