// The nine pages of the Global and the System settings tab widgets of the main window form. Each
// page is built by one member of Ui_MainWindow for both scopes; the objects are named and stored
// in their fields through the SCOPED, EITHER and ONLY slots of pellix_ui_scoped.hpp.

#include <QAbstractItemView>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QMargins>
#include <QPalette>
#include <QRect>
#include <QSize>
#include <QSizePolicy>

#include <initializer_list>

#include "modules/gui/gui_dark_mode.hpp"
#include "modules/gui/pellix_ui.hpp"
#include "modules/gui/pellix_ui_scoped.hpp"

namespace {

// Builds the widget trees of the settings pages, once for the Global and once for the System
// scope. Small helpers at the top set fonts, policies, palettes and spacers; larger ones assemble
// path rows, list panes, button columns and text panes from them. A setup member first calls
// build_page, which creates the scroll area, header and separator and returns the content layout,
// and then appends its own rows to that layout from top to bottom. Objects are shared through the
// form's fields: a slot is filled when its object is made, so reading a field has to come after
// the call that fills it.
const char* const FOLDER_CHOOSER_ICON = ":/pellixFiles/images/icons8-live-folder-80.png";
const char* const FILE_CHOOSER_ICON = ":/pellixFiles/images/icons8-diff-files-80.png";
const char* const CLEAR_ICON = ":/pellixFiles/images/icons8-multiply-80.png";
const char* const ALL_RIGHT_ICON = ":/arrows/images/icons8-end-100.png";
const char* const RIGHT_ICON = ":/arrows/images/icons8-sort-right-100.png";
const char* const LEFT_ICON = ":/arrows/images/icons8-sort-left-100.png";
const char* const ALL_LEFT_ICON = ":/arrows/images/icons8-skip-to-start-100.png";
const char* const UP_ICON = ":/arrows/images/icons8-sort-up-100.png";
const char* const DOWN_ICON = ":/arrows/images/icons8-sort-down-100.png";

// ---- Small settings shared by many widgets ----

void set_policy(QWidget* widget, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical) {
  // The new policy replaces the widget's old one as a whole, so the height-for-width flag is read
  // from the old policy and carried over. The flag is taken as it stands at this moment; a setting
  // that changes it has to be made before this call to be kept.
  QSizePolicy policy(horizontal, vertical);
  policy.setHorizontalStretch(0);
  policy.setVerticalStretch(0);
  policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
  widget->setSizePolicy(policy);
}

// The font starts as a default QFont and only size and weight are set explicitly, so family and
// the rest still come from the parent or the application. Setting bold to false is not idle: it
// keeps the widget from inheriting a bold parent. setFont replaces earlier explicit settings, so
// calling this after set_bold on the same widget loses the bold.
void set_point_size(QWidget* widget, int points) {
  QFont font;
  font.setPointSize(points);
  font.setBold(false);
  widget->setFont(font);
}

// Only the weight is set, which leaves the size to be inherited. Like set_point_size it replaces
// the widget's font settings as a whole, so the two cannot be combined by calling one after the
// other; a widget that needs both builds its own font, as make_arrow_button does.
void set_bold(QWidget* widget) {
  QFont font;
  font.setBold(true);
  widget->setFont(font);
}

// A frame that draws nothing: no frame shape, line width 0.
void make_bare(QFrame* frame) {
  frame->setFrameShape(QFrame::NoFrame);
  frame->setLineWidth(0);
}

// The empty QSize leaves the size to the image file. Only the Normal/Off picture is registered,
// and Qt derives the other modes, such as the disabled look, from it. A resource path that does
// not exist raises no error here, it just gives a button without a picture, so check a changed
// path by eye.
QIcon icon_from(const char* resource) {
  QIcon icon;
  icon.addFile(QString::fromLatin1(resource), QSize(), QIcon::Normal, QIcon::Off);
  return icon;
}

// Sets the margins that are given and keeps the layout's own for the others (-1).
void set_margins(QLayout* layout, int left, int top, int right, int bottom) {
  // The margins in force are read first because setContentsMargins takes all four at once. For
  // example, (0, -1, -1, -1) sets the left margin to 0 and writes the other three back unchanged.
  // Any negative number counts as "keep", so a negative margin cannot be set through this
  // function.
  const QMargins current = layout->contentsMargins();
  layout->setContentsMargins(left < 0 ? current.left() : left, top < 0 ? current.top() : top,
                             right < 0 ? current.right() : right, bottom < 0 ? current.bottom() : bottom);
}

// The size policies are given as horizontal, then vertical. An expanding spacer treats its height
// as a preference: with (20, 40) it asks for 40 pixels, grows into spare room and can shrink to
// nothing when the page is short. The result has no owner until it is added to a layout, which
// then deletes it.
QSpacerItem* vertical_expanding(int width, int height) {
  return new QSpacerItem(width, height, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// Unlike vertical_expanding, this gap neither grows nor shrinks, so it suits distances that must
// stay the same at any window height. The width acts as a minimum for the column it stands in.
QSpacerItem* vertical_fixed(int width, int height) {
  return new QSpacerItem(width, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
}

// Used at the end of a row to soak up the spare width, so that the fixed-width panes before it
// stay together on the left instead of being spread across the page.
QSpacerItem* horizontal_expanding(int width, int height) {
  return new QSpacerItem(width, height, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// A gap of exact width, needed in the rows made by build_area, because their layout spacing is 0
// and neighbours would otherwise touch.
QSpacerItem* horizontal_fixed(int width, int height) {
  return new QSpacerItem(width, height, QSizePolicy::Fixed, QSizePolicy::Minimum);
}

// The separator lines under the page headings: plain, dark grey, lighter when disabled.
void make_separator(QFrame* line) {
  // A plain QFrame line is drawn in the WindowText colour, which is why that is the one role
  // changed here. The three colour groups are set separately because a disabled page has its own
  // lighter grey, 120 instead of 85.
  QPalette palette;
  const QBrush dark(QColor(85, 85, 85));
  palette.setBrush(QPalette::Active, QPalette::WindowText, dark);
  palette.setBrush(QPalette::Inactive, QPalette::WindowText, dark);
  palette.setBrush(QPalette::Disabled, QPalette::WindowText, QBrush(QColor(120, 120, 120)));
  line->setPalette(palette);
  line->setFrameShadow(QFrame::Plain);
  line->setFrameShape(QFrame::HLine);
}

// Grey text for the path labels, fainter while disabled.
QPalette path_label_palette() {
  QPalette palette;
  // Both greys are worked out from the default palette before the loop below changes it. They are
  // computed when the label is built and then stored as fixed colours, so a later change of the
  // application's palette does not by itself recompute them.
  const QBrush grey(secondary_text_colour(palette));
  const QBrush black(QColor(0, 0, 0));
  const QBrush disabled_grey(disabled_secondary_text_colour(palette));
  // WindowText and Text get different colours while the label is enabled: grey for the first,
  // black for the second. A plain QLabel draws its text with WindowText. In the disabled group
  // both roles share the fainter grey.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setBrush(group, QPalette::WindowText, grey);
    palette.setBrush(group, QPalette::Text, black);
  }
  palette.setBrush(QPalette::Disabled, QPalette::WindowText, disabled_grey);
  palette.setBrush(QPalette::Disabled, QPalette::Text, disabled_grey);
  return palette;
}

// The frames around the option line edits show the page's background: their surface colours are
// fully transparent, and so are their text colours while disabled.
QPalette see_through_palette() {
  QPalette palette;
  const QBrush clear(QColor(0, 0, 0, 0));
  const QBrush black(QColor(0, 0, 0));
  const QBrush white(QColor(255, 255, 255));
  // These are the background and bevel roles, which get alpha 0 in each of the three groups. Base
  // is kept out of this list because it has to stay white while enabled, as the field behind typed
  // text; it is set on its own at the end of the loop.
  const QPalette::ColorRole surfaces[] = {QPalette::Window, QPalette::Button,   QPalette::AlternateBase,
                                          QPalette::Light,  QPalette::Midlight, QPalette::Dark,
                                          QPalette::Mid,    QPalette::Shadow};
  const QPalette::ColorRole texts[] = {QPalette::WindowText, QPalette::Text, QPalette::ButtonText};
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    for (const QPalette::ColorRole role : surfaces) palette.setBrush(group, role, clear);
    // Child widgets inherit their parent's palette unless they set their own, so this choice
    // reaches the labels and line edits in the frame too. Enabled gives black text on a white
    // Base; disabled gives alpha 0 for both, so disabling the frame makes the texts vanish rather
    // than turn grey.
    const bool disabled = group == QPalette::Disabled;
    for (const QPalette::ColorRole role : texts) {
      palette.setBrush(group, role, disabled ? clear : black);
    }
    palette.setBrush(group, QPalette::Base, disabled ? clear : white);
  }
  return palette;
}

// The rich-text help labels: wrapped, top-left, with links that open in the web browser.
void make_help_label(QLabel* label) {
  // Rich text is stated outright, so Qt does not have to guess the format from the content. The
  // interaction flags at the end allow following links by mouse or keyboard but leave out text
  // selection; without the two link flags setOpenExternalLinks would have nothing to act on.
  label->setTextFormat(Qt::RichText);
  label->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(true);
  label->setOpenExternalLinks(true);
  label->setTextInteractionFlags(Qt::LinksAccessibleByKeyboard | Qt::LinksAccessibleByMouse);
}

// A bold sub-heading inside a page.
void make_sub_heading(QLabel* label) {
  label->setMinimumSize(QSize(0, 20));
  set_bold(label);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
}

// The caption above a list or a text box.
void make_caption(QLabel* label) {
  set_policy(label, QSizePolicy::Preferred, QSizePolicy::Preferred);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
}

// ---- Path rows ----

// A path chooser or clear button: 44 x 48, an icon and no text.
void make_path_button(QPushButton* button, const char* icon) {
  // Policy, minimum and maximum size all pin the button down, so a long path beside it cannot
  // squeeze it and a wide window cannot stretch it. The 32 x 32 icon leaves a border of 6 pixels
  // at the sides and 8 above and below.
  set_policy(button, QSizePolicy::Fixed, QSizePolicy::Fixed);
  button->setMinimumSize(QSize(44, 48));
  button->setMaximumSize(QSize(44, 48));
  set_point_size(button, 10);
  button->setIcon(icon_from(icon));
  button->setIconSize(QSize(32, 32));
  button->setFlat(false);
}

void make_path_caption(QLabel* caption) {
  caption->setMinimumSize(QSize(400, 0));
  set_point_size(caption, 8);
}

void make_path_label(ElisionLabel* label) {
  // Expanding lets the path take the width left over by the buttons, so as much of it as possible
  // is readable. The minimum of 400 matches the caption's, which keeps the two lines of a row
  // equally wide at the narrow end.
  set_policy(label, QSizePolicy::Expanding, QSizePolicy::Preferred);
  label->setMinimumSize(QSize(400, 0));
  label->setPalette(path_label_palette());
  set_point_size(label, 8);
}

// The slots of one path row: its layouts, its buttons (clear, if any, then choose), its caption
// and its path label.
struct PathRowSlots {
  // The struct is filled by position, so the order of the members is part of its use. The clear
  // slot is a pointer because it is optional: null means the row has no clear button. What it
  // points to has to live until build_path_row returns; nothing keeps the pointer longer.
  FormSlot<QHBoxLayout> row;
  FormSlot<QVBoxLayout> texts;
  FormSlot<QPushButton>* clear;
  FormSlot<QPushButton> choose;
  const char* choose_icon;
  FormSlot<QLabel> caption;
  FormSlot<ElisionLabel> path;
};

// Builds a path row inside `contents` and returns its layout.
QHBoxLayout* build_path_row(const PathRowSlots& parts, QFrame* contents) {
  // The row starts without a parent, so the caller has to add the returned layout to one of its
  // own. The buttons and labels are given `contents` as their parent directly and belong to the
  // frame even before the layouts are joined.
  QHBoxLayout* row = make_named(parts.row);
  row->setSpacing(6);
  set_margins(row, 0, -1, -1, -1);
  // The clear button, when present, comes first and so stands to the left of the chooser. The
  // Global output row passes null and begins with the chooser; the System rows pass a slot and
  // show both. make_named has to run before the slot's field is read on the next line.
  if (parts.clear != nullptr) {
    make_path_button(make_named(*parts.clear, contents), CLEAR_ICON);
    row->addWidget(parts.clear->field);
  }
  QPushButton* choose = make_named(parts.choose, contents);
  make_path_button(choose, parts.choose_icon);
  row->addWidget(choose);
  QVBoxLayout* texts = make_named(parts.texts);
  QLabel* caption = make_named(parts.caption, contents);
  make_path_caption(caption);
  texts->addWidget(caption);
  // Eliding on the left cuts away the beginning of a path that is too long and keeps its end, so
  // the file or folder name, the part that tells paths apart, stays visible.
  ElisionLabel* path = make_named(parts.path, QString(), Qt::ElideLeft, contents);
  make_path_label(path);
  texts->addWidget(path);
  row->addLayout(texts);
  return row;
}

// ---- Selection areas ----

// A move or order button: 40 x 41, bold Arial, an icon and no text.
QPushButton* make_arrow_button(FormSlot<QPushButton> slot, QWidget* parent, const char* icon, bool small_icon) {
  QPushButton* button = make_named(slot, parent);
  button->setMinimumSize(QSize(40, 41));
  button->setMaximumSize(QSize(40, 41));
  // The font is built here in one piece because family, size and weight are all needed, and
  // set_point_size followed by set_bold would keep only the weight.
  QFont font;
  font.setFamilies({QStringLiteral("Arial")});
  font.setPointSize(10);
  font.setBold(true);
  button->setFont(font);
  button->setIcon(icon_from(icon));
  // Without this call the icon keeps the default size of the widget style. In the columns below
  // the right, all-right and all-left icons ask for 16 x 16, while the left, up and down icons use
  // the default.
  if (small_icon) button->setIconSize(QSize(16, 16));
  return button;
}

// The settings every selection list shares; only the lists of available entries sort.
void make_selection_list(QListWidget* list, bool sorted) {
  // The width is fixed by policy, with 220 as the lower limit, while the height grows with the
  // page. Spare width therefore goes to the expanding spacer at the end of the row, not to the
  // lists.
  set_policy(list, QSizePolicy::Fixed, QSizePolicy::Expanding);
  list->setMinimumSize(QSize(220, 0));
  list->setFrameShape(QFrame::Box);
  list->setTabKeyNavigation(true);
  list->setDropIndicatorShown(true);
  // Entries can be dragged between lists and within one, and the default move action takes the
  // entry out of its source, so a drag does not leave a duplicate behind.
  list->setDragDropMode(QAbstractItemView::DragDrop);
  list->setDefaultDropAction(Qt::MoveAction);
  list->setAlternatingRowColors(false);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // A sorting list puts a new entry at its sorted place, whatever position it was dropped at. That
  // suits the available entries, but it would destroy an order made by hand, so lists whose order
  // matters must pass false.
  list->setSortingEnabled(sorted);
}

// A list pane: a frame holding a caption above a list. Returns the frame.
template <class List>
QFrame* build_list_pane(QWidget* parent, FormSlot<QFrame> frame_slot, FormSlot<QVBoxLayout> layout_slot,
                        FormSlot<QLabel> caption_slot, FormSlot<List> list_slot, bool sorted) {
  // List is deduced from the slot and has to derive from QListWidget, because make_selection_list
  // takes it as one. The frame is the parent of both caption and list, and only the frame is
  // returned: the caller adds it to a row, and the list itself is reached through its field.
  QFrame* frame = make_named(frame_slot, parent);
  set_policy(frame, QSizePolicy::Fixed, QSizePolicy::Preferred);
  make_bare(frame);
  QVBoxLayout* layout = make_named(layout_slot, frame);
  layout->setSpacing(10);
  layout->setContentsMargins(0, 0, 0, 0);
  QLabel* caption = make_named(caption_slot, frame);
  make_caption(caption);
  layout->addWidget(caption);
  List* list = make_named(list_slot, frame);
  make_selection_list(list, sorted);
  layout->addWidget(list);
  return frame;
}

// One button of a column: its slot, icon and whether it shows a 16 x 16 icon.
struct ArrowButton {
  // The slot is held by value and only names where the button goes; the button itself is created
  // when build_button_column walks the list. The order of the entries is the order of the buttons
  // from top to bottom.
  FormSlot<QPushButton> slot;
  const char* icon;
  bool small_icon;
};

// A button column: a frame 64 wide with its buttons between two expanding spacers, and the fixed
// bottom buffer where one is given (stored in `*buffer`). Returns the frame.
QFrame* build_button_column(QWidget* parent, FormSlot<QFrame> frame_slot, FormSlot<QVBoxLayout> layout_slot,
                            std::initializer_list<ArrowButton> buttons, QSpacerItem** buffer = nullptr) {
  QFrame* frame = make_named(frame_slot, parent);
  // Minimum and maximum width are both 64, while the maximum height stays at Qt's own limit, so
  // the column is rigid sideways and free to follow the height of the lists next to it.
  frame->setMinimumSize(QSize(64, 0));
  frame->setMaximumSize(QSize(64, QWIDGETSIZE_MAX));
  make_bare(frame);
  QVBoxLayout* layout = make_named(layout_slot, frame);
  // Equal expanding spacers above and below share the spare height and so centre the buttons.
  // Leaving one out would push the buttons to that edge.
  layout->addItem(vertical_expanding(20, 40));
  for (const ArrowButton& button : buttons) {
    layout->addWidget(make_arrow_button(button.slot, frame, button.icon, button.small_icon));
  }
  layout->addItem(vertical_expanding(20, 40));
  // The buffer sits below the lower spacer and takes 53 pixels from the height that the two
  // spacers share, so the buttons move up by about half of that, some 26 pixels. The layout owns
  // the spacer once it is added; the pointer handed back is for access and must not be deleted by
  // its holder.
  if (buffer != nullptr) {
    *buffer = vertical_fixed(20, 53);
    layout->addItem(*buffer);
  }
  return frame;
}

// The frame of a selection area, with its horizontal layout.
QHBoxLayout* build_area(QFrame* area, FormSlot<QHBoxLayout> layout_slot) {
  // Spacing and margins are 0, so the panes of a row touch unless something stands between them.
  // On the list pages the button columns give that distance, on the text pages fixed spacers do.
  area->setMinimumSize(QSize(0, 64));
  area->setFrameShape(QFrame::NoFrame);
  QHBoxLayout* layout = make_named(layout_slot, area);
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  return layout;
}

// ---- Text boxes ----

void make_text_box(CustomTextEdit* edit) {
  set_policy(edit, QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
  edit->setMinimumSize(QSize(0, 100));
  edit->setFrameShape(QFrame::Box);
  // Tab moves on to the next widget instead of typing a tab character, which keeps the page usable
  // from the keyboard. With rich text refused, pasted text loses its formatting and only the
  // characters arrive.
  edit->setTabChangesFocus(true);
  edit->setAcceptRichText(false);
}

// A text box pane: a frame holding a caption above a text box. Returns the frame.
QFrame* build_text_pane(QWidget* parent, FormSlot<QFrame> frame_slot, FormSlot<QVBoxLayout> layout_slot,
                        FormSlot<QLabel> caption_slot, FormSlot<CustomTextEdit> edit_slot) {
  QFrame* frame = make_named(frame_slot, parent);
  // Built like build_list_pane, but with an expanding width: text panes share the row between
  // them, where list panes keep their width and leave the rest to a spacer.
  set_policy(frame, QSizePolicy::Expanding, QSizePolicy::Preferred);
  make_bare(frame);
  QVBoxLayout* layout = make_named(layout_slot, frame);
  layout->setSpacing(10);
  layout->setContentsMargins(0, 0, 0, 0);
  QLabel* caption = make_named(caption_slot, frame);
  make_caption(caption);
  layout->addWidget(caption);
  CustomTextEdit* edit = make_named(edit_slot, frame);
  make_text_box(edit);
  layout->addWidget(edit);
  return frame;
}

// ---- The page skeleton ----

// The slots of the objects that every page has.
struct PageSlots {
  // The page is the one member here that is a finished widget; the others are slots for objects
  // that build_page and build_header create. It therefore has to exist before a PageSlots is put
  // together, since its pointer is copied at that point.
  QWidget* page;
  FormSlot<QGridLayout> grid;
  FormSlot<QScrollArea> scroll_area;
  FormSlot<QWidget> scroll_contents;
  FormSlot<QVBoxLayout> scroll_layout;
  FormSlot<QFrame> contents;
  FormSlot<QVBoxLayout> contents_layout;
  FormSlot<QHBoxLayout> header;
  FormSlot<QLabel> heading;
  FormSlot<QFrame> override_frame;
  FormSlot<QVBoxLayout> override_layout;
  FormSlot<QFrame> line;
};

// How a page's header is built.
struct HeaderChoice {
  // The page's override check box, on the System pages that have one.
  FormSlot<QCheckBox>* override_box = nullptr;
  // On the options pages the header and the line stand above the scroll area, so that they do
  // not scroll with the options.
  bool above_scroll_area = false;
};

// The heading row: the heading label taking the spare width, then the override frame.
QHBoxLayout* build_header(const PageSlots& s, const HeaderChoice& choice, QWidget* parent) {
  QHBoxLayout* header = make_named(s.header);
  QLabel* heading = make_named(s.heading, parent);
  set_policy(heading, QSizePolicy::Preferred, QSizePolicy::Fixed);
  set_bold(heading);
  header->addWidget(heading);
  // The override frame is built on each page, including those without a check box. It keeps at
  // least 200 x 24 free at the right of the heading, so headers have the same shape with and
  // without a box, and its field is filled in both cases.
  QFrame* override_frame = make_named(s.override_frame, parent);
  set_policy(override_frame, QSizePolicy::Fixed, QSizePolicy::Preferred);
  override_frame->setMinimumSize(QSize(200, 24));
  override_frame->setFrameShape(QFrame::NoFrame);
  QVBoxLayout* override_layout = make_named(s.override_layout, override_frame);
  override_layout->setContentsMargins(0, 0, 0, 0);
  if (choice.override_box != nullptr) {
    QCheckBox* box = make_named(*choice.override_box, override_frame);
    set_policy(box, QSizePolicy::Preferred, QSizePolicy::Fixed);
    override_layout->addWidget(box, 0, Qt::AlignRight);
  }
  header->addWidget(override_frame);
  // Index 0 is the heading, and it gets the spare width, which pushes the override frame to the
  // right edge. Qt ignores setStretch for an index that has no item yet, so this has to follow the
  // addWidget calls.
  header->setStretch(0, 1);
  return header;
}

// Builds the page's scroll area, content frame, header and line. Returns the content frame's
// layout, to which the page adds its content below the line.
QVBoxLayout* build_page(const PageSlots& s, const HeaderChoice& choice = {}) {
  QGridLayout* grid = make_named(s.grid, s.page);
  QScrollArea* scroll_area = make_named(s.scroll_area, s.page);
  scroll_area->setFrameShape(QFrame::NoFrame);
  // The content follows the width of the view because the widget is resizable, and with no
  // horizontal bar, anything wider than the view is cut off at the right. Rows added to a page
  // therefore have to fit its width.
  scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_area->setWidgetResizable(true);
  // Created without a parent on purpose: setWidget at the end of this function hands it to the
  // scroll area, which then owns it.
  QWidget* scroll_contents = make_named(s.scroll_contents);
  set_policy(scroll_contents, QSizePolicy::Expanding, QSizePolicy::Expanding);
  QVBoxLayout* scroll_layout = make_named(s.scroll_layout, scroll_contents);
  scroll_layout->setContentsMargins(0, 0, 0, 0);
  QFrame* contents = make_named(s.contents, scroll_contents);
  make_bare(contents);
  QVBoxLayout* contents_layout = make_named(s.contents_layout, contents);
  contents_layout->setContentsMargins(0, 0, 0, 0);

  // Header widgets need the widget whose layout holds them as their parent: the page itself when
  // they stand above the scroll area, otherwise the content frame. With the content frame as
  // parent they would scroll along with the rest.
  QWidget* header_parent = choice.above_scroll_area ? s.page : contents;
  QHBoxLayout* header = build_header(s, choice, header_parent);
  QFrame* line = make_named(s.line, header_parent);
  make_separator(line);
  // With the header above, the grid uses row 1 for the header, row 2 for the line and row 3 for
  // the scroll area; row 0 stays empty and takes no height. Otherwise the grid holds the scroll
  // area alone, and header and line become the first two items of the content layout.
  if (choice.above_scroll_area) {
    grid->addLayout(header, 1, 0, 1, 1);
    grid->addWidget(line, 2, 0, 1, 1);
    grid->addWidget(scroll_area, 3, 0, 1, 1);
  } else {
    contents_layout->addLayout(header);
    contents_layout->addWidget(line);
    grid->addWidget(scroll_area, 0, 0, 1, 1);
  }
  scroll_layout->addWidget(contents);
  // Qt wants the content widget to have its layout before it is handed over, so this comes after
  // the layouts are in place. Rows that the page adds to the returned layout later are still
  // picked up, because the area resizes its widget.
  scroll_area->setWidget(scroll_contents);
  return contents_layout;
}

}  // namespace

// The slots of a page's skeleton: T is the page word of the page and its layouts, W the word
// of its content objects (Filter on the post-filter pages, else T).
#define PAGE_SLOTS(T, W, heading, line)                                                                              \
  PageSlots {                                                                                                        \
    FIELD(tab, T), SCOPED(gridLayout, T), SCOPED(scrollArea, T), SCOPED(scrollAreaWidgetContents, W),                \
        SCOPED(verticalLayout, T##ScrollArea), SCOPED(tabContents, W), SCOPED(verticalLayout, T##Contents),          \
        SCOPED(horizontalLayout, T##Header), heading, SCOPED(frameOverride, W), SCOPED(verticalLayout, T##Override), \
        line                                                                                                         \
  }

// The tab pages have to exist already, since PAGE_SLOTS reads them as the parents of what is
// built. Run it once per form: a second run would fill the fields with new objects, and Qt refuses
// a second layout on a page that already has one.
void Ui_MainWindow::setup_settings_pages() {
  for (const bool system_scope : {false, true}) {
    setup_paths_page(system_scope);
    setup_regions_page(system_scope);
    setup_languages_page(system_scope);
    setup_video_page(system_scope);
    setup_exclusions_page(system_scope);
    setup_localization_page(system_scope);
    setup_overrides_page(system_scope);
    setup_post_filter_page(system_scope);
    setup_options_page(system_scope);
  }
}

void Ui_MainWindow::setup_paths_page(bool system_scope) {
  // The slot is made in both scopes but passed on only for System, so on the Global page no such
  // box is created and the slot goes unused. It is a local variable because HeaderChoice keeps a
  // pointer to it, which has to stay valid until build_page returns.
  FormSlot<QCheckBox> override_box = ONLY(checkBoxSystemOverridePaths);
  QVBoxLayout* body = build_page(PAGE_SLOTS(Paths, Paths, EITHER(labelGlobalPaths, labelSystemCustomFilesAndFolders),
                                            EITHER(lineGlobalPaths, lineSystemCustomFilesAndFolders)),
                                 {system_scope ? &override_box : nullptr});
  // build_page returns only the layout, so the content frame is fetched from the field that the
  // call has just filled. This line cannot move above it.
  QFrame* contents = FIELD(tabContents, Paths);

  // The two scopes share little more than the skeleton here. Global gets one output row without a
  // clear button and the check box, then leaves early; what follows the return is built for System
  // only.
  if (!system_scope) {
    QVBoxLayout* folders = make_named(ONLY(verticalLayoutGlobalPathsFolders));
    folders->setSpacing(10);
    folders->addLayout(build_path_row(
        {ONLY(horizontalLayoutGlobalOutput), ONLY(verticalLayoutGlobalOutput), nullptr, ONLY(buttonGlobalChooseOutput),
         FOLDER_CHOOSER_ICON, ONLY(labelGlobalSelectOutput), ONLY(labelGlobalOutputFolder)},
        contents));
    QCheckBox* replace = make_named(ONLY(checkBoxGlobalReplaceInputDats), contents);
    set_point_size(replace, 8);
    replace->setIconSize(QSize(16, 16));
    replace->setChecked(false);
    folders->addWidget(replace);
    // The expanding spacer takes the remaining height, which holds the rows together at the top of
    // the page. The layout's stretch of 1 in the next call gives it that height in the first
    // place.
    folders->addItem(vertical_expanding(20, 40));
    body->addLayout(folders, 1);
    return;
  }

  contents->setMinimumSize(QSize(0, 20));
  QLabel* output_heading = make_named(ONLY(labelSystemPathsOutput), contents);
  make_sub_heading(output_heading);
  body->addWidget(output_heading);

  QVBoxLayout* files = make_named(ONLY(verticalLayoutSystemPathsFiles));
  files->setSpacing(10);
  FormSlot<QPushButton> clear_output = ONLY(buttonSystemClearOutput);
  files->addLayout(build_path_row({ONLY(horizontalLayoutSystemOutput), ONLY(verticalLayoutSystemOutput), &clear_output,
                                   ONLY(buttonSystemChooseOutput), FOLDER_CHOOSER_ICON, ONLY(labelSystemSelectOutput),
                                   ONLY(labelSystemOutputFolder)},
                                  contents));
  QCheckBox* replace = make_named(ONLY(checkBoxSystemReplaceInputDats), contents);
  set_point_size(replace, 8);
  files->addWidget(replace);
  QLabel* support_heading = make_named(ONLY(labelSystemPathsSupportFiles), contents);
  make_sub_heading(support_heading);
  files->addWidget(support_heading);

// The word F is pasted into each object name, so CloneList gives buttonSystemClearCloneList,
// labelSystemSelectCloneList and so on; a new row needs fields that follow the same pattern. The
// do block gives each row its own `clear` variable, which lives until build_path_row has used it.
#define SUPPORT_FILE_ROW(F)                                                                                   \
  do {                                                                                                        \
    FormSlot<QPushButton> clear = ONLY(buttonSystemClear##F);                                                 \
    files->addLayout(build_path_row(                                                                          \
        {ONLY(horizontalLayoutSystem##F), ONLY(verticalLayoutSystem##F), &clear, ONLY(buttonSystemChoose##F), \
         FILE_CHOOSER_ICON, ONLY(labelSystemSelect##F), ONLY(labelSystem##F)},                                \
        contents));                                                                                           \
  } while (false)
  // The calls append to the layout as they run, so their order is the order of the rows on the
  // page.
  SUPPORT_FILE_ROW(CloneList);
  SUPPORT_FILE_ROW(MetadataFile);
  SUPPORT_FILE_ROW(MIAFile);
  SUPPORT_FILE_ROW(RAFile);
#undef SUPPORT_FILE_ROW

  files->addItem(vertical_expanding(20, 40));
  body->addLayout(files, 1);
}

void Ui_MainWindow::setup_regions_page(bool system_scope) {
  FormSlot<QCheckBox> override_box = ONLY(checkBoxSystemOverrideRegions);
  QVBoxLayout* body = build_page(
      PAGE_SLOTS(Regions, Regions, EITHER(labelGlobalRegions, labelSystemFilterByRegions), SCOPED(line, Regions)),
      {system_scope ? &override_box : nullptr});
  QFrame* contents = FIELD(tabContents, Regions);

  // The row reads from left to right: available list, move buttons, selected list, order buttons.
  // Only the available list sorts; the selected one keeps its order, which is what the up and down
  // buttons beside it are there to change.
  QFrame* area = make_named(SCOPED(frame, Regions), contents);
  QHBoxLayout* area_layout = build_area(area, SCOPED(horizontalLayout, Regions));
  area_layout->addWidget(build_list_pane(area, SCOPED(frame, AvailableRegions),
                                         SCOPED(verticalLayout, AvailableRegions), SCOPED(label, AvailableRegions),
                                         SCOPED(listWidget, AvailableRegions), true));
  area_layout->addWidget(build_button_column(area, SCOPED(frame, RegionLeftRight),
                                             SCOPED(verticalLayout, RegionLeftRight),
                                             {{SCOPED(button, RegionAllRight), ALL_RIGHT_ICON, true},
                                              {SCOPED(button, RegionRight), RIGHT_ICON, true},
                                              {SCOPED(button, RegionLeft), LEFT_ICON, false},
                                              {SCOPED(button, RegionAllLeft), ALL_LEFT_ICON, true}}));
  area_layout->addWidget(build_list_pane(area, SCOPED(frame, SelectedRegions), SCOPED(verticalLayout, SelectedRegions),
                                         SCOPED(label, SelectedRegions), SCOPED(listWidget, SelectedRegions), false));
  area_layout->addWidget(build_button_column(
      area, SCOPED(frame, RegionUpDown), SCOPED(verticalLayout, RegionUpDown),
      {{SCOPED(button, RegionUp), UP_ICON, false}, {SCOPED(button, RegionDown), DOWN_ICON, false}}));
  area_layout->addItem(horizontal_expanding(10, 20));
  body->addWidget(area);

  // The button below the lists has a layout of its own, so that the gap of 6 above it and the
  // button stay together. Its policy is fixed, which keeps it from spreading over the width of the
  // page.
  QVBoxLayout* default_order = make_named(SCOPED(verticalLayout, DefaultRegionOrder));
  default_order->setSpacing(10);
  default_order->addItem(vertical_fixed(20, 6));
  QPushButton* button = make_named(SCOPED(button, DefaultRegionOrder), contents);
  set_policy(button, QSizePolicy::Fixed, QSizePolicy::Fixed);
  button->setMinimumSize(QSize(286, 41));
  default_order->addWidget(button);
  body->addLayout(default_order, 1);
}

void Ui_MainWindow::setup_languages_page(bool system_scope) {
  FormSlot<QCheckBox> override_box = ONLY(checkBoxSystemOverrideLanguages);
  QVBoxLayout* body =
      build_page(PAGE_SLOTS(Languages, Languages, SCOPED(label, FilterByLanguages), SCOPED(line, Languages)),
                 {system_scope ? &override_box : nullptr});
  QFrame* contents = FIELD(tabContents, Languages);

  QFrame* area = make_named(SCOPED(frame, Languages), contents);
  QHBoxLayout* area_layout = build_area(area, SCOPED(horizontalLayout, Languages));
  area->setLineWidth(0);
  area_layout->addWidget(build_list_pane(area, SCOPED(frame, AvailableLanguages),
                                         SCOPED(verticalLayout, AvailableLanguages), SCOPED(label, AvailableLanguages),
                                         SCOPED(listWidget, AvailableLanguages), true));
  // Laid out as on the regions page, except that both button columns get a bottom buffer. The
  // address of the spacer field is passed, and build_button_column writes the new spacer into it,
  // so the field is valid after this call.
  area_layout->addWidget(build_button_column(area, SCOPED(frame, LanguageLeftRight),
                                             SCOPED(verticalLayout, LanguageLeftRight),
                                             {{SCOPED(button, LanguageAllRight), ALL_RIGHT_ICON, true},
                                              {SCOPED(button, LanguageRight), RIGHT_ICON, true},
                                              {SCOPED(button, LanguageLeft), LEFT_ICON, false},
                                              {SCOPED(button, LanguageAllLeft), ALL_LEFT_ICON, true}},
                                             &FIELD(verticalSpacer, LanguageLeftRightBottomBuffer)));
  area_layout->addWidget(build_list_pane(area, SCOPED(frame, SelectedLanguages),
                                         SCOPED(verticalLayout, SelectedLanguages), SCOPED(label, SelectedLanguages),
                                         SCOPED(listWidget, SelectedLanguages), false));
  area_layout->addWidget(build_button_column(
      area, SCOPED(frame, LanguageUpDown), SCOPED(verticalLayout, LanguageUpDown),
      {{SCOPED(button, LanguageUp), UP_ICON, false}, {SCOPED(button, LanguageDown), DOWN_ICON, false}},
      &FIELD(verticalSpacer, LanguageUpDownBottomBuffer)));
  area_layout->addItem(horizontal_expanding(10, 20));
  body->addWidget(area);
}

void Ui_MainWindow::setup_video_page(bool system_scope) {
  FormSlot<QCheckBox> override_box = ONLY(checkBoxSystemOverrideVideo);
  QVBoxLayout* body = build_page(PAGE_SLOTS(Video, Video, SCOPED(label, FilterByVideo), SCOPED(line, VideoStandards)),
                                 {system_scope ? &override_box : nullptr});
  QFrame* contents = FIELD(tabContents, Video);

  QFrame* area = make_named(SCOPED(frame, Video), contents);
  QHBoxLayout* area_layout = build_area(area, SCOPED(horizontalLayout, Video));
  area->setLineWidth(0);
  // This page has a single list: entries are not moved in or out, only put in order. It is
  // therefore built with sorting off and followed by an up/down column alone.
  area_layout->addWidget(build_list_pane(area, SCOPED(frame, VideoOrder), SCOPED(verticalLayout, VideoOrder),
                                         SCOPED(label, VideoStandardsOrder), SCOPED(listWidget, VideoStandards),
                                         false));
  area_layout->addWidget(build_button_column(
      area, SCOPED(frame, VideoStandardUpDown), SCOPED(verticalLayout, VideoStandardUpDown),
      {{SCOPED(button, VideoStandardUp), UP_ICON, false}, {SCOPED(button, VideoStandardDown), DOWN_ICON, false}},
      &FIELD(verticalSpacer, VideoUpDownBottomBuffer)));
  area_layout->addItem(horizontal_expanding(10, 20));
  body->addWidget(area);
}

void Ui_MainWindow::setup_exclusions_page(bool system_scope) {
  FormSlot<QCheckBox> override_box = ONLY(checkBoxSystemOverrideExclusions);
  QVBoxLayout* body =
      build_page(PAGE_SLOTS(Exclusions, Exclusions, SCOPED(label, Exclusions), SCOPED(line, Exclusions)),
                 {system_scope ? &override_box : nullptr});
  QFrame* contents = FIELD(tabContents, Exclusions);

  QHBoxLayout* columns = make_named(SCOPED(horizontalLayout, ExclusionsColumns));
  columns->setSpacing(24);
  // Most boxes belong to the content frame, which is the default here. The sub-options pass their
  // own frame instead, so that hiding or disabling that frame takes them with it.
  const auto box = [contents](FormSlot<QCheckBox> slot, QWidget* parent = nullptr) {
    return make_named(slot, parent != nullptr ? parent : contents);
  };

  QVBoxLayout* left = make_named(SCOPED(verticalLayout, ExclusionsLeft));
  left->setSpacing(8);
  // The boxes are all created, from left to right, before the loop body first runs. Qt's default
  // tab order follows creation, so the order written here sets both the position in the column and
  // the path of the Tab key.
  for (QCheckBox* check_box : {box(SCOPED(checkBox, ExcludeAddOns)), box(SCOPED(checkBox, ExcludeApplications)),
                               box(SCOPED(checkBox, ExcludeAudio)), box(SCOPED(checkBox, ExcludeBadDumps)),
                               box(SCOPED(checkBox, ExcludeBIOS)), box(SCOPED(checkBox, ExcludeBonusDiscs)),
                               box(SCOPED(checkBox, ExcludeCoverdiscs)), box(SCOPED(checkBox, ExcludeDemos)),
                               box(SCOPED(checkBox, ExcludeEducational)), box(SCOPED(checkBox, ExcludeGames))}) {
    left->addWidget(check_box);
  }
  left->addItem(vertical_expanding(20, 5));
  columns->addLayout(left);

  QVBoxLayout* middle = make_named(SCOPED(verticalLayout, ExclusionsMiddle));
  middle->setSpacing(8);
  for (QCheckBox* check_box : {box(SCOPED(checkBox, ExcludeManuals)), box(SCOPED(checkBox, ExcludeMIA)),
                               box(SCOPED(checkBox, ExcludeMultimedia)), box(SCOPED(checkBox, ExcludePreproduction)),
                               box(SCOPED(checkBox, ExcludePromotional))}) {
    middle->addWidget(check_box);
  }
  // "Unlicensed (all)" stands for its three sub-options, which a frame indents beneath it. The
  // window logic gives it a partial state; the form keeps it two-state.
  QCheckBox* unlicensed_all = box(SCOPED(checkBox, ExcludeUnlicensedAll));
  // With two states a click goes between checked and unchecked and cannot land on the partial
  // state, which is left to be set from code.
  unlicensed_all->setTristate(false);
  middle->addWidget(unlicensed_all);
  QFrame* sub_options = make_named(SCOPED(frameUnlicensedSubOptions, Exclusions), contents);
  sub_options->setMinimumSize(QSize(0, 40));
  make_bare(sub_options);
  QHBoxLayout* indent = make_named(SCOPED(horizontalLayout, UnlicensedSubOptions), sub_options);
  indent->setContentsMargins(0, 0, 0, 0);
  // The indent is this spacer of 8 pixels, plus the layout's spacing, placed before the column of
  // sub-options. The frame's own margins are 0 so that nothing else adds to it.
  indent->addItem(horizontal_fixed(8, 20));
  QVBoxLayout* sub_boxes = make_named(SCOPED(verticalLayout, UnlicensedSubOptions));
  sub_boxes->setSpacing(8);
  for (QCheckBox* check_box :
       {box(SCOPED(checkBox, ExcludeAftermarket), sub_options), box(SCOPED(checkBox, ExcludePirate), sub_options),
        box(SCOPED(checkBox, ExcludeUnlicensed), sub_options)}) {
    sub_boxes->addWidget(check_box);
  }
  indent->addLayout(sub_boxes);
  middle->addWidget(sub_options);
  // Added after the sub-options frame, which keeps the frame directly beneath the box it belongs
  // to.
  middle->addWidget(box(SCOPED(checkBox, ExcludeVideo)));
  middle->addItem(vertical_expanding(20, 5));
  columns->addLayout(middle);

  QVBoxLayout* right = make_named(SCOPED(verticalLayout, ExclusionsRight));
  QFrame* select_frame = make_named(SCOPED(frame, ExclusionsSelectDeselect), contents);
  select_frame->setMinimumSize(QSize(0, 20));
  make_bare(select_frame);
  QVBoxLayout* select_layout = make_named(SCOPED(verticalLayout, ExclusionsSelectDeselect), select_frame);
  select_layout->setContentsMargins(0, 0, 0, 0);
  for (QPushButton* button : {make_named(SCOPED(button, SelectAllExclude), select_frame),
                              make_named(SCOPED(button, DeselectAllExclude), select_frame)}) {
    set_policy(button, QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setMinimumSize(QSize(120, 30));
    select_layout->addWidget(button);
  }
  right->addWidget(select_frame);
  right->addItem(vertical_expanding(20, 20));
  // Index 1 is the spacer just added, so it takes the spare height and the two buttons stay at the
  // top. The call needs that item to be present, since Qt skips an index out of range.
  right->setStretch(1, 4);
  columns->addLayout(right);
  // Takes the width that the three columns leave over, so they stay side by side at the left with
  // 24 pixels between them.
  columns->addItem(horizontal_expanding(40, 20));

  body->addLayout(columns);
  body->addItem(vertical_expanding(20, 40));
}

void Ui_MainWindow::setup_localization_page(bool system_scope) {
  FormSlot<QCheckBox> override_box = ONLY(checkBoxSystemOverrideLocalization);
  QVBoxLayout* body = build_page(PAGE_SLOTS(Localization, Localization, SCOPED(label, UseLocalNames),
                                            EITHER(lineGlobalLocalization, lineSystemLocalizations)),
                                 {system_scope ? &override_box : nullptr});
  QFrame* contents = FIELD(tabContents, Localization);

  QLabel* help = make_named(SCOPED(label, LocalizeNames), contents);
  make_help_label(help);
  body->addWidget(help);
  // The help text above wraps, so its height changes with the width of the page; this fixed gap
  // keeps the same distance to the lists whatever the number of lines.
  body->addItem(vertical_fixed(10, 8));

  QFrame* area = make_named(SCOPED(frame, Localization), contents);
  QHBoxLayout* area_layout = build_area(area, SCOPED(horizontalLayout, Localization));
  // The word in the names is not the same throughout: the frame and layout use
  // AvailableLocalization, the caption and list use LocalizationAvailableLanguages. The selected
  // pane is split in the same way, so copy the slots one by one when changing this.
  area_layout->addWidget(build_list_pane(
      area, SCOPED(frame, AvailableLocalization), SCOPED(verticalLayout, AvailableLocalization),
      SCOPED(label, LocalizationAvailableLanguages), SCOPED(listWidget, LocalizationAvailableLanguages), true));
  area_layout->addWidget(build_button_column(area, SCOPED(frame, LocalizationLeftRight),
                                             SCOPED(verticalLayout, LocalizationLeftRight),
                                             {{SCOPED(button, LocalizationAllRight), ALL_RIGHT_ICON, true},
                                              {SCOPED(button, LocalizationRight), RIGHT_ICON, true},
                                              {SCOPED(button, LocalizationLeft), LEFT_ICON, false},
                                              {SCOPED(button, LocalizationAllLeft), ALL_LEFT_ICON, true}}));
  area_layout->addWidget(build_list_pane(
      area, SCOPED(frame, SelectedLocalization), SCOPED(verticalLayout, SelectedLocalization),
      SCOPED(label, LocalizationSelectedLanguages), SCOPED(listWidget, LocalizationSelectedLanguages), false));
  area_layout->addWidget(build_button_column(
      area, SCOPED(frame, LocalizationUpDown), SCOPED(verticalLayout, LocalizationUpDown),
      {{SCOPED(button, LocalizationUp), UP_ICON, false}, {SCOPED(button, LocalizationDown), DOWN_ICON, false}}));
  area_layout->addItem(horizontal_expanding(10, 20));
  body->addWidget(area);
}

void Ui_MainWindow::setup_overrides_page(bool system_scope) {
  // The overrides are the one System page without an override box.
  QVBoxLayout* body =
      build_page(PAGE_SLOTS(Overrides, Overrides, SCOPED(label, OverrideByText), SCOPED(line, Overrides)));
  QFrame* contents = FIELD(tabContents, Overrides);

  QLabel* help = make_named(SCOPED(label, Override), contents);
  make_help_label(help);
  body->addWidget(help);
  body->addItem(vertical_fixed(10, 8));

  QFrame* boxes = make_named(SCOPED(frame, Overrides), contents);
  QHBoxLayout* boxes_layout = build_area(boxes, SCOPED(horizontalLayout, Overrides));
  // Both text panes have the same expanding policy and so share the width of the row. The gap of
  // 10 between them has to be added as a spacer, because the row's own spacing is 0.
  boxes_layout->addWidget(build_text_pane(boxes, SCOPED(frame, OverridesInclude),
                                          SCOPED(verticalLayout, OverridesInclude), SCOPED(label, OverrideInclude),
                                          SCOPED(textEdit, Include)));
  boxes_layout->addItem(horizontal_fixed(10, 20));
  boxes_layout->addWidget(build_text_pane(boxes, SCOPED(frame, OverridesExclude),
                                          SCOPED(verticalLayout, OverridesExclude), SCOPED(label, OverrideExclude),
                                          SCOPED(textEdit, Exclude)));
  // Keeps the right border of the exclude box inside the visible area.
  boxes_layout->addItem(horizontal_fixed(1, 20));
  body->addWidget(boxes);
}

void Ui_MainWindow::setup_post_filter_page(bool system_scope) {
  FormSlot<QCheckBox> override_box = ONLY(checkBoxSystemOverridePostFilter);
  QVBoxLayout* body =
      build_page(PAGE_SLOTS(PostFilter, Filter, SCOPED(label, FilterByText), SCOPED(line, FilterByText)),
                 {system_scope ? &override_box : nullptr});
  QFrame* contents = FIELD(tabContents, Filter);

  QLabel* help = make_named(SCOPED(label, Filters), contents);
  make_help_label(help);
  body->addWidget(help);
  body->addItem(vertical_fixed(10, 8));

  QFrame* boxes = make_named(SCOPED(frame, Filter), contents);
  QHBoxLayout* boxes_layout = build_area(boxes, SCOPED(horizontalLayout, Filter));
  boxes_layout->addWidget(build_text_pane(boxes, SCOPED(frame, FilterContents), SCOPED(verticalLayout, FilterContents),
                                          SCOPED(label, FilterInclude), SCOPED(textEdit, FilterInclude)));
  // One pixel at the right, as on the overrides page, so that the border of the box is not cut off
  // at the edge of the view.
  boxes_layout->addItem(horizontal_fixed(1, 20));
  body->addWidget(boxes);
}

void Ui_MainWindow::setup_options_page(bool system_scope) {
  FormSlot<QCheckBox> override_box = ONLY(checkBoxSystemOverrideOptions);
  // The second value, true, puts the header and its line in the page's grid instead of the
  // scrolled content. This is the longest page, and its heading and override box stay in reach
  // while it is scrolled.
  QVBoxLayout* body = build_page(PAGE_SLOTS(Options, Options, SCOPED(label, Options), SCOPED(line, Options)),
                                 {system_scope ? &override_box : nullptr, true});
  QFrame* contents = FIELD(tabContents, Options);

  // This helper and those for options, explanations and field frames append to the page's layout
  // as they are called, so the sequence of calls further down is the page from top to bottom.
  // Moving a call moves the widget.
  const auto sub_heading = [contents, body](FormSlot<QLabel> slot) {
    QLabel* label = make_named(slot, contents);
    make_sub_heading(label);
    body->addWidget(label);
  };
  // The box is returned so that a caller can set more on it, as the first option does with its
  // tristate setting. `narrow` replaces the default policy with a minimum width and a fixed
  // height.
  const auto option = [contents, body](FormSlot<QCheckBox> slot, bool narrow = false) {
    QCheckBox* box = make_named(slot, contents);
    if (narrow) set_policy(box, QSizePolicy::Minimum, QSizePolicy::Fixed);
    body->addWidget(box);
    return box;
  };
  const auto explanation = [contents, body](FormSlot<QLabel> slot) {
    QLabel* label = make_named(slot, contents);
    // Plain text means that characters such as < are shown as they are, unlike in the help labels
    // of the other pages, which are read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    body->addWidget(label);
  };
  // A frame whose label and line edit pairs sit at fixed places, shown only while its option is on.
  const auto field_frame = [contents, body](FormSlot<QFrame> slot, int minimum_height) {
    // The frame has no layout, so its children do not count towards its size, and the minimum
    // height is what makes room for them. It has to reach below the lowest child: the trace edit
    // starts at 30 and is 24 high, so it ends at 54 within a minimum of 55.
    QFrame* frame = make_named(slot, contents);
    set_policy(frame, QSizePolicy::Preferred, QSizePolicy::Preferred);
    frame->setMinimumSize(QSize(0, minimum_height));
    frame->setPalette(see_through_palette());
    body->addWidget(frame);
    return frame;
  };
  const auto field_label = [](FormSlot<QLabel> slot, QFrame* frame, int x, int y) {
    // Position and size are fixed in the frame's own coordinates and do not follow the window. At
    // x 22 the label reaches to 543, and in a narrower frame its right part is cut off rather than
    // wrapped.
    make_named(slot, frame)->setGeometry(QRect(x, y, 521, 20));
  };
  const auto field_edit = [](FormSlot<CustomLineEdit> slot, QFrame* frame, int x, int y) {
    CustomLineEdit* edit = make_named(slot, frame);
    edit->setGeometry(QRect(x, y, 521, 24));
    edit->setMinimumSize(QSize(0, 24));
  };

  sub_heading(SCOPED(label, OptionsTitle));
  option(SCOPED(checkBox, OptionsDisable1G1R))->setTristate(false);
  option(SCOPED(checkBox, OptionsPreferRegions));
  option(SCOPED(checkBox, OptionsModernPlatforms), true);
  option(SCOPED(checkBox, OptionsPreferOldest));
  option(SCOPED(checkBox, OptionsDemoteUnlicensed));
  option(SCOPED(checkBox, OptionsDisableOverrides), true);
  body->addItem(vertical_fixed(20, 6));

  QLabel* compilations = make_named(SCOPED(label, ChooseCompilationsMode), contents);
  set_bold(compilations);
  body->addWidget(compilations);
  CustomComboBox* mode = make_named(SCOPED(comboBox, ChooseCompilationsMode), contents);
  set_policy(mode, QSizePolicy::Fixed, QSizePolicy::Fixed);
  mode->setMinimumSize(QSize(256, 24));
  mode->setMaximumSize(QSize(256, 24));
  // Wheel focus: turning the wheel over the box focuses it, and the box leaves the turn itself
  // to the page.
  mode->setFocusPolicy(Qt::WheelFocus);
  // The four entries are created without text and only reserve the indexes 0 to 3. Whatever sets
  // their texts or reads the choice relies on this number and order.
  for (int item = 0; item < 4; ++item) mode->addItem(QString());
  body->addWidget(mode);
  body->addItem(vertical_fixed(20, 6));
  explanation(SCOPED(label, CompilationsExplanation));
  body->addItem(vertical_fixed(20, 13));

  sub_heading(SCOPED(label, OptionsOutput));
  option(SCOPED(checkBox, OptionsAlreadyProcessed));
  option(SCOPED(checkBox, OptionsOriginalHeader));
  option(SCOPED(checkBox, OptionsUseMachine));
  option(SCOPED(checkBox, OptionsSplitRegions));
  option(SCOPED(checkBox, OptionsRemovesDat));
  option(SCOPED(checkBox, OptionsKeepRemove));
  option(SCOPED(checkBox, Options1G1RNames));
  // The two pairs stack without overlapping: the prefix label covers 5 to 25 and its edit 30 to
  // 54, the suffix label 58 to 78 and its edit 83 to 107. That leaves 2 pixels of the 109; a
  // further pair would need a larger minimum height.
  QFrame* prefix = field_frame(SCOPED(frame, Options1G1RPrefix), 109);
  field_label(SCOPED(label, Options1G1RPrefix), prefix, 22, 5);
  field_edit(SCOPED(lineEdit, Options1G1RPrefix), prefix, 20, 30);
  field_label(SCOPED(label, Options1G1RSuffix), prefix, 19, 58);
  field_edit(SCOPED(lineEdit, Options1G1RSuffix), prefix, 20, 83);
  body->addItem(vertical_fixed(20, 12));

  sub_heading(SCOPED(label, OptionsOnline));
  explanation(SCOPED(label, OnlineExplanation));
  body->addItem(vertical_fixed(20, 6));
  option(SCOPED(checkBox, OptionsMIA), true);
  option(SCOPED(checkBox, OptionsRetroAchievements), true);
  option(SCOPED(checkBox, OptionsPreferRetro));
  body->addItem(vertical_fixed(20, 13));

  sub_heading(SCOPED(label, OptionsDebug));
  option(SCOPED(checkBox, OptionsReportWarnings));
  option(SCOPED(checkBox, OptionsPauseWarnings));
  option(SCOPED(checkBox, OptionsLegacy));
  option(SCOPED(checkBox, OptionsDisableMultiCPU));
  option(SCOPED(checkBox, OptionsTrace));
  QFrame* trace = field_frame(SCOPED(frame, OptionsTrace), 55);
  field_label(SCOPED(label, OptionsTrace), trace, 22, 5);
  field_edit(SCOPED(lineEdit, OptionsTrace), trace, 20, 30);
  // Takes whatever height is left when the view is taller than the options, so the rows above keep
  // their distances instead of being pulled apart.
  body->addItem(vertical_expanding(20, 40));
}

#undef PAGE_SLOTS
