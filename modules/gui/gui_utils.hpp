#pragma once

// Helpers that every window of the application uses.

class QWidget;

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
