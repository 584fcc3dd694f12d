#include "modules/data_files.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "modules/base/console.hpp"
#include "modules/base/exit_run.hpp"
#include "modules/base/file_io.hpp"
#include "modules/base/text.hpp"
#include "modules/clone_lists/update_clone_list_metadata.hpp"
#include "modules/config/config.hpp"
#include "modules/config/system_settings.hpp"
#include "modules/download.hpp"

namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

namespace {

// What names and holds one kind of data file.
struct KindFields {
  std::string_view words;
  std::string_view download_folder;  // the kind's folder under the download location
  std::string_view test_folder;
  const std::string Config::*system_file;
  const std::string UserInput::*custom_file;
  const std::string UserInput::*window_folder;
  const fs::path Config::*folder;
};

const KindFields& kind_fields(DataFileKind kind) {
  static const KindFields CLONE_LIST{"clone list",
                                     "clonelists",
                                     "tests/clonelists",
                                     &Config::system_clone_list,
                                     &UserInput::clone_list,
                                     &UserInput::user_clone_list_location,
                                     &Config::path_clone_list};
  static const KindFields METADATA{"metadata file",       "metadata",
                                   "tests/metadata",      &Config::system_metadata_file,
                                   &UserInput::metadata,  &UserInput::user_metadata_location,
                                   &Config::path_metadata};
  static const KindFields MIA{
      "MIA file",       "mias", "tests/mias", &Config::system_mia_file, &UserInput::mia, &UserInput::user_mia_location,
      &Config::path_mia};
  static const KindFields RA{"RetroAchievements file", "retroachievements", "tests/retroachievements",
                             &Config::system_ra_file,  &UserInput::ra,      &UserInput::user_ra_location,
                             &Config::path_ra};
  switch (kind) {
    case DataFileKind::clone_list: return CLONE_LIST;
    case DataFileKind::metadata: return METADATA;
    case DataFileKind::mia: return MIA;
    case DataFileKind::retroachievements: break;
  }
  return RA;
}

// The kind for its words in messages; both RetroAchievements words name one kind.
DataFileKind kind_for_words(const std::string& file_type) {
  if (file_type == "clone list") return DataFileKind::clone_list;
  if (file_type == "metadata file") return DataFileKind::metadata;
  if (file_type == "MIA file") return DataFileKind::mia;
  if (file_type == "RetroAchievements file" || file_type == "RetroAchievements CHD file")
    return DataFileKind::retroachievements;
  throw std::invalid_argument("unknown kind of data file: " + file_type);
}

// Why the member `key` of `data` is not of the kind `valid` accepts, or the empty text.
std::string member_error(const ordered_json& data, const char* key, bool (ordered_json::*valid)() const,
                         const char* kind) {
  const auto found = data.find(key);
  if (found == data.end() || ((*found).*valid)()) return "";
  return std::string("its \"") + key + "\" member isn't " + kind;
}

// The key of a file in the run's memo of damaged files: its path with links resolved.
std::string identity_key(const std::string& path) {
  std::error_code error;
  const fs::path resolved = fs::canonical(path, error);
  return error ? fs::absolute(path, error).lexically_normal().string() : resolved.string();
}

// A custom file or system path that names a file: not empty and not the working folder (what
// an unset one reads as).
void add_named_file(std::vector<fs::path>& files, const std::string& path) {
  if (!path.empty() && path != absolute_path("")) files.emplace_back(path);
}

// True when `path` is not empty and names a regular file (a file that cannot be looked at is none).
bool names_regular_file(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::is_regular_file(path, error);
}

// The whole file as bytes; a system error (opening or reading) is reported and thrown.
std::string read_bytes(const std::string& path) {
  try {
    return read_whole_file(path);
  } catch (const FileError& error) {
    const std::string message = std::string(std::strerror(error.code().value())) + ": '" + path + "'";
    eprint("• " + Font::error_bold + "Error" + Font::be + ": " + message + "\n", "error");
    throw;
  }
}

// The JSON array `key` of a loaded file's object, as its elements; empty when it is no array.
std::vector<ordered_json> array_elements(const ordered_json& object, const std::string& key) {
  std::vector<ordered_json> elements;
  const ordered_json* value = CloneListData::member(object, key);
  if (value == nullptr || !value->is_array()) return elements;
  elements.reserve(value->size());
  for (const ordered_json& element : *value) elements.push_back(element);
  return elements;
}

// The first three "."-separated parts of a version as numbers; a missing or non-numeric part
// counts as 0.
std::vector<unsigned long long> version_parts(const std::string& version) {
  std::vector<unsigned long long> parts(3, 0);
  const std::vector<std::string> texts = Text::split(version, ".");
  for (std::size_t i = 0; i < texts.size() && i < 3; ++i) {
    unsigned long long number = 0;
    const char* begin = texts[i].data();
    auto [end, error] = std::from_chars(begin, begin + texts[i].size(), number);
    if (error == std::errc()) parts[i] = number;
  }
  return parts;
}

// The version with ".0" appended once when it has fewer than two ".".
std::string completed_version(const std::string& version) {
  std::size_t dots = 0;
  for (char c : version) dots += c == '.' ? 1 : 0;
  return dots < 2 ? version + ".0" : version;
}

}  // namespace

