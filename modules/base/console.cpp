#include "modules/base/console.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <system_error>

#include "modules/base/console_platform.hpp"
#include "modules/base/regex_engine.hpp"
#include "modules/base/text.hpp"

namespace {

// Windows: the release name as "10", "11", "8.1" for clients and "2016Server", "2019Server" for
// servers, from the kernel's own version record (which, unlike the public call, does not depend
// on the program's manifest). A server release is named by its year alone, without any "R2"
// suffix, so that its digits read as the year.
#ifdef _WIN32
std::string windows_release_name() {
  using RtlGetVersionFunction = LONG(WINAPI*)(PRTL_OSVERSIONINFOW);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return "";
  FARPROC address = GetProcAddress(ntdll, "RtlGetVersion");
  if (address == nullptr) return "";
  auto rtl_get_version = reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(address));
  RTL_OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (rtl_get_version(reinterpret_cast<PRTL_OSVERSIONINFOW>(&info)) != 0) return "";
  const bool server = info.wProductType != VER_NT_WORKSTATION;
  const DWORD major = info.dwMajorVersion, minor = info.dwMinorVersion, build = info.dwBuildNumber;
  if (major >= 10) {
    if (!server) return build >= 22000 ? "11" : "10";
    if (build >= 26100) return "2025Server";
    if (build >= 20348) return "2022Server";
    if (build >= 17763) return "2019Server";
    return "2016Server";
  }
  if (server) {
    if (major == 6 && minor >= 2) return "2012Server";
    if (major == 6) return "2008Server";
    return "2003Server";
  }
  if (major == 6 && minor == 3) return "8.1";
  if (major == 6 && minor == 2) return "8";
  if (major == 6 && minor == 1) return "7";
  return std::to_string(major) + "." + std::to_string(minor);
}

[[noreturn]] void raise_console_error(DWORD code) {
  if (code == ERROR_INVALID_PARAMETER) {
    throw std::system_error(std::make_error_code(std::errc::not_supported), "virtual-terminal processing");
  }
  throw std::system_error(static_cast<int>(code), std::system_category(), "console mode");
}
#endif

// Read once, before the codes below are filled.
const bool OLD_WINDOWS = old_windows();

std::string code(std::string_view sequence) { return OLD_WINDOWS ? std::string() : std::string(sequence); }

std::string repeat(std::string_view piece, std::size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (std::size_t n = 0; n < count; ++n) out += piece;
  return out;
}

const std::string_view SECTION_BAR = "│  ";

bool is_break_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Alternating runs of white space and of everything else, in order.
std::vector<std::string_view> split_chunks(std::string_view text) {
  std::vector<std::string_view> chunks;
  std::size_t start = 0;
  while (start < text.size()) {
    const bool space = is_break_space(text[start]);
    std::size_t stop = start + 1;
    while (stop < text.size() && is_break_space(text[stop]) == space) ++stop;
    chunks.push_back(text.substr(start, stop - start));
    start = stop;
  }
  return chunks;
}

bool is_space_chunk(std::string_view chunk) { return !chunk.empty() && is_break_space(chunk.front()); }

std::string_view colour_prefix(std::string_view level) {
  if (level == "warning") return Font::warning;
  if (level == "error") return Font::error;
  if (level == "success") return Font::success;
  if (level == "disabled") return Font::disabled;
  if (level == "heading") return Font::heading_bold;
  if (level == "subheading") return Font::subheading;
  return Font::end;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long long days_from_civil(long long year, unsigned month, unsigned day) {
  year -= month <= 2;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const unsigned year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<long long>(day_of_era) - 719468;
}

}  // namespace

const std::string Font::success = code("\x1b[0m\x1b[92m");
const std::string Font::success_bold = code("\x1b[1m\x1b[92m");
const std::string Font::warning = code("\x1b[0m\x1b[93m");
const std::string Font::warning_bold = code("\x1b[1m\x1b[93m");
const std::string Font::error = code("\x1b[0m\x1b[91m");
const std::string Font::error_bold = code("\x1b[1m\x1b[91m");
const std::string Font::heading = code("\x1b[0m\x1b[36m");
const std::string Font::heading_bold = code("\x1b[1m\x1b[36m");
const std::string Font::subheading = code("\x1b[0m\x1b[35m");
const std::string Font::subheading_bold = code("\x1b[1m\x1b[35m");
const std::string Font::disabled = code("\x1b[90m");
const std::string Font::bold = code("\x1b[1m");
const std::string Font::bold_end = code("\x1b[22m");
const std::string Font::italic = code("\x1b[3m");
const std::string Font::italic_end = code("\x1b[23m");
const std::string Font::underline = code("\x1b[4m");
const std::string Font::underline_end = code("\x1b[24m");
const std::string Font::plain = code("\x1b[22m\x1b[23m\x1b[24m");
const std::string Font::end = code("\x1b[0m");
// Kept even on old consoles: there the escape characters show instead of replacing the line.
const std::string Font::overwrite = "\x1bM\x1b[2K";
const std::string& Font::b = Font::bold;
const std::string& Font::be = Font::bold_end;
const std::string& Font::d = Font::disabled;
const std::string& Font::i = Font::italic;
const std::string& Font::ie = Font::italic_end;
const std::string& Font::u = Font::underline;
const std::string& Font::ue = Font::underline_end;

