#pragma once
// Console output on standard error, console formatting codes, and small shared helpers:
// value formatting for debugging views, local time stamps, yes/no questions, and the checks
// of user, clone-list and trace regular expressions.

#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <iterator>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

class Pattern;

// Console formatting codes (ANSI escape sequences); empty where the console lacks them.
// Filled once when the program loads; never use them in static initializers of other files.
struct Font {
  static const std::string success, success_bold, warning, warning_bold, error, error_bold, heading,
      heading_bold, subheading, subheading_bold, disabled, bold, bold_end, italic, italic_end,
      underline, underline_end, plain, end, overwrite;
  // Short names used inside message texts.
  static const std::string &b, &be, &d, &i, &ie, &u, &ue;
};

// How one message is printed; every field has the printer's default.
struct PrintOptions {
  bool wrap = true;
  std::string_view level = "";  // "warning", "error", "success", "disabled", "heading", "subheading"
  int indent = 2;
  bool section = false;
  bool pause = false;
  bool overwrite = false;
  std::string_view end = "\n";
  bool flush = false;
};

// The console width that messages are wrapped to.
inline constexpr std::size_t CONSOLE_WIDTH = 95;

// Prints one message on standard error, wrapped at 95 columns, with one write per message.
// With `pause`, then waits for a line on standard input.
void eprint(std::string_view text = "", const PrintOptions& options = {});
// Shorthand: eprint(text, {.level = level}).
void eprint(std::string_view text, std::string_view level);

// The number of messages eprint has printed so far in this process, from any thread.
std::uint64_t printed_message_count();

// A step's progress line, such as "• Applying MIA attributes... ": printed when made. done()
// prints the finished line over it when nothing was printed after it; otherwise on a line of
// its own, so that no warning or trace line printed in between is erased.
class ProgressLine {
 public:
  explicit ProgressLine(std::string_view text, const PrintOptions& options = {});
  // Prints the finished line `text` with `options` (whose overwrite setting is ignored).
  void done(std::string_view text, PrintOptions options = {}) const;

 private:
  std::uint64_t printed_before_done_ = 0;
};

// Wraps `text` greedily to `width` code points per line: breaks only at runs of ASCII white
// space (dropped at each break), never inside a word or at a hyphen; a longer word stands alone;
// every line after the first starts with `subsequent_indent`, which counts towards the width.
// Lines are joined with "\n"; white space inside a line is kept as it is.
std::string wrap_text(std::string_view text, std::size_t width, std::string_view subsequent_indent = "");

// Writes all of `text` to the file descriptor `fd` in one write call (repeated only for a
// partial write); errors are ignored, as a console that is gone has nowhere to report them.
void write_text(int fd, std::string_view text);

// Reads one line from standard input without its line end; false at the end of input.
bool read_line(std::string& line);

// Asks a yes/no question until the answer is exactly "y" or "n": `ask` prints the question
// before every read. The end of standard input counts as "n". True for "y".
bool ask_yes_no(const std::function<void()>& ask);
// Shorthand: prints `question` with `options` before every read.
bool ask_yes_no(std::string_view question, const PrintOptions& options = {});

// Ends a run with an exit status; thrown by library code and caught by the entry's main.
struct ExitStatus {
  int status = 0;
};

// Ends a run started from the window application quietly, at the points where a command-line
// run ends the process.
struct ExitPellix {
  int status = 0;
};

// Ends the run with `status`: throws ExitPellix in a window-started run, ExitStatus otherwise.
[[noreturn]] void exit_run(int status, bool gui_run);

// True on Windows releases older than Windows 10 and Windows Server 2019, whose consoles do not
// understand ANSI codes; false on every other platform.
bool old_windows();
// The old-Windows rule for one release name: "8.1" or "2016Server" is old, "10", "11" or
// "2019Server" is not; a server name (holding letters) is old below 2019, any other below 10.
// An unreadable name counts as old.
bool old_windows_release(std::string_view release);
// On Windows, turns on ANSI processing for the console and returns the console mode in force
// before; raises std::system_error when the console cannot be read. Elsewhere returns 0.
std::uint32_t enable_vt_mode();

// The help formatter of the command line: a text that begins with "R|" is split exactly at its
// own line breaks (the marker dropped, never re-wrapped); any other text is wrapped to `width`.
class SmartFormatter {
 public:
  static std::vector<std::string> split_lines(std::string_view text, std::size_t width);
};

// The grey "None" that stands for an empty value in debugging views.
std::string none_text();
// The text of a number as debugging views show it.
std::string number_text(double value);

