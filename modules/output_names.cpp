/*
 * Works out where each output DAT, names list and report goes, and under what file name. The
 * dat_paths and report_paths callables turn a counter into a full path, and take_unused_path calls
 * one of them with "", " (2)", " (3)" and so on until a candidate is free. Claimed paths collect
 * in config.output_paths, which is how later calls in the same run avoid them. A names list path
 * is derived from the finished DAT path, so the DAT path has to be settled first.
 */
#include "modules/output_names.hpp"

#include <algorithm>

#include "modules/base/console.hpp"
#include "modules/config/config.hpp"
#include "modules/config/system_settings.hpp"
#include "modules/dat/dat.hpp"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Has to stay a single extension: names_list_path drops it with stem() before adding its own
// ending.
constexpr std::string_view DAT_ENDING = ".dat";
constexpr std::string_view NAMES_LIST_ENDING = " names.txt";
constexpr std::string_view REPORT_ENDING = " report.txt";

// `text` with path separators and control characters (C0, DEL and C1) replaced by "-".
std::string safe_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t n = 0; n < text.size(); ++n) {
    const char c = text[n];
    // char may be signed, and then every UTF-8 byte from 0x80 up would be negative and pass the "<
    // 0x20" test below.
    const auto byte = static_cast<unsigned char>(c);
    // U+0080 to U+009F are controls too, and a console may obey them when the name is shown.
    const bool c1_control = byte == 0xC2 && n + 1 < text.size() && static_cast<unsigned char>(text[n + 1]) >= 0x80 &&
                            static_cast<unsigned char>(text[n + 1]) <= 0x9F;
    // Skips the second byte of the pair, so the two bytes C2 85 give one "-" and no stray
    // continuation byte.
    if (c1_control) ++n;
    out += c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F || c1_control ? '-' : c;
  }
  return out;
}

// The length of `text` cut to at most `size` bytes, at a character boundary and without the
// spaces the cut leaves at its end.
std::size_t cut_length(std::string_view text, std::size_t size) {
  // Text that fits keeps its trailing spaces, and the return also keeps text[size] below within
  // range. With "Jeu é" (6 bytes) and size 5, the cut would fall inside "é", so it moves back to
  // 4, then drops the space and gives 3.
  if (size >= text.size()) return text.size();
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  while (size > 0 && text[size - 1] == ' ') --size;
  return size;
}

// The path of one output file of `dat`, with `counter` ("" or " (2)", " (3)" ...) before
// `ending`, in a name that leaves `room` bytes of the folder's limit free.
fs::path output_path(const Config& config, const Dat& dat, const std::string& timestamp, std::string_view marks,
                     std::optional<std::string_view> count, std::string_view ending, std::size_t room,
                     const std::string& counter) {
  const fs::path folder = OutputNames::output_folder(config);
  const std::size_t limit = OutputNames::name_limit(folder) - room;
  // In test mode a name carries neither the version, the time stamp nor the count, so that every
  // run writes the same file names.
  const bool test = config.user_input.test;
  std::string tail = test ? std::string() : " (Pellix " + timestamp + ")";
  tail += marks;
  if (!test && count) tail += " (" + std::string(*count) + ")";
  // The counter is part of the tail, which output_file_name never shortens, so two counters give
  // different names however long the DAT's name is.
  tail += OutputNames::options_text(config.user_input) + counter + std::string(ending);
  // nullopt drops the parentheses as well, where an empty version would still be written as " ()".
  const auto version = test ? std::nullopt : std::optional<std::string_view>(dat.version);
  return folder / OutputNames::output_file_name(dat.name, version, tail, limit);
}

}  // namespace

std::string OutputNames::output_file_name(std::string_view name, std::optional<std::string_view> version,
                                          std::string_view tail, std::size_t limit) {
  std::string safe_name = safe_characters(name);
  // For a name made only of dots find_first_not_of gives npos, which erases all of it and leads to
  // "Unknown" below.
  safe_name.erase(0, safe_name.find_first_not_of('.'));
  if (safe_name.empty()) safe_name = "Unknown";
  std::string safe_version = version ? safe_characters(*version) : std::string();
  // The tail is cleaned too, since a separator in it would turn part of the file name into a
  // folder.
  const std::string safe_tail = safe_characters(tail);
  const std::size_t fixed = (version ? 3 : 0) + safe_tail.size();  // " (" + ")" and the tail
  // Sizes are unsigned, so a tail longer than the limit must give 0 here instead of wrapping to a
  // huge budget.
  const std::size_t budget = limit > fixed ? limit - fixed : 0;    // for the name and the version
  if (safe_name.size() + safe_version.size() > budget) {
    // The name gives way first, down to its first character; then the version.
    std::size_t first_character = 1;
    while (first_character < safe_name.size() &&
           (static_cast<unsigned char>(safe_name[first_character]) & 0xC0) == 0x80) {
      ++first_character;
    }
    // With a limit of 255, a 40-byte tail and a 10-byte version, fixed is 43 and budget 212, so a
    // 300-byte name is cut to at most 202 and the version stays whole.
    const std::size_t name_room = budget > safe_version.size() ? budget - safe_version.size() : 0;
    safe_name.resize(std::max(cut_length(safe_name, name_room), first_character));
    // Measured from the name as it was really cut, which may be longer than name_room when its
    // first character had to be kept.
    const std::size_t version_room = budget > safe_name.size() ? budget - safe_name.size() : 0;
    safe_version.resize(cut_length(safe_version, version_room));
  }
  std::string file_name = safe_name;
  if (version) file_name += " (" + safe_version + ")";
  return file_name + safe_tail;
}

