/*
 * Draws a one-line progress bar on standard error and picks its look from the programs that
 * started the process. The constructor draws the bar at zero steps, advance moves the count and
 * decides whether a redraw is due, and close draws the full bar and ends the line. These draws go
 * through draw, which notes what was shown and when, so that advance can compare against it. The
 * text itself comes from render, which keeps no state: the spinner moves only because draw passes
 * a new frame number.
 */
#include "modules/progress_bar.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <sstream>
#include <utility>

#include "modules/base/console.hpp"
#include "modules/base/console_platform.hpp"
#include "modules/base/file_io.hpp"
#include "modules/base/text.hpp"

#ifdef _WIN32
#include <tlhelp32.h>
#endif

namespace {

// Eighths of a block, for the smooth bar's partly filled cell.
const char* const SMOOTH_PARTS[] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
const char* const SMOOTH_FULL = "█";
// A wave that runs through the spinner cells.
const char* const WAVE[] = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█", "▇", "▆", "▅", "▄", "▃", "▂"};
constexpr std::size_t WAVE_FRAMES = sizeof(WAVE) / sizeof(WAVE[0]);
constexpr std::size_t WAVE_CELLS = 3;
const char CLASSIC_SPINNER[] = {'-', '\\', '|', '/'};

constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(50);

std::string smooth_bar(std::size_t done, std::size_t total, std::size_t width) {
  // Counts in eighths of a cell, rounded down: 1 of 3 steps at width 20 gives 160 / 3 = 53
  // eighths, so 6 full cells, one cell of 5 eighths and 13 spaces. A total of zero counts as
  // finished.
  const std::size_t eighths = total == 0 ? width * 8 : (done * width * 8) / total;
  std::string bar;
  const std::size_t full = std::min(width, eighths / 8);
  for (std::size_t n = 0; n < full; ++n) bar += SMOOTH_FULL;
  std::size_t cells = full;
  if (cells < width && eighths % 8 != 0) {
    bar += SMOOTH_PARTS[eighths % 8];
    ++cells;
  }
  // Pads by cells, not by the string's size, because each block character takes several bytes in
  // UTF-8.
  bar.append(width - cells, ' ');
  return "|" + bar + "|";
}

std::string classic_bar(std::size_t done, std::size_t total, std::size_t width) {
  const std::size_t filled = total == 0 ? width : std::min(width, (done * width) / total);
  std::string bar(filled, '=');
  // The arrow takes a cell of its own, so it is left out of a full bar, where width - filled - 1
  // would wrap around. 1 of 3 steps at width 20 gives 6 "=", the arrow and 13 spaces.
  if (filled < width) {
    bar += '>';
    bar.append(width - filled - 1, ' ');
  }
  return "[" + bar + "]";
}

std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

ProgressBar::ProgressBar(std::size_t total, std::string title, std::size_t width, Style style)
    : total_(total), title_(std::move(title)), width_(width), style_(style) {
  draw(false);
}

ProgressBar::~ProgressBar() { close(); }

void ProgressBar::advance(std::size_t steps) {
  if (!open_) return;
  done_ = std::min(total_, done_ + steps);
  const long long hundredths = total_ == 0 ? 10000 : static_cast<long long>((done_ * 10000) / total_);
  const auto now = std::chrono::steady_clock::now();
  // The last step skips both tests, so the full bar shows even when it comes within 50 ms of the
  // previous draw.
  if (done_ == total_ || (hundredths != shown_hundredths_ && now - last_draw_ >= REDRAW_INTERVAL)) draw(false);
}

void ProgressBar::close() {
  // Keeps the destructor from drawing a second line after an explicit close.
  if (!open_) return;
  // A bar closed early, by the destructor too, still ends at 100%.
  done_ = total_;
  draw(true);
  open_ = false;
}

void ProgressBar::draw(bool final) {
  shown_hundredths_ = total_ == 0 ? 10000 : static_cast<long long>((done_ * 10000) / total_);
  last_draw_ = std::chrono::steady_clock::now();
  // The erase code clears what a longer earlier line would leave behind. The frame number grows
  // per draw, not per step.
  std::string line = "\r" + render(title_, done_, total_, width_, style_, frame_++) + "\x1b[K";
  if (final) line += "\n";
  write_text(2, line);
}

std::string ProgressBar::render(std::string_view title, std::size_t done, std::size_t total, std::size_t width,
                                Style style, std::size_t frame) {
  const double fraction = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
  std::string spinner;
  if (style == Style::smooth) {
    // Each cell runs two frames ahead of the one to its left: frame 0 shows "▁▃▅", frame 1 "▂▄▆".
    for (std::size_t cell = 0; cell < WAVE_CELLS; ++cell) spinner += WAVE[(frame + cell * 2) % WAVE_FRAMES];
  } else {
    spinner = std::string(1, CLASSIC_SPINNER[frame % sizeof(CLASSIC_SPINNER)]);
  }
  const std::string bar = style == Style::smooth ? smooth_bar(done, total, width) : classic_bar(done, total, width);
  return fmt::format("{} {} {} {:.2f}%", title, bar, spinner, fraction * 100.0);
}

bool ProgressBar::stderr_is_terminal() {
#ifdef _WIN32
  return _isatty(2) != 0;
#else
  return ::isatty(2) != 0;
#endif
}

ProgressBar::Style ProgressBar::style_for(const std::vector<std::string>& parent_names) {
  bool classic_console = false;
  for (const std::string& name : parent_names) {
    const std::string lower = lower_ascii(name);
    if (lower.find("code.exe") != std::string::npos || lower.find("windowsterminal.exe") != std::string::npos) {
      return Style::smooth;
    }
    if (lower.find("cmd.exe") != std::string::npos || lower.find("powershell.exe") != std::string::npos ||
        lower.find("explorer.exe") != std::string::npos) {
      // Only noted, since a later name may still decide for smooth: "powershell.exe" followed by
      // "Code.exe" gives smooth.
      classic_console = true;
    }
  }
  return classic_console ? Style::classic : Style::smooth;
}

ProgressBar::Style ProgressBar::default_style() { return style_for(parent_process_names()); }

std::vector<std::string> ProgressBar::parent_process_names() {
  std::vector<std::string> names;
#ifdef _WIN32
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return names;
  std::vector<std::pair<DWORD, std::pair<DWORD, std::string>>> processes;
  PROCESSENTRY32 entry{};
  // Process32First fails unless the structure's size is set beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    processes.push_back({entry.th32ProcessID, {entry.th32ParentProcessID, std::string(entry.szExeFile)}});
  }
  CloseHandle(snapshot);
  DWORD pid = GetCurrentProcessId();
  // The cap ends the walk even if the parent ids form a loop, which reused process ids can cause.
  for (std::size_t depth = 0; depth < 64; ++depth) {
    auto self = std::find_if(processes.begin(), processes.end(), [pid](const auto& p) { return p.first == pid; });
    if (self == processes.end()) break;
    const DWORD parent = self->second.first;
    auto found =
        std::find_if(processes.begin(), processes.end(), [parent](const auto& p) { return p.first == parent; });
    if (found == processes.end() || parent == pid) break;
    names.push_back(found->second.second);
    pid = parent;
  }
#elif defined(__linux__)
  // /proc/<pid>/stat: "pid (comm) state ppid ..."; comm may itself hold spaces and parentheses.
  long pid = static_cast<long>(::getppid());
  for (std::size_t depth = 0; depth < 64 && pid > 0; ++depth) {
    std::string text;
    try {
      text = read_whole_file("/proc/" + std::to_string(pid) + "/stat");
    } catch (const FileError&) {
      break;  // the process has ended, or this system keeps no such file
    }
    const std::size_t open = text.find('(');
    // The last parenthesis ends the name: "7 (a (b)) S 1" gives the name "a (b)" and the parent 1.
    const std::size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) break;
    names.push_back(text.substr(open + 1, close - open - 1));
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    long parent = 0;
    if (!(rest >> state >> parent)) break;
    pid = parent;
  }
#endif
  return names;
}