std::string wrap_text(std::string_view text, std::size_t width, std::string_view subsequent_indent) {
  const std::vector<std::string_view> chunks = split_chunks(text);
  std::vector<std::size_t> lengths;
  lengths.reserve(chunks.size());
  for (std::string_view chunk : chunks) lengths.push_back(Text::length(chunk));
  const long long indent_length = static_cast<long long>(Text::length(subsequent_indent));

  std::string out;
  bool have_line = false;
  std::size_t next = 0;
  while (next < chunks.size()) {
    const long long room = static_cast<long long>(width) - (have_line ? indent_length : 0);
    if (have_line && is_space_chunk(chunks[next])) ++next;
    std::size_t first = next;
    long long used = 0;
    while (next < chunks.size() && used + static_cast<long long>(lengths[next]) <= room) {
      used += static_cast<long long>(lengths[next]);
      ++next;
    }
    // A word wider than the line stands alone rather than being split.
    if (next == first && next < chunks.size()) ++next;
    std::size_t last = next;
    if (last > first && is_space_chunk(chunks[last - 1])) --last;
    if (last == first) continue;
    if (have_line) {
      out += '\n';
      out += subsequent_indent;
    }
    for (std::size_t n = first; n < last; ++n) out += chunks[n];
    have_line = true;
  }
  return out;
}

void write_text(int fd, std::string_view text) {
  while (!text.empty()) {
#ifdef _WIN32
    const int written = _write(fd, text.data(), static_cast<unsigned>(text.size()));
#else
    const ssize_t written = write(fd, text.data(), text.size());
#endif
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool read_line(std::string& line) {
  if (!std::getline(std::cin, line)) {
    line.clear();
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

namespace {

std::atomic<std::uint64_t> printed_messages{0};

}  // namespace

std::uint64_t printed_message_count() { return printed_messages.load(); }

ProgressLine::ProgressLine(std::string_view text, const PrintOptions& options) {
  eprint(text, options);
  printed_before_done_ = printed_message_count();
}

void ProgressLine::done(std::string_view text, PrintOptions options) const {
  options.overwrite = printed_message_count() == printed_before_done_;
  eprint(text, options);
}

void eprint(std::string_view text, const PrintOptions& options) {
  const std::string indent_text = text.empty() ? std::string() : std::string(std::max(options.indent, 0), ' ');
  const std::string_view bar = options.section ? SECTION_BAR : std::string_view();

  std::string message;
  if (options.overwrite) message += Font::overwrite;
  message += colour_prefix(options.level);
  message += text;
  message += Font::end;

  // The whole output of one message goes out in one write, so that messages of two threads
  // never mix inside a line.
  std::string out;
  if (!options.wrap) {
    out += bar;
    out += message;
    out += options.end;
  } else {
    if (options.level == "heading") {
      out += "\n\n" + Font::heading_bold + repeat("─", CONSOLE_WIDTH) + Font::end + "\n";
    } else if (options.level == "subheading") {
      out += "\n" + Font::subheading + repeat("─", 60) + Font::end + "\n";
    }
    if (options.level == "error") out += "\n";
    out += bar;
    out += wrap_text(message, CONSOLE_WIDTH, std::string(bar) + indent_text);
    out += options.end;
    if (options.level == "heading") out += "\n\n";
  }
  if (options.pause) {
    if (!text.empty()) out += "\n";
    out += Font::disabled + "Press enter to continue" + Font::end + "\n";
  }
  write_text(2, out);
  ++printed_messages;
  if (options.pause) {
    std::string ignored;
    read_line(ignored);
  }
}

void eprint(std::string_view text, std::string_view level) { eprint(text, PrintOptions{.level = level}); }

bool ask_yes_no(const std::function<void()>& ask) {
  std::string answer;
  while (true) {
    ask();
    if (!read_line(answer)) return false;
    if (answer == "y") return true;
    if (answer == "n") return false;
  }
}

bool ask_yes_no(std::string_view question, const PrintOptions& options) {
  return ask_yes_no([&] { eprint(question, options); });
}

void exit_run(int status, bool gui_run) {
  if (gui_run) throw ExitPellix{status};
  throw ExitStatus{status};
}

bool old_windows_release(std::string_view release) {
  bool has_letters = false;
  for (char c : release) has_letters = has_letters || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if (has_letters) {
    std::string digits;
    for (char c : release) {
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) digits += c;
    }
    long long year = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), year);
    if (error != std::errc() || end != digits.data() + digits.size()) return true;
    return year < 2019;
  }
  double number = 0;
  const auto [end, error] = std::from_chars(release.data(), release.data() + release.size(), number);
  if (error != std::errc() || end != release.data() + release.size()) return true;
  return number < 10;
}

bool old_windows() {
#ifdef _WIN32
  return old_windows_release(windows_release_name());
#else
  return false;
#endif
}

std::uint32_t enable_vt_mode() {
#ifdef _WIN32
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) raise_console_error(GetLastError());
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) {
    const DWORD failure = GetLastError();
    CloseHandle(console);
    raise_console_error(failure);
  }
  constexpr DWORD VIRTUAL_TERMINAL_PROCESSING = 0x0004;
  SetConsoleMode(console, mode | VIRTUAL_TERMINAL_PROCESSING);  // a refusal leaves the old mode
  CloseHandle(console);
  return static_cast<std::uint32_t>(mode);
