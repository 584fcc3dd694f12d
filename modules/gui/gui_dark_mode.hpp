#pragma once

// Whether the desktop uses a dark colour scheme, and the colours that stay readable on it: the
// link colour, the grey of secondary texts and the drop-down arrows.

#include <QColor>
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

// The contrast ratio of two colours by their relative luminance, from 1 (equal) to 21 (black and
// white); alpha is ignored.
double contrast_ratio(const QColor& first, const QColor& second);

// The colour that a page of a tab widget inside another tab widget's page (as the settings
// pages are) shows where nothing is drawn on it, with `palette` in the application's style, as
// drawn: the style may draw each page lighter than the one it sits on. The window colour without
// a widget application.
QColor tab_page_colour(const QPalette& palette);

// The grey of the window's secondary texts (the chosen paths and folders, "Settings are saved
// automatically") on `palette`: the grey nearest the forms' #777777 that keeps a contrast of at
// least 4.5:1 with the window colour and with a tab page's colour, the two surfaces these texts
// stand on (the page only when it is drawn nearer the window colour than the text colour):
// darker on a light palette, lighter on a dark one.
QColor secondary_text_colour(const QPalette& palette);

// The same texts while disabled: halfway between their grey and the window colour, so that they
// read as switched off on a light and on a dark palette alike.
QColor disabled_secondary_text_colour(const QPalette& palette);

// The images of the combo boxes' drop-down arrow, closed and open: drawn dark for a light
// palette, light for a dark one.
QString dropdown_arrow_down_image(bool dark);
QString dropdown_arrow_up_image(bool dark);

// The colours of the window's own push buttons (Process DAT files, Stop): their face at rest
// and at the start of the hover fade, their text and border, and the same while disabled.
struct PushButtonColours {
  QColor face, hover, text, border, disabled_face, disabled_text, disabled_border;
};

// The light scheme (light grey, pale green on hover, black text) or the dark one (dark grey, dark
// green on hover, light text), each with its text at 4.5:1 or more against every face.
PushButtonColours push_button_colours(bool dark);
