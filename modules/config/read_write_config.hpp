#pragma once
// The settings files: config/user-config.yaml and config/systems/<system>.yaml. Writing them in
// the program's fixed layout, reading them through a schema, and upgrading older layouts.

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "modules/config/config.hpp"

// The exclude and include overrides of one settings file.
struct UserOverrides {
  std::vector<std::string> exclude;
  std::vector<std::string> include;
  std::string file;  // always empty; nothing reads it

  UserOverrides() = default;
  // Either list may be omitted (empty).
  explicit UserOverrides(std::vector<std::string> exclude_list, std::vector<std::string> include_list = {})
      : exclude(std::move(exclude_list)), include(std::move(include_list)) {}
};

// Which of the two schemas a settings file follows.
enum class SettingsSchema { user, system };

// The value of one section of a settings file: a scalar text (a section with no entries is the
// empty text) or a list of entries.
struct SettingsValue {
  bool is_list = false;
  std::string text;         // when !is_list
  SettingsEntries entries;  // when is_list

  // The entries; a non-empty scalar text counts as a list of that one text.
  SettingsEntries as_entries() const;
  // The plain text entries (map entries skipped); a non-empty scalar text counts as one entry.
  std::vector<std::string> texts() const;
};

// A settings file as read: its sections in file order.
struct SettingsDocument {
  std::vector<std::pair<std::string, SettingsValue>> sections;

  // The section called `key`, or null.
  const SettingsValue* find(const std::string& key) const;
  bool has(const std::string& key) const { return find(key) != nullptr; }
  // The entries of `key`; empty when the section is absent or empty.
  SettingsEntries entries(const std::string& key) const;
  // The plain text entries of `key`; empty when the section is absent or empty.
  std::vector<std::string> texts(const std::string& key) const;
};

// Where in a settings file a fault lies: line and column, each counted from 1; 0 when not known.
struct SettingsPlace {
  int line = 0;
  int column = 0;
};

// A failure while reading, upgrading or writing a settings file; already printed on the console
// when it is raised.
class SettingsFileError : public std::runtime_error {
 public:
  enum class Kind { syntax, validation, system };
  // A failure told by `message` alone.
  SettingsFileError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind), reason(message) {}
  // A fault of the settings file `file` at `place`; the text is settings_error_text's.
  SettingsFileError(Kind kind, const std::filesystem::path& file, const std::string& reason, SettingsPlace place = {});
  Kind kind;
  std::filesystem::path file;  // empty when not known
  std::string reason;          // what is wrong, without the file or the place
  SettingsPlace place;
};

// The program's description of a settings file that can't be used, on the console and in the
// window application alike: the file, the line and column when known, and the reason, as in
// 'The settings file "/p/config/user-config.yaml" isn't valid YAML at line 5, column 6: illegal
// map value.' An empty `file` is left out.
std::string settings_error_text(SettingsFileError::Kind kind, const std::filesystem::path& file,
                                const std::string& reason, SettingsPlace place);

// Everything one settings file is written from. Field order follows the writer's arguments, so
// callers may use designated initialisers.
struct ConfigFileContents {
  std::filesystem::path config_path{};         // the file to write
  std::vector<std::string> languages{};        // entries may carry the prefix "Comment|"
  std::vector<std::string> regions{};          // entries may carry the prefix "Comment|"
  std::vector<std::string> localizations{};    // entries may carry the prefix "Comment|"
  std::vector<std::string> video_standards{};  // always written plain
  std::filesystem::path system_config_path{};  // created after the write when not empty
  UserOverrides global_overrides{};            // escaped for double quotes by the caller
  UserOverrides system_overrides{};            // escaped for double quotes by the caller
  std::vector<std::string> global_filters{};   // escaped for double quotes by the caller
  std::vector<std::string> system_filters{};   // escaped for double quotes by the caller
  std::string list_prefix{};                   // escaped for double quotes by the caller
  std::string list_suffix{};                   // escaped for double quotes by the caller
  std::set<std::string> gui_settings{};        // settings entries; "\n- " writes two items
  bool overwrite = false;                      // write even when the file exists; selects the entry forms
  bool system_config = false;                  // write a system settings file
  // "clone list", "metadata file", "mia file", "retroachievements file", "output" to a path;
  // empty or absent writes the placeholder comment.
  std::map<std::string, std::string> system_paths{};
  // "paths", "languages", "regions", "localizations", "video", "post_filters", "exclusions",
  // "options" to "true" or "false" in any letter case; absent counts as "false".
  std::map<std::string, std::string> override_status{};
  bool first_run_gui = false;  // no first-run notice, no end of the run
  bool gui_run = false;        // the first-run end raises ExitPellix instead of ExitStatus
};

// The text of one settings file in the written layout (no final line break).
std::string render_config(const ConfigFileContents& contents);

// Writes one settings file when it does not exist or `overwrite` is set, atomically (a
// temporary file in the same folder renamed over the old one), then creates the system settings
// folder when one is given. After a first command-line run (a new file, neither `overwrite` nor
// `first_run_gui`) prints the first-run notice and ends the run with status 0 (exit_run).
// A system error is printed and raised as SettingsFileError; the old file is left as it was.
void generate_config(const ConfigFileContents& contents);

// Reads one settings file through `schema`, upgrading it first (patch_config) when it has no
// "config version" or one older than 2.4.0. Every scalar is read as text, a null as the empty
// text. Errors are printed ("YAML error", "Error", "YAML validation error") and raised as
// SettingsFileError; a failure while reading leaves the file as it was.
SettingsDocument read_config(SettingsSchema schema, const std::filesystem::path& config_file, const Config& config);

// Rewrites one settings file, given as its unvalidated document, in the current layout; the
// kind of file comes from `schema`. The program data (languages, regions, video order) comes
// from `config`.
void patch_config(SettingsSchema schema, const SettingsDocument& document, const std::filesystem::path& config_file,
                  const Config& config);

// Escapes a text for writing between double quotes: every backslash doubled, every double quote
// preceded by a backslash.
std::string escape_double_quoted(const std::string& text);