#else
  return 0;
#endif
}

std::vector<std::string> SmartFormatter::split_lines(std::string_view text, std::size_t width) {
  if (text.starts_with("R|")) {
    text.remove_prefix(2);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
      const std::size_t stop = text.find('\n', start);
      if (stop == std::string_view::npos) {
        if (start < text.size()) lines.emplace_back(text.substr(start));
        break;
      }
      lines.emplace_back(text.substr(start, stop - start));
      start = stop + 1;
    }
    return lines;
  }
  std::string flat;
  for (const std::string& word : Text::split_whitespace(text)) {
    if (!flat.empty()) flat += ' ';
    flat += word;
  }
  return Text::split(wrap_text(flat, width), "\n");
}

std::string none_text() { return Font::disabled + "None" + Font::end; }

std::string number_text(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
  if (error != std::errc()) return std::to_string(value);
  return std::string(buffer, end);
}

LocalDateTime local_datetime(std::chrono::system_clock::time_point time) {
  LocalDateTime result;
  result.time = time;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
#ifdef _WIN32
  localtime_s(&result.local, &seconds);
#else
  localtime_r(&seconds, &result.local);
#endif
  const long long local_seconds =
      days_from_civil(result.local.tm_year + 1900LL, static_cast<unsigned>(result.local.tm_mon + 1),
                      static_cast<unsigned>(result.local.tm_mday)) *
          86400 +
      result.local.tm_hour * 3600LL + result.local.tm_min * 60LL + result.local.tm_sec;
  result.utc_offset = std::chrono::seconds(local_seconds - static_cast<long long>(seconds));
  return result;
}

LocalDateTime get_datetime() { return local_datetime(std::chrono::system_clock::now()); }

std::string format_datetime(const LocalDateTime& datetime, const char* format) {
  char buffer[256];
  const std::size_t length = std::strftime(buffer, sizeof(buffer), format, &datetime.local);
  return std::string(buffer, length);
}

std::string pattern2string(const Pattern& regex, std::string_view search_str, std::size_t group_number) {
  const std::optional<RegexMatch> found = regex.search(search_str);
  if (!found || group_number >= found->groups.size()) return "";
  return found->group(search_str, group_number);
}

std::string pattern2string(std::string_view regex, std::string_view search_str, std::size_t group_number) {
  return pattern2string(Pattern(regex), search_str, group_number);
}

namespace {

// The expression that a list item stands for, or nothing when the item is plain text.
std::optional<std::string_view> expression_of(std::string_view item, std::string_view origin, std::string_view type) {
  if (type != "user filter") {
    if (item.starts_with('/')) item.remove_prefix(1);
    return item;
  }
  // Overrides also take an expression between angle brackets; post filters read brackets as
  // plain text.
  if (!origin.ends_with("post filter") && item.size() >= 2 && item.starts_with('<') && item.ends_with('>')) {
    item = item.substr(1, item.size() - 2);
  }
  if (!item.starts_with('/')) return std::nullopt;
  item.remove_prefix(1);
  return item;
}

}  // namespace

std::vector<std::string>& regex_test(std::vector<std::string>& regex_list, std::string_view regex_origin,
                                     std::string_view type, bool gui_run) {
  const std::vector<std::string> items = regex_list;
  std::vector<std::string> kept, removed;
  for (const std::string& item : items) {
    const std::optional<std::string_view> expression = expression_of(item, regex_origin, type);
    if (expression && !Pattern::is_valid(*expression)) {
      removed.push_back(item);
    } else {
      kept.push_back(item);
    }
  }
  if (removed.empty()) return regex_list;
  regex_list = std::move(kept);

  std::string heading;
  if (type == "user filter") {
    heading = "• The following " + std::string(regex_origin) + " regexes are invalid and will be skipped:\n";
  } else if (type == "clone list") {
    heading = "• The following regex in the clone list's " + std::string(regex_origin) +
              " object is invalid and will be skipped:\n";
  } else {
    heading = "• The following regex in the requested trace is invalid:\n";
  }
  eprint(heading, "warning");
  for (const std::string& item : removed) eprint("  • " + item, "warning");
  if (type == "trace") {
    eprint("\nExiting...\n");
    exit_run(1, gui_run);
  }
  eprint(Font::end);
  return regex_list;
}