std::vector<fs::path> user_named_files(const Config& config) {
  std::vector<fs::path> files;
  const bool system_paths = has_override_marker(config.system_user_path_settings);
  for (const DataFileKind kind :
       {DataFileKind::clone_list, DataFileKind::metadata, DataFileKind::mia, DataFileKind::retroachievements}) {
    const KindFields& fields = kind_fields(kind);
    add_named_file(files, config.user_input.*fields.custom_file);
    if (system_paths) add_named_file(files, config.*fields.system_file);
  }
  return files;
}

bool is_one_of_files(const fs::path& path, const std::vector<fs::path>& files) {
  std::error_code error;
  if (!fs::exists(path, error)) return false;
  return std::any_of(files.begin(), files.end(), [&path](const fs::path& file) {
    std::error_code ignored;
    return fs::equivalent(path, file, ignored);
  });
}

std::string_view data_file_words(DataFileKind kind) { return kind_fields(kind).words; }

std::string_view data_file_download_folder(DataFileKind kind) { return kind_fields(kind).download_folder; }

std::string data_file_shape_error(DataFileKind kind, const ordered_json& data) {
  if (!data.is_object()) return "it isn't a JSON object";
  switch (kind) {
    case DataFileKind::clone_list: {
      std::string error = member_error(data, "description", &ordered_json::is_object, "an object");
      return error.empty() ? member_error(data, "variants", &ordered_json::is_array, "a list") : error;
    }
    case DataFileKind::metadata:
      for (const auto& [name, entry] : data.items()) {
        if (!entry.is_object()) return "its entry " + ordered_json(name).dump() + " isn't an object";
      }
      return "";
    case DataFileKind::mia: return member_error(data, "mias", &ordered_json::is_array, "a list");
    case DataFileKind::retroachievements: break;
  }
  return member_error(data, "retroachievements", &ordered_json::is_array, "a list");
}

std::string data_file_error(DataFileKind kind, const std::string& bytes) {
  ordered_json data;
  const std::string parse_error = parse_json_bytes(bytes, data);
  return parse_error.empty() ? data_file_shape_error(kind, data) : parse_error;
}

std::string data_file_name(DataFileKind kind, const std::string& search_name) {
  switch (kind) {
    case DataFileKind::clone_list:
    case DataFileKind::metadata: return Text::replace_all(search_name, " (MAME Redump)", " (Redump)");
    case DataFileKind::mia: return search_name;
    case DataFileKind::retroachievements: break;
  }
  std::string name = search_name;
  for (const char* part : {"Non-Redump - ", " (No-Intro)", " (Redump)", " (MAME Redump)"})
    name = Text::replace_all(name, part, "");
  return name;
}

DataFileLocation find_data_file(DataFileKind kind, const std::string& search_name, const Config& config) {
  const KindFields& fields = kind_fields(kind);
  const std::string& system_file = config.*fields.system_file;
  if (!system_file.empty() && has_override_marker(config.system_user_path_settings)) return {system_file, ""};

  const UserInput& input = config.user_input;
  const std::string& custom_file = input.*fields.custom_file;
  if (!custom_file.empty() && custom_file != absolute_path("")) return {custom_file, ""};

  const std::string name = data_file_name(kind, search_name);
  if (!is_single_path_component(name)) return {};
  if (input.test) return {std::string(fields.test_folder) + "/" + name + ".json", ""};

  const std::string& window_folder = input.*fields.window_folder;
  const std::string folder = window_folder.empty() ? (config.*fields.folder).string() : window_folder;
  DataFileLocation location{folder + "/" + name + ".json", ""};
  if (kind == DataFileKind::retroachievements) location.chd_path = folder + "/" + name + " (CHD).json";
  return location;
}

