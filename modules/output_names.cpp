#include "modules/output_names.hpp"

#include <algorithm>

#include "modules/base/console.hpp"
#include "modules/config/config.hpp"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// `text` with path separators and control characters (C0, DEL and C1) replaced by "-".
std::string safe_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t n = 0; n < text.size(); ++n) {
    const char c = text[n];
    const auto byte = static_cast<unsigned char>(c);
    // U+0080 to U+009F are controls too, and a console may obey them when the name is shown.
    const bool c1_control = byte == 0xC2 && n + 1 < text.size() && static_cast<unsigned char>(text[n + 1]) >= 0x80 &&
                            static_cast<unsigned char>(text[n + 1]) <= 0x9F;
    if (c1_control) ++n;
    out += c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F || c1_control ? '-' : c;
  }
  return out;
}

// The length of `text` cut to at most `size` bytes, at a character boundary and without the
// spaces the cut leaves at its end.
std::size_t cut_length(std::string_view text, std::size_t size) {
  if (size >= text.size()) return text.size();
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  while (size > 0 && text[size - 1] == ' ') --size;
  return size;
}

}  // namespace

std::string OutputNames::output_file_name(std::string_view name, std::optional<std::string_view> version,
                                          std::string_view tail, std::size_t limit) {
  std::string safe_name = safe_characters(name);
  safe_name.erase(0, safe_name.find_first_not_of('.'));
  if (safe_name.empty()) safe_name = "Unknown";
  std::string safe_version = version ? safe_characters(*version) : std::string();
  const std::string safe_tail = safe_characters(tail);
  const std::size_t fixed = (version ? 3 : 0) + safe_tail.size();  // " (" + ")" and the tail
  const std::size_t budget = limit > fixed ? limit - fixed : 0;     // for the name and the version
  if (safe_name.size() + safe_version.size() > budget) {
    // The name gives way first, down to its first character; then the version.
    std::size_t first_character = 1;
    while (first_character < safe_name.size() &&
           (static_cast<unsigned char>(safe_name[first_character]) & 0xC0) == 0x80) {
      ++first_character;
    }
    const std::size_t name_room = budget > safe_version.size() ? budget - safe_version.size() : 0;
    safe_name.resize(std::max(cut_length(safe_name, name_room), first_character));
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
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : 255;
#endif
}

fs::path OutputNames::unused_path(Config& config, const PathFor& path_for) {
  const fs::path path = path_for("");
  if (config.output_paths.insert(path.string()).second) return path;
  for (int n = 2;; ++n) {
    const fs::path candidate = path_for(" (" + std::to_string(n) + ")");
    if (!config.output_paths.insert(candidate.string()).second) continue;
    eprint("• An output file named " + Font::b + "\"" + path.filename().string() + "\"" + Font::be +
               " was already written in this run. Writing to " + Font::b + "\"" + candidate.filename().string() + "\"" +
               Font::be + " instead.",
           "warning");
    return candidate;
  }
}

fs::path OutputNames::names_list_path(const fs::path& dat_path) {
  return dat_path.parent_path() / (dat_path.stem().string() + " names.txt");
}
