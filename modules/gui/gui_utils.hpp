#pragma once

// Helpers that every window of the application uses.

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QWidget;
struct Config;

// The desktop platforms whose look the window application follows.
enum class GuiPlatform { WINDOWS, MACOS, LINUX, OTHER };

// The platform this program was built for.
GuiPlatform current_platform();

// Gives every descendant widget of `parent` (a window) the platform's font families, keeping each
// widget's point size and weight (on Linux every widget first becomes 10 points, the main window's
// Global output caption, output folder label and default-order button 8 points; on macOS 8 points
// become 12). Widgets that the window lacks are skipped. The window itself keeps its font.
void set_fonts(QWidget* parent);

// The same for a given platform's families and sizes.
void set_fonts(QWidget* parent, GuiPlatform platform);

// ---- Path choosers ----

class ElisionLabel;

// What a path chooser asks for: a folder, or one of the four kinds of data file.
enum class PathInput { FOLDER, CLONE, METADATA, MIA, RA };

// Opens the chooser of `input_type` starting in `start_path`, titled `caption` (empty: the
// dialog's own title), and returns the chosen path as the chooser gives it, or empty text when
// the user cancelled. `parent` is the window that a file chooser belongs to; a folder chooser has
// none.
using PathChooser =
    std::function<QString(QWidget* parent, PathInput input_type, const QString& start_path, const QString& caption)>;

// The standard file dialogs: an existing folder (no parent window), or one existing file with the
// filter "Clone list (*.json)", "Metadata file (*.json)", "MIA file (*.json)" or
// "RetroAchievements file (*.json)" over `parent`; titled `caption`.
QString choose_path_with_dialog(QWidget* parent, PathInput input_type, const QString& start_path,
                                const QString& caption = QString());

// Replaces the chooser that set_path opens (tests put a scripted one in place) and returns the
// one it replaces. An empty function puts the standard file dialogs back.
PathChooser set_path_chooser(PathChooser chooser);

// The title of the folder chooser that processing opens when no output folder is chosen.
inline const QString OUTPUT_FOLDER_NEEDED_CAPTION = QStringLiteral("An output folder is needed for the new DAT files");

// Lets the user choose a path for one path setting, starting in `current_path` ("." when empty).
// A chosen path, in the platform's own form without a trailing separator, goes into `label` and
// `parent_attr`. On cancel a current path other than empty or "." goes back into both; without
// one the label keeps its text and `parent_attr` becomes ".". Saves nothing. The chooser is
// titled `caption` (empty: the dialog's own title). Paths are UTF-8 texts.
void set_path(QWidget* parent, std::string current_path, ElisionLabel* label, std::string& parent_attr,
              PathInput input_type = PathInput::FOLDER, const QString& caption = QString());

// Whether a path field of the main window holds a path: not empty and not "." (what a cancelled
// chooser leaves when there was no path).
bool names_a_path(const std::string& field);

// The texts as Qt strings, in their order.
QStringList to_qt(const std::vector<std::string>& texts);

// The names of `all` that are not in `taken`, in the order of `all`.
std::vector<std::string> names_not_in(const std::vector<std::string>& all, const std::vector<std::string>& taken);

// The language names whose code patterns are listed: for each pattern in order, every name of
// the program data's languages that has it, each name once.
std::vector<std::string> language_names_of(const Config& config, const std::vector<std::string>& patterns);

// The check boxes under `page` whose whole object names match `pattern`, in the order the form
// made them.
std::vector<QCheckBox*> checkboxes_matching(QWidget* page, const QString& pattern);