bool version_out_of_date(const std::string& min_version, const std::string& program_version) {
  const std::vector<unsigned long long> file = version_parts(completed_version(min_version));
  const std::vector<unsigned long long> program = version_parts(program_version);
  return file > program;
}

void minimum_version(const std::string& min_version, const std::string& file_name, const UserInput* gui_input) {
  if (!version_out_of_date(min_version)) return;
  const std::string version = completed_version(min_version);
  eprint(Font::overwrite + Font::overwrite + Font::overwrite, PrintOptions{.wrap = false});
  const bool go_on = ask_yes_no([&] {
    eprint("• The clone list " + Font::b + file_name + Font::be + " requires Pellix " + version +
               " or higher. Behavior might be unpredictable. Update Pellix to fix this.",
           "error");
    eprint("  Continue? (y/n)", "error");
  });
  if (!go_on) exit_run(1, gui_input != nullptr);
  eprint();
}

namespace {

// The warning that the run goes on without a damaged file.
void print_going_on_without(const std::string& path, const std::string& file_type, const std::string& why) {
  eprint("• " + Font::warning_bold + "Warning" + Font::be + ": " + why + ", so this run goes on without the " +
             file_type + " " + Font::b + path + Font::be + ".",
         "warning");
}

// Fetches the published copy of the damaged file `path` after a "y" and returns the file to read
// in its place, or the empty text when there is none (after saying why).
std::string redownload_data_file(DataFileKind kind, const std::string& path, const std::string& file_type,
                                 const Config& config, const std::string& published_file) {
  // The published copy goes where the program keeps the system's own file: a file that the user
  // named (or that stands in a folder the user chose) is never written over.
  const fs::path published =
      published_file.empty() ? config.*kind_fields(kind).folder / fs::path(path).filename() : fs::path(published_file);
  const std::vector<fs::path> kept = user_named_files(config);
  eprint();
  if (is_one_of_files(published, kept)) {
    print_going_on_without(path, file_type,
                           Font::b + published.string() + Font::be + " is a file you named, which Pellix never " +
                               "writes over: the published " + file_type + " can't be put in its place");
    return "";
  }
  const bool own_file = is_one_of_files(published, {fs::path(path)});
  if (!own_file) {
    eprint("• " + Font::b + path + Font::be + " isn't a file of Pellix's own, so it's left as it is: the published " +
           file_type + " goes to " + Font::b + published.string() + Font::be + " instead.");
  }
  eprint("• Downloading " + Font::b + published.string() + Font::be + "... ", PrintOptions{.wrap = false, .end = ""});
  if (download_published_file(kind, published.filename().string(), published.parent_path(),
                              config.clone_list_metadata_download_location, {}, kept)) {
    print_going_on_without(path, file_type, "The published " + file_type + " couldn't be downloaded");
    return "";
  }
  eprint("done.", PrintOptions{.wrap = false});
  if (!own_file) eprint("• This run reads the published " + file_type + " in its place.");
  return published.string();
}

// The object of the data file that stands in for a damaged one, or an empty object.
ordered_json read_stand_in(const std::string& stand_in) {
  ordered_json data;
  if (!names_regular_file(stand_in) || !parse_json_bytes(read_bytes(stand_in), data).empty() || !data.is_object())
    return ordered_json::object();
  return data;
}

}  // namespace