namespace format_detail {
template <class T>
concept TextLike = std::convertible_to<const T&, std::string_view>;
template <class T>
concept MapLike = requires { typename T::key_type; typename T::mapped_type; } && std::ranges::range<T>;
template <class T>
concept SetLike = requires { typename T::key_type; } && !MapLike<T> && std::ranges::range<T>;
template <class T>
concept Collection = std::ranges::range<T> && !TextLike<T>;
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_pair : std::false_type {};
template <class A, class B>
struct is_pair<std::pair<A, B>> : std::true_type {};

// The text of a value as it stands inside a collection: text between single quotes, flags as
// True and False, lists as [a, b], sets as {a, b}, maps as {key: value}.
template <class T>
std::string element_text(const T& value);

template <class R>
std::string join_elements(const R& range, std::string_view open, std::string_view close) {
  std::string out(open);
  bool first = true;
  for (const auto& element : range) {
    if (!first) out += ", ";
    first = false;
    if constexpr (MapLike<R>) {
      out += element_text(element.first) + ": " + element_text(element.second);
    } else {
      out += element_text(element);
    }
  }
  out += close;
  return out;
}

template <class T>
std::string element_text(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "True" : "False";
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return number_text(static_cast<double>(value));
  } else if constexpr (TextLike<T>) {
    return "'" + std::string(std::string_view(value)) + "'";
  } else if constexpr (is_optional<T>::value) {
    return value ? element_text(*value) : std::string("None");
  } else if constexpr (is_pair<T>::value) {
    return "(" + element_text(value.first) + ", " + element_text(value.second) + ")";
  } else if constexpr (MapLike<T> || SetLike<T>) {
    return join_elements(value, "{", "}");
  } else if constexpr (Collection<T>) {
    return join_elements(value, "[", "]");
  } else {
    static_assert(sizeof(T) == 0, "format_value: no text form for this type");
  }
}

template <class T>
bool is_empty_value(const T& value) {
  if constexpr (std::is_arithmetic_v<T>) {
    return value == T{};
  } else if constexpr (TextLike<T>) {
    return std::string_view(value).empty();
  } else if constexpr (is_optional<T>::value) {
    return !value.has_value() || is_empty_value(*value);
  } else if constexpr (Collection<T>) {
    return std::ranges::begin(value) == std::ranges::end(value);
  } else {
    return false;
  }
}
}  // namespace format_detail

// The text of a value for debugging views, or the grey "None" when it is empty (false, zero,
// empty text or collection, or absent). Text is shown as it is; collections in list form
// (['a', 'b']), sets and maps in brace form ({'a': 1}).
template <class T>
std::string format_value(const T& value) {
  if (format_detail::is_empty_value(value)) return none_text();
  if constexpr (format_detail::TextLike<T>) {
    return std::string(std::string_view(value));
  } else if constexpr (format_detail::is_optional<T>::value) {
    return format_value(*value);
  } else {
    return format_detail::element_text(value);
  }
}

// A moment in the local time zone, with its offset from UTC.
struct LocalDateTime {
  std::chrono::system_clock::time_point time;
  std::tm local{};
  std::chrono::seconds utc_offset{0};  // local time minus UTC
};

// The current date and time in the local time zone.
LocalDateTime get_datetime();
// `time` in the local time zone.
LocalDateTime local_datetime(std::chrono::system_clock::time_point time);
// The local time through a strftime format; the default is the output file time stamp.
std::string format_datetime(const LocalDateTime& datetime, const char* format = "%Y-%m-%d %H-%M-%S");

// The text of group `group_number` of the first match of `regex` anywhere in `search_str`, or
// the empty text when there is no match (or no such group).
std::string pattern2string(const Pattern& regex, std::string_view search_str, std::size_t group_number = 0);
// The same with the expression as text; compiles it on every call, so keep it off hot paths.
// An invalid expression raises RegexError.
std::string pattern2string(std::string_view regex, std::string_view search_str, std::size_t group_number = 0);

// Removes the invalid regular expressions from `regex_list` (in place) and returns it.
// `type` is "user filter" (only items starting with "/", or "</" ... ">" in overrides, are
// expressions; `regex_origin` names the list, and a list whose origin ends in "post filter" has
// no bracket form), "clone list" or "trace". Prints a warning listing the removed items; for
// "trace" an invalid expression then ends the run with status 1 (exit_run with `gui_run`).
std::vector<std::string>& regex_test(std::vector<std::string>& regex_list, std::string_view regex_origin,
                                     std::string_view type, bool gui_run = false);
