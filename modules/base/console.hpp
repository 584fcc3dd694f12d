#pragma once
// Console output on standard error: the formatting codes, the levelled printer, progress lines,
// reading a line and yes/no questions from standard input, and the text of values in debugging
// views.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// Console formatting codes (ANSI escape sequences); empty where the console lacks them.
// Filled once when the program loads; never use them in static initializers of other files.
struct Font {
  static const std::string success, success_bold, warning, warning_bold, error, error_bold, heading, heading_bold,
      subheading, subheading_bold, disabled, bold, bold_end, italic, italic_end, underline, underline_end, plain, end,
      overwrite;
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

// "• Error: <message>", the word in bold: the start of every error message.
std::string error_line(std::string_view message);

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

// The grey "None" that stands for an empty value in debugging views.
std::string none_text();
// The text of a number as debugging views show it.
std::string number_text(double value);

namespace format_detail {
template <class T>
concept TextLike = std::convertible_to<const T&, std::string_view>;
template <class T>
concept MapLike = requires {
  typename T::key_type;
  typename T::mapped_type;
}
&&std::ranges::range<T>;
template <class T>
concept SetLike = requires {
  typename T::key_type;
}
&&!MapLike<T> && std::ranges::range<T>;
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