namespace {

// load_data for a file of `kind`, named in messages by `file_type`.
ordered_json load_kind(DataFileKind kind, const std::string& data_file, const std::string& file_type, Config& config,
                       const std::string& published_file) {
  if (!names_regular_file(data_file)) return ordered_json::object();
  ordered_json data;
  if (parse_json_bytes(read_bytes(data_file), data).empty()) return data.is_object() ? data : ordered_json::object();

  // Asked once per file and run: a later DAT of the same system takes what the first answer gave.
  const std::string key = identity_key(data_file);
  if (const auto earlier = config.data_file_stand_ins.find(key); earlier != config.data_file_stand_ins.end()) {
    if (!earlier->second.empty()) return read_stand_in(earlier->second);
    print_going_on_without(data_file, file_type,
                           "The " + file_type + " " + Font::b + data_file + Font::be +
                               " contains invalid JSON, and this run has asked about it already");
    return ordered_json::object();
  }
  const bool redownload = ask_yes_no([&] {
    eprint("• " + Font::warning_bold + "Warning" + Font::be + ": The " + Font::b + data_file + Font::be + " " +
               file_type +
               " contains invalid JSON. Pellix won't be able to detect clones as accurately. Would you like "
               "to redownload the " +
               file_type + " to fix this? (y/n)",
           "warning");
    eprint("\n  > ", PrintOptions{.wrap = false, .end = ""});
  });
  const std::string stand_in =
      redownload ? redownload_data_file(kind, data_file, file_type, config, published_file) : std::string();
  config.data_file_stand_ins[key] = stand_in;
  return stand_in.empty() ? ordered_json::object() : read_stand_in(stand_in);
}

// Loads the system's file of `kind` at `path`, the one find_data_file gave for `search_name`
// (`chd`: its RetroAchievements CHD companion); a redownload goes where the program keeps the
// system's own file, whatever folder or file the run reads instead.
ordered_json load_system_file(DataFileKind kind, const std::string& path, const std::string& search_name,
                              Config& config, bool chd = false) {
  std::string own_file;
  if (const std::string name = data_file_name(kind, search_name); is_single_path_component(name))
    own_file = (config.*kind_fields(kind).folder / (name + (chd ? " (CHD)" : "") + ".json")).string();
  const std::string file_type = chd ? "RetroAchievements CHD file" : std::string(data_file_words(kind));
  return load_kind(kind, path, file_type, config, own_file);
}

}  // namespace

ordered_json load_data(const std::string& data_file, const std::string& file_type, Config& config,
                       const std::string& published_file) {
  return load_kind(kind_for_words(file_type), data_file, file_type, config, published_file);
}

CloneList import_clone_list_mia_ra(const Dat& input_dat, const UserInput* gui_input, Config& config) {
  const std::string& system = input_dat.search_name;
  const DataFileLocation clone_list_file = find_data_file(DataFileKind::clone_list, system, config);
  const ordered_json clone_list = load_system_file(DataFileKind::clone_list, clone_list_file.path, system, config);
  std::string min_version;
  if (const ordered_json* description = CloneListData::member(clone_list, "description")) {
    if (std::optional<std::string> version = CloneListData::text(*description, "minimumVersion")) {
      min_version = *version;
      minimum_version(min_version, clone_list_file.path, gui_input);
    }
  }
  std::vector<ordered_json> variants = array_elements(clone_list, "variants");

  std::vector<ordered_json> mias;
  if (config.user_input.label_mia) {
    const DataFileLocation mia_file = find_data_file(DataFileKind::mia, system, config);
    mias = array_elements(load_system_file(DataFileKind::mia, mia_file.path, system, config), "mias");
  }

  std::vector<ordered_json> retroachievements;
  if (config.user_input.label_retro) {
    const DataFileKind ra = DataFileKind::retroachievements;
    const DataFileLocation ra_file = find_data_file(ra, system, config);
    retroachievements = array_elements(load_system_file(ra, ra_file.path, system, config), "retroachievements");
    if (names_regular_file(ra_file.chd_path)) {
      std::vector<ordered_json> chd =
          array_elements(load_system_file(ra, ra_file.chd_path, system, config, true), "retroachievements");
      retroachievements.insert(retroachievements.end(), std::make_move_iterator(chd.begin()),
                               std::make_move_iterator(chd.end()));
    }
  }
  return CloneList(std::move(min_version), std::move(mias), std::move(retroachievements), std::move(variants));
}

MetadataMap import_metadata(const Dat& input_dat, Config& config) {
  const DataFileLocation metadata_file = find_data_file(DataFileKind::metadata, input_dat.search_name, config);
  return metadata_from_json(
      load_system_file(DataFileKind::metadata, metadata_file.path, input_dat.search_name, config));
}