std::size_t OutputNames::name_limit(const fs::path& folder) {
#ifdef _WIN32
  (void)folder;
  return 255;
#else
  // pathconf gives -1 both on an error, such as a missing folder, and when there is no fixed
  // limit; either way 255 is used.
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : 255;
#endif
}

fs::path OutputNames::unused_path(Config& config, const PathFor& path_for) {
  // This `take` never objects, so only paths claimed earlier in the run count as used; the disk
  // isn't looked at.
  return take_unused_path(config, path_for, [](const fs::path&) { return std::optional<fs::path>(); });
}

// `take` returns nullopt to accept a candidate, or the path that blocks it. The loop has no upper
// bound, so `path_for` must give a new path for each counter.
fs::path OutputNames::take_unused_path(Config& config, const PathFor& path_for, const Take& take) {
  const fs::path first = path_for("");
  const auto quoted = [](const fs::path& path) { return Font::b + "\"" + path.filename().string() + "\"" + Font::be; };
  // Set only in the first round, so the warning gives the reason the plain name was refused, even
  // if " (2)" was refused for another one.
  std::string why;  // what kept the file from its first name, as the warning says it
  for (int n = 1;; ++n) {
    const fs::path candidate = n == 1 ? first : path_for(" (" + std::to_string(n) + ")");
    // Checked before `take`, which therefore never gets a path this run has already claimed.
    if (config.output_paths.contains(candidate.string())) {
      if (n == 1) why = "An output file named " + quoted(first) + " was already written in this run.";
      continue;
    }
    if (const std::optional<fs::path> in_the_way = take(candidate)) {
      if (n == 1) {
        why = "A file named " + quoted(*in_the_way) + " is already there, and Pellix doesn't replace a file it " +
              "didn't write.";
      }
      continue;
    }
    // Recorded only once `take` has accepted it, so a refused candidate isn't marked as used.
    config.output_paths.insert(candidate.string());
    if (n > 1) eprint("• " + why + " Writing to " + quoted(candidate) + " instead.", "warning");
    return candidate;
  }
}

fs::path OutputNames::names_list_path(const fs::path& dat_path) { return names_list_path(dat_path, ""); }

// The counter follows the DAT's own one: "A (2).dat" with "" gives "A (2) names.txt".
fs::path OutputNames::names_list_path(const fs::path& dat_path, const std::string& counter) {
  return dat_path.parent_path() / (dat_path.stem().string() + counter + std::string(NAMES_LIST_ENDING));
}

// An output folder given by the user or --replace means files are wanted, even when standard
// output is redirected.
bool OutputNames::to_standard_output(const Config& config) {
  return config.stdout_redirected && !config.user_input.user_output_folder && !config.user_input.replace;
}

// Test mode is decided first, so the system settings can't move its files; system_output needs
// both the override marker and a value.
fs::path OutputNames::output_folder(const Config& config) {
  const UserInput& options = config.user_input;
  if (options.test) return test_folder(options.output_folder_name);
  if (has_override_marker(config.system_user_path_settings) && !config.system_output.empty()) {
    return config.system_output;
  }
  return options.output_folder_name;
}

fs::path OutputNames::test_folder(const fs::path& output_folder) { return output_folder / "tests" / "comparison"; }

// Excludes "ab" add " [-ab]" after the options; empty excludes add no brackets.
std::string OutputNames::options_text(const UserInput& options) {
  if (options.excludes.empty()) return options.user_options;
  return options.user_options + " [-" + options.excludes + "]";
}

// Claims the path it returns, so a second call with the same arguments gets the next counter.
fs::path OutputNames::dat_path(Config& config, const Dat& dat, const std::string& timestamp, std::string_view marks,
                               std::string_view count) {
  return unused_path(config, dat_paths(config, dat, timestamp, marks, count));
}

OutputNames::PathFor OutputNames::dat_paths(const Config& config, const Dat& dat, const std::string& timestamp,
                                            std::string_view marks, std::string_view count) {
  // A names list ending is 10 bytes against 4 for ".dat", so 6 bytes are kept free for the list
  // named after this DAT.
  const std::size_t room = config.user_input.list_names ? NAMES_LIST_ENDING.size() - DAT_ENDING.size() : 0;
  // `config` and `dat` are held by reference and must outlive the callable; the views are copied
  // into strings because their text may be gone by the time it runs.
  return [&config, &dat, timestamp, marks = std::string(marks), count = std::string(count),
          room](const std::string& counter) {
    return output_path(config, dat, timestamp, marks, count, DAT_ENDING, room, counter);
  };
}

fs::path OutputNames::report_path(Config& config, const Dat& dat, const std::string& timestamp) {
  return unused_path(config, report_paths(config, dat, timestamp));
}

// Like dat_paths, this refers to `config` and `dat` without copying them. A report carries no
// count, and no room is reserved because no other file is named after it.
OutputNames::PathFor OutputNames::report_paths(const Config& config, const Dat& dat, const std::string& timestamp) {
  return [&config, &dat, timestamp](const std::string& counter) {
    return output_path(config, dat, timestamp, "", std::nullopt, REPORT_ENDING, 0, counter);
  };
}
